// The current and deferred charitable gift annuity windows, driven as a user drives them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "calculators/charitable/gift_annuity.h"
#include "core/factors.h"
#include "core/mortality.h"
#include "core/numbers.h"
#include "core/real48.h"
#include "rates/rate_client.h"
#include "shell/form/services.h"

#include "../window_test.h"

namespace {

namespace fs = std::filesystem;
using arvale::form::MessageKind;
namespace colour = arvale::form::colour;
using arvale::test::FieldTexts;
using arvale::test::Inputs;
using arvale::test::Names;
using arvale::test::Refusal;
using arvale::test::Texts;

const Names kCurrentResults = {"annuityanswerstring",          "annuityadjustmentanswerstring",
                               "adjustedannuityanswerstring",  "annuityvaluetext",
                               "remaindervaluetext",           "adjustedreturnmultiplestring",
                               "expectedreturnstring",         "exclusionratiostring"};
const Names kDeferredResults = {"adjustedannuityanswerstring", "annuityvaluetext",     "remaindervaluetext",
                                "adjustedreturnmultiplestring", "expectedreturnstring", "exclusionratiostring"};

// Shown as a warning, not a refusal, when the annuity value reaches the share of the gift that
// NinetyPercentWarningComesAfterTheResults tests.
constexpr const char* kDebtFinanced =
    "Annuity value must be less than 90% of contribution to avoid debt-financed income rules!  See Code section "
    "514(c)(5).";

// The worked case of both windows: one annuitant, 2.2 percent, annual payments of 5,000 for 100,000.
const Inputs kWorked = {{"interestrate", "2.2"}, {"agestring1", "65"}, {"trustcontributiontext", "100000"},
                        {"annualannuitytext", "5000"}};

// Fixture for both gift annuity windows. It works on whichever window open() made current and
// reaches it through w(), so each helper follows the most recently opened window.
class GiftAnnuity : public arvale::test::WindowTest {
protected:
    // A window of the class on Table 2000CM (the worked values are that table's).
    arvale::form::CalculatorForm& openOn2000CM(const char* className) {
        arvale::form::CalculatorForm& window = open(className);
        enter({{"table2000cmbutton", "1"}});
        // Takes any messages the table click raised, so the test's next check of messages() sees
        // only what its own inputs cause.
        messages();
        return window;
    }
    // Reads the result fields of the current window in its own order: the eight current results
    // for TCGAform, the six deferred ones for any other class.
    Texts results() {
        return FieldTexts(w(), w().className() == "TCGAform" ? kCurrentResults : kDeferredResults);
    }
    // The same choice as results(), returning the names instead of their texts, for the helpers
    // that compare field by field.
    Names resultNames() { return w().className() == "TCGAform" ? kCurrentResults : kDeferredResults; }
    // Flattens a grid to one string per row, cells joined by "|", so a whole row can be compared
    // as a single literal such as "1|$3,590.00|$1,410.00|$5,000.00".
    Texts grid(const char* name) {
        Texts out;
        for (const auto& row : w()[name].cells) {
            std::string line;
            for (const auto& cell : row) line += (line.empty() ? "" : "|") + cell;
            out.push_back(line);
        }
        return out;
    }
};

// One row of WorkedValuesThroughTheWindow: why is printed by SCOPED_TRACE on failure, and results
// must have exactly as many entries as resultNames() gives for className.
struct ResultCase {
    const char* why;
    const char* className;
    Inputs inputs;
    Texts results;  // in the window's result order; "*" = not checked here
};

TEST_F(GiftAnnuity, WorkedValuesThroughTheWindow) {
    // The first case traced: 14.0065 × 5,000 = 70,032.50 annuity value and 100,000 − 70,032.50 =
    // 29,967.50 remainder. The multiple 20 less 0.5 gives 19.5, and 19.5 × 5,000 = 97,500 expected
    // return. 70,032.50 / 97,500 = 0.718, shown as 71.8. In the over-gift case, 14.0065 × 9,000 =
    // 126,058.50 is held at 100,000, and 100,000 / 175,500 gives 57. Deferred: 11.7922 × 5,000 =
    // 58,961 and 58,961 / 97,500 gives 60.5.
    const std::vector<ResultCase> cases = {
        {"one life, annual: K = 1 and the multiple less half a year", "TCGAform", kWorked,
         {"14.0065", "1.0000", "14.0065", "$70,032.50", "$29,967.50", "19.5", "$97,500.00", "71.8"}},
        {"two lives aged 90 and 50, monthly: the younger life carries the multiple past 115 (33.2)", "TCGAform",
         {{"interestrate", "2.2"}, {"numberoflivesstring", "2"}, {"agestring1", "90"}, {"agestring2", "50"},
          {"monthlybutton", "1"}, {"trustcontributiontext", "100000"}, {"annualannuitytext", "3000"}},
         {"*", "*", "*", "*", "*", "33.2", "$99,600.00", "*"}},
        {"two lives, quarterly: the frequency adjustment and a tenth of a year off the multiple", "TCGAform",
         {{"interestrate", "2.2"}, {"numberoflivesstring", "2"}, {"agestring1", "65"}, {"agestring2", "65"},
          {"quarterlybutton", "1"}, {"trustcontributiontext", "100000"}, {"annualannuitytext", "4000"}},
         {"*", "1.0082", "*", "*", "*", "24.9", "$99,600.00", "*"}},
        {"an annuity worth more than the gift is valued at the gift: no deduction", "TCGAform",
         {{"interestrate", "2.2"}, {"agestring1", "65"}, {"trustcontributiontext", "100000"},
          {"annualannuitytext", "9000"}},
         {"14.0065", "1.0000", "14.0065", "$100,000.00", "$0.00", "19.5", "$175,500.00", "57"}},
        {"deferred five years from 60: the age-65 annuity carried back", "TCGAform1",
         {{"interestrate", "2.2"}, {"agestring1", "60"}, {"deferralstring", "5"}, {"trustcontributiontext", "100000"},
          {"annualannuitytext", "5000"}},
         {"11.7922", "$58,961.00", "$41,039.00", "19.5", "$97,500.00", "60.5"}},
        {"deferred, two lives: the last survivor of the two deferred annuities", "TCGAform1",
         {{"interestrate", "2.2"}, {"numberoflivesstring", "2"}, {"agestring1", "60"}, {"agestring2", "55"},
          {"deferralstring", "5"}, {"trustcontributiontext", "100000"}, {"annualannuitytext", "4000"}},
         {"16.5439", "$66,175.60", "$33,824.40", "*", "*", "*"}},
    };
    // Each case reopens its window, so no input or table choice leaks from the case before.
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(c.why);
        openOn2000CM(c.className);
        // On failure, prints the messages the window raised, which usually name the refused field.
        ASSERT_TRUE(calculate(c.inputs)) << ::testing::PrintToString(messages());
        // Entries of "*" are skipped, so a case checks only the results its why text is about.
        arvale::test::ExpectFieldTexts(w(), resultNames(), c.results, "*");
    }
}

// Checks DeferredAnnuityFactor directly rather than through a window, first for two equal ages,
// then against a one-life deferral built by hand.
TEST_F(GiftAnnuity, DeferredFactorForTwoLivesOfOneAge) {
    // Both halves of the joint deferral factor are the same: v^d p^2, to six decimals.
    const arvale::MortalityTable& cm2000 = arvale::MortalityTable::ForCode(arvale::kTable2000CM);
    const int same[] = {62, 62};
    // With both lives 62 deferred three years the joint factor formats to 16.0580 at four
    // decimals.
    EXPECT_EQ(arvale::FormatFixed(arvale::calculators::DeferredAnnuityFactor(cm2000, same, 0.022, 1.0, 3), 4), "16.0580");
    // Deferring one life a year is the annuity a year older, discounted and survived.
    const int one[] = {64};
    const int older[] = {65};
    const double a65 = arvale::LifeAnnuityFactor(arvale::RemainderFactor(cm2000, older, 0.022), 0.022);
    // One year's deferral of a 64-year-old equals the age-65 annuity discounted one year at 2.2
    // percent and multiplied by the chance of surviving from 64 to 65. Both sides are computed in
    // doubles, so they are compared within 1e-4 rather than as text.
    EXPECT_NEAR(arvale::calculators::DeferredAnnuityFactor(cm2000, one, 0.022, 1.0, 1),
                a65 / 1.022 * cm2000.lx(65) / cm2000.lx(64), 1e-4);
}

// The payments split for cash and for appreciated property, one year and year by year.
TEST_F(GiftAnnuity, PaymentsSplitInThePanel) {
    // The analysis button starts disabled and only a successful Calculate enables it, so the panel
    // can never show a split for results that were not computed.
    openOn2000CM("TCGAform");
    EXPECT_FALSE(w()["analysis_button"].enabled);
    ASSERT_TRUE(calculate(kWorked));
    EXPECT_TRUE(w()["analysis_button"].enabled);
    EXPECT_FALSE(w()["Ecopanel"].visible);
    w().click("analysis_button");
    EXPECT_TRUE(w()["Ecopanel"].visible);
    EXPECT_EQ(w().focused(), "ecogrid");
    // 71.8 percent of the 5,000 payment is the 3,590 non-taxable part; the rest, 1,410, is
    // ordinary income.
    EXPECT_EQ(grid("ecogrid"),
              (Texts{"  Non-Taxable|$3,590.00", "  Ordinary Income|$1,410.00", "  TOTAL:|$5,000.00"}));
    const Texts cash = grid("schedulegrid");
    // The exclusion stops once the annuity value is recovered: 19 × 3,590 = 68,210 leaves
    // 70,032.50 − 68,210 = 1,822.50 excluded in year 20. So the last row's ordinary income is
    // 5,000 − 1,822.50 = 3,177.50, and there are no rows after it.
    ASSERT_EQ(cash.size(), 21u);  // headings and 20 years: 19 full ones, 1,822.50 left in the twentieth
    EXPECT_EQ(cash[0], "Year|Non-Taxable|Ordinary Income|Total");
    EXPECT_EQ(cash[1], "1|$3,590.00|$1,410.00|$5,000.00");
    EXPECT_EQ(cash[20], "20|$1,822.50|$3,177.50|$5,000.00");

    // Choosing appreciated property enables the basis and goes there; the results are stale and the
    // panel of the old split goes with them.
    w().click("capgainbutton");
    EXPECT_TRUE(w()["basisstring"].enabled);
    EXPECT_EQ(w().focused(), "basisstring");
    EXPECT_FALSE(w()["analysis_button"].enabled);
    EXPECT_FALSE(w()["Ecopanel"].visible);
    // Only the basis is entered; the worked inputs are still in the fields from the earlier
    // calculate, so the same annuity is split again.
    ASSERT_TRUE(calculate({{"basisstring", "40000"}}));
    // The ordinary income stays at 1,410, while the cash case's 3,590 is divided between
    // non-taxable basis (1,435.15) and capital gain (2,154.85), which sum to 3,590.
    EXPECT_EQ(grid("ecogrid"), (Texts{"  Non-Taxable|$1,435.15", "  Ordinary Income|$1,410.00",
                                      "  Capital Gain|$2,154.85", "  TOTAL:|$5,000.00"}));
    const Texts property = grid("schedulegrid");
    // With property the schedule gains a Capital Gain column between Non-Taxable and Ordinary
    // Income, so column positions differ from the cash grid.
    EXPECT_EQ(property[0], "Year|Non-Taxable|Capital Gain|Ordinary Income|Total");
    EXPECT_EQ(property[1], "1|$1,435.15|$2,154.85|$1,410.00|$5,000.00");
    w().click("cashbutton");
    // Going back to cash disables the basis field again.
    EXPECT_FALSE(w()["basisstring"].enabled);
}

// The warning is checked after a direct click on calcbutton, so the results and the message can be
// seen together: the results are shown even when the warning appears.
TEST_F(GiftAnnuity, NinetyPercentWarningComesAfterTheResults) {
    struct Case {
        const char* annuity;  // with the age-65 factor 14.0065 on 100,000
        const char* value;
        Texts warnings;
    };
    // Annuities chosen so that 14.0065 times each gives annuity values of 89,000 and 89,500 on the
    // 100,000 gift. The test expects the warning for the second only.
    for (const Case& c : {Case{"6354.1927", "$89,000.00", {}}, Case{"6389.8904", "$89,500.00", {kDebtFinanced}}}) {
        SCOPED_TRACE(c.value);
        openOn2000CM("TCGAform");
        enter(kWorked);
        enter({{"annualannuitytext", c.annuity}});
        messages();
        // Clicks instead of calling calculate(), so the test itself reads the messages raised by
        // the click.
        w().click("calcbutton");
        EXPECT_TRUE(w().resultsCurrent());
        EXPECT_EQ(text("annuityvaluetext"), c.value);
        EXPECT_EQ(messages(), c.warnings);
        // Every message raised here must be a warning; a refusal would show up as another kind.
        for (const auto& m : services.messages) EXPECT_EQ(m.kind, MessageKind::Warning);
        // After a calculation, focus returns to the rate field in both cases, warned or not.
        EXPECT_EQ(w().focused(), "interestrate");
    }
}

// Field checks happen in two steps: typing raises one message at once, and leaving the field
// raises the refusal and keeps the focus there.
TEST_F(GiftAnnuity, FieldChecks) {
    open("TCGAform");
    enter({{"numberoflivesstring", "2"}});
    EXPECT_TRUE(w()["agestring2"].enabled);
    EXPECT_EQ(w()["agestring2"].colour, colour::White);
    // Typing 3 lives raises the first message immediately; leaving then gives a two-line refusal
    // and focus stays on the count.
    w().type("numberoflivesstring", "3");
    EXPECT_EQ(messages(), Texts{"Gift annuities may not be issued for more than 2 lives"});
    w().leave("numberoflivesstring");
    EXPECT_EQ(messages(), (Texts{"Impermissible response", "Gift Annuities May Not Be Issued for More than 2 Lives"}));
    EXPECT_EQ(w().focused(), "numberoflivesstring");
    // Zero lives is refused on leaving, and the second age is disabled and shown silver just as
    // for one life.
    enter({{"numberoflivesstring", "0"}});
    EXPECT_EQ(messages(), Texts{"Impermissible response"});
    EXPECT_FALSE(w()["agestring2"].enabled);
    EXPECT_EQ(w()["agestring2"].colour, colour::Silver);
    // Retyping the count passes through an empty field without a message.
    w().type("numberoflivesstring", "");
    w().type("numberoflivesstring", "1");
    EXPECT_EQ(messages(), Texts{});
    // Ages above 109 are refused on leaving, with focus kept on the age.
    enter({{"agestring1", "110"}});
    EXPECT_EQ(messages(), Texts{"Maximum Age = 109!"});
    EXPECT_EQ(w().focused(), "agestring1");

    // The deferred window shows a deferral of 0, yet leaving the field at 0 is refused, so a user
    // must change it before moving on.
    open("TCGAform1");
    EXPECT_EQ(text("deferralstring"), "0");
    enter({{"deferralstring", "0"}});
    EXPECT_EQ(messages(), Texts{"Must be at least one year deferral!"});
    EXPECT_EQ(w().focused(), "deferralstring");
}

// What the field checks let through (a value typed and Calculate pressed, a case file) is refused at
// Calculate before anything divides by it, and the previous results stay.
TEST_F(GiftAnnuity, RefusesWhatCannotBeValued) {
    // The entries are entered in turn on one window: each one also sets right the field the entry
    // before it spoiled, for example age 65 after age 4, so only one field is wrong at a time.
    const std::vector<Refusal> current = {
        {{{"interestrate", "0"}}, "Enter a Section 7520 rate greater than zero.", "interestrate"},
        {{{"interestrate", "2.2"}, {"agestring1", "4"}}, "Minimum Age = 5!", "agestring1"},
        {{{"agestring1", "65"}, {"trustcontributiontext", "0"}}, "Enter an amount transferred greater than zero.",
         "trustcontributiontext"},
        {{{"trustcontributiontext", "100000"}, {"annualannuitytext", "-5"}}, "Enter an annual annuity greater than zero.",
         "annualannuitytext"},
        {{{"annualannuitytext", "5000"}, {"capgainbutton", "1"}, {"basisstring", "100001"}},
         "Cost basis may not exceed the amount transferred: choose Cash for property that has not appreciated.",
         "basisstring"},
        {{{"basisstring", "-1"}}, "Enter a cost basis of zero or more.", "basisstring"},
    };
    openOn2000CM("TCGAform");
    ASSERT_TRUE(calculate(kWorked));
    Texts before = results();
    // Each refusal must leave the earlier worked results on screen unchanged, compared field by
    // field with before.
    expectEachRefused(current, resultNames(), before);

    // A deferral is refused where it starts payments outside the ages the tables value.
    const std::vector<Refusal> deferred = {
        {{{"agestring1", "2"}, {"deferralstring", "2"}}, "Age when payments start must be at least 5!", "agestring1"},
        {{{"agestring1", "100"}, {"deferralstring", "10"}}, "Age when payments start may not exceed 109!",
         "deferralstring"},
    };
    // Age 2 deferred 2 years starts payments at 4, below the minimum of 5, and is laid on the age.
    // Age 100 deferred 10 years starts at 110, above 109, and is laid on the deferral.
    openOn2000CM("TCGAform1");
    ASSERT_TRUE(calculate({{"interestrate", "2.2"}, {"agestring1", "60"}, {"deferralstring", "5"},
                           {"trustcontributiontext", "100000"}, {"annualannuitytext", "5000"}}));
    before = results();
    expectEachRefused(deferred, resultNames(), before);
    // A deferral of 0 typed and calculated without leaving the field (a case file, the command line's
    // Calculate) is refused as leaving the field refuses it.
    enter({{"agestring1", "60"}});
    // type() without leave() skips the on-leave check, so the 0 reaches Calculate. Firing the
    // event directly reaches the calculate handler without the button click.
    w().type("deferralstring", "0");
    messages();
    w().fire("calcbuttonClick");
    EXPECT_EQ(messages(), Texts{"Must be at least one year deferral!"});
    // The refused Calculate marks the results not current but leaves their texts as before.
    EXPECT_FALSE(w().resultsCurrent());
    EXPECT_EQ(results(), before);
    EXPECT_EQ(w().focused(), "deferralstring");
}

// BitBtn8 clears the inputs. The expected texts differ by window: the current window resets lives
// to 0 and checks monthly, while the deferred window resets lives to 1, checks quarterly and
// resets the deferral to 1.
TEST_F(GiftAnnuity, ClearResetsTheInputs) {
    struct Case {
        const char* className;
        Texts texts;  // rate, lives, ages, amounts, basis
        const char* frequency;
    };
    for (const Case& c : {Case{"TCGAform", {"0", "0", "0", "0", "0", "0", "0"}, "monthlybutton"},
                          Case{"TCGAform1", {"0", "1", "0", "0", "0", "0", "0"}, "quarterlybutton"}}) {
        SCOPED_TRACE(c.className);
        open(c.className);
        // The deferral comes right after the ages, as the Enter key goes: it refuses to be left at 0.
        Inputs inputs = {{"interestrate", "2.2"}, {"numberoflivesstring", "2"}, {"agestring1", "65"},
                         {"agestring2", "60"}};
        // The deferral goes in right after the ages, before any other field, because it starts at
        // 0 and would be refused when Enter moves past it.
        if (w().has("deferralstring")) inputs.emplace_back("deferralstring", "3");
        inputs.insert(inputs.end(), {{"trustcontributiontext", "100000"}, {"annualannuitytext", "4000"},
                                     {"capgainbutton", "1"}, {"basisstring", "1000"}});
        ASSERT_TRUE(calculate(inputs)) << ::testing::PrintToString(messages());
        messages();
        // Clearing raises no message even though the fields go to 0 and the deferral's 0 would
        // otherwise be refused.
        w().click("BitBtn8");
        EXPECT_EQ(messages(), Texts{});
        EXPECT_EQ(FieldTexts(w(), {"interestrate", "numberoflivesstring", "agestring1", "agestring2",
                                   "trustcontributiontext", "annualannuitytext", "basisstring"}),
                  c.texts);
        EXPECT_TRUE(w()[c.frequency].checked);
        EXPECT_TRUE(w()["currentmortalitybutton"].checked);
        EXPECT_TRUE(w()["cashbutton"].checked);
        EXPECT_FALSE(w()["basisstring"].enabled);
        EXPECT_FALSE(w().resultsCurrent());
        EXPECT_EQ(w().focused(), "interestrate");
        if (w().has("deferralstring")) {
            EXPECT_EQ(text("deferralstring"), "1");
        }
        // The kept amounts went with their texts.
        EXPECT_EQ(w().amount("trustcontributiontext"), 0);
    }
}

// Each case is written as a list of doubles, opened into its window and saved again. The same
// values written as six-byte reals must give the same results.
TEST_F(GiftAnnuity, CaseFilesRoundTripAndOlderFilesOpen) {
    struct Case {
        const char* className;
        std::vector<double> values;  // as the window writes them
        Texts texts;                 // rate, lives, ages, amounts, basis as opened
    };
    const std::vector<Case> cases = {
        {"TCGAform",
         {1, 2.2, 2, 4, 65, 60, 100000, 4000, 2, 40000, arvale::kTable2000CM},
         {"2.2", "2", "65", "60", "$100,000.00", "$4,000.00", "$40,000.00"}},
        {"TCGAform1",
         {2, 2.2, 1, 12, 60, 0, 100000, 5000, 5, 1, 0, arvale::kTable90CM},
         {"2.2", "1", "60", "0", "$100,000.00", "$5,000.00", "$0.00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        const std::string file = writeCase(std::string(c.className) + ".case", c.values, /*real48=*/false);
        arvale::form::CalculatorForm& window = openedCase(c.className, file);
        EXPECT_EQ(FieldTexts(window, {"interestrate", "numberoflivesstring", "agestring1", "agestring2",
                                      "trustcontributiontext", "annualannuitytext", "basisstring"}),
                  c.texts);
        // Opening a case calculates at once, so its results are current without Calculate.
        EXPECT_TRUE(window.resultsCurrent());
        const Texts opened = results();
        // Saved again, byte for byte the same file.
        const fs::path copy = dir / "copy";
        window.saveCaseFileAt(copy.string());
        // Saving what was opened must reproduce the file byte for byte, so no value may be rounded
        // or reordered on the way through the fields.
        EXPECT_EQ(arvale::test::FileBytes(copy), arvale::test::FileBytes(file));

        // The same values as six-byte reals, as older versions wrote them.
        const std::string older = writeCase("older", c.values, /*real48=*/true);
        arvale::form::CalculatorForm& again = openedCase(c.className, older);
        // The six-byte file's results must match the double file's, compared as displayed text.
        EXPECT_EQ(results(), opened);
        EXPECT_EQ(again["interestrate"].text, "2.2");
    }
    // These checks read w() after the loop, which is the deferred window opened last, on the 90CM
    // table with monthly payments and a deferral of 5.
    EXPECT_TRUE(w()["Table90CMbutton"].checked);
    EXPECT_TRUE(w()["monthlybutton"].checked);
    EXPECT_EQ(text("deferralstring"), "5");

    // Any funding code but 1 is appreciated property; an older file's rate shows one decimal.
    const std::string odd = writeCase("odd", {1, 2, 1, 1, 65, 0, 100000, 5000, 3, 0, 1}, /*real48=*/true);
    openedCase("TCGAform", odd);
    EXPECT_TRUE(w()["capgainbutton"].checked);
    EXPECT_TRUE(w()["basisstring"].enabled);
    // A rate of 2 from a six-byte file is shown with one decimal as 2.0.
    EXPECT_EQ(text("interestrate"), "2.0");

    // Each window refuses the other's file, and a file too short for its values, changing nothing.
    open("TCGAform1");
    messages();
    // The two windows refuse each other's files with their own message, and the refused file
    // changes nothing.
    EXPECT_FALSE(w().openCaseFileAt(odd));
    EXPECT_EQ(messages(), Texts{"Wrong input for deferred gift annuity"});
    open("TCGAform");
    const std::string deferredFile = writeCase("deferred", cases[1].values, false);
    EXPECT_FALSE(w().openCaseFileAt(deferredFile));
    EXPECT_EQ(messages(), Texts{"Wrong input for current gift annuity"});
    // A file holding only three values is too short for either window. Opening it reports reading
    // past the end and leaves the age at 0.
    const std::string truncated = writeCase("short", {1, 2.2, 1}, false);
    openCase(w(), truncated);
    EXPECT_EQ(messages(), Texts{"Read beyond end of file"});
    EXPECT_EQ(text("agestring1"), "0");
}

TEST_F(GiftAnnuity, ReportDescribesTheCalculation) {
    openOn2000CM("TCGAform");
    ASSERT_TRUE(calculate(kWorked));
    // Report values after the worked case: the report carries the unadjusted multiple 20 and its
    // adjustment −0.5, and the basis fields stay empty because the funding is cash.
    arvale::test::ExpectReportValues(
        w(), {{"interest", "2.2"}, {"NumberOfLives", "1"}, {"age1", "65"}, {"age2", ""}, {"frequency", "Annual"},
              {"mortalitytable", "Table 2000CM"}, {"annuity", "14.0065"}, {"adjustment", "1.0000"},
              {"adjustedannuity", "14.0065"}, {"transfer", "$100,000.00"}, {"payment", "$5,000.00"},
              {"annuityvalue", "$70,032.50"}, {"deduction", "$29,967.50"}, {"multiple", "20"},
              {"multipleadjustment", "-0.5"}, {"adjustedmultiple", "19.5"}, {"expectedreturn", "$97,500.00"},
              {"exclusionratio", "71.8"}, {"gridanswer", "$3,590.00"}, {"nontaxable", "$3,590.00"},
              {"ordinary", "$1,410.00"}, {"capitalgain", "$0.00"}, {"gainortotallabel", "TOTAL"},
              {"gainortotal", "$5,000.00"}, {"totallabel", ""}, {"total", ""}, {"basis", ""}, {"basislabel", ""},
              {"basistoannuity", ""}, {"gainexplanation1", ""}});

    // The second calculate keeps the worked inputs and adds a second life and appreciated property
    // with a 40,000 basis.
    ASSERT_TRUE(calculate({{"numberoflivesstring", "2"}, {"agestring2", "60"}, {"capgainbutton", "1"},
                           {"basisstring", "40000"}}));
    arvale::test::ExpectReportValues(
        w(), {{"age2", "60"}, {"basislabel", "Basis of Appreciated Property"}, {"basis", "$40,000.00"},
              {"gainortotallabel", "Capital Gain"}, {"totallabel", "TOTAL"}, {"total", "$5,000.00"},
              {"basistoannuitylabel", "Basis Allocated to Annuity:"},
              {"gaintoannuitylabel", "Gain Allocated to Annuity:"},
              {"gainexplanation1", "Capital gain calculations assume that donor is annuitant. If not, entire capital "
                                   "gain is reportable in the year of the gift."},
              {"gainexplanation2", "Capital gain calculations also assume in a 2-life situation that contributed "
                                   "property was held jointly.  If held by only one annuitant, gain is spread over "
                                   "that annuitant's life only"}});
    // With property the same report slot, gainortotal, carries the capital gain, so both names
    // must give the same value.
    EXPECT_EQ(w().frxReport1GetValue("capitalgain"), w().frxReport1GetValue("gainortotal"));

    // Laid out: the first page with the results, then the payments year by year.
    const Texts texts = reportTexts(w());
    // Checks the laid-out pages, not only the report values: both dollar results, the table name,
    // the schedule heading and the closing note must all appear.
    for (const std::string& t : {text("annuityvaluetext"), text("remaindervaluetext"), std::string("Table 2000CM"),
                                 std::string("Year"), std::string("All further payments are fully taxable.")})
        EXPECT_TRUE(arvale::test::Contains(texts, t)) << t;

    openOn2000CM("TCGAform1");
    ASSERT_TRUE(calculate({{"interestrate", "2.2"}, {"agestring1", "60"}, {"deferralstring", "5"},
                           {"trustcontributiontext", "100000"}, {"annualannuitytext", "5000"}}));
    arvale::test::ExpectReportValues(w(), {{"deferral", "5"}, {"adjustedannuity", "11.7922"}, {"multiple", "20"},
                                           {"exclusionratio", "60.5"}, {"nontaxable", "$3,025.00"}});
    // The deferred report has no gridanswer value.
    EXPECT_FALSE(w().frxReport1GetValue("gridanswer"));
    EXPECT_TRUE(arvale::test::Contains(reportTexts(w()), "11.7922"));
}

TEST_F(GiftAnnuity, ThreeMonthElectionTakesTheHighestRate) {
    // Fixes today's date, so the month picker and the three rate replies below agree on which
    // months are offered.
    services.setToday({2016, 6, 7});
    open("TCGAform");
    rateReply(2016, 6, "2.2");
    rateReply(2016, 5, "2.4");
    rateReply(2016, 4, "2.0");
    w().click("choosemonth");
    w().selectText("Monthpicker", "June");
    w().selectText("yearpicker", "2016");
    w().click("Okbutton");
    // Of the three months' rates, 2.2, 2.4 and 2.0, the highest is marked BEST and checked.
    EXPECT_EQ(w()["rate_2_button"].caption, "May ---  2.4 % BEST*");
    EXPECT_TRUE(w()["rate_2_button"].checked);
    // Calculate applies the checked month while the election is still open.
    messages();
    enter({{"agestring1", "65"}, {"trustcontributiontext", "100000"}, {"annualannuitytext", "5000"}});
    w().click("calcbutton");
    EXPECT_EQ(text("interestrate"), "2.4");
    EXPECT_TRUE(w().resultsCurrent());

    // The toolbar's CGA Rates button opens the recommended rates page.
    w().click("BitBtn5");
    // The page opened is the one the rate client gives, not a literal in this test.
    EXPECT_EQ(services.urlsOpened.back(), arvale::rates::CgaRatesPageUrl());
    EXPECT_EQ(w()["BitBtn5"].caption, "CGA Rates");
}

}  // namespace
