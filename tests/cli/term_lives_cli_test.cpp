// Terms cut short by death, the inclusion amount and the five-and-five power through arvale-calc.

#include "run_cli.h"

namespace {

using namespace arvale::cli_test;

// Adds nothing to RunCli; the test relies on its calc helper and on its dir for the case file it
// writes.
class TermLivesCli : public RunCli {};

TEST_F(TermLivesCli, WorkedValuesAndACaseFileRoundTrip) {
    // Each run pairs a command line, the form name first and then field=value settings, with the
    // exact tab-separated text expected on standard output.
    struct Run {
        std::vector<std::string> args;
        std::string out;
    };
    // These are worked values. The one-year Tform5 term at age 109 gives the same 0.01076 and
    // 0.4892 as the life factors at 109, because that life cannot outlast the year. In the first
    // Tform8 run, 60,000 a year at 6.0 % on a 2,000,000 trust gives an includible 60000 / 0.06 =
    // 1,000,000.
    const std::vector<Run> runs = {
        {{"Tform5", "table2000cmbutton=1", "interestrate=2.2", "termstring=1", "agestring=109"},
         "incomeanswerstring\t0.01076\nannuityanswerstring\t0.4892\n"},
        {{"Tform7", "table2000cmbutton=1", "interestrate=2.2", "termstring=1", "agestring=0"}, "answerstring\t0.00688\n"},
        {{"Tform15", "table2000cmbutton=1", "interestrate=2.2", "agestring=65", "agestring2=60", "termstring=10"},
         "Incomeanswerstring\t0.16692\nannuityanswerstring\t7.5873\n"},
        {{"Tform16", "table2000cmbutton=1", "interestrate=2.2", "agestring=80", "agestring2=75", "termstring=20"},
         "Incomeanswerstring\t0.24161\nannuityanswerstring\t10.9821\n"},
        {{"Tform14", "table2000cmbutton=1", "interestrate=10", "agestring=109", "initstring=100000"},
         "lifeanswerstring\t$6,818.18\nremainderanswerstring\t$93,181.82\n"},
        {{"Tform8", "interestrate=6.0", "trustvaluetext=2000000", "annuity_amount_text=60000"},
         "IncludibleAmountText\t$1,000,000.00\nadj_payratestring\tN/A\nequi_rate\tN/A\n"},
        {{"Tform8", "interestrate=6.0", "trustvaluetext=1000000", "unitrustbutton=1", "payratestring=5"},
         "IncludibleAmountText\t$877,166.67\nadj_payratestring\t5.000\nequi_rate\t5.263\n"},
    };
    for (const Run& run : runs) {
        const CliOutcome r = calc(run.args);
        // The form name and the error text are streamed into the failure message, so a failing run
        // names itself.
        EXPECT_EQ(r.status, 0) << run.args[0] << ": " << r.err;
        EXPECT_EQ(r.out, run.out) << run.args[0];
    }

    // The run is saved, then reopened with no fields given, and the reopened output must equal the
    // first byte for byte. So the saved file has to carry every setting that shapes the result.
    const std::string file = (dir / "graduated.inc").string();
    CliOutcome r = calc({"Tform8", "interestrate=6.0", "trustvaluetext=5000000", "gradbutton=1", "GRAD_amount_text=60000",
                         "Grad_percent=20", "GRAT_Years=1", "DateTimePicker1=2016-03-01", "DateTimePicker2=2016-09-01",
                         "--save", file});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string first = r.out;
    r = calc({"--open", file});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, first);

    // A next payment date earlier than the date of death must fail with status 1 and exactly this
    // line on standard error.
    r = calc({"Tform8", "interestrate=6.0", "gradbutton=1", "DateTimePicker1=2016-03-01", "DateTimePicker2=2016-02-01"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error: Next payment date must follow date of death\n");
}

}  // namespace
