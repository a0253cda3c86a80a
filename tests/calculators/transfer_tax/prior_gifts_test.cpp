// The prior gift calculator: its worksheets, the additional tax-free gifts, its checks, its case file
// in both layouts and its two reports, driven as a user drives the window.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "calculators/transfer_tax/prior_gifts.h"
#include "core/numbers.h"
#include "core/real48.h"

#include "transfer_tax_window_test.h"

namespace {

namespace fs = std::filesystem;
using namespace arvale::calculators;
using arvale::test::Inputs;
using arvale::test::Texts;

// The credit each period's gifts could use is the tax at the year's rates on the period's basic
// exclusion; every built-in row of the table is checked against that.
TEST(MaxCreditForPeriod, IsTheTaxOnThePeriodsBasicExclusionAtTheRatesOfTheYear) {
    for (int transferYear : {2011, 2012, 2013, 2026})
        for (int period = 1977; period <= 2012; ++period) {
            if (period > transferYear) continue;
            EXPECT_EQ(MaxCreditForPeriod(period, transferYear, 2011, 0),
                      arvale::Round(CurrentLawTentativeTax(GiftBasicExclusion(period), transferYear), 0))
                << period << " at " << transferYear << " rates";
        }
    // From 2013 the period's published credit; the spouse's unused exclusion from the year of death.
    EXPECT_EQ(MaxCreditForPeriod(2020, 2026, 2021, 1'000'000, {11'580'000, 4'577'800}), 4'577'800);
    EXPECT_EQ(MaxCreditForPeriod(2021, 2026, 2021, 1'000'000, {11'700'000, 4'625'800}), 4'625'800 + 400'000);
    EXPECT_EQ(MaxCreditForPeriod(2012, 2012, 2011, 1'000'000), 1'772'800 + 350'000);
    EXPECT_EQ(MaxCreditForPeriod(2010, 2012, 2011, 1'000'000), 330'800);  // before any DSUE
}

class PriorGiftsWindow : public arvale::test::TransferTaxWindowTest {
protected:
    void SetUp() override {
        TransferTaxWindowTest::SetUp();
        open("TPriorgifts");
    }
    const arvale::form::Control& grid(const char* name) { return w()[name]; }
    std::vector<std::string> giftRow(int row) { return grid("GiftGrid").cells.at(static_cast<std::size_t>(row)); }
    // Rows (a) to (r) of one column of the estate tax worksheet.
    Texts estateColumn(int column) {
        Texts out;
        for (int line = 0; line < kEstateWorksheetRows; ++line) out.push_back(grid("estategrid").cell(column, line));
        return out;
    }
    // The calculation as a click on a worksheet tab makes it.
    void showPage(int page) { w().switchPage("TabbedNotebook1", page); }
};

TEST_F(PriorGiftsWindow, A2012GiftOfAMillionIn2012) {
    enter({{"Transfer_year_string", "2012"}, {"year2012string", "1000000"}});
    showPage(1);
    EXPECT_EQ(messages(), Texts{"Additional taxable gifts of $4,120,000 can be made in 2012 without incurring gift tax"});
    EXPECT_EQ(grid("GiftGrid").cell(4, 3), "(2012 Rates)");
    EXPECT_EQ(giftRow(4), (std::vector<std::string>{"Pre 1977", "$0", "----------------", "    $0", "-----------------",
                                                    "      $0", "", "", "", "", "", "", "", "", ""}));
    EXPECT_EQ(giftRow(5), (std::vector<std::string>{"2012", "$1,000,000", "$0", "    $1,000,000", "    $0",
                                                    "    $330,800", "    $330,800", "", "    $5,120,000",
                                                    "    $5,120,000", "    $1,772,800", "", "    $1,772,800",
                                                    "    $330,800", "    $0"}));
    EXPECT_EQ(giftRow(6)[12], "TOTALS");
    EXPECT_EQ(giftRow(6)[13], "    $330,800");
    EXPECT_EQ(giftRow(6)[14], "    $0");
    EXPECT_EQ(grid("GiftGrid").rowCount(), 7);
    EXPECT_EQ(w().focused(), "GiftGrid");
    EXPECT_TRUE(w()["SpeedButton2"].enabled);
    EXPECT_TRUE(services.requests.empty());  // 2011 and 2012 are built in

    EXPECT_EQ(estateColumn(2), (Texts{"2012", "$1,000,000", "$0", "$1,000,000", "$0", "$330,800", "$330,800", "",
                                      "$5,120,000", "$5,120,000", "$1,772,800", "", "$1,772,800", "$330,800", "$0",
                                      "$330,800", "$1,000,000", "$0"}));
    EXPECT_EQ(grid("estategrid").cell(0, 18), "Total Gift Taxes Payable on Post-'76 Gifts = $0");
    EXPECT_EQ(grid("estategrid").cell(0, 19), "Cumulative Lifetime Gifts On Which Tax Was Payable = $0");
    EXPECT_EQ(grid("estategrid").cell(0, 20), "Total Unified Credit Used by Lifetime Gifts = $330,800");
}

// Gifts in three periods under today's law, the credit running out in the first two, the spouse's
// unused exclusion from 2015: the rows worked by hand at the 2026 rates.
TEST_F(PriorGiftsWindow, ThreePeriodsAtTodaysRatesWithASpousesUnusedExclusion) {
    enter({{"year90string", "700000"}, {"year2005string", "1000000"}, {"year2020string", "2000000"},
           {"Spousal_death_year", "2015"}, {"Spousal_exclusion", "3000000"}});
    EXPECT_EQ(messages(), Texts{});
    showPage(2);
    EXPECT_EQ(messages(), Texts{});  // the box belongs to the gift tax worksheet
    EXPECT_EQ(estateColumn(2), (Texts{"1990", "$700,000", "$0", "$700,000", "$0", "$229,800", "$229,800", "",
                                      "$600,000", "$600,000", "$192,800", "", "$192,800", "$192,800", "$37,000",
                                      "$192,800", "$600,000", "$100,000"}));
    EXPECT_EQ(estateColumn(3), (Texts{"2005", "$1,000,000", "$700,000", "$1,700,000", "$229,800", "$625,800",
                                      "$396,000", "", "$1,000,000", "$1,000,000", "$345,800", "$192,800", "$153,000",
                                      "$153,000", "$243,000", "$382,800", "$1,092,500", "$607,500"}));
    EXPECT_EQ(estateColumn(4), (Texts{"2020", "$2,000,000", "$1,700,000", "$3,700,000", "$625,800", "$1,425,800",
                                      "$800,000", "$3,000,000", "$11,580,000", "$14,580,000", "$5,777,800",
                                      "$345,800", "$5,432,000", "$800,000", "$0", "$1,425,800", "$3,700,000", "$0"}));
    EXPECT_EQ(grid("estategrid").cell(0, 18), "Total Gift Taxes Payable on Post-'76 Gifts = $280,000");
    EXPECT_EQ(grid("estategrid").cell(0, 19), "Cumulative Lifetime Gifts On Which Tax Was Payable = $707,500");
    EXPECT_EQ(grid("estategrid").cell(0, 20), "Total Unified Credit Used by Lifetime Gifts = $1,145,800");
    // The credit left (7,145,800 less the 1,145,800 used) shelters 15,000,000 more at 40 percent: far
    // above the 6,000,000 from which the search once began.
    showPage(1);
    EXPECT_EQ(messages(), Texts{"Additional taxable gifts of $15,000,000 can be made in 2026 without incurring gift tax"});
    EXPECT_EQ(giftRow(7)[7], "    $3,000,000");
    EXPECT_EQ(giftRow(5)[7], "");  // no DSUE before the spouse died
    arvale::test::ExpectReportValues(w(), {{"taxfreeamt", "$15,000,000"},
                                           {"gift_tax_payable", "$280,000"},
                                           {"cumulative", "$707,500"},
                                           {"unifiedcreditused", "$1,145,800"},
                                           {"spousaldeath", "2015"},
                                           {"DSUE", "$3,000,000.00"},
                                           {"year", "2026"}});
}

TEST_F(PriorGiftsWindow, OnlyPreSeventySevenGifts) {
    enter({{"Transfer_year_string", "2013"}, {"pre77giftsstring", "100000"}});
    showPage(1);
    // Their tax counts as the tax on the gifts so far, as any period's would.
    EXPECT_EQ(messages(), Texts{"Additional taxable gifts of $5,209,500 can be made in 2013 without incurring gift tax"});
    EXPECT_EQ(grid("GiftGrid").rowCount(), 6);  // headings, pre-1977 and totals
    EXPECT_EQ(giftRow(4)[5], "      $23,800");
    EXPECT_EQ(grid("estategrid").colCount(), 2);
    EXPECT_EQ(grid("estategrid").cell(1, 5), "$23,800");
    arvale::test::ExpectReportValues(w(), {{"spousaldeath", "N/A"}});
    // Nothing given at all: the whole exclusion is left.
    showPage(0);
    enter({{"pre77giftsstring", "0"}});
    showPage(1);
    EXPECT_EQ(messages(), Texts{"Additional taxable gifts of $5,250,000 can be made in 2013 without incurring gift tax"});
}

TEST_F(PriorGiftsWindow, YearsAfterTheTransferYearAreDisabledAndNotCounted) {
    EXPECT_EQ(text("Transfer_year_string"), "2026");
    EXPECT_EQ(w()["Transfer_year_string"].items.front(), "2011");
    EXPECT_EQ(w()["Transfer_year_string"].items.back(), "2026");
    EXPECT_TRUE(w()["year2026string"].visible);
    EXPECT_FALSE(w()["year2027string"].visible);
    EXPECT_EQ(text("year2020string"), "$0");
    enter({{"year2020string", "2000000"}, {"year2010string", "1000000"}, {"Transfer_year_string", "2015"}});
    EXPECT_FALSE(w()["year2020string"].enabled);
    EXPECT_TRUE(w()["year2015string"].enabled);
    EXPECT_EQ(text("year2020string"), "$2,000,000.00");  // kept for a later year of death
    showPage(2);
    EXPECT_EQ(grid("estategrid").colCount(), 3);
    showPage(0);
    enter({{"Transfer_year_string", "2026"}});
    EXPECT_TRUE(w()["year2020string"].enabled);
    showPage(1);
    EXPECT_EQ(grid("estategrid").colCount(), 4);
}

TEST_F(PriorGiftsWindow, FieldChecks) {
    expectFieldChecks({
        {{{"Transfer_year_string", "2010"}}, {"Year of death or gift must be 2011 or later"}, "Transfer_year_string"},
        {{{"Transfer_year_string", "2027"}}, {"Year of death or gift may not be later than the current year"},
         "Transfer_year_string"},
    });
    // The list is checked when the focus moves on from it.
    enter({{"Transfer_year_string", "2014"}, {"Spousal_death_year", "2015"}});
    w().leave("Spousal_death_year");
    EXPECT_EQ(messages(), Texts{"Year of death of spouse may not be later than gift or death year"});
    EXPECT_EQ(w().focused(), "Spousal_death_year");
}

TEST_F(PriorGiftsWindow, SpousesUnusedExclusionIsHeldToTheExclusionOfTheYearOfDeath) {
    EXPECT_EQ(text("Spousal_death_year"), "2011");
    enter({{"Spousal_exclusion", "$6,000,000"}});
    EXPECT_EQ(messages(), Texts{"May not exceed $5,000,000!"});
    EXPECT_EQ(text("Spousal_exclusion"), "$5,000,000.00");
    // Typing "$0" over it puts the kept amount back.
    enter({{"Spousal_exclusion", "$0"}});
    EXPECT_EQ(text("Spousal_exclusion"), "$5,000,000.00");
    enter({{"Spousal_death_year", "2013"}, {"Spousal_exclusion", "6000000"}});
    EXPECT_EQ(messages(), Texts{"May not exceed $5,250,000"});
    EXPECT_EQ(text("Spousal_exclusion"), "$5,250,000.00");
    enter({{"Spousal_exclusion", "1,234.5"}});
    EXPECT_EQ(text("Spousal_exclusion"), "$1,234.50");
    EXPECT_EQ(messages(), Texts{});
}

TEST_F(PriorGiftsWindow, RefusesWhatNoWorksheetCanTake) {
    w()["year99string"].amount = -1;
    EXPECT_FALSE(w().calculate());
    EXPECT_EQ(messages(), Texts{"Enter an amount of zero or more."});
    EXPECT_EQ(w().focused(), "year99string");
    w()["year99string"].amount = 0;
    // A year of gift whose amounts the rate server does not have stops the worksheets.
    enter({{"year2013string", "1"}});
    services.replies.clear();
    EXPECT_FALSE(w().calculate());
    const Texts said = messages();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].rfind("The exemption equivalent and unified credit of 2013 could not be retrieved", 0), 0u);
}

TEST_F(PriorGiftsWindow, InputPageDisablesSaveAndPrintClearZeroesTheAmounts) {
    enter({{"pre77giftsstring", "5"}, {"year80string", "100"}, {"Spousal_exclusion", "10"}});
    showPage(1);
    messages();
    EXPECT_TRUE(w()["SpeedButton2"].enabled);
    EXPECT_TRUE(w().findMenu("Print1")->enabled);
    showPage(0);
    EXPECT_FALSE(w()["SpeedButton2"].enabled);
    EXPECT_FALSE(w()["SpeedButton4"].enabled);
    w().click("BitBtn1");
    EXPECT_EQ(text("pre77giftsstring"), "$0.00");
    EXPECT_EQ(text("year80string"), "$0.00");
    EXPECT_EQ(w().amount("year80string"), 0);
    EXPECT_EQ(text("Spousal_exclusion"), "$0.00");
    EXPECT_EQ(text("Transfer_year_string"), "2026");
    ASSERT_TRUE(w().calculate());
    EXPECT_EQ(grid("estategrid").colCount(), 2);
}

TEST_F(PriorGiftsWindow, CaseFileOfTheOriginalLayoutOpensAndLaterYearsFollowIt) {
    // 48 values: the code, TY, pre-1977 gifts, DSUE, the spouse's year, the gifts of 1977 to 2019.
    std::vector<double> original(48, 0);
    original[0] = 1756;
    original[1] = 2016;
    original[2] = 50000;
    original[3] = 1000000;
    original[4] = 2015;
    original[5 + (1990 - 1977)] = 700000;
    original[5 + (2015 - 1977)] = 2000000;
    openCase(w(), writeCase("original.pri", original, false));
    EXPECT_EQ(messages(), Texts{});
    EXPECT_EQ(text("Transfer_year_string"), "2016");
    EXPECT_EQ(text("pre77giftsstring"), "$50,000.00");
    EXPECT_EQ(text("Spousal_exclusion"), "$1,000,000.00");
    EXPECT_EQ(text("Spousal_death_year"), "2015");
    EXPECT_EQ(text("year90string"), "$700,000.00");
    EXPECT_EQ(text("year2020string"), "$0.00");
    EXPECT_FALSE(w()["year2017string"].enabled);
    EXPECT_TRUE(w().resultsCurrent());
    EXPECT_EQ(grid("estategrid").colCount(), 4);

    // Saved today: the 48 values, then the last year held and the gifts of 2020 on.
    enter({{"Transfer_year_string", "2026"}, {"year2026string", "12345.67"}});
    ASSERT_TRUE(w().calculate());
    const fs::path file = dir / "later.pri";
    saveCase(w(), file.string());
    const std::string bytes = arvale::test::FileBytes(file);
    ASSERT_EQ(bytes.size(), (48u + 1 + 7) * 8);
    const auto value = [&](std::size_t k) {
        return arvale::DecodeDouble(reinterpret_cast<const unsigned char*>(bytes.data()) + 8 * k);
    };
    EXPECT_EQ(value(0), 1756);
    EXPECT_EQ(value(1), 2026);
    EXPECT_EQ(value(48), 2026);
    EXPECT_EQ(value(55), 12345.67);
    const Texts estate = estateColumn(4);

    open("TPriorgifts");
    openCase(w(), file.string());
    EXPECT_EQ(messages(), Texts{});
    EXPECT_EQ(text("year2026string"), "$12,345.67");
    EXPECT_EQ(estateColumn(4), estate);

    // Cut short inside the later years, or with no year where the later years begin: refused whole.
    std::vector<double> cut(original);
    cut[1] = 2026;
    cut.push_back(2026);
    cut.push_back(1);
    openCase(w(), writeCase("cut.pri", cut, false));
    EXPECT_EQ(messages(), Texts{"Read beyond end of file"});
    EXPECT_EQ(text("year2026string"), "$12,345.67");
    cut.back() = 0;
    cut[48] = 0.5;
    openCase(w(), writeCase("foreign.pri", cut, false));
    EXPECT_EQ(messages(), Texts{"Wrong input for prior gift calculator!"});
    openCase(w(), writeCase("net.pri", {2015, 2013, 1, 1, 1, 1}, false));
    EXPECT_EQ(messages(), Texts{"Wrong input for prior gift calculator!"});
}

TEST_F(PriorGiftsWindow, PrintOffersBothWorksheetsEachOnItsPages) {
    // Ten periods: the estate worksheet prints the first four with the pre-1977 column, then five a page.
    for (int y = 2000; y < 2010; ++y) enter(w(), "year" + std::to_string(y) + "string", "100000");
    ASSERT_TRUE(w().calculate());
    messages();
    w().click("SpeedButton4");
    EXPECT_TRUE(w()["PrintPopup"].visible);
    services.reports.clear();
    w().click("EstateTaxWorksheet1");
    EXPECT_FALSE(w()["PrintPopup"].visible);
    ASSERT_EQ(services.reports.size(), 1u);
    EXPECT_EQ(services.reports.back().templateName, "priorgiftsestate");
    const Texts estate = arvale::test::ReportTexts(services.reports.back());
    for (const char* expected : {"Prior Gifts--Estate Tax Worksheet", "Year of Death:", "(r) Gifts in Applicable Period on Which Tax Was Payable",
                                 "Pre 1977", "2003", "2008", "2009"})
        EXPECT_TRUE(arvale::test::Contains(estate, expected)) << expected;
    const auto blocks = EstateWorksheetBlocks(grid("estategrid").cells);
    ASSERT_EQ(blocks.size(), 3u * kEstateWorksheetRows);  // 12 columns: 1 + 4, then 5, then 1 more
    EXPECT_EQ(blocks[0], (std::vector<std::string>{"(a) Tax Period", "Pre 1977", "2000", "2001", "2002", "2003"}));
    EXPECT_EQ(blocks[kEstateWorksheetRows],
              (std::vector<std::string>{"(a) Tax Period", "2004", "2005", "2006", "2007", "2008"}));
    EXPECT_EQ(blocks[2 * kEstateWorksheetRows], (std::vector<std::string>{"(a) Tax Period", "2009", "", "", "", ""}));

    w().chooseMenu("Print1");
    services.reports.clear();
    w().click("GiftTaxWorksheet1");
    ASSERT_EQ(services.reports.size(), 1u);
    const Texts gift = arvale::test::ReportTexts(services.reports.back());
    for (const char* expected : {"Prior Gifts--Gift Tax Worksheet", "Maximum Unified", "(2026 Rates)", "TOTALS", "2009"})
        EXPECT_TRUE(arvale::test::Contains(gift, expected)) << expected;
    EXPECT_TRUE(arvale::test::Contains(
        gift, "Additional gifts which can be made in 2026 without incurring current gift tax:"));
}

}  // namespace
