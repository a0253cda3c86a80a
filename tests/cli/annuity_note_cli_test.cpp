// The private annuity and the self-cancelling installment note through arvale-calc.

#include "run_cli.h"

namespace {

using namespace arvale::cli_test;

class AnnuityNoteCli : public RunCli {};

TEST_F(AnnuityNoteCli, PublishedCases) {
    CliOutcome r = calc({"Tprtann", "table2000cmbutton=1", "interestrate=6.0", "agestring1=65",
                         "trustcontributiontext=1000000", "basisstring=200000", "Proposed_reg_box=0"});
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* line : {"annualannuitytext\t$100,703.92\n", "ordinarytext\t$49,421.87\n",
                             "capitaltext\t$41,025.64\n", "nontaxabletext\t$10,256.41\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;

    const std::string file = (dir / "note.qvn").string();
    r = calc({"Tformscin", "table2000cmbutton=1", "interestrate=6.0", "noterate=6.0", "agestring=65", "termstring=10",
              "principalstring=1000000", "basisstring=200000", "--save", file});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "prinlabel\t$94,095\nTotalprinlabel\t$1,094,095\ninterestpremium\t1.9439%\ntotalrate\t7.9439%\n");
    const std::string first = r.out;
    r = calc({"--open", file, "levelbutton=1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "prinlabel\t$85,132\nTotalprinlabel\t$1,085,132\ninterestpremium\t1.892%\ntotalrate\t7.892%\n");
}

// The same values in any order give the same answers; a warning lets the calculation go on; an
// empty field stops the run with a message naming it.
TEST_F(AnnuityNoteCli, OrderOfEntryChangesNothing) {
    const std::vector<std::string> values = {"interestrate=5.0", "noterate=6.0",   "agestring=70",
                                             "principalstring=1000000", "termstring=10", "basisstring=200000"};
    std::vector<std::string> args = {"Tformscin"};
    args.insert(args.end(), values.begin(), values.end());
    const CliOutcome forward = calc(args);
    ASSERT_EQ(forward.status, 0) << forward.err;
    EXPECT_EQ(forward.err, "");
    args = {"Tformscin"};
    args.insert(args.end(), values.rbegin(), values.rend());
    const CliOutcome reverse = calc(args);
    EXPECT_EQ(reverse.status, 0) << reverse.err;
    EXPECT_EQ(reverse.out, forward.out);

    // Age 80 with a term of 15: typed after the age, the term draws the life-expectancy warning,
    // which stops nothing; typed before it, nothing is lost either.
    const CliOutcome warned = calc({"Tformscin", "interestrate=5.0", "noterate=6.0", "agestring=80",
                                    "principalstring=1000000", "termstring=15", "basisstring=200000"});
    EXPECT_EQ(warned.status, 0) << warned.err;
    EXPECT_EQ(warned.err, "warning: Trust term must be less than grantor's life expectancy!\n");
    EXPECT_NE(warned.out.find("Totalprinlabel\t$"), std::string::npos) << warned.out;
    CliOutcome r = calc({"Tformscin", "interestrate=5.0", "noterate=6.0", "termstring=15", "agestring=80",
                         "principalstring=1000000", "basisstring=200000"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, warned.out);

    r = calc({"TTimeValue", "FVButton=1", "termstring=10", "presentvaluestring=", "intereststring=5"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error: Enter the present value.\n");
}

}  // namespace
