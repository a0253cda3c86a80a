// Cases that once gave a wrong number or calculated the impossible, through arvale-calc: each now
// gives the right figure, or is refused (exit 1) with a message naming what is wrong. The estate and
// gift windows ask the real rate server, started on a free port.

#include <cstdlib>
#include <string>
#include <vector>

#include "run_cli.h"
#include "tests/rates/child_server.h"

namespace {

using namespace arvale::cli_test;

class SoundResultsCli : public RunCli {
protected:
    static void SetUpTestSuite() {
        server = arvale::rates::testing::ChildServer::Start(ARVALE_TEST_DATA_DIR).release();
        setenv("ARVALE_RATE_SERVER", server->base().c_str(), 1);
    }
    static void TearDownTestSuite() {
        unsetenv("ARVALE_RATE_SERVER");
        delete server;
        server = nullptr;
    }
    static arvale::rates::testing::ChildServer* server;
};

arvale::rates::testing::ChildServer* SoundResultsCli::server = nullptr;

struct Case {
    const char* why;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> out;  // lines the output must hold
    std::string err;               // what standard error must hold ("" = nothing at all)
};

TEST_F(SoundResultsCli, RightFiguresAndRefusalsByName) {
    const std::vector<Case> runs = {
        {"net, net gift solved exactly with its three-year liability",
         {"Tnetnetform", "interestrate=5.0", "agestring=70", "transfer_year_string=2026", "taxable_gift=20000000",
          "Prior_gifts=1000000", "credit_used=42500"},
         0,
         {"taxgiftnet\t$18,477,512\n", "nettaxnet\t$1,487,705\n", "liability\t$34,783\n"},
         ""},
        {"a net, net gift that owes tax transfers less than the whole gift",
         {"Tnetnetform", "interestrate=5.0", "agestring=80", "transfer_year_string=2026", "taxable_gift=15000000",
          "Prior_gifts=1000000", "credit_used=0"},
         0,
         {"nettaxnonet\t$54,200\n", "doneereceivednet\t$14,959,689\n", "nettaxnet\t$38,075\n", "liability\t$2,236\n"},
         ""},
        {"a credit used above the year's: the net gift column adds up",
         {"TForm9", "transfer_year_string=2013", "taxable_gift=8000000", "credit_used=3000000"},
         0,
         {"grosstaxnet\t$2,247,000\n", "allowablecreditnet\t$0\n", "nettaxnet\t$2,247,000\n",
          "taxgiftnet\t$5,753,000\n"},
         "error: Unified credit entered exceeds credit allowed by Internal Revenue Code\n"},
        {"the unused exclusion is capped at the exclusion of the year of death",
         {"Testate_tax_form", "year_of_death_string=2026", "gross_estate_string=60000000",
          "spousal_unused_exclusion=50000000"},
         1,
         {},
         "error: May not exceed $15,000,000\n"},
        {"portability begins with deaths after 2010",
         {"Testate_tax_form", "year_of_death_string=2010", "gross_estate_string=6000000",
          "spousal_unused_exclusion=1000000"},
         1,
         {},
         "error: Deceased spousal unused exclusion amount only applicable to post-2010 decedents\n"},
        {"an exact half between grid rates rounds as the decimal does",
         {"Tleadunitrustform", "interestrate=6.2", "payratestring=5.5", "freqbox=Annual", "lagstring=0", "lifebutton=1",
          "table2000cmbutton=1", "agestring1=50", "contributionstring=1078883.33"},
         0,
         {"remainderanswerstring\t0.23085\n", "lifefactorstring\t0.76916\n", "remaindervaluestring\t$249,060.22\n"},
         ""},
        {"exactly 89 percent of the contribution is no debt-financed annuity",
         {"TCGAform", "interestrate=2.2", "agestring1=65", "trustcontributiontext=149013", "annualannuitytext=8900"},
         0,
         {"annuityvaluetext\t$132,621.57\n"},
         ""},
        {"a term of no years cannot run out",
         {"Tformcrat", "interestrate=2.2", "combobutton=1", "table2000cmbutton=1", "agestring1=65", "termstring=0",
          "trustcontributiontext=100000", "annualannuitytext=5000"},
         0,
         {"annuityvaluetext\t$0.00\n", "probexhstring\t0.000\n"},
         ""},
        {"a lag longer than the payment period is refused at Calculate too",
         {"Tform12", "interestrate=2.2", "payratestring=5", "freqbox=Quarterly", "lagstring=2", "agestring1=65",
          "contributionstring=100000", "freqbox=Monthly"},
         1,
         {},
         "error: Cannot exceed number of months in payment period!\n"},
        {"an interest-only note needs no market rate",
         {"Tformscin", "table2000cmbutton=1", "interestrate=6.0", "noterate=0", "agestring=65", "termstring=10",
          "principalstring=1000000", "basisstring=200000", "interestbutton=1"},
         0,
         {"interestpremium\t"},
         ""},
        {"nor does a note of level principal payments",
         {"Tformscin", "table2000cmbutton=1", "interestrate=6.0", "noterate=0", "agestring=65", "termstring=10",
          "principalstring=1000000", "basisstring=200000", "levelbutton=1"},
         0,
         {"totalrate\t"},
         ""},
        {"a negative annuity in the GRAT",
         {"Tform17", "interestrate=2.2", "termstring=2", "transferamountstring=1000000", "annualannuitystring=-5000"},
         1,
         {},
         "error: Enter an annual annuity of zero or more.\n"},
        {"a negative residence in the QPRT",
         {"TQform", "table2000cmbutton=1", "interestrate=2.2", "agestring=60", "termstring=10",
          "residencevaluestring=-500000"},
         1,
         {},
         "error: Enter a value of the residence of zero or more.\n"},
        {"a negative annuity in the trust inclusion window",
         {"Tform8", "interestrate=6.0", "trustvaluetext=2000000", "annuity_amount_text=-60000"},
         1,
         {},
         "error: Enter an annual annuity amount of zero or more.\n"},
        {"a negative contribution to a lead unitrust",
         {"Tleadunitrustform", "interestrate=2.2", "payratestring=5", "agestring1=65", "contributionstring=-100000"},
         1,
         {},
         "error: Enter a trust contribution of zero or more.\n"},
        {"a contribution that shows as $0.00",
         {"Tformcrat", "interestrate=2.2", "agestring1=65", "trustcontributiontext=0.001", "annualannuitytext=5000"},
         1,
         {},
         "error: Enter a trust contribution greater than zero.\n"},
        {"a negative number of years for a single sum",
         {"TTimeValue", "presentvaluestring=1000", "intereststring=5", "termstring=-10"},
         1,
         {},
         "error: Enter a number of years of zero or more.\n"},
        {"an estate of 1e300 dollars",
         {"Testate_tax_form", "year_of_death_string=2016", "gross_estate_string=1e300"},
         1,
         {},
         "error: Enter an amount under $1,000,000,000,000 for the gross estate.\n"},
        {"a gift of 1e300 dollars",
         {"TForm9", "transfer_year_string=2013", "taxable_gift=1e300"},
         1,
         {},
         "error: Enter an amount under $1,000,000,000,000 for the taxable gift (Before Tax).\n"},
        {"a lead annuity trust of 1e300 dollars",
         {"Tlead_annuityform", "interestrate=2.2", "termofyearsbutton=1", "termstring=10", "trustcontributiontext=1e300",
          "annualannuitytext=50000"},
         1,
         {},
         "error: Enter an amount under $1,000,000,000,000 for the trust contribution.\n"},
        {"an annuity deferred until its factor rounds to nothing is refused in words",
         {"Tprtann", "interestrate=20.0", "table2000cmbutton=1", "agestring1=90", "deferralCheckBox=1",
          "yearsdeferred=19", "trustcontributiontext=100000"},
         1,
         {},
         "error: The annuity factor rounds to 0.0000 for this age and deferral: no payment can be worked out."},
        {"a pooled fund earning 999999 percent",
         {"Tform11", "interestrate=999999", "agestring1=65", "contributionstring=100000"},
         1,
         {},
         "error: Enter a fund rate of return of at most 100%.\n"},
    };
    for (const Case& run : runs) {
        SCOPED_TRACE(run.why);
        const CliOutcome r = calc(run.args);
        EXPECT_EQ(r.status, run.status) << r.out << r.err;
        for (const std::string& line : run.out) EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
        if (run.err.empty())
            EXPECT_EQ(r.err, "");
        else
            EXPECT_NE(r.err.find(run.err), std::string::npos) << r.err;
    }
}

}  // namespace
