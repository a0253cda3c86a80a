// Saves and reports that cannot be written: a full disk, a read-only file, a pipe or a device where a
// file was expected. The run fails with the system's reason, and what was there before stays as it was.

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>

#include "core/numbers.h"
#include "core/real48.h"
#include "run_cli.h"
#include "shell/form/rate_group.h"

namespace {

using namespace arvale::cli_test;

class FilesCli : public RunCli {
protected:
    void SetUp() override {
        RunCli::SetUp();
        full = dir / "full";
        fs::create_directories(full);
    }
    // arvale-calc on a disk that has `room` bytes left below `full`.
    CliOutcome onFullDisk(const std::vector<std::string>& args, long room) {
        return run(ARVALE_CALC_FIXTURE, args,
                   {std::string("LD_PRELOAD=") + ARVALE_FULL_DISK, "ARVALE_FULL_DIR=" + full.string(),
                    "ARVALE_FULL_BYTES=" + std::to_string(room),
                    // The sanitizer build wants its runtime loaded first; ours is harmless ahead of it.
                    "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"});
    }
    std::size_t entries(const fs::path& folder) const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
    }
    fs::path full;
};

struct Target {
    const char* option;
    const char* name;
    std::string message;  // after "error: " and the file's name where it has one
};

std::vector<Target> Targets() {
    std::vector<Target> targets = {{"--save", "case.fix", "I/O error 28: No space left on device"}};
#ifdef ARVALE_CLI_WITH_REPORT
    targets.push_back({"--report", "report.pdf", ": No space left on device"});
#endif
    return targets;
}

TEST_F(FilesCli, FullDiskFailsTheRunAndKeepsTheOldFile) {
    for (const Target& t : Targets()) {
        for (long room : {0L, 10L}) {  // full, and nearly full: the new file would be cut short
            SCOPED_TRACE(std::string(t.option) + " with " + std::to_string(room) + " bytes left");
            const fs::path file = full / t.name;
            std::ofstream(file, std::ios::binary) << "the previous file";
            CliOutcome r = onFullDisk({"TCliFixture", "interestrate=5", t.option, file.string()}, room);
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_NE(r.err.find("error: "), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(t.message), std::string::npos) << r.err;
            EXPECT_EQ(Slurp(file), "the previous file");

            // A new file is not left behind half-written either.
            fs::remove(file);
            r = onFullDisk({"TCliFixture", "interestrate=5", t.option, file.string()}, room);
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_EQ(entries(full), 0u);
        }
    }
}

TEST_F(FilesCli, ReadOnlyFilesPipesAndDevicesAreNotReplaced) {
    const fs::path readOnly = dir / "readonly.fix";
    std::ofstream(readOnly) << "keep me";
    fs::permissions(readOnly, fs::perms(0444));
    const fs::path pipe = dir / "pipe.fix";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    // A device node of our own where we may make one; never a real one, which a fault would replace.
    const fs::path device = dir / "null.fix";
    const bool haveDevice = ::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;

    struct Case {
        fs::path file;
        std::string saveError;
    } cases[] = {
        {readOnly, "error: I/O error 13: Permission denied\n"},
        {pipe, "error: I/O error: " + pipe.string() + ": it is a named pipe, not a file\n"},
        {device, "error: I/O error: " + device.string() + ": it is a device, not a file\n"},
    };
    for (const Case& c : cases) {
        if (c.file == device && !haveDevice) continue;
        SCOPED_TRACE(c.file);
        CliOutcome r = fixture({"TCliFixture", "interestrate=5", "--save", c.file.string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.saveError);
#ifdef ARVALE_CLI_WITH_REPORT
        r = fixture({"TCliFixture", "interestrate=5", "--report", c.file.string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind("error: Could not write " + c.file.string() + ": ", 0), 0u) << r.err;
#endif
    }
    EXPECT_EQ(Slurp(readOnly), "keep me");
    EXPECT_EQ(fs::status(readOnly).permissions(), fs::perms(0444));
    EXPECT_TRUE(fs::is_fifo(pipe));
    if (haveDevice) {
        EXPECT_TRUE(fs::is_character_file(device));
    }
}

TEST_F(FilesCli, SaveThroughASymbolicLinkWritesTheFileItNames) {
    fs::create_directories(dir / "cases");
    const fs::path real = dir / "cases" / "real.fix";
    const fs::path link = dir / "latest.fix";
    fs::create_symlink("cases/real.fix", link);
    CliOutcome r = fixture({"TCliFixture", "interestrate=4.4", "--save", link.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::file_size(real), 3u * 8u);
    r = fixture({"TCliFixture", "--json", "--open", link.string()});
    EXPECT_NE(r.out.find("\"interestrate\": \"4.4\""), std::string::npos) << r.out;
}

// A case file is taken whole or not at all: an impossible rate, or a value the window cannot take (a
// number of lives that is not whole), leaves every input as it was.
TEST_F(FilesCli, CaseFilesWithImpossibleValuesAreRefusedWhole) {
    const fs::path file = dir / "case.qv2";
    ASSERT_EQ(calc({"TForm1", "interestrate=2.2", "agestring1=65", "--save", file.string()}).status, 0);
    const std::string saved = Slurp(file);
    struct Case {
        std::size_t value;  // 1 = the rate, 2 = the number of lives
        double stored;
        std::string error;
    } cases[] = {
        {1, 1e308, std::string("error: ") + arvale::form::kImproperRateExplained + "\n"},
        {1, 1e-320, std::string("error: ") + arvale::form::kImproperRateExplained + "\n"},
        {1, -1, std::string("error: ") + arvale::form::kImproperRateExplained + "\n"},
        {2, 2.5, "error: '2.5' is not a valid integer value (number of lives)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        std::string bytes = saved;
        const auto encoded = arvale::EncodeDouble(c.stored);
        bytes.replace(c.value * 8, 8, reinterpret_cast<const char*>(encoded.data()), 8);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        CliOutcome r = calc({"--json", "--open", file.string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.error);
        EXPECT_NE(r.out.find("\"inputs\": {\"interestrate\": \"\", \"numberoflivesstring\": \"1\", \"agestring1\": \"0\""),
                  std::string::npos)
            << r.out;
    }
}

// The case file to open is looked at before anything else: what is not a regular file is refused at
// once (a named pipe would wait for a writer for ever), with the system's reason and no usage text.
TEST_F(FilesCli, OpenSaysAtOnceWhyAFileCannotBeRead) {
    const fs::path pipe = dir / "pipe.fix";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"TCliFixture", "--open", pipe.string()}, "cannot read the case file '" + pipe.string() + "': it is a named pipe, not a file"},
        {{"--open", pipe.string()}, "cannot read the case file '" + pipe.string() + "': it is a named pipe, not a file"},
        {{"--open", (dir / "absent.fix").string()}, "cannot read the case file '" + (dir / "absent.fix").string() + "': No such file or directory"},
        {{"TCliFixture", "--open", dir.string()}, "cannot read the case file '" + dir.string() + "': Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        std::vector<std::string> args{"20", ARVALE_CALC_FIXTURE};  // bounded, should it ever wait again
        args.insert(args.end(), c.args.begin(), c.args.end());
        CliOutcome r = run("/usr/bin/timeout", args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "arvale-calc: " + c.err + "\n");
        EXPECT_EQ(r.out, "");
    }
}

// Whatever a field holds, --json prints valid UTF-8: a width counts characters, and bytes that are no
// part of one are shown as U+FFFD.
TEST_F(FilesCli, JsonIsValidUtf8WhateverTheInput) {
    CliOutcome r = fixture({"TCliFixture", "--json", "agestring1=\xc3\xa9\xc3\xa9\xc3\xa9"});
    EXPECT_EQ(r.status, 1);  // not an age, but typed whole
    EXPECT_NE(r.out.find("\"agestring1\": \"\xc3\xa9\xc3\xa9\xc3\xa9\""), std::string::npos) << r.out;
    EXPECT_EQ(arvale::ValidUtf8(r.out), r.out);

    r = fixture({"TCliFixture", "--json", "interestrate=2\xff"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("\"interestrate\": \"2\xef\xbf\xbd\""), std::string::npos) << r.out;
    EXPECT_EQ(arvale::ValidUtf8(r.out), r.out);
}

}  // namespace
