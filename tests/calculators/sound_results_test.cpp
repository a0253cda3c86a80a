// Cases that once gave a wrong figure or calculated the impossible, in the windows: each gives the
// right figure now, or Calculate refuses it with a message and the focus in the field at fault.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window_test.h"

namespace {

using arvale::test::Inputs;
using arvale::test::Texts;

class SoundResults : public arvale::test::WindowTest {};

// Each case names the window, the inputs in order, the result texts to check and the exact
// messages the calculation must give. An empty list of messages means none at all.
struct Shown {
    const char* why;
    const char* window;
    Inputs inputs;
    std::vector<std::pair<const char*, const char*>> fields;  // result field, text shown
    Texts said;                                                // what the calculation said besides
};

TEST_F(SoundResults, RightFigures) {
    const std::vector<Shown> cases = {
        {"an exact half between grid rates rounds as the decimal 0.230845 does",
         "Tleadunitrustform",
         {{"interestrate", "6.2"}, {"payratestring", "5.5"}, {"freqbox", "Annual"}, {"lagstring", "0"},
          {"lifebutton", "1"}, {"table2000cmbutton", "1"}, {"agestring1", "50"}, {"contributionstring", "1078883.33"}},
         {{"remainderanswerstring", "0.23085"}, {"lifefactorstring", "0.76916"},
          {"remaindervaluestring", "$249,060.22"}, {"unitrustvaluestring", "$829,823.11"}},
         {}},
        {"the remainder unitrust shows the same half the same way",
         "Tform12",
         {{"interestrate", "6.2"}, {"payratestring", "5.5"}, {"table2000cmbutton", "1"}, {"agestring1", "50"},
          {"contributionstring", "1078883.33"}},
         {{"remainderanswerstring", "0.23085"}, {"lifefactorstring", "0.76916"}},
         {}},
        {"exactly 89 percent of the contribution: no debt-financed warning",
         "TCGAform",
         {{"interestrate", "2.2"}, {"agestring1", "65"}, {"trustcontributiontext", "149013"},
          {"annualannuitytext", "8900"}},
         {{"annuityvaluetext", "$132,621.57"}},
         {}},
        {"a cent more is above 89 percent",
         "TCGAform",
         {{"interestrate", "2.2"}, {"agestring1", "65"}, {"trustcontributiontext", "149012.99"},
          {"annualannuitytext", "8900"}},
         {{"annuityvaluetext", "$132,621.57"}},
         {"Annuity value must be less than 90% of contribution to avoid debt-financed income rules!  See Code "
          "section 514(c)(5)."}},
        {"a trust for the shorter of a life and no years pays nothing and cannot run out",
         "Tformcrat",
         {{"interestrate", "2.2"}, {"combobutton", "1"}, {"table2000cmbutton", "1"}, {"agestring1", "65"},
          {"termstring", "0"}, {"trustcontributiontext", "100000"}, {"annualannuitytext", "5000"}},
         {{"annuityvaluetext", "$0.00"}, {"probexhstring", "0.000"}},
         {}},
        {"an interest-only note at a market rate of 0: no level payment is needed",
         "Tformscin",
         {{"table2000cmbutton", "1"}, {"interestrate", "6.0"}, {"noterate", "0"}, {"agestring", "65"},
          {"termstring", "10"}, {"principalstring", "1000000"}, {"basisstring", "200000"}, {"interestbutton", "1"}},
         {{"interestpremium", "8.348%"}},
         {}},
        {"level principal payments at a market rate of 0",
         "Tformscin",
         {{"table2000cmbutton", "1"}, {"interestrate", "6.0"}, {"noterate", "0"}, {"agestring", "65"},
          {"termstring", "10"}, {"principalstring", "1000000"}, {"basisstring", "200000"}, {"levelbutton", "1"}},
         {{"totalrate", "7.892%"}},
         {}},
    };
    // Each case opens a fresh window, and a refused calculation stops it with the messages
    // printed.
    for (const Shown& c : cases) {
        SCOPED_TRACE(c.why);
        open(c.window);
        ASSERT_TRUE(calculate(c.inputs)) << ::testing::PrintToString(messages());
        for (const auto& [field, shown] : c.fields) EXPECT_EQ(text(field), shown) << field;
        EXPECT_EQ(messages(), c.said);
    }
}

// The focus names the field that Calculate must leave focused after refusing.
struct Refused {
    const char* why;
    const char* window;
    Inputs inputs;
    const char* message;
    const char* focus;
};

TEST_F(SoundResults, ImpossibleInputsRefusedByName) {
    const std::vector<Refused> cases = {
        {"a negative annuity in the GRAT", "Tform17",
         {{"interestrate", "2.2"}, {"termstring", "2"}, {"transferamountstring", "1000000"},
          {"annualannuitystring", "-5000"}},
         "Enter an annual annuity of zero or more.", "annualannuitystring"},
        {"a negative residence in the QPRT", "TQform",
         {{"interestrate", "2.2"}, {"agestring", "60"}, {"termstring", "10"}, {"residencevaluestring", "-500000"}},
         "Enter a value of the residence of zero or more.", "residencevaluestring"},
        {"a negative annuity in the trust inclusion window", "Tform8",
         {{"interestrate", "6.0"}, {"trustvaluetext", "2000000"}, {"annuity_amount_text", "-60000"}},
         "Enter an annual annuity amount of zero or more.", "annuity_amount_text"},
        {"a negative contribution to a lead unitrust", "Tleadunitrustform",
         {{"interestrate", "2.2"}, {"payratestring", "5"}, {"agestring1", "65"}, {"contributionstring", "-100000"}},
         "Enter a trust contribution of zero or more.", "contributionstring"},
        {"a contribution that shows as $0.00", "Tformcrat",
         {{"interestrate", "2.2"}, {"agestring1", "65"}, {"trustcontributiontext", "0.001"},
          {"annualannuitytext", "5000"}},
         "Enter a trust contribution greater than zero.", "trustcontributiontext"},
        {"a negative number of years for a single sum", "TTimeValue",
         {{"presentvaluestring", "1000"}, {"intereststring", "5"}, {"termstring", "-10"}},
         "Enter a number of years of zero or more.", "termstring"},
        {"a pooled fund earning 999999 percent", "Tform11",
         {{"interestrate", "999999"}, {"agestring1", "65"}, {"contributionstring", "100000"}},
         "Enter a fund rate of return of at most 100%.", "interestrate"},
        {"a lead annuity trust of 1e300 dollars", "Tlead_annuityform",
         {{"interestrate", "2.2"}, {"termofyearsbutton", "1"}, {"termstring", "10"},
          {"trustcontributiontext", "1e300"}, {"annualannuitytext", "50000"}},
         "Enter an amount under $1,000,000,000,000 for the trust contribution.", "trustcontributiontext"},
        {"an annuity deferred until the factor rounds to nothing", "Tprtann",
         {{"interestrate", "20.0"}, {"table2000cmbutton", "1"}, {"agestring1", "90"}, {"deferralCheckBox", "1"},
          {"yearsdeferred", "19"},
          {"trustcontributiontext", "100000"}},
         "The annuity factor rounds to 0.0000 for this age and deferral: no payment can be worked out. Enter a "
         "younger age or fewer years deferred.",
         "yearsdeferred"},
        {"a lag longer than the payment period, chosen before the frequency", "Tform12",
         {{"interestrate", "2.2"}, {"payratestring", "5"}, {"freqbox", "Quarterly"}, {"lagstring", "2"},
          {"agestring1", "65"}, {"contributionstring", "100000"}, {"freqbox", "Monthly"}},
         "Cannot exceed number of months in payment period!", "lagstring"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.why);
        open(c.window);
        // All inputs are entered without calculating. Any message raised while typing or leaving
        // fields is then drained, so only what Calculate itself says is compared.
        enter(c.inputs);
        messages();
        // A refusal returns false instead of filling results, and it must give exactly one message
        // and move the focus to the named field.
        EXPECT_FALSE(w().calculate());
        EXPECT_EQ(messages(), Texts{c.message});
        EXPECT_EQ(w().focused(), c.focus);
    }
}

// A Section 7520 rate of 0 stops the factors with the runtime's division fault, and the focus goes
// to the rate that caused it.
TEST_F(SoundResults, AZeroRatePointsAtTheRate) {
    open("TForm1");
    enter({{"interestrate", "0"}, {"agestring1", "65"}});
    messages();
    EXPECT_FALSE(w().calculate());
    // Only the count of messages is pinned, not the runtime's own text for the fault.
    EXPECT_EQ(messages().size(), 1u);
    EXPECT_EQ(w().focused(), "interestrate");
}

}  // namespace
