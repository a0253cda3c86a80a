// The private annuity and the self-cancelling installment note.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calculators/grantor/private_annuity.h"
#include "calculators/grantor/scin.h"
#include "core/factors.h"
#include "core/numbers.h"

#include "../window_test.h"

namespace {

using arvale::form::CalculatorForm;
using arvale::test::Inputs;
using arvale::test::Texts;
namespace calc = arvale::calculators;

// Every private annuity and SCIN case here uses the table for kTable2000CM.
const arvale::MortalityTable& Cm2000() { return arvale::MortalityTable::ForCode(arvale::kTable2000CM); }

// ---------------------------------------------------------------------------------------------------
// Private annuity

calc::PrivateAnnuityInput Sale(int age) {
    // The base case is a $1,000,000 property with a $200,000 basis, a gain of $800,000, at 6% and
    // without the proposed rules. The frequency, timing, deferral and graduation are left as the
    // struct starts them, and the tests below change them on a copy.
    calc::PrivateAnnuityInput in;
    in.table = &Cm2000();
    in.i = 0.06;
    in.age = age;
    in.value = 1000000;
    in.basis = 200000;
    in.proposedRules = false;
    return in;
}

TEST(PrivateAnnuity, ExpectedReturnMultiplesAtTheEdgesOfTheColumn) {
    const std::vector<std::pair<int, double>> multiples = {{5, 76.6}, {65, 20.0}, {70, 16.0}, {90, 5.0}, {109, 1.1}};
    for (const auto& [age, multiple] : multiples) EXPECT_EQ(calc::PrivateAnnuity(Sale(age)).multiple, multiple) << age;
}

TEST(PrivateAnnuity, FrequencyTimingAndTheExclusionCap) {
    calc::PrivateAnnuityInput in = Sale(65);
    for (const auto& [m, adjustment] : std::vector<std::pair<int, double>>{{2, 1.0148}, {4, 1.0222}, {12, 1.0272}}) {
        in.m = m;
        const calc::PrivateAnnuityResults r = calc::PrivateAnnuity(in);
        // The adjustment is compared exactly against the figure for each frequency. For example,
        // quarterly gives 1.0222.
        EXPECT_EQ(r.adjustment, adjustment) << m;
        if (m == 12) {
            EXPECT_EQ(r.adjustedMultiple, r.multiple);  // monthly: no adjustment of the multiple
        }
    }
    // Paid at the beginning: the payment factor adds a payment, the shown factor does not.
    in.m = 1;
    in.atBeginning = true;
    const calc::PrivateAnnuityResults r = calc::PrivateAnnuity(in);
    // The shown factor stays 9.9301, but the payment divides by 10.9301, one payment more:
    // 1,000,000 / 10.9301 ≈ $91,490. The multiple becomes 20.0 + 0.5 = 20.5, while at year end the
    // published case shows 20 − 0.5 = 19.5.
    EXPECT_EQ(r.adjustedFactor, 9.9301);
    EXPECT_EQ(r.payment, arvale::Round(1000000 / 10.9301L, 2));
    EXPECT_EQ(r.adjustedMultiple, 20.5);
    // Basis above the value: no gain at all.
    in.basis = 2000000;
    // A basis above the value gives a gain of 0, not a negative gain.
    EXPECT_EQ(calc::PrivateAnnuity(in).capitalGain, 0);
}

TEST(PrivateAnnuity, DeferredAndGraduatedSchedules) {
    calc::PrivateAnnuityInput in = Sale(60);
    in.deferral = 5;
    calc::PrivateAnnuityResults r = calc::PrivateAnnuity(in);
    // The size is asserted first so that years[5] below cannot read past the end.
    ASSERT_GE(r.years.size(), 6u);
    // A five-year deferral leaves years 0 to 4 unpaid; the first payment falls in years[5].
    for (int k = 0; k < 5; ++k) EXPECT_FALSE(r.years[static_cast<std::size_t>(k)].paid) << k;
    EXPECT_TRUE(r.years[5].paid);

    in = Sale(65);
    in.graduated = true;
    in.increase = 0.05;
    r = calc::PrivateAnnuity(in);
    // A graduated schedule raises each payment by the increase, so year 1 pays year 0 × 1.05.
    EXPECT_NEAR(r.years[1].payment, r.years[0].payment * 1.05, 1e-6);
    EXPECT_EQ(r.years.back().year, r.finalYear - 1);  // no final partial year
}

class PrivateAnnuityWindow : public arvale::test::WindowTest {
protected:
    // These are the same figures as Sale(65), entered through the window; the radio button is
    // checked by entering "1".
    Inputs sale() {
        return {{"table2000cmbutton", "1"}, {"interestrate", "6.0"}, {"agestring1", "65"},
                {"trustcontributiontext", "1000000"}, {"basisstring", "200000"}};
    }
};

TEST_F(PrivateAnnuityWindow, PublishedCaseWithAndWithoutTheProposedRules) {
    CalculatorForm& win = open("Tprtann");
    EXPECT_EQ(win.caption, "Private Annuity ");
    EXPECT_TRUE(win["Proposed_reg_box"].checked);
    EXPECT_FALSE(win["calcbutton"].visible);
    Inputs without = sale();
    // "0" is added after the sale figures, so the box is unchecked before calculating.
    without.emplace_back("Proposed_reg_box", "0");
    ASSERT_TRUE(calculate(without)) << ::testing::PrintToString(messages());
    // The payment is 1,000,000 / 9.9301 = 100,703.92. Basis and gain are spread over 19.5 years:
    // 200,000 / 19.5 = 10,256.41 and 800,000 / 19.5 = 41,025.64. Ordinary income is the rest,
    // 49,421.87. The exclusion ratio is 51,282.05 / 100,703.92 ≈ 50.9%.
    const std::vector<std::pair<const char*, const char*>> shown = {
        {"annuityanswerstring", "9.9301"}, {"annuityadjstring", "1.0000"}, {"returnmultiplestring", "20"},
        {"adjustmentstring", "-0.5"}, {"adjustedreturnmultiplestring", "19.5"}, {"exclusion_ratio_string", "50.9"},
        {"annualannuitytext", "$100,703.92"}, {"nontaxabletext", "$10,256.41"}, {"capitaltext", "$41,025.64"},
        {"ordinarytext", "$49,421.87"}, {"GainOnIssuanceText", "Not Applicable"}};
    for (const auto& [field, text] : shown) EXPECT_EQ(win[field].text, text) << field;
    EXPECT_EQ(win["explanation"].caption,
              "*After complete recovery of basis in 19.5 years, entire payment becomes taxable.");

    // Nineteen full years, then a twentieth with half the gain and the tax-free part.
    const auto& grid = win["taxgrid"];
    // Row 20 shows year 19, so a year's row is its number plus one. Row 21, year 20, holds half of
    // the 41,026 gain and half of the 10,256 tax-free part, for the final 0.5 of 19.5 years.
    EXPECT_EQ(grid.cell(0, 20), "19");
    EXPECT_EQ(grid.cell(3, 20), "$41,026");
    EXPECT_EQ(grid.cell(0, 21), "20");
    EXPECT_EQ(grid.cell(3, 21), "$20,513");
    EXPECT_EQ(grid.cell(4, 21), "$5,128");
    EXPECT_EQ(grid.rowCount(), 23);
    EXPECT_EQ(win["taxlabel"].caption, "All further payments after year 20 are fully taxable");

    // With the proposed rules the gain is recognized at once.
    enter({{"Proposed_reg_box", "1"}});
    ASSERT_TRUE(calculate());
    // With the proposed rules there is no gain in each payment. The whole 1,000,000 / 19.5 =
    // 51,282.05 is tax-free, and the 800,000 gain shows as gain on issuance.
    EXPECT_EQ(text("capitaltext"), "$0.00");
    EXPECT_EQ(text("nontaxabletext"), "$51,282.05");
    EXPECT_EQ(text("GainOnIssuanceText"), "$800,000.00");
    // An older table belongs to a transfer before the proposed rules.
    enter({{"table90cmbutton", "1"}});
    // Choosing the older table unchecks the proposed-rules box.
    EXPECT_FALSE(win["Proposed_reg_box"].checked);

    enter({{"table2000cmbutton", "1"}});
    ASSERT_TRUE(calculate());
    const Texts page = reportTexts(win);
    for (const char* t : {"Private Annuity", "Private Annuity Economic Analysis", "All further payments are fully taxable.",
                          "$100,703.92", "No"})
        EXPECT_TRUE(arvale::test::Contains(page, t)) << t;
}

TEST_F(PrivateAnnuityWindow, ChecksRefusalsAndCaseFiles) {
    CalculatorForm& win = open("Tprtann");
    // Each age outside 5 to 109 is refused on entry with its own message, and the focus stays on
    // the age.
    for (const auto& [age, message] : std::vector<std::pair<const char*, const char*>>{
             {"110", "Maximum Age = 109!"}, {"4", "Minimum Age = 5!"}}) {
        enter({{"agestring1", age}});
        EXPECT_EQ(messages(), Texts{message});
        EXPECT_EQ(win.focused(), "agestring1");
    }
    win.type("agestring1", "65");
    // Checking deferral enables the years deferred, disables payment at the beginning and moves
    // the focus to the years.
    enter({{"deferralCheckBox", "1"}});
    EXPECT_TRUE(win["yearsdeferred"].enabled);
    EXPECT_FALSE(win["beginningbutton"].enabled);
    EXPECT_EQ(win.focused(), "yearsdeferred");
    // A start past the table and a property worth nothing are refused, not computed.
    enter({{"interestrate", "6.0"}, {"yearsdeferred", "50"}, {"trustcontributiontext", "1000000"}});
    messages();
    EXPECT_FALSE(win.calculate());
    EXPECT_EQ(messages(), Texts{"Age plus years deferred may not exceed 109!"});
    enter({{"yearsdeferred", "0"}, {"deferralCheckBox", "0"}, {"trustcontributiontext", "0"}});
    EXPECT_FALSE(win.calculate());
    EXPECT_EQ(messages(), Texts{"Enter a value of property greater than zero."});

    // Fifteen 6-byte values; files of the older layout hold ten, the first of them 1.
    ASSERT_TRUE(calculate(sale()));
    const Texts shown = {text("annualannuitytext"), text("nontaxabletext")};
    const std::string saved = (dir / "case.qvb").string();
    saveCase(win, saved);
    // The whole saved file is compared, not just a prefix.
    EXPECT_EQ(arvale::test::FileBytes(saved),
              arvale::test::FileBytes(writeCase(
                  "expected.qvb", {1438, 6, 1, 1, 65, 0, 1000000, 200000, 2, 1, 2, 2, 0, 0, 1}, /*real48=*/true)));
    // A file of the older layout reopens to the same payment and tax-free amount as the new one.
    // The rate shows to one decimal.
    CalculatorForm& older = openedCase("Tprtann", writeCase("older.qvb", {1, 6, 1, 1, 65, 0, 1000000, 200000, 2, 1}, true));
    EXPECT_EQ((Texts{older["annualannuitytext"].text, older["nontaxabletext"].text}), shown);
    EXPECT_EQ(older["interestrate"].text, "6.0");
    // A file whose first value is neither form is refused.
    openCase(older, writeCase("other.qvb", {2, 6}, true));
    EXPECT_EQ(messages(), Texts{"Wrong input for private annuity"});
}

// ---------------------------------------------------------------------------------------------------
// SCIN

class ScinWindow : public arvale::test::WindowTest {
protected:
    // The order is the principal premium, the total principal, the interest premium and the total
    // rate, matching each expected Texts below.
    Texts premiums() { return {text("prinlabel"), text("Totalprinlabel"), text("interestpremium"), text("totalrate")}; }
};

TEST_F(ScinWindow, PremiumsOfTheThreeNotes) {
    const std::vector<std::pair<const char*, Texts>> notes = {
        {"selfbutton", {"$94,095", "$1,094,095", "1.9439%", "7.9439%"}},
        {"interestbutton", {"$187,548", "$1,187,548", "2.348%", "8.348%"}},
        {"levelbutton", {"$85,132", "$1,085,132", "1.892%", "7.892%"}},
    };
    for (const auto& [button, expected] : notes) {
        SCOPED_TRACE(button);
        open("Tformscin");
        ASSERT_TRUE(calculate({{"table2000cmbutton", "1"}, {"interestrate", "6.0"}, {"noterate", "6.0"},
                               {"agestring", "65"}, {"termstring", "10"}, {"principalstring", "1000000"},
                               {"basisstring", "200000"}, {button, "1"}}))
            << ::testing::PrintToString(messages());
        EXPECT_EQ(premiums(), expected);
        // Only the interest-only note's schedule is checked.
        if (std::string(button) != "interestbutton") continue;
        // The interest-only schedule on the face at the rate with premium: principal only in the last year.
        const auto& grid = w()["interestgrid"];
        // Rows 3 to 12 are the ten years of the note, row 13 the separator and row 14 the totals,
        // 16 rows in all. The face is repaid only in row 12, and the last year's interest is $0.
        ASSERT_EQ(grid.rowCount(), 16);
        EXPECT_EQ(grid.cell(5, 3), "$0");
        EXPECT_EQ(grid.cell(5, 12), "$1,000,000");
        EXPECT_EQ(grid.cell(6, 12), "$0");
        EXPECT_EQ(grid.cell(1, 13), "========");
        EXPECT_EQ(grid.cell(0, 14), "TOTALS");
        EXPECT_EQ(grid.cell(3, 14), "$800,000");  // the gain: face less basis
    }
}

TEST_F(ScinWindow, ChecksCaseFileAndReport) {
    CalculatorForm& win = open("Tformscin");
    // A 30-year term at 65 draws a warning but not a refusal. The focus moves on to the principal,
    // and a shorter term is then typed in.
    enter({{"table2000cmbutton", "1"}, {"agestring", "65"}, {"termstring", "30"}});
    // A warning, which lets the focus go on: the case still calculates.
    EXPECT_EQ(messages(), Texts{"Trust term must be less than grantor's life expectancy!"});
    EXPECT_EQ(win.focused(), "principalstring");
    win.type("termstring", "10");
    ASSERT_TRUE(calculate({{"interestrate", "6.0"}, {"noterate", "6.0"}, {"principalstring", "1000000"},
                           {"basisstring", "1000000"}}));
    // A basis equal to the face of 1,000,000 gives no gain, so the gain column starts at $0.
    EXPECT_EQ(win["interestgrid"].cell(3, 3), "$0");  // basis equal to the face: no gain

    const std::string saved = (dir / "note.qvn").string();
    saveCase(win, saved);
    // The whole saved file is compared, not just a prefix.
    EXPECT_EQ(arvale::test::FileBytes(saved),
              arvale::test::FileBytes(writeCase("expected.qvn", {101, 6, 65, 6, 10, 1000000, 1000000, 1, 1}, true)));
    CalculatorForm& reopened = openedCase("Tformscin", saved);
    EXPECT_EQ(reopened["noterate"].text, "6");  // as stored, not cut to one decimal
    EXPECT_EQ(reopened["termstring"].text, "10");
    // A reopened case counts as calculated without pressing Calculate.
    EXPECT_TRUE(reopened.resultsCurrent());

    // Without a market rate the self-amortizing note has no level payment.
    enter({{"noterate", "0"}});
    messages();
    // A zero market rate is refused, with this one message.
    EXPECT_FALSE(reopened.calculate());
    EXPECT_EQ(messages(), Texts{"Enter a market interest rate greater than zero."});

    enter({{"noterate", "6.0"}});
    ASSERT_TRUE(reopened.calculate());
    // The report is built from the reopened window once it has calculated again with a 6% market
    // rate.
    const Texts page = reportTexts(reopened);
    for (const char* t : {"Self-Cancelling Installment Note (SCIN\")", " Without Risk Pemium:",
                          "Self-Amortizing Note Payment Schedule with Principal Premium",
                          "Self-Amortizing Note Payment Schedule with Interest Premium", "TOTALS"})
        EXPECT_TRUE(arvale::test::Contains(page, t)) << t;
}

}  // namespace
