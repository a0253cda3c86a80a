// The charitable remainder trust windows through arvale-calc: results on standard output, the
// qualification notices as warnings on standard error.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct CliRun {
    int status = -1;
    std::string out, err;
};

std::string Quote(const std::string& arg) {
    std::string q = "'";
    for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class CharitableCli : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("arvale-charitable-cli-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    CliRun calc(const std::vector<std::string>& args) {
        std::string cmd = Quote(ARVALE_CALC);
        for (const auto& a : args) cmd += " " + Quote(a);
        cmd += " >" + Quote((dir / "out").string()) + " 2>" + Quote((dir / "err").string()) + " </dev/null";
        const int raw = std::system(cmd.c_str());
        CliRun r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = Slurp(dir / "out");
        r.err = Slurp(dir / "err");
        return r;
    }

    fs::path dir;
};

TEST_F(CharitableCli, AnnuityTrustThatFlunksTheExhaustionTest) {
    const CliRun r = calc({"Tformcrat", "interestrate=2.2", "agestring1=60", "trustcontributiontext=100000",
                        "annualannuitytext=10000"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("probexhstring\t81.160\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err,
              "warning: Flunks 5% probability of exhaustion test! Probability is 81.16%.\n"
              "warning: Remainder in remainder trust must be at least 10%!\n");
}

TEST_F(CharitableCli, AnnuityTrustRefusesAZeroContribution) {
    const CliRun r = calc({"Tformcrat", "interestrate=2.2", "agestring1=60", "annualannuitytext=10000"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error: Enter a trust contribution greater than zero.\n");
    EXPECT_NE(r.out.find("annuityvaluetext\t\n"), std::string::npos) << r.out;
}

TEST_F(CharitableCli, UnitrustCaseSavedAndOpenedAgain) {
    const std::string file = (dir / "case.qve").string();
    CliRun r = calc({"Tform12", "interestrate=2.2", "payratestring=5", "agestring1=65", "contributionstring=100000",
                  "--save", file});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "adjstring\t1.000000\nadjustedpayratestring\t5.000\nlifefactorstring\t0.55546\n"
              "remainderanswerstring\t0.44454\nunitrustvaluestring\t$55,546.00\nremaindervaluestring\t$44,454.00\n");
    EXPECT_EQ(fs::file_size(file), 20u * 6);

    r = calc({"Tform12", "--open", file, "freqbox=Quarterly"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("adjstring\t0.991891\n"), std::string::npos) << r.out;

    r = calc({"Tformcrat", "--open", file});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error: Wrong input for life unitrust\n");
}

}  // namespace
