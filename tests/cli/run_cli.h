#pragma once
// Runs arvale-calc (or the fixture build of it) as a real process, the way a user's shell does, and
// captures what the user would see: standard output, standard error and the exit status. Each test
// gets a scratch directory of its own for the captured streams and any files the run writes.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace arvale::cli_test {

namespace fs = std::filesystem;

struct CliOutcome {
    int status = -1;  // the exit status; -1 when the process did not exit normally
    std::string out, err;
};

// One argument for /bin/sh, taken literally whatever it holds.
inline std::string Quote(const std::string& arg) {
    std::string q = "'";
    for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class RunCli : public ::testing::Test {
protected:
    void SetUp() override {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() / ("arvale-" + std::string(test->test_suite_name()) + "-" +
                                           std::to_string(::getpid()) + "-" + test->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Standard input is `input` (empty unless given), so a run that waited for the user would end
    // instead of hanging. `env` holds NAME=VALUE settings for this run only.
    CliOutcome run(const char* program, const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                   const std::string& input = {}) {
        std::string cmd;
        for (const auto& e : env) cmd += Quote(e) + " ";
        cmd = (env.empty() ? "" : "env " + cmd) + Quote(program);
        for (const auto& a : args) cmd += " " + Quote(a);
        std::string in = "/dev/null";
        if (!input.empty()) {
            in = (dir / "in").string();
            std::ofstream(in, std::ios::binary) << input;
        }
        cmd += " >" + Quote((dir / "out").string()) + " 2>" + Quote((dir / "err").string()) + " <" + Quote(in);
        const int raw = std::system(cmd.c_str());
        CliOutcome r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = Slurp(dir / "out");
        r.err = Slurp(dir / "err");
        return r;
    }
    CliOutcome calc(const std::vector<std::string>& args, const std::string& input = {}) {
        return run(ARVALE_CALC, args, {}, input);
    }
    CliOutcome fixture(const std::vector<std::string>& args, const std::string& input = {}) {
        return run(ARVALE_CALC_FIXTURE, args, {}, input);
    }
    // Writes a file into the test's directory and returns its path.
    std::string writeFile(const std::string& name, const std::string& text) {
        const fs::path p = dir / name;
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }

    // Command lines the program refuses: each exits with status 2, says `message` on standard
    // error and prints nothing.
    struct Refusal {
        std::vector<std::string> args;
        std::string message;
    };
    void expectRefused(const char* program, const std::vector<Refusal>& refusals) {
        for (const auto& refusal : refusals) {
            const CliOutcome r = run(program, refusal.args);
            EXPECT_EQ(r.status, 2) << refusal.message;
            EXPECT_NE(r.err.find(refusal.message), std::string::npos) << r.err;
            EXPECT_EQ(r.out, "") << refusal.message;
        }
    }

    fs::path dir;
};

}  // namespace arvale::cli_test
