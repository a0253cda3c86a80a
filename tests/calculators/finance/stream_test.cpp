// The time value of a stream of payments: the formulas against their closed forms, each unknown
// solved in the window from a present or a future value, the two values kept one at a time, the
// refusals, case files with their frequency codes and the report.

#include "calculators/finance/stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "shell/form/registry.h"

#include "solved_window.h"

namespace {

using arvale::calculators::Stream;
using arvale::test::Inputs;
using arvale::test::Texts;

// Each formula is checked twice: against a closed form computed here with std::pow, and against a
// fixed decimal. A change that altered both the formula and its closed form the same way would
// still fail on the decimal.
TEST(StreamFormulas, AgreeWithTheClosedForms) {
    using namespace arvale::calculators;
    // $100 a month for 10 years at 5% compounded monthly: =FV(5%/12, 120, -100) and =PV(...); at
    // the beginning of each month =FV(5%/12, 120, -100, 0, 1).
    const double j = 0.05 / 12;
    // Both streams pay $100 for 120 periods at j = 0.05/12 ≈ 0.0041667 a month. The last member
    // separates an ordinary annuity (end) from an annuity due (due).
    const Stream end{100, j, 120, false}, due{100, j, 120, true};
    EXPECT_NEAR(PeriodRate(0.05, 12, 12), j, 1e-17);
    // The ordinary future value is 100 × ((1 + j)^120 − 1) / j. With (1 + j)^120 ≈ 1.647009 that
    // gives 100 × 0.647009 / 0.0041667 ≈ 15,528.23.
    EXPECT_NEAR(StreamFutureValue(end), 100 * (std::pow(1 + j, 120) - 1) / j, 1e-9);
    EXPECT_NEAR(StreamFutureValue(end), 15528.22794456672, 1e-8);
    // The ordinary present value is 100 × (1 − (1 + j)^−120) / j ≈ 9,428.14, the figure the
    // payment and rate solvers use below.
    EXPECT_NEAR(StreamPresentValue(end), 100 * (1 - std::pow(1 + j, -120)) / j, 1e-9);
    // Paying at the start of each month multiplies the ordinary value by (1 + j). For example,
    // 15,528.23 × 1.0041667 ≈ 15,592.93 and 9,428.14 × 1.0041667 ≈ 9,467.42.
    EXPECT_NEAR(StreamFutureValue(due), 15592.928894335748, 1e-8);
    EXPECT_NEAR(StreamPresentValue(due), 9467.418928793571, 1e-8);
    // Annual payments with monthly compounding: j = 1.005^12 - 1 = 6.1678% a year.
    EXPECT_NEAR(PeriodRate(0.06, 12, 1), std::pow(1.005, 12) - 1, 1e-14);
    // Here j = 1.005^12 − 1 ≈ 0.061678 for each yearly payment. Ten year-end payments of $1,000
    // grow to 1000 × (1.819397 − 1) / 0.061678 ≈ 13,285.11.
    EXPECT_NEAR(StreamFutureValue({1000, PeriodRate(0.06, 12, 1), 10, false}), 13285.11354832832, 1e-8);

    // Each figure back from the others.
    EXPECT_NEAR(StreamPaymentForFuture({0, j, 120, true}, 15592.928894335748), 100, 1e-9);
    // The payment solvers take a Stream whose payment is 0, because the payment is the unknown.
    // From the ordinary present value 9,428.14 they must come back to $100.
    EXPECT_NEAR(StreamPaymentForPresent({0, j, 120, false}, 9428.135032823473), 100, 1e-9);
    // The count solvers are given the annuity-due values, so the check covers payment timing when
    // solving for the number of payments, not only when valuing.
    EXPECT_NEAR(StreamPaymentsForFuture(due, 15592.928894335748), 120, 1e-9);
    EXPECT_NEAR(StreamPaymentsForPresent(due, 9467.418928793571), 120, 1e-9);
    // EXPECT_EQ rather than EXPECT_NEAR: the solved rate must come back as exactly 0.05, not
    // merely close to it.
    EXPECT_EQ(StreamAnnualRateForFuture(due, 15592.928894335748, 12, 12), 0.05);
    // The stream's j is monthly, and 4 asks for the annual rate compounded quarterly. That rate is
    // 4 × ((1 + 0.05/12)^3 − 1) ≈ 0.050209, which must be returned as exactly 0.05021.
    EXPECT_EQ(StreamAnnualRateForPresent(end, 9428.135032823473, 4, 12), 0.05021);  // 5% monthly is 5.021% quarterly
    // No positive rate: the payments already add up to more than the future value, or to no more
    // than the present value.
    EXPECT_EQ(StreamAnnualRateForFuture(end, 11000, 12, 12), std::nullopt);
    // 120 payments of $100 total $12,000 before any interest. Reaching 11,000 would need a
    // negative rate, and a present value of 12,000 or more could only come from a zero or negative
    // rate, so both return nullopt.
    EXPECT_EQ(StreamAnnualRateForPresent(end, 12000, 12, 12), std::nullopt);
}

// The order of this list is the order figures() returns. Every expected Texts below therefore
// reads: payment, rate, term, present value, future value.
const std::vector<const char*> kFields = {"paymentstring", "intereststring", "termstring", "presentvaluestring",
                                          "futurevaluestring"};

class StreamWindow : public arvale::test::SolvedWindowTest {
protected:
    // SetUp opens "TStream" before every test, so each TEST_F starts from a newly opened stream
    // window.
    StreamWindow() : SolvedWindowTest("TStream", kFields) {}
};

const Inputs kMonthly = {{"PmtFreq", "Monthly"}, {"compfreq", "Monthly"}};

TEST_F(StreamWindow, OpensWithTheFutureValueUnknownAndEveryFieldEmpty) {
    EXPECT_EQ(w().caption, "Time Value of Stream of Payments");
    EXPECT_EQ(w().heading, "PRESENT AND FUTURE VALUE OF A  STREAM OF PAYMENTS");
    EXPECT_EQ(w().helpContext, 213);
    EXPECT_EQ(arvale::form::Registry::instance().findByMenuItem("StreamofPayments1")->className, "TStream");
    EXPECT_EQ(figures(), (Texts{"", "", "", "", ""}));
    EXPECT_TRUE(w()["fvbutton"].checked);
    EXPECT_EQ(w()["PmtFreq"].items,
              (std::vector<std::string>{"Annually", "Semiannually", "Quarterly", "Monthly", "Weekly"}));
    EXPECT_EQ(text("PmtFreq"), "Annually");
    EXPECT_EQ(text("compfreq"), "Annually");
    EXPECT_EQ(text("endorbeg"), "End (ordinary annuity)");
    // While the future value is the unknown, both value fields show ButtonFace. Marking the
    // payment as the unknown instead turns the present value White, so these colours change with
    // the marked unknown.
    EXPECT_EQ(w()["presentvaluestring"].colour, arvale::form::colour::ButtonFace);
    EXPECT_EQ(w()["futurevaluestring"].colour, arvale::form::colour::ButtonFace);
    w().click("paymentbutton");
    EXPECT_EQ(w()["presentvaluestring"].colour, arvale::form::colour::White);
    EXPECT_EQ(w()["presentvaluestring"].helpContext, 205);
    EXPECT_EQ(w()["futurevaluestring"].helpContext, 211);
    EXPECT_EQ(w()["termstring"].helpContext, 42);
}

TEST_F(StreamWindow, SolvesTheWorkedStreamsForEachUnknown) {
    struct Case {
        const char* why;
        const char* unknown;
        Inputs inputs;
        Texts shown;
    };
    // Every case uses $100 a month, 5% and 10 years, so the shown values are the formula test's
    // 15,528.23, 9,428.14, 15,592.93 and 9,467.42 rounded to cents. An entered term reads "10.00",
    // but a solved term reads "10.000".
    const Case cases[] = {
        {"future value, end",
         "fvbutton",
         {{"paymentstring", "100"}, {"intereststring", "5"}, {"termstring", "10"}},
         {"$100.00", "5.000", "10.00", "", "$15,528.23"}},
        {"present value, end",
         "pvbutton",
         {{"paymentstring", "100"}, {"intereststring", "5"}, {"termstring", "10"}},
         {"$100.00", "5.000", "10.00", "$9,428.14", ""}},
        {"future value, beginning",
         "fvbutton",
         {{"paymentstring", "100"},
          {"intereststring", "5"},
          {"termstring", "10"},
          {"endorbeg", "Beginning (annuity due)"}},
         {"$100.00", "5.000", "10.00", "", "$15,592.93"}},
        {"payment from the future value",
         "paymentbutton",
         {{"futurevaluestring", "15528.23"}, {"intereststring", "5"}, {"termstring", "10"}},
         {"$100.00", "5.000", "10.00", "", "$15,528.23"}},
        {"payment from the present value",
         "paymentbutton",
         {{"presentvaluestring", "9428.14"}, {"intereststring", "5"}, {"termstring", "10"}},
         {"$100.00", "5.000", "10.00", "$9,428.14", ""}},
        {"rate from the future value",
         "interestbutton",
         {{"paymentstring", "100"}, {"futurevaluestring", "15528.23"}, {"termstring", "10"}},
         {"$100.00", "5.000", "10.00", "", "$15,528.23"}},
        {"rate from the present value",
         "interestbutton",
         {{"paymentstring", "100"}, {"presentvaluestring", "9428.14"}, {"termstring", "10"}},
         {"$100.00", "5.000", "10.00", "$9,428.14", ""}},
        {"term from the present value, beginning",
         "Termbutton",
         {{"paymentstring", "100"},
          {"presentvaluestring", "9467.42"},
          {"intereststring", "5"},
          {"endorbeg", "Beginning (annuity due)"}},
         {"$100.00", "5.000", "10.000", "$9,467.42", ""}},
        {"term from the future value",
         "Termbutton",
         {{"paymentstring", "100"}, {"futurevaluestring", "15528.23"}, {"intereststring", "5"}},
         {"$100.00", "5.000", "10.000", "", "$15,528.23"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Reopening for each case starts it from the window's opening state, so a "Beginning"
        // timing or a value entered in one case cannot carry into the next.
        open("TStream");
        enter(kMonthly);
        solve(c.unknown, c.inputs);
        EXPECT_EQ(figures(), c.shown);
        EXPECT_EQ(w()["calcbutton"].caption, "Calculate");
    }

    // $1,000 a year at 6% compounded monthly: 6.1678% a year, 13,285.11 after ten years.
    open("TStream");
    // Only the compounding is set to monthly; the payment frequency stays at its Annually default.
    // This reproduces the formula test's 13,285.11 case.
    solve("fvbutton",
          {{"paymentstring", "1000"}, {"intereststring", "6"}, {"termstring", "10"}, {"compfreq", "Monthly"}});
    EXPECT_EQ(text("futurevaluestring"), "$13,285.11");
    // The rate back, as compounded monthly.
    solve("interestbutton", {});
    EXPECT_EQ(text("intereststring"), "6.000");
}

TEST_F(StreamWindow, OnlyOneOfThePresentAndFutureValuesIsKnown) {
    enter({{"presentvaluestring", "5000"}});
    enter({{"futurevaluestring", "9000"}});
    EXPECT_EQ(text("presentvaluestring"), "");
    enter({{"presentvaluestring", "5000"}});
    EXPECT_EQ(text("futurevaluestring"), "");
    // Leaving the other one untouched empties nothing.
    w().focusByUser("futurevaluestring");
    w().leave("futurevaluestring");
    EXPECT_EQ(text("presentvaluestring"), "$5,000.00");
    // Choosing either as the unknown empties the other.
    w().click("pvbutton");
    w().click("fvbutton");
    EXPECT_EQ(text("presentvaluestring"), "");
    enter({{"futurevaluestring", "9000"}});
    w().click("pvbutton");
    EXPECT_EQ(text("futurevaluestring"), "");
}

// The refusals run as one sequence, so each entry only names what changes. Entering a present
// value empties the future value and the reverse, which is how the last three cases switch between
// them.
TEST_F(StreamWindow, RefusesWhatWouldFaultOrHasNoAnswer) {
    // Monthly frequencies stay set for the whole sequence. This makes the interest on $10,000 in
    // the sixth case 10,000 × 0.05/12 ≈ $41.67, more than the $40 payment.
    enter(kMonthly);
    // The third case has no present or future value and is refused on the present value. The
    // seventh case enters a future value of 10,000, below the $12,000 the payments alone sum to.
    // The eighth case replaces it with a present value of 12,500, at least the $12,000 the
    // payments sum to. Both of those out-of-range refusals put the focus on the payment.
    expectRefusals({
        // A zero rate has no rate per period to value with.
        {"fvbutton",
         {{"paymentstring", "100"}, {"intereststring", "0"}, {"termstring", "10"}},
         "Enter an annual interest rate greater than zero.",
         "intereststring"},
        {"pvbutton", {{"intereststring", "5"}, {"termstring", "0"}}, "Enter a term greater than zero.", "termstring"},
        {"paymentbutton",
         {{"termstring", "10"}},
         "Enter either a present value or a future value.",
         "presentvaluestring"},
        {"Termbutton",
         {{"paymentstring", "0"}, {"futurevaluestring", "1000"}},
         "Enter a payment greater than zero.",
         "paymentstring"},
        {"Termbutton",
         {{"paymentstring", "100"}, {"futurevaluestring", "0"}},
         "Enter a future value greater than zero.",
         "futurevaluestring"},
        // $40 a month never pays off $10,000 at 5% (its interest is $41.67).
        {"Termbutton",
         {{"paymentstring", "40"}, {"presentvaluestring", "10000"}},
         "The payment is not more than the interest on the present value, so no term repays it.",
         "paymentstring"},
        // 120 payments of $100 already exceed a future value of $10,000, and buy more than $12,500.
        {"interestbutton",
         {{"paymentstring", "100"}, {"termstring", "10"}, {"futurevaluestring", "10000"}},
         "Answer out of range",
         "paymentstring"},
        {"interestbutton", {{"presentvaluestring", "12500"}}, "Answer out of range", "paymentstring"},
    });

    // Clear empties every field: a calculation then reads the runtime's conversion message.
    w().click("clearbutton");
    // Unlike the single-sum window, whose Clear shows "$0.00" and "1", this window's Clear empties
    // every figure and returns both frequencies to Annually.
    EXPECT_EQ(figures(), (Texts{"", "", "", "", ""}));
    EXPECT_EQ(text("PmtFreq"), "Annually");
    EXPECT_EQ(text("compfreq"), "Annually");
    EXPECT_EQ(w()["calcbutton"].caption, "Recalculate");
    w().click("fvbutton");
    w().click("calcbutton");
    // Rate and term are empty too, but only one message comes back, naming the payment.
    EXPECT_EQ(messages(), Texts{"Enter the payment."});
}

TEST_F(StreamWindow, CaseFilesKeepTheFrequenciesByTheirOldCodes) {
    solve("fvbutton", {{"paymentstring", "100"},
                       {"intereststring", "5"},
                       {"termstring", "10"},
                       {"PmtFreq", "Monthly"},
                       {"compfreq", "Quarterly"},
                       {"endorbeg", "Beginning (annuity due)"}});
    // The future value is kept as shown so it can be compared after reopening, because the file
    // stores it.
    const std::string fv = text("futurevaluestring");
    const std::string path = (dir / "stream.tv2").string();
    saveCase(w(), path);
    // Compounding quarterly is 2, payments monthly 4, the beginning of each period 2; then the
    // unknown (5, the future value), the present value (none) and the future value.
    EXPECT_EQ(arvale::test::FileBytes(path).substr(0, 8 * 6),
              arvale::test::FileBytes(writeCase("expected", {2016, 5, 100, 10, 2, 4, 2, 5}, true)));
    EXPECT_EQ(arvale::test::FileBytes(path).size(), 10u * 6);
    auto& opened = openedCase("TStream", path);
    // The term reopens as "10" rather than "10.00". A figure loaded from a file is shown as
    // stored, not rewritten as it is on leaving a field.
    EXPECT_EQ(figures(opened), (Texts{"$100.00", "5.000", "10", "", fv}));
    EXPECT_EQ(opened["endorbeg"].text, "Beginning (annuity due)");

    // Every list item by its code; a 52 can only be weekly.
    struct Code {
        double code;
        const char* item;
    };
    // Each code is written as both the compounding and the payment frequency, with timing 1, which
    // reopens as End. Both 12 and 52 open as Weekly.
    for (const Code& c : {Code{0, "Annually"}, Code{1, "Semiannually"}, Code{2, "Quarterly"}, Code{4, "Monthly"},
                          Code{12, "Weekly"}, Code{52, "Weekly"}}) {
        SCOPED_TRACE(c.item);
        // This file holds seven values: the inputs only, with no unknown and no values.
        auto& window = openedCase("TStream", writeCase("codes.tv2", {2016, 5, 100, 10, c.code, c.code, 1}, true));
        EXPECT_EQ(window["compfreq"].text, c.item);
        EXPECT_EQ(window["PmtFreq"].text, c.item);
        EXPECT_EQ(window["endorbeg"].text, "End (ordinary annuity)");
        saveCase(window, (dir / "again.tv2").string());
        EXPECT_EQ(
            arvale::test::FileBytes(dir / "again.tv2").substr(0, 7 * 6),
            arvale::test::FileBytes(writeCase(
                "codes-again", {2016, 5, 100, 10, c.code == 52 ? 12 : c.code, c.code == 52 ? 12 : c.code, 1}, true)));
    }
    auto& other = open("TStream");
    // A file laid out like the single-sum window's .tv1 case is refused with a message instead of
    // being read as a stream.
    openCase(other, writeCase("sum.tv1", {2473, 5, 1000, 10, 1}, true));
    EXPECT_EQ(messages(), Texts{"Wrong input for this factor"});
}

TEST_F(StreamWindow, ReportShowsTheFieldsAsOnScreen) {
    enter(kMonthly);
    solve("pvbutton", {{"paymentstring", "100"},
                       {"intereststring", "5"},
                       {"termstring", "10"},
                       {"endorbeg", "Beginning (annuity due)"}});
    // The report repeats the screen texts. The rate gains " %", and the future value is empty
    // because the present value was the unknown.
    arvale::test::ExpectReportValues(w(), {{"pmts", "$100.00"},
                                           {"made", "Monthly"},
                                           {"begorend", "Beginning (annuity due)"},
                                           {"rate", "5.000 %"},
                                           {"compounded", "Monthly"},
                                           {"years", "10.00"},
                                           {"pv", "$9,467.42"},
                                           {"fv", ""}});
    // The page is searched for fixed headings and for the solved present value, so the figure must
    // appear in the printed text as well as in the report's fields.
    const Texts page = reportTexts(w());
    for (const char* t : {"Present and Future Value of a Stream of Payments", "Payments Made At:", "$9,467.42"})
        EXPECT_TRUE(arvale::test::Contains(page, t)) << t;
}

}  // namespace
