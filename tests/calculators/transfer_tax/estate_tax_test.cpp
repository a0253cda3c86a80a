// The estate tax calculator, driven as a user drives it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "calculators/transfer_tax/estate_tax.h"
#include "core/real48.h"

#include "transfer_tax_window_test.h"

namespace {

namespace fs = std::filesystem;
using arvale::form::MessageKind;
using arvale::test::Inputs;
using arvale::test::Names;
using arvale::test::Texts;

// The order here fixes the order of results() and of every Case::results list.
const Names kResults = {"charitable_deduction_string", "taxable_estate_string", "tentative_estate_tax_string",
                        "gift_tax_paid_string2",       "unified_credit_string_answer", "estate_tax_string",
                        "SDTC_string",                 "federal_tax_string",           "gst_tax_string"};

// SetUp opens the estate tax form, so each test starts with one window. Tests that call open again
// then work through w() and results() on the window opened last.
class EstateTax : public arvale::test::TransferTaxWindowTest {
protected:
    void SetUp() override {
        TransferTaxWindowTest::SetUp();
        open("Testate_tax_form");
    }
    // The texts of the nine result fields, in kResults order.
    Texts results() { return arvale::test::FieldTexts(w(), kResults); }
};

struct Case {
    const char* why;
    Inputs inputs;
    Texts results;  // deduction, taxable estate, tentative tax, gift tax, credit, estate tax, SDTC, federal, GST
};

// The figures fit together: in 2013, 3,145,800 − 2,045,800 = 1,100,000 estate tax. The spouse case
// settles the deduction against the tax: (20,000,000 − 2,275,000) ÷ 2 = 8,862,500. The GST on half
// the residue is 0.4 × (20,000,000 − 5,820,000) ÷ 2 = 2,836,000. When the skip persons pay it, it
// becomes 2,836,000 ÷ 1.4 = 2,025,714.
TEST_F(EstateTax, WorkedValues) {
    const std::vector<Case> cases = {
        {"2013, a gross estate of 8,000,000 and nothing else",
         {{"year_of_death_string", "2013"}, {"gross_estate_string", "$8,000,000"}},
         {"$0", "$8,000,000", "$3,145,800", "$0", "$2,045,800", "$1,100,000", "$0", "$1,100,000", "$0"}},
        {"2001: the state death tax credit on 1,940,000",
         {{"year_of_death_string", "2001"}, {"gross_estate_string", "2000000"}},
         {"$0", "$2,000,000", "$780,800", "$0", "$220,550", "$560,250", "$99,600", "$460,650", "$0"}},
        {"2026 under today's law: 40 percent above a 15,000,000 exclusion",
         {{"year_of_death_string", "2026"}, {"gross_estate_string", "20000000"}},
         {"$0", "$20,000,000", "$7,945,800", "$0", "$5,945,800", "$2,000,000", "$0", "$2,000,000", "$0"}},
        {"half the residue to the spouse: the deduction and the tax settle together",
         {{"year_of_death_string", "2016"}, {"gross_estate_string", "20000000"}, {"pct_to_charity_string", "50"}},
         {"$8,862,500", "$11,137,500", "$4,400,800", "$0", "$2,125,800", "$2,275,000", "$0", "$2,275,000", "$0"}},
        {"all the residue to the spouse: nothing is due",
         {{"year_of_death_string", "2016"}, {"gross_estate_string", "20000000"}, {"debts_string", "500000"},
          {"pct_to_charity_string", "100"}},
         {"$19,500,000", "$0", "$0", "$0", "$2,125,800", "$0", "$0", "$0", "$0"}},
        {"half the residue in direct skips, the GST tax borne by the residue",
         {{"year_of_death_string", "2016"}, {"gross_estate_string", "20000000"}, {"direct_skip_pct_string", "50"}},
         {"$0", "$20,000,000", "$7,945,800", "$0", "$2,125,800", "$5,820,000", "$0", "$5,820,000", "$2,836,000"}},
        {"the skip persons pay the GST tax: it is the rate on what they keep",
         {{"year_of_death_string", "2016"}, {"gross_estate_string", "20000000"}, {"direct_skip_pct_string", "50"},
          {"skip_tax_on_skippees_string", "100"}},
         {"$0", "$20,000,000", "$7,945,800", "$0", "$2,125,800", "$5,820,000", "$0", "$5,820,000", "$2,025,714"}},
        {"at or below the exemption the GST tax is still due on the skips out of the residue",
         {{"year_of_death_string", "2001"}, {"gross_estate_string", "600000"}, {"direct_skip_pct_string", "50"},
          {"adjusted_taxable_gifts_string", "50000"}, {"gst_exemption_string", "100000"}},
         {"$0", "$600,000", "$211,300", "$10,600", "$220,550", "$0", "$0", "$0", "$110,000"}},
        {"2010: no GST tax whatever the skips",
         {{"year_of_death_string", "2010"}, {"gross_estate_string", "20000000"}, {"direct_skip_pct_string", "50"}},
         {"$0", "$20,000,000", "$6,980,800", "$0", "$1,730,800", "$5,250,000", "$0", "$5,250,000", "$0"}},
        {"2013 with a spouse's unused exclusion: 40 percent of it on the credit",
         {{"year_of_death_string", "2013"}, {"gross_estate_string", "8000000"}, {"spousal_unused_exclusion", "2000000"}},
         {"$0", "$8,000,000", "$3,145,800", "$0", "$2,845,800", "$300,000", "$0", "$300,000", "$0"}},
        {"2011 with a spouse's unused exclusion: 35 percent of it",
         {{"year_of_death_string", "2011"}, {"gross_estate_string", "8000000"}, {"spousal_unused_exclusion", "1000000"}},
         {"$0", "$8,000,000", "$2,780,800", "$0", "$2,080,800", "$700,000", "$0", "$700,000", "$0"}},
        {"lifetime gifts: taxed again at death, the gift tax paid on them credited",
         {{"year_of_death_string", "2001"}, {"gross_estate_string", "1000000"},
          {"adjusted_taxable_gifts_string", "1000000"}, {"unified_credit_used_string", "220550"},
          {"gifts_in_76", "30000"}},
         {"$0", "$1,000,000", "$780,800", "$125,250", "$214,550", "$441,000", "$33,200", "$407,800", "$0"}},
    };
    // A fresh window for each case keeps inputs from one case out of the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        open("Testate_tax_form");
        ASSERT_TRUE(calculate(c.inputs)) << ::testing::PrintToString(messages());
        EXPECT_EQ(results(), c.results);
        EXPECT_EQ(messages(), Texts{});
        // After every calculation, focus returns to the year field.
        EXPECT_EQ(w().focused(), "year_of_death_string");
    }
}

// The year list holds 2026 − 1993 + 1 = 34 entries, oldest first.
TEST_F(EstateTax, OpensOnThisYearWithEveryYearSince1993) {
    EXPECT_EQ(text("year_of_death_string"), "2026");
    const auto& items = w()["year_of_death_string"].items;
    ASSERT_EQ(items.size(), 2026u - 1993 + 1);
    EXPECT_EQ(items.front(), "1993");
    EXPECT_EQ(items.back(), "2026");
    EXPECT_EQ(text("gross_estate_string"), "$0.00");
    EXPECT_EQ(text("pct_to_charity_string"), "0");
    EXPECT_EQ(w().focused(), "year_of_death_string");
    EXPECT_EQ(w()["calcbutton"].caption, "&Calculate");  // as every window opens; "Calculate" after one
    EXPECT_FALSE(w()["BitBtn2"].enabled);
    EXPECT_FALSE(w()["BitBtn3"].enabled);
    // The trailing space in "&Save " is part of the expected caption.
    EXPECT_EQ(w().findMenu("Save1")->caption, "&Save ");
    EXPECT_EQ(w().findMenu("Print1")->caption, "&Print");
    EXPECT_EQ(w().findMenu("Exit1")->caption, "&Exit");
}

TEST_F(EstateTax, FieldChecksOnLeaving) {
    // All rows run in the same window, so values carry over between them. Rows therefore zero the
    // previous offender first. With charity still at 50, a skip of 150 trips both the field's own
    // limit and the combined limit, hence two messages.
    expectFieldChecks({
        {{{"year_of_death_string", "1992"}}, {"Year of death must be 1993 or later"}, "year_of_death_string"},
        {{{"year_of_death_string", "2016"}, {"pct_to_charity_string", "101"}},
         {"Percent to charity cannot exceed 100% of gross estate!"},
         "pct_to_charity_string"},
        {{{"pct_to_charity_string", "50"}, {"direct_skip_pct_string", "60"}},
         {"Percent to charity and percent to skip persons cannot exceed 100%!"},
         "direct_skip_pct_string"},
        {{{"direct_skip_pct_string", "150"}},
         {"Cannot exceed 100%!", "Percent to charity and percent to skip persons cannot exceed 100%!"},
         "direct_skip_pct_string"},
        {{{"direct_skip_pct_string", "50"}, {"skip_tax_on_skippees_string", "100.5"}}, {"Cannot exceed 100%!"},
         "skip_tax_on_skippees_string"},
        {{{"skip_tax_on_skippees_string", "0"}, {"gifts_in_76", "$30,001"}}, {"Specific exemption cannot exceed $30,000!"},
         "gifts_in_76"},
        {{{"gifts_in_76", "30000"}, {"year_of_death_string", "2010"}, {"spousal_unused_exclusion", "1000"}},
         {"Deceased spousal unused exclusion amount only applicable to post-2010 decedents"},
         "spousal_unused_exclusion"},
        // No spouse can have left more than the exclusion of the year of death.
        {{{"spousal_unused_exclusion", "0"}, {"year_of_death_string", "2026"}, {"spousal_unused_exclusion", "15000001"}},
         {"May not exceed $15,000,000"},
         "spousal_unused_exclusion"},
        {{{"spousal_unused_exclusion", "0"}, {"year_of_death_string", "2011"}, {"spousal_unused_exclusion", "5000001"}},
         {"May not exceed $5,000,000"},
         "spousal_unused_exclusion"},
    });
    // A money field keeps its amount and shows it in the currency format.
    EXPECT_EQ(text("gifts_in_76"), "$30,000.00");
}

// What leaving the fields reports, Calculate refuses: a spouse's unused exclusion above the year's
// exclusion or before portability, debts and bequests beyond the estate, amounts past any estate.
TEST_F(EstateTax, ImpossibleAmountsAreRefusedAtCalculate) {
    // A baseline calculation, so each refusal can be shown to leave these results untouched.
    ASSERT_TRUE(calculate({{"year_of_death_string", "2026"}, {"gross_estate_string", "60000000"}}));
    const Texts before = results();
    // Applied in sequence to the same window. Each entry zeroes the previous offending field, so
    // only one check fails at a time.
    const std::vector<arvale::test::Refusal> refusals = {
            {{{"spousal_unused_exclusion", "50000000"}}, "May not exceed $15,000,000", "spousal_unused_exclusion"},
            {{{"spousal_unused_exclusion", "15000000"}, {"year_of_death_string", "2010"}},
             "Deceased spousal unused exclusion amount only applicable to post-2010 decedents",
             "spousal_unused_exclusion"},
            {{{"spousal_unused_exclusion", "0"}, {"year_of_death_string", "2026"}, {"debts_string", "70000000"}},
             "Debts, expenses and preresiduary bequests may not exceed the gross estate.",
             "debts_string"},
            {{{"debts_string", "0"}, {"gross_estate_string", "1e300"}},
             "Enter an amount under $1,000,000,000,000 for the gross estate.",
             "gross_estate_string"},
    };
    for (const arvale::test::Refusal& r : refusals) {
        SCOPED_TRACE(r.message);
        enter(r.inputs);
        // Drains anything raised while entering, so only Calculate's message is compared.
        messages();
        w().click("calcbutton");
        EXPECT_EQ(messages(), Texts{r.message});
        EXPECT_EQ(w().focused(), r.focus);
        EXPECT_FALSE(w().resultsCurrent());
        EXPECT_EQ(results(), before);
    }
    // At the cap the whole unused exclusion counts: an estate of twice the exclusion owes nothing.
    ASSERT_TRUE(calculate({{"gross_estate_string", "30000000"}, {"spousal_unused_exclusion", "15000000"}}));
    EXPECT_EQ(text("estate_tax_string"), "$0");
}

TEST_F(EstateTax, FutureYearShowsANoticeThatDoesNotStopTheCalculation) {
    // Makes 2027 known with the exclusion and credit that the 2026 cases use, so the tax matches
    // 2026's: 40 percent of the 5,000,000 above 15,000,000.
    published(2027, "15000000", "5945800");
    enter({{"year_of_death_string", "2027"}});
    EXPECT_EQ(messages(), Texts{});
    EXPECT_TRUE(w()["futureyearbutton"].visible);
    EXPECT_EQ(w()["futureyearbutton"].caption, "My crystal ball doesn't work for future years");
    ASSERT_TRUE(calculate({{"gross_estate_string", "20000000"}}));
    EXPECT_EQ(text("estate_tax_string"), "$2,000,000");
    w().click("futureyearok");
    EXPECT_FALSE(w()["futureyearbutton"].visible);
    EXPECT_FALSE(w()["futureyearok"].visible);
    EXPECT_EQ(w().focused(), "year_of_death_string");
}

TEST_F(EstateTax, YearWithoutPublishedAmountsIsRefusedNeverTaxedOnAZeroExclusion) {
    ASSERT_TRUE(calculate({{"year_of_death_string", "2026"}, {"gross_estate_string", "20000000"}}));
    const Texts before = results();
    enter({{"year_of_death_string", "2028"}});
    messages();
    w().click("calcbutton");
    const Texts said = messages();
    ASSERT_EQ(said.size(), 1u);
    // rfind(..., 0) == 0 checks only that the message begins with this text.
    EXPECT_EQ(said[0].rfind("The exemption equivalent and unified credit of 2028 could not be retrieved", 0), 0u) << said[0];
    EXPECT_FALSE(w().resultsCurrent());
    EXPECT_EQ(results(), before);
    EXPECT_EQ(w().focused(), "year_of_death_string");

    // Offline, a year fetched before is still known; another year is not.
    services.online = false;
    // 2026 was fetched by the calculation at the start of this test, so it is known offline. 2016
    // was not fetched, so it is refused with two messages.
    EXPECT_TRUE(calculate({{"year_of_death_string", "2026"}}));
    EXPECT_EQ(messages(), Texts{});
    EXPECT_FALSE(calculate({{"year_of_death_string", "2016"}}));
    EXPECT_EQ(messages(), (Texts{"Exemption equivalent is not updated unless you are connected to the Internet",
                                 "The exemption equivalent and unified credit of 2016 are not known without a "
                                 "connection; nothing was calculated."}));
    // Years before 2012 need no server.
    EXPECT_TRUE(calculate({{"year_of_death_string", "2011"}}));
}

TEST_F(EstateTax, RefusesWhatNoEstateCanHaveBeforeCalculating) {
    struct Refusal {
        const char* field;
        const char* value;
        const char* message;
    };
    // Values a case file or the command line can bring past the field checks.
    for (const Refusal& r : {Refusal{"debts_string", "-1", "Enter an amount of zero or more."},
                             Refusal{"pct_to_charity_string", "-5", "Enter a percentage of zero or more."},
                             Refusal{"pct_to_charity_string", "120", "Percent to charity cannot exceed 100% of gross estate!"},
                             Refusal{"year_of_death_string", "0", "Year of death must be 1993 or later"}}) {
        SCOPED_TRACE(r.field);
        // A fresh window for each refusal, so one bad value cannot mask the next.
        open("Testate_tax_form");
        enter({{"gross_estate_string", "20000000"}});
        w()[r.field].text = r.value;
        if (w()[r.field].money) w()[r.field].amount = std::stod(r.value);
        w().click("calcbutton");
        EXPECT_EQ(messages(), Texts{r.message});
        EXPECT_FALSE(w().resultsCurrent());
        EXPECT_EQ(w().focused(), r.field);
    }
}

TEST_F(EstateTax, AnyChangeGreysTheResultsAndClearEmptiesTheFields) {
    ASSERT_TRUE(calculate({{"year_of_death_string", "2016"}, {"gross_estate_string", "20000000"},
                           {"pct_to_charity_string", "50"}}));
    // After a calculation the caption loses its ampersand, unlike the "&Calculate" a window opens
    // with.
    EXPECT_EQ(w()["calcbutton"].caption, "Calculate");
    EXPECT_TRUE(w()["BitBtn2"].enabled);
    enter({{"debts_string", "1"}});
    EXPECT_EQ(w()["calcbutton"].caption, "Recalculate");
    EXPECT_EQ(w()["estate_tax_string"].colour, arvale::form::colour::Silver);
    EXPECT_FALSE(w()["BitBtn2"].enabled);
    EXPECT_FALSE(w()["BitBtn3"].enabled);

    // Clear leaves the year empty and the gross estate as plain "0", not "$0.00", with an amount
    // of 0. Calculating then asks for the year.
    w().click("BitBtn8");
    EXPECT_EQ(text("year_of_death_string"), "");
    EXPECT_EQ(text("gross_estate_string"), "0");
    EXPECT_EQ(text("pct_to_charity_string"), "0");
    EXPECT_EQ(w().amount("gross_estate_string"), 0);
    EXPECT_EQ(w().focused(), "year_of_death_string");
    w().click("calcbutton");
    EXPECT_EQ(messages(), Texts{"Enter the year of death."});
}

TEST_F(EstateTax, CaseFileOfFifteenSixByteValuesBeginningWithTheYear) {
    ASSERT_TRUE(calculate({{"year_of_death_string", "2001"}, {"gross_estate_string", "1000000"},
                           {"adjusted_taxable_gifts_string", "1000000"}, {"debts_string", "1234.56"},
                           {"preresiduary_charitable_bequests_string", "10000"},
                           {"preresiduary_taxable_bequests_string", "20000"}, {"pct_to_charity_string", "33.33"},
                           {"direct_skip_pct_string", "25"}, {"gst_exemption_string", "5000"},
                           {"skip_tax_on_skippees_string", "50"}, {"unified_credit_used_string", "220550"},
                           {"gifts_in_76", "30000"}, {"pre_77_gifts_string", "40000"}}));
    const Texts saved = results();
    const fs::path file = dir / "case.esx";
    w().saveCaseFileAt(file.string());
    // Fifteen 6-byte values, 90 bytes in all.
    ASSERT_EQ(fs::file_size(file), 15u * 6);
    const std::string bytes = arvale::test::FileBytes(file);
    std::vector<double> v;
    for (int k = 0; k < 15; ++k) v.push_back(arvale::DecodeReal48(reinterpret_cast<const unsigned char*>(bytes.data()) + 6 * k));
    EXPECT_EQ(v[0], 2001);
    EXPECT_EQ(v[1], 1'000'000);
    EXPECT_EQ(v[2], 1'000'000);
    // A tolerance is needed because six bytes cannot hold 1234.56 exactly; 0.3333 is treated the
    // same way below.
    EXPECT_NEAR(v[3], 1234.56, 1e-7);
    // This value comes from the calculation, not from any field entered.
    EXPECT_EQ(v[4], 133'450);  // the gift tax of the calculation
    // Percentages are stored as fractions: 33.33 becomes 0.3333, 25 becomes 0.25 and 50 becomes
    // 0.5.
    EXPECT_NEAR(v[7], 0.3333, 1e-12);
    EXPECT_EQ(v[8], 0.25);
    EXPECT_EQ(v[10], 0.5);
    EXPECT_EQ(v[14], 0);

    open("Testate_tax_form");
    ASSERT_TRUE(w().openCaseFileAt(file.string()));
    EXPECT_EQ(text("year_of_death_string"), "2001");
    EXPECT_EQ(text("debts_string"), "$1,234.56");
    EXPECT_EQ(text("pct_to_charity_string"), "33.33");
    EXPECT_EQ(text("skip_tax_on_skippees_string"), "50");
    EXPECT_TRUE(w().resultsCurrent());
    EXPECT_EQ(results(), saved);

    // A file that does not begin with a year is no estate tax case; a short one is cut off.
    const std::string foreign = writeCase("foreign.esx", std::vector<double>(15, 0.5), true);
    // The first value, 0.5, is not a year, so the whole file is rejected.
    EXPECT_FALSE(w().openCaseFileAt(foreign));
    EXPECT_EQ(messages(), Texts{"Wrong input for estate tax calculator"});
    // Fourteen values starting with the valid year 2013: one short of a full case.
    std::vector<double> shortFile(14, 0);
    shortFile[0] = 2013;
    openCase(w(), writeCase("short.esx", shortFile, true));
    EXPECT_EQ(messages(), Texts{"Read beyond end of file"});
    // The year still reads 2001, so nothing from the short file was loaded.
    EXPECT_EQ(text("year_of_death_string"), "2001");
}

TEST_F(EstateTax, ReportShowsTheFieldsAsOnScreen) {
    ASSERT_TRUE(calculate({{"year_of_death_string", "2016"}, {"gross_estate_string", "20000000"},
                           {"pct_to_charity_string", "50"}, {"direct_skip_pct_string", "10"}}));
    // Computed amounts are compared with the screen's own text rather than with fixed figures.
    // Percentages print as "50  %", with two spaces; skippd prints 0 because it was never entered.
    arvale::test::ExpectReportValues(w(), {{"YEAR", "2016"},
                                           {"gross", "$20,000,000.00"},
                                           {"charitypct", "50  %"},
                                           {"skippct", "10  %"},
                                           {"skippd", "0  %"},
                                           {"30kex", "$0.00"},
                                           {"Dsuea", "$0.00"},
                                           {"mcdeduct", text("charitable_deduction_string")},
                                           {"et", text("estate_tax_string")},
                                           {"gsttax", text("gst_tax_string")}});
    const Texts page = reportTexts(w());
    for (const char* expected : {"Estate Tax Calculator", "(Assumes All Taxes Borne by Residue)", "Estate  Tax:",
                                 "  IRC \u00a72001(b)(2)", "  9/9/76-12/31/76 Gifts:"})
        EXPECT_TRUE(arvale::test::Contains(page, expected)) << expected;
    // Each result must appear in the report exactly as the screen shows it.
    for (const char* field : {"taxable_estate_string", "federal_tax_string", "gst_tax_string"})
        EXPECT_TRUE(arvale::test::Contains(page, text(field))) << field;
}

}  // namespace
