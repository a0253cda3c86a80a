// The GRAT and QPRT windows through arvale-calc.

#include "run_cli.h"

namespace {

using namespace arvale::cli_test;

class GratQprtCli : public RunCli {};

TEST_F(GratQprtCli, ZeroedOutGratAndAQprtCase) {
    // The annual annuity of 112,494.80 times the factor 8.8893 is about 1,000,000, the amount
    // transferred, so the gift is zeroed out. 8.8893 is also the ten-year term factor at 2.2% in
    // the term window test.
    CliOutcome r = calc({"Tform17", "interestrate=2.2", "termstring=10", "transferamountstring=1000000",
                         "annualannuitystring=112494.80", "growthratestring=5"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "recannuitystring\t$112,494.80\nannuityanswerstring\t8.8893\nannuityvaluestring\t$1,000,000.00\n"
              "taxablegiftstring\t$0.00\nendvaluestring\t$213,947.12\n");

    const std::string file = (dir / "house.qvg").string();
    r = calc({"TQform", "table2000cmbutton=1", "interestrate=2.2", "agestring=60", "termstring=10",
              "residencevaluestring=500000", "--save", file});
    ASSERT_EQ(r.status, 0) << r.err;
    // Reopening the saved QPRT case with no window named must print exactly what the saving run
    // printed.
    const std::string first = r.out;
    EXPECT_NE(first.find("residencegiftstring\t$343,435\n"), std::string::npos) << first;
    r = calc({"--open", file});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, first);
}

}  // namespace
