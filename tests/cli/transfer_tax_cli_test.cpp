// The estate and gift tax windows through arvale-calc, against the real rate server (started on a
// free port) for the exclusions and credits it publishes.

#include <cstdlib>
#include <memory>

#include "run_cli.h"
#include "tests/rates/child_server.h"

namespace {

using namespace arvale::cli_test;

// All tests in the suite share one rate server, held in a static pointer.
class TransferTaxCli : public RunCli {
protected:
    // The server starts once per suite and the CLI is pointed at it through ARVALE_RATE_SERVER.
    // The overwrite flag of 1 replaces any value already in the environment. release() passes
    // ownership to the raw static pointer, which TearDownTestSuite deletes.
    static void SetUpTestSuite() {
        server = arvale::rates::testing::ChildServer::Start(ARVALE_TEST_DATA_DIR).release();
        setenv("ARVALE_RATE_SERVER", server->base().c_str(), 1);
    }
    // The variable is removed, then the server deleted and the pointer set back to null, so no
    // test can reach a deleted server through it.
    static void TearDownTestSuite() {
        unsetenv("ARVALE_RATE_SERVER");
        delete server;
        server = nullptr;
    }
    // A plain substring search, for output that is checked one line at a time rather than whole.
    static bool Has(const std::string& out, const std::string& line) { return out.find(line) != std::string::npos; }

    static arvale::rates::testing::ChildServer* server;
};

// The static member is defined out of class and is null until SetUpTestSuite runs.
arvale::rates::testing::ChildServer* TransferTaxCli::server = nullptr;

// Today's law: a 2026 death, the 15,000,000 exclusion and 5,945,800 credit as the server publishes them.
TEST_F(TransferTaxCli, EstateTaxOfA2026DeathUnderTodaysLaw) {
    // Worked: the taxable estate of 20,000,000 has a tentative tax of 7,945,800. Less the
    // 5,945,800 credit that leaves 2,000,000, and with no state death tax credit that is also the
    // federal tax.
    const CliOutcome r = calc({"Testate_tax_form", "year_of_death_string=2026", "gross_estate_string=20000000"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "charitable_deduction_string\t$0\ntaxable_estate_string\t$20,000,000\n"
              "tentative_estate_tax_string\t$7,945,800\ngift_tax_paid_string2\t$0\n"
              "unified_credit_string_answer\t$5,945,800\nestate_tax_string\t$2,000,000\nSDTC_string\t$0\n"
              "federal_tax_string\t$2,000,000\ngst_tax_string\t$0\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(TransferTaxCli, EstateCaseSavedOpenedAndReported) {
    const std::string file = (dir / "case.esx").string();
    // The gross estate is typed with a dollar sign and commas, and the form still reads it.
    // Worked: the estate tax of 560,250 less the state death tax credit of 99,600 leaves a federal
    // tax of 460,650.
    CliOutcome r = calc({"Testate_tax_form", "year_of_death_string=2001", "gross_estate_string=$2,000,000", "--save", file});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "estate_tax_string\t$560,250\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "SDTC_string\t$99,600\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "federal_tax_string\t$460,650\n")) << r.out;
    // The saved case is fifteen values of six bytes each.
    EXPECT_EQ(fs::file_size(file), 15u * 6);

    // The file carries no code: its extension (or its year) names the window.
    r = calc({"--open", file, "debts_string=100000"});
    // A field given after --open overrides the saved one: debts of 100,000 bring the 2,000,000
    // estate down to a taxable 1,900,000.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "taxable_estate_string\t$1,900,000\n")) << r.out;
#ifdef ARVALE_CLI_WITH_REPORT
    // This runs only in builds with ARVALE_CLI_WITH_REPORT, and only checks that the PDF is larger
    // than 1000 bytes.
    const std::string pdf = (dir / "estate.pdf").string();
    r = calc({"--open", file, "--report", pdf});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_GT(fs::file_size(pdf), 1000u);
#endif
}

TEST_F(TransferTaxCli, EstateOfAYearTheServerDoesNotKnowIsRefused) {
    // 2031 gets a 404 from the server and falls outside the built-in 2011 to 2026 history. The run
    // therefore fails with status 1.
    const CliOutcome r = calc({"Testate_tax_form", "year_of_death_string=2031", "gross_estate_string=20000000"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "error: The exemption equivalent and unified credit of 2031 could not be retrieved: HTTP 404 Not "
              "Found. The built-in rate history (2011 to 2026) has no exclusion amount for 2031 either, nor has this "
              "computer learnt it from a rate server: ask again once the rate server publishes it. Nothing was "
              "calculated.\n");
    // Even on failure the result field is still printed, with an empty value after the tab.
    EXPECT_TRUE(Has(r.out, "estate_tax_string\t\n")) << r.out;
}

TEST_F(TransferTaxCli, EstateFieldCheckStopsTheRun) {
    // 60 % to charity plus 50 % to skip persons makes 110 %, over 100, so the field check ends the
    // run before any tax is computed.
    const CliOutcome r = calc({"Testate_tax_form", "year_of_death_string=2016", "pct_to_charity_string=60",
                               "direct_skip_pct_string=50", "gross_estate_string=1000000"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error: Percent to charity and percent to skip persons cannot exceed 100%!\n");
}

TEST_F(TransferTaxCli, NetGiftOf2013) {
    // Worked: the net tax of 785,714 plus the net taxable gift of 7,214,286 adds back to the
    // 8,000,000 gift.
    const CliOutcome r = calc({"TForm9", "transfer_year_string=2013", "taxable_gift=8000000"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "nettaxnonet\t$1,100,000\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "nettaxnet\t$785,714\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "taxgiftnet\t$7,214,286\n")) << r.out;
    EXPECT_EQ(r.err, "");
}

TEST_F(TransferTaxCli, NetNetGiftSavedAndOpened) {
    // The net-net form adds an interest rate and the donor's age to the net gift inputs.
    const std::string file = (dir / "case.ne2").string();
    CliOutcome r = calc({"Tnetnetform", "interestrate=2.0", "transfer_year_string=2013", "taxable_gift=8000000",
                         "agestring=70", "--save", file});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "liability\t$19,060\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "nettaxnet\t$780,268\n")) << r.out;
    // Nine slots of eight bytes.
    EXPECT_EQ(fs::file_size(file), 9u * 8);  // eight values, then the mortality table
    // Reopening with age 40 overrides the saved age of 70. The 19,060 liability disappears and
    // no_gift_tax_liability shows $0.
    r = calc({"--open", file, "agestring=40"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(Has(r.out, "liability\t$19,060\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "no_gift_tax_liability\t$0\n")) << r.out;
}

// The worksheets print as grids, a line a row; the tab of the gift tax worksheet tells the additional
// tax-free gifts, which under today's law run far past 6,000,000.
TEST_F(TransferTaxCli, PriorGiftWorksheetsAndTheAdditionalTaxFreeGifts) {
    // A single 2012 gift of 1,000,000 gives a grid row whose tax columns read 330,800, with padded
    // cells separated by tabs.
    const CliOutcome r = calc({"TPriorgifts", "Transfer_year_string=2012", "year2012string=1000000"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "GiftGrid\t2012\t$1,000,000\t$0\t    $1,000,000\t    $0\t    $330,800\t    $330,800\t\t"))
        << r.out;
    EXPECT_TRUE(Has(r.out, "estategrid\t(q) Cumulative Taxable Gifts Less Gifts in Applicable Period\t\t$1,000,000\n"))
        << r.out;

    const std::string file = (dir / "gifts.pri").string();
    // TabbedNotebook1=1 selects the gift tax worksheet tab. The additional tax-free gifts then
    // arrive on standard error as an information line while the status stays 0.
    CliOutcome t = calc({"TPriorgifts", "year2020string=2000000", "year90string=700000", "TabbedNotebook1=1", "--save", file});
    EXPECT_EQ(t.status, 0) << t.err;
    EXPECT_TRUE(Has(t.err, "information: Additional taxable gifts of $12,392,500 can be made in 2026 without incurring gift tax\n"))
        << t.err;
    // The original 48 values, then the year 2026 and the gifts of 2020 to 2026.
    EXPECT_EQ(fs::file_size(file), (48u + 1 + 7) * 8);
    // With --json the grids print as arrays of rows, and the first row is the header that begins
    // with "Period".
    t = calc({"--open", file, "--json"});
    EXPECT_EQ(t.status, 0) << t.err;
    EXPECT_TRUE(Has(t.out, "\"grids\": {\"GiftGrid\": [[\"Period\"")) << t.out;
#ifdef ARVALE_CLI_WITH_REPORT
    const std::string pdf = (dir / "estate.pdf").string();
    // Here the tab is chosen by its caption rather than by its number.
    t = calc({"--open", file, "TabbedNotebook1=Estate Tax Worksheet", "--report", pdf});
    EXPECT_EQ(t.status, 0) << t.err;
    EXPECT_GT(fs::file_size(pdf), 1000u);
#endif
}

}  // namespace
