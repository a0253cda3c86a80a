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

}  // namespace
