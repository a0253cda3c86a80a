// The administrator's side of the rate server: adding the next month's rate and the next year's
// exclusion amount to its data folder, and noticing such a change while it runs.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "rate_data.h"

namespace arvale::rated {

// The unified credit of an exclusion amount: the tax on it under the transfer tax schedule of the
// year (the 1977 brackets, topped at 35 % over $500,000 in 2010 to 2012 and at 40 % over $1,000,000
// from 2013). Whole dollars.
long long UnifiedCreditFor(int year, long long exclusion);

// `arvale-rated add-rate YYYY-MM RATE [--data DIR] [--replace]` and
// `arvale-rated add-exclusion YEAR AMOUNT [--credit CREDIT] [--data DIR] [--replace]`:
// `args` are the words after the command. Checks the figure against the rules and the data held,
// writes the data file atomically and says what it did on `out`; a refusal says why on `err`.
// Returns the exit status: 0 done, 1 refused or not written, 2 a usage error.
int AddRateCommand(const std::vector<std::string>& args, const std::string& defaultDataDir, std::ostream& out,
                   std::ostream& err);
int AddExclusionCommand(const std::vector<std::string>& args, const std::string& defaultDataDir, std::ostream& out,
                        std::ostream& err);

// Watches the two data files of a folder by their modification time and size.
class DataWatcher {
public:
    explicit DataWatcher(std::filesystem::path dir);
    // True when either file changed since the last call (or since construction).
    bool changed();

private:
    struct Stamp {
        std::filesystem::file_time_type time{};
        std::uintmax_t size = 0;
        bool operator==(const Stamp&) const = default;
    };
    std::vector<Stamp> stamps() const;
    std::filesystem::path dir_;
    std::vector<Stamp> last_;
};

}  // namespace arvale::rated
