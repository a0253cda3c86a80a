// The rates an office keeps current: the administrator adds the months to the rate server's folder,
// arvale-calc fetches them (next January from late December), keeps what it saw in the user's data
// folder, and answers it later with no server at all.

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "run_cli.h"
#include "tests/rates/child_server.h"

namespace arvale::cli_test {
namespace {

using arvale::rates::testing::ChildServer;
using arvale::rates::testing::RunProgram;
using arvale::rates::testing::UnusedLoopbackPort;

const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

// The last month of the project's rate file, and its rate.
struct Held {
    int year, month;
    std::string rate;
};
Held LastMonthHeld() {
    std::ifstream in(std::string(ARVALE_TEST_DATA_DIR) + "/section7520_rates.csv");
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    const auto comma = last.find(',', 5);
    return {std::stoi(last.substr(0, 4)), std::stoi(last.substr(5, comma - 5)), last.substr(comma + 1)};
}

class RatesCli : public RunCli {};

TEST_F(RatesCli, MonthsAddedToTheServerAreFetchedAndAnsweredLaterWithoutIt) {
    const fs::path data = dir / "server";
    fs::create_directories(data);
    for (const char* f : {"section7520_rates.csv", "exclusion_credit.csv"})
        fs::copy_file(fs::path(ARVALE_TEST_DATA_DIR) / f, data / f);
    // The administrator adds every month up to the next January (made-up figures, this folder only).
    auto [year, month, lastRate] = LastMonthHeld();
    std::string rate;
    int added = 0;
    do {
        if (++month == 13) month = 1, ++year;
        rate = std::to_string(4 + added % 3) + "." + std::to_string(2 * (added % 5));
        char ym[32];
        std::snprintf(ym, sizeof ym, "%04d-%02d", year, month);
        const auto run = RunProgram({ARVALE_RATED_PATH, "add-rate", ym, rate, "--data", data.string()});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        ++added;
    } while (month != 1);
    auto server = ChildServer::Start(data.string());
    const std::string january = std::to_string(year);
    const std::string december = std::to_string(year - 1);

    const std::string home = "ARVALE_DATA_HOME=" + (dir / "home").string();
    const std::vector<std::string> choose = {"TForm1", "--json", "choosemonth=1", "Monthpicker=January",
                                             "yearpicker=" + january, "Okbutton=1", "agestring1=65"};
    // From 7 December the panel offers next January; on the 6th it is still too far ahead.
    CliOutcome r = run(ARVALE_CALC, choose, {home, "ARVALE_RATE_SERVER=" + server->base(), "ARVALE_TODAY=" + december + "-12-07"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"interestrate\": \"" + rate + "\""), std::string::npos) << r.out;
    r = run(ARVALE_CALC, choose, {home, "ARVALE_RATE_SERVER=" + server->base(), "ARVALE_TODAY=" + december + "-12-06"});
    EXPECT_NE(r.status, 0) << r.out;

    // No server any more: the month seen answers, marked as learnt.
    server.reset();
    const std::string dead = "ARVALE_RATE_SERVER=http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/";
    r = run(ARVALE_CALC, choose, {home, dead, "ARVALE_TODAY=" + december + "-12-13"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"interestrate\": \"" + rate + "\""), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("; answered with the January " + january + " rate learnt from a rate server"), std::string::npos)
        << r.err;

    r = run(ARVALE_CALC, {"--version"}, {home});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("learnt from a rate server: rates to January " + january), std::string::npos) << r.out;
    // Another user (another data folder) has seen nothing.
    r = run(ARVALE_CALC, choose, {"ARVALE_DATA_HOME=" + (dir / "other").string(), dead, "ARVALE_TODAY=" + december + "-12-13"});
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.err.find("nor has this computer learnt it from a rate server"), std::string::npos) << r.err;
}

// "Use current 7520 rate" in a month nobody has yet: said in words, the latest month known offered,
// and OK takes it.
TEST_F(RatesCli, ACurrentMonthKnownNowhereOffersTheLatestMonthKnown) {
    auto server = ChildServer::Start(ARVALE_TEST_DATA_DIR);
    const auto [year, month, rate] = LastMonthHeld();
    const int y = month >= 11 ? year + 1 : year;
    const int m = month >= 11 ? month - 10 : month + 2;  // two months after the last one held
    const std::vector<std::string> env = {"ARVALE_DATA_HOME=" + (dir / "home").string(),
                                         "ARVALE_RATE_SERVER=" + server->base(),
                                         "ARVALE_TODAY=" + std::to_string(y) + "-" + (m < 10 ? "0" : "") +
                                             std::to_string(m) + "-13"};
    const CliOutcome r = run(ARVALE_CALC, {"TForm1", "--json", "choosecurrent=1", "Okbutton=1", "agestring1=65"}, env);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("The " + std::string(kMonths[m - 1]) + " " + std::to_string(y) +
                         " rate is not known yet: the rate server has not been given it and this computer has not "
                         "seen it. The latest month known is " +
                         kMonths[month - 1] + " " + std::to_string(year) + ": choose OK"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find("\"interestrate\": \"" + rate + "\""), std::string::npos) << r.out;
}

}  // namespace
}  // namespace arvale::cli_test
