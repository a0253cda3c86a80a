// The months and years this computer has had from a rate server beyond the history it carries.
//
// Each month the rate server's administrator adds the next month's rate; the desktop program and
// arvale-calc keep every such figure they are given in the user's data folder, so that later, with
// no server, they still answer it. The figures live apart from the built-in history (which they never
// override) in one small file shared by both programs:
//   $ARVALE_DATA_HOME/learnt_rates.csv, else $XDG_DATA_HOME/arvale/..., else ~/.local/share/arvale/...
// Lines "rate,2026,11,5.4", "exemption,2027,15000000", "credit,2027,5945800"; any other line is
// ignored, so a damaged file costs at most what it lost.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "rates/section7520.h"

namespace arvale::rates {

struct LearntFigures {
    std::map<int, int> rateTenths;             // key year * 12 + (month - 1)
    std::map<int, long long> exemptionEquivalent;  // by year, whole dollars
    std::map<int, long long> unifiedCredit;
};

// The folder (not created here) and the file.
std::string UserDataFolder();
std::string LearntRatesFile();

// Reads the file; a missing or unreadable file is an empty set.
LearntFigures LoadLearntFigures();

// Records a figure a server gave, when it is new or differs from the one kept; a figure the
// built-in history holds is not kept. Writing is best effort: a folder that cannot be made or a
// full disk leaves the file as it was and returns false (the answer itself was already given).
bool RememberRate(YearMonth ym, int tenths);
bool RememberAmount(bool exemption, int year, long long amount);

// The last month and year known here at all: the built-in history or what was learnt.
YearMonth LatestKnownMonth();
int LatestKnownYear();

// One line for the About box and `arvale-calc --version`: up to which month the rates and up to
// which year the exclusion amounts go, built in and learnt from a rate server.
std::string RateCoverageText();

}  // namespace arvale::rates
