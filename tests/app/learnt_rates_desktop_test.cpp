// The desktop's services keep the months a rate server told them and answer them later with no
// server; the About box's line says how far the rates go.

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "rates/learnt_rates.h"
#include "rates/rate_client.h"
#include "rates/rate_history.h"
#include "shell/qt/qt_services.h"
#include "tests/rates/child_server.h"

namespace arvale::app {
namespace {

namespace fs = std::filesystem;

// Checks that a rate the desktop services fetch from a running rate server is kept and answered
// again once no server listens. A scratch server folder gets the test data and, through the rate
// server program's add-rate command, a 5.8 rate for the month after the built-in history ends, so
// only a server can know it; the services' data home is a separate folder beside it. The first
// fetch, from a child server, must carry no note. The second, to a dead loopback port, must give
// the same rate with a note saying it was learnt, and the coverage text must reach that month.
TEST(DesktopLearntRates, AMonthSeenFromAServerIsAnsweredLaterWithoutIt) {
    // The process id keeps test runs going at once from sharing one folder.
    const fs::path dir = fs::temp_directory_path() / ("arvale-desktop-learnt-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "server");
    for (const char* f : {"section7520_rates.csv", "exclusion_credit.csv"})
        fs::copy_file(fs::path(ARVALE_TEST_DATA_DIR) / f, dir / "server" / f);
    ::setenv("ARVALE_DATA_HOME", (dir / "home").c_str(), 1);

    const rates::YearMonth last = rates::HistoryLastMonth();
    // Month 12 rolls over to month 1 of the next year; any other month just adds one.
    const rates::YearMonth next = last.month == 12 ? rates::YearMonth{last.year + 1, 1} : rates::YearMonth{last.year, last.month + 1};
    char month[32];
    std::snprintf(month, sizeof month, "%04d-%02d", next.year, next.month);
    const auto added = rates::testing::RunProgram({ARVALE_RATED_PATH, "add-rate", month, "5.8", "--data", (dir / "server").string()});
    ASSERT_EQ(added.exitCode, 0) << added.err;

    qt::QtServices services;
    {
        auto server = rates::testing::ChildServer::Start((dir / "server").string());
        const form::HttpResult seen = services.httpGet(rates::MonthlyRateUrl(next.year, next.month, server->base()));
        EXPECT_TRUE(seen.ok) << seen.error;
        EXPECT_EQ(seen.body, "5.8");
        EXPECT_EQ(seen.note, "");
    }
    // Nothing listens on this port, so the second fetch cannot reach any server.
    const std::string dead = "http://127.0.0.1:" + std::to_string(rates::testing::UnusedLoopbackPort()) + "/";
    const form::HttpResult later = services.httpGet(rates::MonthlyRateUrl(next.year, next.month, dead));
    EXPECT_TRUE(later.ok) << later.error;
    EXPECT_EQ(later.body, "5.8");
    EXPECT_EQ(later.note, rates::MonthName(next.month) + " " + std::to_string(next.year) + " rate learnt from a rate server");
    EXPECT_NE(rates::RateCoverageText().find("learnt from a rate server: rates to " + rates::MonthName(next.month)),
              std::string::npos)
        << rates::RateCoverageText();

    ::setenv("ARVALE_DATA_HOME", "/dev/null/arvale-tests", 1);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace arvale::app
