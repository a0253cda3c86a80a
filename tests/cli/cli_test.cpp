// arvale-calc as a user runs it: a real process, its standard output, standard error and exit status.

#include <fstream>

#include "run_cli.h"

namespace {

using namespace arvale::cli_test;

// Cli adds no members to RunCli; the tests use its calc and fixture helpers and dir.
class Cli : public RunCli {};

TEST_F(Cli, NearestAgeIsPrintedAsOnScreen) {
    // From 15 June 1950 to 15 June 2015 is exactly 65 years.
    CliOutcome r = calc({"Tcalendar", "DateTimePicker1=1950-06-15", "DateTimePicker2=2015-06-15"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "answer\t65\n");
    EXPECT_EQ(r.err, "");

    // The class matches whatever its case. 1950-12-20 to 2015-07-01 is 64 years, 6 months and 11
    // days, which rounds to the nearest age, 65.
    r = calc({"TCALENDAR", "DateTimePicker1=1950-12-20", "DateTimePicker2=2015-07-01"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "answer\t65\n");
}

TEST_F(Cli, JsonHoldsWindowInputsResultsAndMessages) {
    // The class is echoed as Tcalendar whatever case it was typed in; 65 years, 6 months and 1 day
    // gives 66.
    CliOutcome r = calc({"tcalendar", "--json", "DateTimePicker1=1950-06-15", "DateTimePicker2=2015-12-16"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "{\"window\": \"Tcalendar\", \"inputs\": {\"DateTimePicker1\": \"1950-06-15\", \"DateTimePicker2\": "
              "\"2015-12-16\"}, \"results\": {\"answer\": \"66\"}, \"messages\": []}\n");
}

TEST_F(Cli, ListAndHelp) {
    CliOutcome r = calc({"--list"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Tcalendar\tNearest Age Calculator\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("TCliFixture"), std::string::npos);  // test windows stay out of the program

    r = calc({"--help"});
    EXPECT_EQ(r.status, 0);
    // rfind at position 0 checks that the help text starts with the usage line.
    EXPECT_EQ(r.out.rfind("usage: arvale-calc CLASS", 0), 0u) << r.out;
}

// One usage mistake: its arguments and a fragment standard error must contain.
struct UsageCase {
    std::vector<std::string> args;
    std::string message;
};

TEST_F(Cli, CommandLineErrorsExitWith2AndAClearMessage) {
    // Widths count characters, not bytes: '1000' is four characters for a three-character field,
    // and the four é are eight bytes but four characters. A chosen radio button cannot be set to
    // 0.
    const std::vector<UsageCase> cases = {
        {{}, "no window class given"},
        {{"Tnosuchwindow"}, "unknown window class 'Tnosuchwindow'"},
        {{"Tcalendar", "DateTimePicker3=2015-06-15"}, "unknown control 'DateTimePicker3' in Tcalendar"},
        {{"Tcalendar", "DateTimePicker1=2015-02-30"}, "'2015-02-30' is not a date for 'DateTimePicker1'"},
        {{"Tcalendar", "DateTimePicker1=6/15/1950"}, "'6/15/1950' is not a date"},
        {{"Tcalendar", "DateTimePicker1=1899-12-31"}, "takes no date before 1900-01-01"},
        {{"Tcalendar", "answer=65"}, "'answer' is a result field, not an input"},
        {{"Tcalendar", "calcbutton=yes"}, "'calcbutton' is a button"},
        {{"Tcalendar", "=5"}, "names no control"},
        {{"Tcalendar", "--frobnicate"}, "unknown option '--frobnicate'"},
        {{"Tcalendar", "Tcalendar"}, "unexpected argument 'Tcalendar'"},
        {{"Tcalendar", "--open"}, "--open needs a file name"},
        {{"Tcalendar", "--save", "x.fix"}, "Tcalendar has no case files"},
        {{"TCliFixture", "agestring1=1000"}, "'agestring1' takes at most 3 characters, not '1000'"},
        {{"TCliFixture", "interestrate=4294967296"}, "'interestrate' takes at most 6 characters, not '4294967296'"},
        {{"TCliFixture", "agestring1=\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"}, "'agestring1' takes at most 3 characters"},
        {{"TCliFixture", "freqbox=Weekly"}, "'Weekly' is not an item of 'freqbox' (items: 'Annual', 'Monthly')"},
        {{"TCliFixture", "roundbox=yes"}, "'roundbox' takes 1 or 0"},
        {{"TCliFixture", "endbutton=0"}, "'endbutton' is chosen"},
    };
    for (const auto& c : cases) {
        std::string shown;
        // shown joins the arguments only so that a failure names its case.
        for (const auto& a : c.args) shown += a + " ";
        CliOutcome r = fixture(c.args);
        // Each mistake in the command line exits 2, prints usage text on standard error and writes
        // nothing to standard output.
        EXPECT_EQ(r.status, 2) << shown;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << shown << "\n" << r.err;
        EXPECT_NE(r.err.find("usage: arvale-calc"), std::string::npos) << shown;
        EXPECT_EQ(r.out, "") << shown;
    }
}

TEST_F(Cli, CompletedCalculationOfACalculatorWindow) {
    CliOutcome r = fixture({"TCliFixture", "--json", "interestrate=5", "agestring1=10", "freqbox=Monthly",
                            "beginningbutton=1", "roundbox=1"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Every input is echoed: endbutton reads "0" because beginningbutton was chosen in its place.
    EXPECT_EQ(r.out,
              "{\"window\": \"TCliFixture\", \"inputs\": {\"interestrate\": \"5\", \"agestring1\": \"10\", \"freqbox\": "
              "\"Monthly\", \"endbutton\": \"0\", \"beginningbutton\": \"1\", \"roundbox\": \"1\"}, \"results\": "
              "{\"factor\": \"0.61000\", \"summary\": \"Monthly \\\"beginning\\\"\\t\\\\\"}, \"messages\": []}\n");

    // A notice is no failure; the text output is the result fields, tab-separated.
    r = fixture({"TCliFixture", "agestring1=100"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "information: Ages of 100 and more are rare.\n");
    // Text output writes the summary raw, with its quotes, tab and backslash unescaped.
    EXPECT_EQ(r.out, "factor\t0.11348\nsummary\tAnnual \"end\"\t\\\n");
}

TEST_F(Cli, FieldCheckOrFaultStopsWithExit1) {
    // The field check fires when the field is left; Calculate is then not pressed.
    CliOutcome r = fixture({"TCliFixture", "--json", "agestring1=110", "interestrate=3"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error: Maximum Age = 109!\n");
    // With Calculate never pressed, both result fields stay empty.
    EXPECT_NE(r.out.find("\"results\": {\"factor\": \"\", \"summary\": \"\"}"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"messages\": [{\"kind\": \"error\", \"text\": \"Maximum Age = 109!\"}]"), std::string::npos)
        << r.out;

    // Runtime faults inside Calculate: conversion and arithmetic.
    r = fixture({"TCliFixture", "interestrate=abc"});
    EXPECT_EQ(r.status, 1);
    // A conversion fault names the value and, in brackets, what it was meant to be.
    EXPECT_EQ(r.err, "error: 'abc' is not a valid floating point value (interest rate)\n");
    // A calculation that faults writes no case file even with --save, and says so.
    r = fixture({"TCliFixture", "interestrate=0", "--save", (dir / "zero.fix").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("error: Floating point division by zero\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "zero.fix"));
}

TEST_F(Cli, SavedCaseFileOpensAgain) {
    const std::string file = (dir / "case.fix").string();
    CliOutcome r = fixture({"TCliFixture", "interestrate=4.4", "agestring1=70", "--save", file});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(fs::exists(file));

    // With no inputs given, the values saved earlier come back.
    r = fixture({"TCliFixture", "--json", "--open", file});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"interestrate\": \"4.4\", \"agestring1\": \"70\""), std::string::npos) << r.out;

    // Inputs on the command line are entered after the case file is read.
    r = fixture({"TCliFixture", "--json", "--open", file, "agestring1=71"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"interestrate\": \"4.4\", \"agestring1\": \"71\""), std::string::npos) << r.out;

    // A file of another calculator (or garbage) is refused by the window: exit 1.
    std::ofstream(dir / "bad.fix") << "not a case file";
    r = fixture({"TCliFixture", "--open", (dir / "bad.fix").string()});
    // Exit 1: the window refuses the file, rather than the command line being wrong.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("is not a TCliFixture case file"), std::string::npos) << r.err;

    // Too short for its own layout: the runtime's read fault.
    std::ofstream(dir / "short.fix", std::ios::binary).write(Slurp(file).data(), 12);
    // The first 12 bytes of the good file stop short of its layout, so reading it fails with the
    // runtime's read error.
    r = fixture({"TCliFixture", "--open", (dir / "short.fix").string()});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "error: Read beyond end of file\n");
}

TEST_F(Cli, ReportIsWrittenAsPdfAfterACompletedCalculation) {
    // Which half runs depends on whether the build defines ARVALE_CLI_WITH_REPORT.
    const fs::path pdf = dir / "fixture.pdf";
#ifdef ARVALE_CLI_WITH_REPORT
    CliOutcome r = fixture({"TCliFixture", "interestrate=5", "--report", pdf.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_EQ(Slurp(pdf).rfind("%PDF", 0), 0u);

    // Nothing is drawn for a calculation that did not complete; a file that cannot be written is a
    // failure of the run.
    fs::remove(pdf);
    r = fixture({"TCliFixture", "interestrate=0", "--report", pdf.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(fs::exists(pdf));
    // A path below folders that do not exist cannot be written, so the run fails with exit 1.
    r = fixture({"TCliFixture", "--report", (dir / "no" / "such" / "dir.pdf").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("error: "), std::string::npos) << r.err;

    // A window without a report is a usage mistake: exit 2.
    r = calc({"Tcalendar", "--report", pdf.string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Tcalendar has no report"), std::string::npos) << r.err;
#else
    // Without the renderer, --report is a usage mistake and no file is made.
    CliOutcome r = fixture({"TCliFixture", "--report", pdf.string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--report needs the report renderer"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(pdf));
#endif
}

}  // namespace
