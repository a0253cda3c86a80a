// arvale-calc CLASS --batch FILE: many cases, one a row, each in a fresh window.

#include "run_cli.h"

namespace {

using namespace arvale::cli_test;

// Batch adds no members to RunCli; these tests use its run helpers and its scratch folder dir.
class Batch : public RunCli {};

// The fixture window: a completed case, a fault, a refused field, a value the list does not have,
// a short row, and a case with a message and a result that needs quoting.
TEST_F(Batch, EveryRowGetsItsOwnOutcomeAndABadRowStopsNoOther) {
    // The header is row 1, so the six cases are rows 2 to 7, and AGESTRING1 shows that columns
    // match controls whatever their case. Row 3 has a zero rate, row 4 fails the age check, row 5
    // names a list item freqbox lacks, row 6 is two values short, and row 7 completes with a
    // notice.
    const std::string cases = writeFile("cases.csv",
                                        "interestrate,AGESTRING1,freqbox,roundbox\n"
                                        "2.2,65,Annual,0\n"
                                        "0,65,Annual,0\n"
                                        "2.2,110,Annual,0\n"
                                        "2.2,65,Weekly,0\n"
                                        "2.2,65\n"
                                        "5,101,Monthly,1\n");
    // The run goes on past every bad row, so all six rows reach the output, each under its own row
    // number and status.
    CliOutcome r = fixture({"TCliFixture", "--batch", cases});
    // Exit 1 because at least one row did not complete; the all-good run below exits 0.
    EXPECT_EQ(r.status, 1);
    // The summary holds quotes, a tab and a backslash, so it is written as a quoted CSV value with
    // each inner quote doubled. Messages keep their kind prefix. A stopped row (a field check or a
    // runtime fault) and a rejected row (a value the window would not take) both leave factor and
    // summary empty.
    EXPECT_EQ(r.out,
              "row,status,factor,summary,messages\n"
              "2,completed,0.24305,\"Annual \"\"end\"\"\t\\\",\n"
              "3,stopped,,,error: Floating point division by zero\n"
              "4,stopped,,,error: Maximum Age = 109!\n"
              "5,rejected,,,\"error: 'Weekly' is not an item of 'freqbox' (items: 'Annual', 'Monthly')\"\n"
              "6,rejected,,,error: it has 2 values; the header names 4 controls\n"
              "7,completed,0.01000,\"Monthly \"\"end\"\"\t\\\",information: Ages of 100 and more are rare.\n");
    // Only the rejected rows 5 and 6 are echoed to standard error with their row number; the
    // stopped rows 3 and 4 show their message only in the messages column.
    EXPECT_EQ(r.err,
              "arvale-calc: row 5: 'Weekly' is not an item of 'freqbox' (items: 'Annual', 'Monthly')\n"
              "arvale-calc: row 6: it has 2 values; the header names 4 controls\n");

    // Every case completed: exit status 0.
    r = fixture({"TCliFixture", "--batch", writeFile("good.csv", "interestrate,agestring1\n2.2,65\n\n10,1\n")});
    // good.csv has a blank third line and a lowercase header. The blank line is skipped but still
    // counted, so the two cases print as rows 2 and 4.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "row,status,factor,summary,messages\n"
                     "2,completed,0.24305,\"Annual \"\"end\"\"\t\\\",\n"
                     "4,completed,0.90909,\"Annual \"\"end\"\"\t\\\",\n");
}

// The life-factors window: each row starts from a fresh window (after a row of two lives, one
// life again; after a row under Table 2000CM, the current table again), values given on the
// command line go into every row, and a row gives what a single run with the same values prints.
TEST_F(Batch, RowsAreFreshWindowsAndMatchSingleRuns) {
    // Row 2 asks for two lives. Row 3 leaves the number of lives and the second age empty and
    // picks Table 2000CM, so it shows one life only if row 2's state is gone. Row 4 quotes its age
    // and is repeated as a single run below.
    const std::string cases = writeFile("lives.csv",
                                        "numberoflivesstring,agestring1,agestring2,InterestRate,table2000cmbutton\n"
                                        "2,65,60,2.2,\n"
                                        ",65,,2.2,1\n"
                                        "1,\"75\",,3.2,\n");
    // quarterlybutton=1 follows the file name and is entered in every row, on top of that row's
    // own values.
    const CliOutcome r = calc({"TForm1", "--batch", cases, "quarterlybutton=1"});
    EXPECT_EQ(r.status, 0) << r.err;
    // After row and status come the window's result fields in order, then messages, which is empty
    // for each of these rows.
    EXPECT_EQ(r.out,
              "row,status,lifeestateanswerstring,remainderanswerstring,annuityanswerstring,"
              "annuityadjustmentanswerstring,adjustedannuityanswerstring,messages\n"
              "2,completed,0.43257,0.56743,19.6622,1.0082,19.8234,\n"
              "3,completed,0.30814,0.69186,14.0065,1.0082,14.1214,\n"
              "4,completed,0.30097,0.69903,9.4053,1.0119,9.5172,\n");

    // Same values as row 4 with the same quarterly choice; its text output, one field and value a
    // line, must carry row 4's numbers.
    const CliOutcome single = calc({"TForm1", "quarterlybutton=1", "interestrate=3.2", "agestring1=75"});
    EXPECT_EQ(single.out,
              "lifeestateanswerstring\t0.30097\nremainderanswerstring\t0.69903\nannuityanswerstring\t9.4053\n"
              "annuityadjustmentanswerstring\t1.0119\nadjustedannuityanswerstring\t9.5172\n");
}

TEST_F(Batch, JsonLinesFromStandardInput) {
    const std::string lines =
        "{\"interestrate\": 2.2, \"agestring1\": \"65\", \"roundbox\": true}\n"
        "\n"
        "{\"Interestrate\": \"2.\\u0032\", \"agestring1\": 65, \"freqbox\": null}\n"
        "{\"nosuch\": 1}\n"
        "not json\n"
        "{\"interestrate\": [2.2]}\n";
    // --json makes each row print as one JSON object instead of a CSV line.
    const CliOutcome r = fixture({"TCliFixture", "--batch", "-", "--json"}, lines);
    EXPECT_EQ(r.status, 1);
    // A row's inputs list every input control, including defaults the row never set: freqbox
    // Annual, end chosen. Row 3's null freqbox therefore leaves Annual.
    const std::string inputs65 = "\"agestring1\": \"65\", \"freqbox\": \"Annual\", \"endbutton\": \"1\", \"beginningbutton\": \"0\"";
    // roundbox true becomes "1" and rounds the factor to 0.24000, while row 3 gives 0.24305
    // unrounded. Rejected rows show empty inputs and results. Parse errors give a 1-based
    // character offset: "not json" fails at 1, and in row 6 character 18 is the '[' that opens the
    // array.
    EXPECT_EQ(r.out,
              "{\"row\": 1, \"status\": \"completed\", \"window\": \"TCliFixture\", \"inputs\": {\"interestrate\": \"2.2\", " +
                  inputs65 + ", \"roundbox\": \"1\"}, \"results\": {\"factor\": \"0.24000\", \"summary\": \"Annual \\\"end\\\"\\t\\\\\"}, "
                  "\"messages\": []}\n"
                  "{\"row\": 3, \"status\": \"completed\", \"window\": \"TCliFixture\", \"inputs\": {\"interestrate\": \"2.2\", " +
                  inputs65 + ", \"roundbox\": \"0\"}, \"results\": {\"factor\": \"0.24305\", \"summary\": \"Annual \\\"end\\\"\\t\\\\\"}, "
                  "\"messages\": []}\n"
                  "{\"row\": 4, \"status\": \"rejected\", \"window\": \"TCliFixture\", \"inputs\": {}, \"results\": {}, "
                  "\"messages\": [{\"kind\": \"error\", \"text\": \"unknown control 'nosuch' in TCliFixture\"}]}\n"
                  "{\"row\": 5, \"status\": \"rejected\", \"window\": \"TCliFixture\", \"inputs\": {}, \"results\": {}, "
                  "\"messages\": [{\"kind\": \"error\", \"text\": \"not a JSON object at character 1: a line must hold one "
                  "object, {\\\"control\\\": \\\"value\\\", ...}\"}]}\n"
                  "{\"row\": 6, \"status\": \"rejected\", \"window\": \"TCliFixture\", \"inputs\": {}, \"results\": {}, "
                  "\"messages\": [{\"kind\": \"error\", \"text\": \"not a JSON object at character 18: the value of "
                  "\\\"interestrate\\\" must be a string, a number, true, false or null\"}]}\n");
    // Rejected rows also go to standard error; only their prefix is checked here.
    EXPECT_NE(r.err.find("arvale-calc: row 4: unknown control 'nosuch'"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("arvale-calc: row 6: not a JSON object"), std::string::npos) << r.err;
}

// JSON lines take a control once and true or false for a check box only, as a CSV header takes a
// column once; anything else is a bad row, not a guess.
TEST_F(Batch, JsonLinesRefuseARepeatedNameAndTrueForANumber) {
    const std::string lines =
        "{\"interestrate\": 2.2, \"agestring1\": 65, \"agestring1\": 70}\n"
        "{\"interestrate\": 2.2, \"InterestRate\": 2.4, \"agestring1\": 65}\n"
        "{\"interestrate\": 2.2, \"agestring1\": true}\n"
        "{\"interestrate\": 2.2, \"agestring1\": 65, \"roundbox\": false}\n";
    // No --json here: the JSON lines are still read, and each row prints as CSV, as the check for
    // "\n4,completed" shows.
    const CliOutcome r = fixture({"TCliFixture", "--batch", "-"}, lines);
    EXPECT_EQ(r.status, 1);
    // Counting from 1, character 41 is the opening quote of the second "agestring1" key, so the
    // offset points at the repeat itself.
    EXPECT_NE(r.err.find("row 1: not a JSON object at character 41: \"agestring1\" is given twice"), std::string::npos) << r.err;
    // Names match whatever their case, so two spellings of one control count as a repeat.
    EXPECT_NE(r.err.find("row 2: \"interestrate\" and \"InterestRate\" both name 'interestrate'"), std::string::npos) << r.err;
    // Only a check box or radio button takes true or false; any other control refuses them rather
    // than turning true into a value.
    EXPECT_NE(r.err.find("row 3: 'agestring1' is not a check box or a radio button: give its value as a number or a string, not true"),
              std::string::npos) << r.err;
    // false sets roundbox to 0, so row 4 gets the unrounded 0.24305.
    EXPECT_NE(r.out.find("\n4,completed,0.24305,"), std::string::npos) << r.out;
}

// A row longer than the limit is read past and reported; the rows after it are answered.
TEST_F(Batch, AnOverlongRowIsABadRowAndTheRestGoOn) {
    // 1,100,000 bytes is 51,424 bytes past the 1,048,576-byte limit that the error names.
    const std::string huge(1100000, '7');
    // The long value is row 2's age cell; row 3 after it must still complete.
    const CliOutcome csv = fixture({"TCliFixture", "--batch",
                                    writeFile("long.csv", "interestrate,agestring1\n2.2," + huge + "\n2.2,65\n")});
    EXPECT_EQ(csv.status, 1);
    EXPECT_NE(csv.out.find("2,rejected,,,error: the row is longer than 1048576 bytes\n3,completed,0.24305,"),
              std::string::npos) << csv.out.substr(0, 400);
    // The same limit holds for a JSON line: row 1 is rejected and row 2 still completes.
    const CliOutcome json = fixture({"TCliFixture", "--batch", writeFile("long.jsonl", "{\"agestring1\": \"" + huge +
                                                                                            "\"}\n{\"interestrate\": 2.2, \"agestring1\": 65}\n")});
    EXPECT_EQ(json.status, 1);
    EXPECT_NE(json.out.find("1,rejected,,,error: the row is longer than 1048576 bytes\n2,completed,0.24305,"),
              std::string::npos) << json.out.substr(0, 400);
}

TEST_F(Batch, BatchesThatCannotStartExitWith2) {
    const std::string good = writeFile("good.csv", "interestrate,agestring1\n2.2,65\n");
    // Each entry pairs arguments with a fragment the refusal must contain. All of them fail before
    // any row runs. Header columns are checked against the window's controls, whatever their case,
    // and counted from 1.
    expectRefused(ARVALE_CALC_FIXTURE, {
        {{"--batch", good}, "--batch needs the window class"},
        {{"Tnosuchwindow", "--batch", good}, "unknown window class 'Tnosuchwindow'"},
        {{"TCliFixture", "--batch", (dir / "missing.csv").string()}, "cannot read the batch file"},
        {{"TCliFixture", "--batch", dir.string()}, "cannot read the batch file '" + dir.string() + "': Is a directory"},
        {{"TCliFixture", "--batch", writeFile("empty.csv", "\n\n")}, "holds no cases"},
        {{"TCliFixture", "--batch", "-"}, "standard input holds no cases"},
        {{"TCliFixture", "--batch", writeFile("header.csv", "interestrate,age\n2.2,65\n")},
         "column 2 of the header, 'age', names no control of TCliFixture"},
        {{"TCliFixture", "--batch", writeFile("twice.csv", "interestrate,INTERESTRATE\n2.2,2.4\n")},
         "columns 1 and 2 of the header both name 'interestrate'"},
        {{"TCliFixture", "--batch", writeFile("quote.csv", "\"interestrate,agestring1\n2.2,65\n")},
         "the header row of the batch file is malformed"},
        {{"TCliFixture", "--batch", good, "nosuch=1"}, "unknown control 'nosuch' in TCliFixture"},
        {{"TCliFixture", "--batch", good, "--open", good}, "--batch takes no --open, --save or --report"},
        {{"TCliFixture", "--batch", good, "--json", "--csv"}, "not both"},
        {{"TCliFixture", "--batch"}, "--batch needs a file name"},
    });

    // A quoted value left open swallows the rest of the file: that row is rejected, the ones
    // before it are not.
    const CliOutcome r = fixture({"TCliFixture", "--batch", writeFile("open.csv", "interestrate,agestring1\n2.2,65\n2.2,\"65\n3,4\n")});
    // Exit 1, not 2: the header and row 2 are good, so the batch starts, and only the row with the
    // open quote fails, taking "3,4" with it.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "row,status,factor,summary,messages\n"
                     "2,completed,0.24305,\"Annual \"\"end\"\"\t\\\",\n"
                     "3,rejected,,,error: a quoted value is not closed before the end of the file\n");
}

}  // namespace
