// Case files on the test window: save and open round trips, the older 6-byte width, foreign and
// short files, cancelled dialogs and failed saves that must not damage the previous file.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/real48.h"
#include "test_form.h"

namespace arvale::form::testing {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
using Bytes = std::vector<unsigned char>;

// Reads the whole file into memory; a file that cannot be opened gives an empty vector, because
// the stream buffer reports end of input at once.
Bytes ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Truncates before writing, so a shorter payload fully replaces whatever the file held before.
void WriteBytes(const fs::path& p, const Bytes& b) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Concatenates each value's encoding with no header or separator, six bytes per value for Real48
// and eight for a double. The 17 values from Case therefore take 102 or 136 bytes.
Bytes Encode(const std::vector<double>& values, bool real48) {
    Bytes out;
    for (double v : values) {
        if (real48) {
            const auto b = EncodeReal48(v);
            out.insert(out.end(), b.begin(), b.end());
        } else {
            const auto b = EncodeDouble(v);
            out.insert(out.end(), b.begin(), b.end());
        }
    }
    return out;
}

// code, rate, lives, ages 1..10, m, table, contribution, timing (1 beginning, 2 end)
std::vector<double> Case(double rate, double lives, std::vector<double> ages, double m, double table,
                         double contribution, double timing, double code = 100) {
    // Always gives 17 values: code, rate and lives, then exactly ten ages, then the last four. The
    // ages are zero-padded or cut to ten, so {65, 60} becomes 65, 60 and eight zeros.
    std::vector<double> v{code, rate, lives};
    ages.resize(10, 0);
    v.insert(v.end(), ages.begin(), ages.end());
    v.insert(v.end(), {m, table, contribution, timing});
    return v;
}

// Everything a user can see of the inputs and results.
std::map<std::string, std::string> Snapshot(TestForm& f) {
    // Each control becomes text|checked|enabled|colour|amount, and three keys starting with '#'
    // hold window-level state. Two equal snapshots therefore mean nothing the user can see has
    // changed.
    std::map<std::string, std::string> s;
    for (const auto& c : f.controls()) {
        s[c->name] = c->text + "|" + (c->checked ? "x" : "-") + "|" + (c->enabled ? "e" : "d") + "|" +
                     std::to_string(c->colour) + "|" + std::to_string(c->amount);
    }
    s["#current"] = f.resultsCurrent() ? "yes" : "no";
    s["#calculations"] = std::to_string(f.calculations);
    s["#path"] = f.lastCaseFile;
    return s;
}

// Each test gets its own temporary folder, named from the process id and the test name. It is
// emptied before the test and removed after it, so tests never see each other's files.
struct CaseFileTest : FormFixture {
    fs::path dir;
    CaseFileTest() {
        dir = fs::temp_directory_path() / ("arvale_form_case_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~CaseFileTest() override { fs::remove_all(dir); }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    // Returns true when the open dialog took the queued answer, which means the dialog was shown.
    // It does not mean the file was accepted: the odd-codes test gets true and still sees a
    // message.
    bool open(const std::string& p) {
        services.openAnswers.push_back(p);
        form.chooseMenu("Open1");
        return services.openAnswers.empty();
    }
    // The queued answer stays unused if the form stops before showing the dialog, as a conversion
    // fault does.
    void save(const std::string& p) {
        services.saveAnswers.push_back(p);
        form.chooseMenu("Save1");
    }
    // A case different from every default.
    void filled() {
        form.type("interestrate", "2.2");
        form.type("numberoflivesstring", "3");
        form.type("agestring1", "65");
        form.type("agestring2", "70");
        form.type("agestring3", "72");
        form.click("quarterlybutton");
        form.click("table90cmbutton");
        form.click("payatbeginningbutton");
        form.type("contributiontext", "$1,250,000.50");
        // Leaving the money field runs its check, which stores the amount 1250000.5 and reformats
        // the text before Calculate reads it.
        form.leave("contributiontext");
        form.click("calcbutton");
        ASSERT_TRUE(form.resultsCurrent()) << ::testing::PrintToString(messages());
    }
};

TEST_F(CaseFileTest, SavedCaseOpensWithTheSameInputsAndResults) {
    filled();
    save(path("case.qv2"));
    EXPECT_TRUE(messages().empty());
    ASSERT_EQ(services.dialogs.size(), 1u);
    EXPECT_EQ(services.dialogs[0].filter, "Life Factors|*.qv2");
    EXPECT_EQ(services.dialogs[0].defaultExt, "qv2");
    EXPECT_EQ(services.dialogs[0].initialName, "*.qv2");
    EXPECT_TRUE(services.dialogs[0].confirmOverwrite);
    EXPECT_EQ(form.lastCaseFile, path("case.qv2"));
    // The expected file uses the default code 100. Quarterly is stored as m = 4, Table 90CM as 2
    // and payment at the beginning as 1. Ages 4 to 10 are zero, and each value takes 8 bytes.
    EXPECT_EQ(ReadBytes(path("case.qv2")),
              Encode(Case(2.2, 3, {65, 70, 72, 0, 0, 0, 0, 0, 0, 0}, 4, 2, 1250000.5, 1), false));
    // Nothing but the case is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    // A second window with its own services keeps its dialogs and messages apart from the saving
    // window's.
    RecordingServices otherServices;
    TestForm other;
    other.setServices(&otherServices);
    other.create();
    // The label is made visible first so that the check below shows opening the case hides it
    // again.
    other["monthlabel"].visible = true;
    otherServices.openAnswers.push_back(path("case.qv2"));
    other.chooseMenu("Open1");
    EXPECT_TRUE(otherServices.takeMessages().empty());
    for (const char* name : {"interestrate", "numberoflivesstring", "agestring1", "agestring2", "agestring3",
                             "contributiontext", "factorstring", "valuestring"})
        EXPECT_EQ(other[name].text, form[name].text) << name;
    EXPECT_EQ(other["agestring1"].text, "65");
    EXPECT_EQ(other["contributiontext"].text, "$1,250,000.50");
    EXPECT_DOUBLE_EQ(other.amount("contributiontext"), 1250000.5);
    EXPECT_TRUE(other["agestring3"].enabled);
    EXPECT_TRUE(other["quarterlybutton"].checked);
    EXPECT_EQ(other.frequency.m(), 4);
    EXPECT_TRUE(other["table90cmbutton"].checked);
    EXPECT_TRUE(other["payatbeginningbutton"].checked);
    EXPECT_FALSE(other["monthlabel"].visible);
    EXPECT_TRUE(other.resultsCurrent());
    EXPECT_EQ(other.tableUsed, 2);
    EXPECT_EQ(other.lastCaseFile, path("case.qv2"));
    ASSERT_EQ(otherServices.dialogs.size(), 1u);
    EXPECT_EQ(otherServices.dialogs[0].initialName, "*.qv2");
}

TEST_F(CaseFileTest, SixByteFileOpensLikeAnEightByteFile) {
    // Monthly (12), table 3 and payment at the end (2) all differ from the values used by filled,
    // so both encodings must set them.
    const auto values = Case(2.2, 2, {65, 60}, 12, 3, 100000, 2);
    WriteBytes(path("new.qv2"), Encode(values, false));
    WriteBytes(path("old.qv2"), Encode(values, true));

    ASSERT_TRUE(open(path("new.qv2")));
    auto fromNew = Snapshot(form);
    ASSERT_TRUE(open(path("old.qv2")));
    auto fromOld = Snapshot(form);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(form["interestrate"].text, "2.2");  // not 2.2000000000000002
    // The calculation count and the last path legitimately differ between two opens, so they are
    // copied across before the snapshots are compared.
    fromOld["#calculations"] = fromNew["#calculations"];
    fromOld["#path"] = fromNew["#path"];
    EXPECT_EQ(fromOld, fromNew);
    EXPECT_EQ(form.tableUsed, 3);
    EXPECT_TRUE(form["monthlybutton"].checked);
}

TEST_F(CaseFileTest, ForeignShortAndEmptyFilesChangeNothing) {
    filled();
    struct Case_ {
        const char* what;
        Bytes bytes;
        Strings expected;
    };
    const Case_ cases[] = {
        {"gift annuity file", Encode(Case(2.2, 1, {60}, 1, 1, 5, 1, /*code*/ 1), false), {"Wrong input for life factors"}},
        {"6-byte foreign file", Encode(Case(2.2, 1, {60}, 1, 1, 5, 1, 99), true), {"Wrong input for life factors"}},
        {"short 8-byte file",
         [] {
             Bytes b = Encode(Case(4.0, 1, {50}, 1, 1, 5, 1), false);
             // Dropping one byte leaves 135 bytes, so the last 8-byte value is incomplete.
             b.resize(b.size() - 1);
             return b;
         }(),
         {"Read beyond end of file"}},
        {"short 6-byte file", Encode({100, 4.0, 1, 50}, true), {"Read beyond end of file"}},
        {"code only", Encode({100}, false), {"Read beyond end of file"}},
        {"empty file", {}, {"Read beyond end of file"}},
        {"five bytes", {1, 2, 3, 4, 5}, {"Read beyond end of file"}},
    };
    for (const Case_& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(path("bad.qv2"), c.bytes);
        const auto before = Snapshot(form);
        // The result is ignored because the dialog is always answered here; only the message and
        // the unchanged window matter.
        open(path("bad.qv2"));
        EXPECT_EQ(messages(), c.expected);
        EXPECT_EQ(Snapshot(form), before);
    }
}

TEST_F(CaseFileTest, MissingFileOrFolderReportsTheSystemError) {
    filled();
    const auto before = Snapshot(form);
    // The fixture folder itself stands in for a path that names a folder, not a file.
    for (const std::string& p : {path("absent.qv2"), dir.string()}) {
        SCOPED_TRACE(p);
        open(p);
        const Strings shown = messages();
        ASSERT_EQ(shown.size(), 1u);
        // rfind from position 0 tests only that the message starts with the prefix, since the
        // system's text after it may vary.
        EXPECT_EQ(shown[0].rfind("I/O error ", 0), 0u) << shown[0];
        EXPECT_EQ(Snapshot(form), before);
    }
}

TEST_F(CaseFileTest, PipeOrDeviceIsRefusedInsteadOfWaitedOn) {
    // Opening a FIFO for reading blocks until a writer appears, and /dev/zero never ends. The form
    // must reject both by kind, before it reads anything.
    ASSERT_EQ(::mkfifo(path("pipe.qv2").c_str(), 0600), 0);
    const auto before = Snapshot(form);
    const std::pair<std::string, std::string> cases[] = {
        {path("pipe.qv2"), "I/O error: " + path("pipe.qv2") + ": it is a named pipe, not a file"},
        {"/dev/zero", "I/O error: /dev/zero: it is a device, not a file"},
    };
    for (const auto& [file, message] : cases) {
        open(file);
        EXPECT_EQ(messages(), Strings{message});
        EXPECT_EQ(Snapshot(form), before);
    }
}

TEST_F(CaseFileTest, DialogsStartWithTheLayoutsNames) {
    struct Case_ {
        const char* what;
        bool saveInitialName;
        const char* saveText;
        const char* saveFilter;
        const char* expectedSaveName;
        const char* expectedSaveFilter;
    };
    // An empty saveFilter falls back to the default filter. A non-empty one, even one with a
    // doubled space, is used exactly as given. Only the save dialog takes these layout values.
    const Case_ cases[] = {
        {"usual", true, "", "", "*.qv2", "Life Factors|*.qv2"},
        {"save without a name", false, "", "", "", "Life Factors|*.qv2"},
        {"save with its own name and filter", true, "*lat", "Life  Factors|*.qv2", "*lat", "Life  Factors|*.qv2"},
    };
    filled();
    for (const Case_& c : cases) {
        SCOPED_TRACE(c.what);
        form.caseFile.saveInitialName = c.saveInitialName;
        form.caseFile.saveInitialNameText = c.saveText;
        form.caseFile.saveFilter = c.saveFilter;
        // The dialog list is cleared so that each case counts only its own two dialogs. Both are
        // cancelled because no answers are queued.
        services.dialogs.clear();
        form.chooseMenu("Save1");
        form.chooseMenu("Open1");
        ASSERT_EQ(services.dialogs.size(), 2u);
        EXPECT_EQ(services.dialogs[0].initialName, c.expectedSaveName);
        EXPECT_EQ(services.dialogs[0].filter, c.expectedSaveFilter);
        EXPECT_EQ(services.dialogs[1].initialName, "*.qv2");
        EXPECT_EQ(services.dialogs[1].filter, "Life Factors|*.qv2");
        EXPECT_FALSE(services.dialogs[1].confirmOverwrite);
    }
}

TEST_F(CaseFileTest, CodesMatchingNoButtonRefuseTheFile) {
    filled();  // quarterly, Table 90CM, beginning of period
    // Frequency 3, table 7 and timing 5 each match no button, and the message names only the
    // frequency.
    WriteBytes(path("odd.qv2"), Encode(Case(3.0, 1, {40}, 3, 7, 10, 5), false));
    // Returns true because the dialog was shown, even though the file is then refused.
    ASSERT_TRUE(open(path("odd.qv2")));
    EXPECT_EQ(messages(), std::vector<std::string>{
                              "This case file holds 3 as the payment frequency, which is none of its choices."});
    EXPECT_TRUE(form["quarterlybutton"].checked);
    EXPECT_EQ(form.frequency.m(), 4);
    EXPECT_TRUE(form["table90cmbutton"].checked);
    EXPECT_TRUE(form["payatbeginningbutton"].checked);
}

TEST_F(CaseFileTest, CancelledDialogsWriteAndReadNothing) {
    filled();
    save(path("first.qv2"));
    const Bytes saved = ReadBytes(path("first.qv2"));
    const auto before = Snapshot(form);

    // No answer is queued, so the Save As dialog is cancelled.
    form.chooseMenu("SaveAs1");  // no answer: cancelled
    form.chooseMenu("Open1");
    form.click("BitBtn2");  // the case has its file: written over it as it was, no dialog
    form.click("BitBtn1");
    // The four dialogs are the first save, SaveAs1, Open1 and BitBtn1; BitBtn2 adds none.
    EXPECT_EQ(services.dialogs.size(), 4u);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(Snapshot(form), before);
    EXPECT_EQ(ReadBytes(path("first.qv2")), saved);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(CaseFileTest, ConversionFaultStopsTheSaveBeforeTheDialog) {
    filled();
    form["agestring2"].text = "7O";  // typed without an event: the window is still current
    save(path("case.qv2"));
    // The age is read before the dialog would open, so no dialog appears and no file is created.
    EXPECT_EQ(messages(), Strings{"'7O' is not a valid floating point value (Age 2)"});
    EXPECT_TRUE(services.dialogs.empty());
    EXPECT_FALSE(fs::exists(path("case.qv2")));
}

TEST_F(CaseFileTest, SaveIntoAFolderThatIsAFileFails) {
    filled();
    WriteBytes(path("plain"), {1, 2, 3});
    // The parent path is a regular file, so the system reports ENOTDIR, which is 20 on Linux.
    save(path("plain") + "/case.qv2");
    const Strings shown = messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "I/O error 20: Not a directory");
    EXPECT_EQ(ReadBytes(path("plain")), (Bytes{1, 2, 3}));
    // A failed first save leaves no case file recorded.
    EXPECT_EQ(form.lastCaseFile, "");
}

// A save that fails half-way (the disk full, here a file size limit) reports the system's error
// and leaves the previous case as it was, with no temporary file behind.
TEST_F(CaseFileTest, FailedWriteKeepsThePreviousFile) {
    filled();
    save(path("case.qv2"));
    const Bytes previous = ReadBytes(path("case.qv2"));
    // 17 values at 8 bytes each make 136 bytes.
    ASSERT_EQ(previous.size(), 17u * 8);
    // A changed age and a fresh calculation make the second save's bytes differ from the first
    // save's.
    form.type("agestring1", "80");
    form.click("calcbutton");

    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG (27) instead of ending the
    // test process.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // A limit of 20 bytes is far below the 136 needed, so the write fails partway through.
    small.rlim_cur = 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // No assertion can return between setting the limit and restoring it, so the limit and the
    // handler are always restored before the checks run.
    save(path("case.qv2"));
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(messages(), Strings{"I/O error 27: File too large"});
    EXPECT_EQ(ReadBytes(path("case.qv2")), previous);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    EXPECT_TRUE(form.resultsCurrent());
}

TEST_F(CaseFileTest, SixByteLayoutWritesSixByteRealsAndRejectsEightByteFiles) {
    // The width is set before filling, so the save writes 17 six-byte reals, 102 bytes in all.
    form.caseFile.width = CaseWidth::Real48;
    filled();
    save(path("narrow.qv2"));
    const Bytes bytes = ReadBytes(path("narrow.qv2"));
    EXPECT_EQ(bytes, Encode(Case(2.2, 3, {65, 70, 72}, 4, 2, 1250000.5, 1), true));

    WriteBytes(path("wide.qv2"), Encode(Case(2.2, 3, {65, 70, 72}, 4, 2, 1250000.5, 1), false));
    // An 8-byte file read at the 6-byte width is refused with the same message as a foreign code.
    open(path("wide.qv2"));
    EXPECT_EQ(messages(), Strings{"Wrong input for life factors"});

    // The age is changed first so that reopening visibly restores 65 from the file.
    form.type("agestring1", "40");
    ASSERT_TRUE(open(path("narrow.qv2")));
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(form["agestring1"].text, "65");
    EXPECT_EQ(form["interestrate"].text, "2.2");
}

TEST_F(CaseFileTest, OlderFilesMayHoldFewerValues) {
    form.caseFile.olderCount = 4;  // code, rate, lives, first age
    filled();
    // Four 6-byte values, 24 bytes, are enough only because olderCount is 4.
    WriteBytes(path("older.qv2"), Encode({100, 3.4, 1, 50}, true));
    ASSERT_TRUE(open(path("older.qv2")));
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(form["interestrate"].text, "3.4");
    EXPECT_EQ(form["agestring1"].text, "50");
    EXPECT_TRUE(form["table90cmbutton"].checked);  // not in the older file: left as it was
    // The current width still needs every value.
    WriteBytes(path("short.qv2"), Encode({100, 3.4, 1, 50}, false));
    open(path("short.qv2"));
    EXPECT_EQ(messages(), Strings{"Read beyond end of file"});
}

TEST_F(CaseFileTest, SilentLayoutLeavesTheWindowOnAForeignFile) {
    // With no wrong-code message set, a foreign file is refused silently.
    form.caseFile.wrongCodeMessage.clear();
    filled();
    const auto before = Snapshot(form);
    WriteBytes(path("foreign.qv2"), Encode(Case(2.2, 1, {60}, 1, 1, 5, 1, 2), false));
    // The file is opened by path with no dialog, and false reports the refusal.
    EXPECT_FALSE(form.openCaseFileAt(path("foreign.qv2")));
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(Snapshot(form), before);
}

}  // namespace
}  // namespace arvale::form::testing
