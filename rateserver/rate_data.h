// The published figures the rate server hands out, read once at start.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace arvale::rated {

struct YearAmounts {
    long long exemptionEquivalent = 0;
    long long unifiedCredit = 0;
};

struct RateData {
    // Key year * 12 + (month - 1); value the rate in tenths of a percent.
    std::map<int, int> rateTenths;
    std::map<int, YearAmounts> amounts;

    static int Key(int year, int month) { return year * 12 + (month - 1); }
    int FirstKey() const { return rateTenths.begin()->first; }
    int LastKey() const { return rateTenths.rbegin()->first; }
};

// Reads section7520_rates.csv and exclusion_credit.csv from dir. Throws
// std::runtime_error naming the file and line of the first problem.
RateData LoadRateData(const std::filesystem::path& dir);

// "2.2": a rate in tenths with exactly one decimal.
std::string RateText(int tenths);

// The data folder a server program reads by default: the one installed beside it
// (<prefix>/bin/PROGRAM reads <prefix>/`installed`) when it holds the rates, else `sourceTree`.
std::string DefaultDataDir(const std::string& installed, const std::string& sourceTree);

}  // namespace arvale::rated
