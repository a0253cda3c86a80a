// The survival and probability windows through arvale-calc: the results a user reads on the
// terminal, the messages and exit status of what a window refuses, case files and the schedules of
// the Lx and commutation reports.

#include "run_cli.h"

namespace {

using namespace arvale::cli_test;

class SurvivalCli : public RunCli {};

TEST_F(SurvivalCli, ResultsAreThoseOnScreen) {
    struct Run {
        std::vector<std::string> args;
        std::string out;
    };
    const std::vector<Run> runs = {
        // The federal commutation table for Table 2010CM at 4.4 percent, age 60.
        {{"Tform4", "interestrate=4.4", "age=60"},
         "dx_string\t6694.636\nmx_string\t2723.225\nnx_string\t90259.34\nrx_string\t50949.37\n"},
        {{"Tform10", "agestring1=65", "mortality72button=1"}, "lifeexpectancystring\t19.96\n"},
        {{"Tform10", "jointbutton=1", "agestring1=65", "agestring2=65", "table2000cmbutton=1"},
         "lifeexpectancystring\t22.80\n"},
        {{"Tform2", "agestring=109", "table80cnsmtbutton=1"}, "lxanswerstring\t33\n"},
        {{"Tform6", "agestring=50", "age2string=65", "table2000cmbutton=1"}, "probanswer\t0.878546\n"},
        {{"Tform20", "age_x_string=60", "age_y_string=60"}, "valueanswerstring\t50\n"},
        {{"Tform13", "interestrate=2.2", "agexstring=60", "ageystring=70", "table2000cmbutton=1"},
         "answerstring\t0.68688\n"},
        {{"Tform18", "interestrate=2.2", "age_x_string=60", "age_y_string=70", "table2000cmbutton=1"},
         "valueanswerstring\t0.55728\n"},
    };
    for (const Run& run : runs) {
        const CliOutcome r = calc(run.args);
        EXPECT_EQ(r.status, 0) << run.args[0] << ": " << r.err;
        EXPECT_EQ(r.err, "") << run.args[0];
        EXPECT_EQ(r.out, run.out) << run.args[0];
    }
}

TEST_F(SurvivalCli, RefusalsExitWith1AndNoResult) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"Tform10", "agestring1=4", "mortality72button=1"}, "error: Minimum Age = 5!\n"},
        {{"Tform10", "agestring1=110"}, "error: Maximum Age = 109!\n"},
        {{"Tform6", "agestring=70", "age2string=60"}, "error: Second age must be greater than first age!\n"},
        {{"Tform20", "age_x_string=-1"}, "error: Maximum Age = 109!\n"},
        {{"Tform13", "interestrate=2.2", "agexstring=60", "ageystring=60"},
         "error: Age Y Must Be Greater Than Age X!\n"},
        {{"Tform18", "interestrate=", "age_x_string=60"}, "error: Enter the Section 7520 rate.\n"},
        {{"Tform4", "interestrate=4.4", "age=abc"}, "error: 'abc' is not a valid integer value (age)\n"},
    };
    for (const Case& c : cases) {
        const CliOutcome r = calc(c.args);
        EXPECT_EQ(r.status, 1) << c.args[1];
        EXPECT_EQ(r.err, c.err) << c.args[1];
        EXPECT_EQ(r.out.find("\t0"), std::string::npos) << c.args[1] << "\n" << r.out;
    }
}

TEST_F(SurvivalCli, CaseFilesFindTheirWindowAndStayWithIt) {
    const std::string file = (dir / "joint.qvl").string();
    CliOutcome r =
        calc({"Tform10", "jointbutton=1", "agestring1=90", "agestring2=50", "mortality72button=1", "--save", file});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fs::file_size(file), 5u * 6);

    r = calc({"--open", file});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "lifeexpectancystring\t33.17\n");

    r = calc({"Tform2", "--open", file});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error: Wrong input for Lx Table\n");
    r = calc({"Tform4", "--open", file});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error: Wrong input for this commutation factors\n");

    // The commutation case: rate, age and table kept, the published digits again on opening.
    const std::string factors = (dir / "table-h.qvj").string();
    r = calc({"Tform4", "interestrate=4.4", "age=60", "--save", factors});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fs::file_size(factors), 4u * 6);
    r = calc({"--open", factors});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "dx_string\t6694.636\nmx_string\t2723.225\nnx_string\t90259.34\nrx_string\t50949.37\n");
}

TEST_F(SurvivalCli, SchedulesArePrinted) {
#ifdef ARVALE_CLI_WITH_REPORT
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
             {"Tform2", "agestring=65"}, {"Tform4", "interestrate=4.4", "age=60"}, {"Tform10", "agestring1=65"}}) {
        const fs::path pdf = dir / (args[0] + ".pdf");
        args.insert(args.end(), {"--report", pdf.string()});
        const CliOutcome r = calc(args);
        EXPECT_EQ(r.status, 0) << args[0] << ": " << r.err;
        EXPECT_EQ(Slurp(pdf).rfind("%PDF", 0), 0u) << args[0];
    }
#else
    GTEST_SKIP() << "built without the report renderer";
#endif
}

}  // namespace
