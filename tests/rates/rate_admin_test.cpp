// The rate server's administrator commands: a month or a year added while the server runs is served
// within seconds; a figure that breaks a rule is refused with its reason and changes nothing.

#include "admin.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_server.h"
#include "rate_data.h"
#include "rates/rate_client.h"

namespace arvale::rates {
namespace {

namespace fs = std::filesystem;
using testing::ChildServer;
using testing::RunProgram;

// Reads the whole file in binary mode, so the tests compare exact bytes, line endings included.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test works on its own copy of the two data files in a temporary folder, so the admin
// commands it runs and the server it starts can change them without touching the shared test data.
class RateAdminTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name joins the process id and the test name, so tests in parallel processes,
        // or one after another in the same process, never share a folder; the remove_all before
        // creating clears whatever an interrupted earlier run left behind.
        dir_ = fs::temp_directory_path() / ("arvale-admin-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        for (const char* f : {"section7520_rates.csv", "exclusion_credit.csv"})
            fs::copy_file(fs::path(ARVALE_TEST_DATA_DIR) / f, dir_ / f);
        // The loaded data gives each test its starting point: last_ is the key of the last month
        // held, and lastYear_ is the greatest year with amounts, because rbegin of the ordered map
        // is its largest key. The data must hold at least one year, since rbegin is dereferenced.
        const rated::RateData data = rated::LoadRateData(dir_);
        last_ = data.LastKey();
        lastYear_ = data.amounts.rbegin()->first;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the rate server program with the given admin arguments, putting the program path first
    // and the --data folder last, so each case lists only the command and its operands.
    testing::ProgramRun admin(std::vector<std::string> args) {
        args.insert(args.begin(), ARVALE_RATED_PATH);
        args.insert(args.end(), {"--data", dir_.string()});
        return RunProgram(args);
    }
    // Turns a month key back into YYYY-MM, with keys counting months as year*12 + (month-1): key
    // 24193 gives 24193/12 = 2016 and 24193%12 + 1 = 2, so "2016-02".
    static std::string Month(int key) {
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02d", key / 12, key % 12 + 1);
        return text;
    }
    // Asks until the reply is `expected` or about 5 seconds have passed; the reply last seen.
    static std::string ServedWithin(const std::string& url, const std::string& expected) {
        std::string body;
        // Fifty tries 100 ms apart make the roughly 5 seconds; a failed request is kept as
        // "failed: " plus its error, so a mismatch in the caller shows why.
        for (int i = 0; i < 50; ++i) {
            const HttpReply r = HttpGet(url);
            body = r.ok ? r.body : "failed: " + r.error;
            if (body == expected) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return body;
    }

    fs::path dir_;
    int last_ = 0;
    int lastYear_ = 0;
};

TEST_F(RateAdminTest, ARateAddedWhileTheServerRunsIsServedAndABadOneIsRefusedWithItsReason) {
    auto server = ChildServer::Start(dir_.string());
    // next is the month after the last one held, which the server must report as Unissued before
    // any admin command runs; the URL takes the year and the 1-based month recovered from the key.
    const int next = last_ + 1;
    const std::string url = MonthlyRateUrl(next / 12, next % 12 + 1, server->base());
    EXPECT_EQ(HttpGet(url).body, "Unissued");

    // The rates file is captured before the refusals, so each refused command can be shown to
    // leave it byte for byte unchanged.
    const std::string before = Slurp(dir_ / "section7520_rates.csv");
    struct Refused {
        std::vector<std::string> args;
        int status;
        std::string reason;
    };
    // Each case pairs arguments with an exit status and a fragment of the error text. Status 2 is
    // for command-line forms the parser rejects (an unknown option, a malformed month, a missing
    // operand); status 1 is for a rate or month the data rules refuse. "-5.4" is taken as an
    // option, not as a negative rate.
    const std::vector<Refused> refused = {
        {{"add-rate", Month(next), "5.5"}, 1, "5.5 is not a multiple of 0.2 percent"},
        {{"add-rate", Month(next), "5.44"}, 1, "5.44 is not a multiple of 0.2 percent"},
        {{"add-rate", Month(next), "0"}, 1, "a published rate is above 0 percent"},
        {{"add-rate", Month(next), "30.2"}, 1, "30.2 is above 30 percent"},
        {{"add-rate", Month(next), "-5.4"}, 2, "unknown option '-5.4'"},
        {{"add-rate", Month(next), "5,4"}, 1, "'5,4' is not a rate in percent"},
        {{"add-rate", Month(next + 1), "5.4"}, 1, "the next month to add is " },
        {{"add-rate", Month(last_), "5.4"}, 1, "is held already"},
        {{"add-rate", Month(next), "5.4", "--replace"}, 1, "is not held, so there is nothing to replace"},
        {{"add-rate", "2026-13", "5.4"}, 2, "'2026-13' is not a month written YYYY-MM"},
        {{"add-rate", Month(next)}, 2, "expected a month and a rate"},
    };
    // Every refusal is checked three ways: its exit code, the reason appearing in standard error,
    // and the file still matching its earlier contents.
    for (const auto& c : refused) {
        const auto run = admin(c.args);
        EXPECT_EQ(run.exitCode, c.status) << c.args[2] << ": " << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        EXPECT_EQ(Slurp(dir_ / "section7520_rates.csv"), before) << c.args[2];
    }

    // A valid rate for the next month appends exactly one "year,month,rate" line, such as
    // "2016,2,5.4\n" for key 24193. The running server must then serve it without a restart.
    auto run = admin({"add-rate", Month(next), "5.4"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Slurp(dir_ / "section7520_rates.csv"), before + std::to_string(next / 12) + "," +
                                                           std::to_string(next % 12 + 1) + ",5.4\n");
    EXPECT_EQ(ServedWithin(url, "5.4"), "5.4");

    // A correction names the month held; the server serves it too, and nothing was left beside the file.
    run = admin({"add-rate", Month(next), "5.6", "--replace"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ServedWithin(url, "5.6"), "5.6");
    // After the replace, the folder holds only the two data files, so neither command left a
    // temporary or backup file beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);

    // A file broken by hand does not stop the server: it keeps what it had, and says why.
    std::ofstream(dir_ / "section7520_rates.csv", std::ios::app) << "garbage\n";
    // The 1.5 second wait gives the server time to pick up the change before the checks; with a
    // shorter wait the test could pass before the server had read the broken file at all.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(HttpGet(url).body, "5.6");
    EXPECT_NE(server->log().find("does not read, still serving the figures before it"), std::string::npos)
        << server->log();
}

// The first loop checks the shipped data itself: each year's credit must equal UnifiedCreditFor
// applied to that year's exclusion, the same check add-exclusion applies to a new year.
TEST_F(RateAdminTest, ANewYearsExclusionGetsTheCreditOfTheSchedule) {
    // The credit of every year held is the tax on its exclusion under that year's schedule.
    const rated::RateData data = rated::LoadRateData(dir_);
    for (const auto& [year, amounts] : data.amounts)
        EXPECT_EQ(rated::UnifiedCreditFor(year, amounts.exemptionEquivalent), amounts.unifiedCredit) << year;

    auto server = ChildServer::Start(dir_.string());
    const int year = lastYear_ + 1;
    const std::string before = Slurp(dir_ / "exclusion_credit.csv");
    // A credit of 6145801 is one dollar off the schedule's 6,145,800 and is refused with status 1.
    // The amount may be written with thousands separators, and the error gives both figures in
    // dollars.
    auto run = admin({"add-exclusion", std::to_string(year), "15,500,000", "--credit", "6145801"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("the unified credit of an exclusion of $15,500,000 is $6,145,800 under the transfer tax "
                           "schedule, not $6,145,801"),
              std::string::npos)
        << run.err;
    // 15500 is refused as implausible, and a year past the next one is refused with the name of
    // the year that must come first; none of the three refusals changes the file.
    run = admin({"add-exclusion", std::to_string(year), "15500"});
    EXPECT_NE(run.err.find("$15,500 is not a plausible exclusion amount"), std::string::npos) << run.err;
    run = admin({"add-exclusion", std::to_string(year + 1), "15500000"});
    EXPECT_NE(run.err.find("the next year to add is " + std::to_string(year)), std::string::npos) << run.err;
    EXPECT_EQ(Slurp(dir_ / "exclusion_credit.csv"), before);

    // With the schedule's credit, written with separators this time, the year is accepted, and
    // both of its figures are served as plain digits.
    run = admin({"add-exclusion", std::to_string(year), "15500000", "--credit", "6,145,800"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ServedWithin(ExemptionEquivalentUrl(year, server->base()), "15500000"), "15500000");
    EXPECT_EQ(HttpGet(UnifiedCreditUrl(year, server->base())).body, "6145800");
}

}  // namespace
}  // namespace arvale::rates
