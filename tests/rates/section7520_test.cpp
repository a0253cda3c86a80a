#include "rates/section7520.h"

#include <gtest/gtest.h>

#include <ctime>
#include <limits>

#include "core/numbers.h"

namespace arvale::rates {
namespace {

struct ValidationCase {
    const char* typed;
    const char* retrieved;
    const char* shown;
    int messages;
    bool monthLabel;
};

TEST(ValidateSection7520Rate, NormalisesToOneDecimalAndCountsImproperMessages) {
    const ValidationCase cases[] = {
        {"2.2", "", "2.2", 0, false},
        {"2", "", "2.0", 0, false},
        {"2.20", "", "2.2", 0, false},
        {"0.0", "", "0.0", 0, false},
        {"26.0", "", "26.0", 0, false},
        {"11.6", "", "11.6", 0, false},
        // An odd tenth is one message; a second decimal is one more.
        {"2.3", "", "2.3", 1, false},
        {"2.25", "", "2.3", 2, false},
        // A second decimal that rounds to an even tenth is reported only once.
        // 2.23 * 100 is 222.99999999999997 in binary; it must still read as 223 hundredths.
        {"2.23", "", "2.2", 1, false},
        {"2.35", "", "2.4", 1, false},
        // 2.15 is 2.1499999... in binary, yet the box shows the decimal the user typed rounded half up.
        {"2.15", "", "2.2", 1, false},
        // 4.6 * 100 is 459.99999999999994 in binary, a multiple of 10 all the same.
        {"4.6", "", "4.6", 0, false},
        // The month label stays only while the box shows the retrieved text.
        {"2.2", "2.2", "2.2", 0, true},
        {"2.20", "2.2", "2.2", 0, true},
        {"2.4", "2.2", "2.4", 0, false},
        {"2.3", "2.3", "2.3", 1, true},
        // Outside the bounds: improper once whatever the decimals, and left as typed.
        {"-0.2", "", "-0.2", 1, false},
        {"-5", "", "-5", 1, false},
        {"30.2", "", "30.2", 1, false},
        {"1e308", "", "1e308", 1, false},
        {"30", "", "30.0", 0, false},  // the ceiling itself is within
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("typed '") + c.typed + "', retrieved '" + c.retrieved + "'");
        const auto v = ValidateSection7520Rate(c.typed, c.retrieved);
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(v->text, c.shown);
        EXPECT_EQ(v->improperMessages, c.messages);
        EXPECT_EQ(v->focusBack, c.messages > 0);
        EXPECT_EQ(v->monthLabelVisible, c.monthLabel);
    }
}

TEST(ValidateSection7520Rate, EmptyBoxDoesNothingAndTextIsAConversionFault) {
    EXPECT_FALSE(ValidateSection7520Rate("", "2.2").has_value());
    for (const char* bad : {"abc", "2,2", "2.2%", " ", "1e999"}) {
        SCOPED_TRACE(bad);
        try {
            ValidateSection7520Rate(bad, "");
            ADD_FAILURE() << "no ConvertError";
        } catch (const ConvertError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("'") + bad + "' is not a valid floating point value");
        }
    }
}

// One rule for the bounds, for the case-file reading and for the rate server's replies.
TEST(RateBounds, StoredAndPublishedRates) {
    struct Case {
        double percent;
        bool stored;
        bool published;
    } cases[] = {
        {2.2, true, true},
        {2.2000000000000002, true, true},     // an 8-byte 2.2 read back
        {2.1999999999990541, true, true},     // a 6-byte 2.2 read back
        {2.3, true, false},                   // an odd tenth kept after the warning
        {0.0, true, false},                   // Calculate's division fault, never a server's answer
        {30.0, true, true},
        {2.25, false, false},
        {1e-320, false, false},
        {-1, false, false},
        {-0.2, false, false},
        {30.2, false, false},
        {99999, false, false},
        {1e308, false, false},
        {std::numeric_limits<double>::infinity(), false, false},
        {std::numeric_limits<double>::quiet_NaN(), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        EXPECT_EQ(IsStoredRate(c.percent), c.stored);
        EXPECT_EQ(IsPublishedRate(c.percent), c.published);
    }
}

TEST(RateBounds, ServerRepliesThatCannotBeRatesAreNamedBriefly) {
    const YearMonth june{2016, 6};
    EXPECT_NO_THROW(CheckServerRate("2.2", june));
    EXPECT_NO_THROW(CheckServerRate("Unissued", june));
    const std::pair<std::string, std::string> improper[] = {
        {"-5", "'-5'"}, {"99999", "'99999'"}, {"2.25", "'2.25'"}, {"0.0", "'0.0'"}, {"22222222", "'22222222'"},
    };
    for (const auto& [reply, quoted] : improper) {
        try {
            CheckServerRate(reply, june);
            ADD_FAILURE() << reply << " accepted";
        } catch (const ConvertError&) {
            ADD_FAILURE() << reply << " is a number";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(std::string(e.what()), "Improper Section 7520 rate from the rate server for June, 2016: " + quoted);
        }
    }
    // A megabyte of text with a NUL in it is quoted as a line.
    std::string flood = "2.2";
    flood += '\0';
    flood += std::string(1 << 20, 'x');
    try {
        CheckServerRate(flood, june);
        ADD_FAILURE() << "accepted";
    } catch (const ConvertError& e) {
        EXPECT_EQ(std::string(e.what()), "'2.2?" + std::string(36, 'x') + "...' is not a valid floating point value");
    }
}

TEST(Months, NamesAndPreviousMonthAcrossTheYearEnd) {
    EXPECT_EQ(MonthName(1), "January");
    EXPECT_EQ(MonthName(12), "December");
    EXPECT_THROW(MonthName(0), std::out_of_range);
    EXPECT_THROW(MonthName(13), std::out_of_range);

    EXPECT_EQ(PreviousMonth({2016, 1}), (YearMonth{2015, 12}));
    EXPECT_EQ(PreviousMonth({2016, 3}), (YearMonth{2016, 2}));
    EXPECT_EQ(PreviousMonth({2016, 12}), (YearMonth{2016, 11}));
    EXPECT_EQ(MonthLabelText({2016, 1}), "January, 2016");
}

// The user's wall clock: the limit is counted on local time.
TimePoint Local(int year, int month, int day, int hour = 12, int minute = 0, int second = 0) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

TEST(MonthTooFarAhead, NextMonthOpensTwentyFiveDaysBeforeItBegins) {
    struct Case {
        TimePoint now;
        int year, month;
        bool refused;
        const char* what;
    } cases[] = {
        {Local(2016, 6, 7), 2016, 7, false, "7 June: July is within 25 days"},
        {Local(2016, 6, 7), 2016, 8, true, "7 June: August is not"},
        {Local(2016, 6, 7), 2016, 6, false, "the current month"},
        {Local(2016, 6, 7), 1989, 5, false, "a past month"},
        {Local(2016, 6, 6, 0, 0, 0), 2016, 7, false, "exactly 25 days before 1 July"},
        {Local(2016, 6, 5, 23, 59, 59), 2016, 7, true, "one second short of 25 days"},
        {Local(2016, 12, 7), 2017, 1, false, "January from 7 December"},
        {Local(2016, 12, 7), 2017, 2, true, "February from 7 December"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MonthTooFarAhead(c.year, c.month, c.now), c.refused);
    }
}

TEST(TableForTransactionMonth, SwitchesOnFirstOfMay1999And2009) {
    struct Case {
        int year, month, table;
    } cases[] = {
        {1989, 5, 3}, {1999, 4, 3}, {1999, 5, 2}, {2009, 4, 2}, {2009, 5, 1}, {2016, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.month) + "/" + std::to_string(c.year));
        EXPECT_EQ(TableForTransactionMonth(c.year, c.month), c.table);
    }
}

// Replies in the order the buttons list them: B, B - 1, B - 2.
ThreeMonthChoice Choose(YearMonth base, std::array<std::string, 3> replies, bool highestIsBest,
                        std::string suffix = " BEST*", bool cutTo8 = true) {
    return ChooseThreeMonthRate({base, std::move(replies), cutTo8, highestIsBest, std::move(suffix)});
}

TEST(ChooseThreeMonthRate, AnnuityTrustTakesTheHighestAndTheOlderMonthOnATie) {
    const auto c = Choose({2016, 6}, {"2.2", "2.4", "2.4"}, /*highestIsBest=*/true);
    EXPECT_EQ(c.best, "2.4");
    EXPECT_EQ(c.captions[0], "June ---  2.2 %");
    EXPECT_EQ(c.captions[1], "May ---  2.4 % BEST*");
    EXPECT_EQ(c.captions[2], "April ---  2.4 % BEST*");
    EXPECT_EQ(c.checked, 2);  // the newest month carrying the best rate
    EXPECT_EQ(c.months[1], (YearMonth{2016, 5}));
    EXPECT_EQ(c.texts[1], "2.4");
}

TEST(ChooseThreeMonthRate, LeadTrustTakesTheLowestBaseMonthWhenStrictlyBetter) {
    const auto c = Choose({2016, 6}, {"2.2", "2.4", "2.4"}, /*highestIsBest=*/false);
    EXPECT_EQ(c.best, "2.2");
    EXPECT_EQ(c.captions[0], "June ---  2.2 % BEST*");
    EXPECT_EQ(c.captions[1], "May ---  2.4 %");
    EXPECT_EQ(c.captions[2], "April ---  2.4 %");
    EXPECT_EQ(c.checked, 1);
}

TEST(ChooseThreeMonthRate, MarkingAndCheckingCases) {
    struct Case {
        const char* what;
        YearMonth base;
        std::array<std::string, 3> replies;
        bool highest;
        std::array<std::string, 3> captions;
        int checked;
    } cases[] = {
        {"base equal to the best: only the base is marked, and checked",
         {2016, 6}, {"2.4", "2.4", "2.2"}, true,
         {"June ---  2.4 % BEST*", "May ---  2.4 %", "April ---  2.2 %"}, 1},
        {"the month before wins when strictly better",
         {2016, 6}, {"2.0", "2.6", "2.4"}, true,
         {"June ---  2.0 %", "May ---  2.6 % BEST*", "April ---  2.4 %"}, 2},
        {"two months before is the lowest",
         {2016, 6}, {"2.4", "2.6", "2.2"}, false,
         {"June ---  2.4 %", "May ---  2.6 %", "April ---  2.2 % BEST*"}, 3},
        {"unissued base month: chosen among the two earlier ones",
         {2016, 6}, {"Unissued", "2.4", "2.2"}, true,
         {"June -- Not issued", "May ---  2.4 % BEST*", "April ---  2.2 %"}, 2},
        {"months across the year end",
         {2016, 2}, {"2.2", "2.0", "2.4"}, true,
         {"February ---  2.2 %", "January ---  2.0 %", "December ---  2.4 % BEST*"}, 3},
        {"numbers compare as numbers, not as text",
         {2016, 6}, {"10.0", "9.8", "2.2"}, true,
         {"June ---  10.0 % BEST*", "May ---  9.8 %", "April ---  2.2 %"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto got = Choose(c.base, c.replies, c.highest);
        EXPECT_EQ(got.captions, c.captions);
        EXPECT_EQ(got.checked, c.checked);
    }
}

TEST(ChooseThreeMonthRate, SuffixCutAndUnreadableReplies) {
    // The annuity trust's month panel marks with " BEST".
    EXPECT_EQ(Choose({2016, 6}, {"2.2", "2.4", "2.4"}, true, " BEST").captions[1], "May ---  2.4 % BEST");

    // Cut to 8 characters, a longer "Unissued..." reply is still recognised.
    const auto cut = Choose({2016, 6}, {"Unissued yet", "2.4", "2.2"}, true, " BEST*", /*cutTo8=*/true);
    EXPECT_EQ(cut.captions[0], "June -- Not issued");
    EXPECT_EQ(cut.texts[0], "Unissued");

    // Uncut, the same reply is text that is not a number.
    EXPECT_THROW(Choose({2016, 6}, {"Unissued yet", "2.4", "2.2"}, true, " BEST*", false), ConvertError);
    // Only the base month may be unissued; an earlier one stops the handler.
    EXPECT_THROW(Choose({2016, 6}, {"2.2", "Unissued", "2.2"}, true), ConvertError);
    EXPECT_THROW(Choose({2016, 6}, {"2.2", "2.4", "<html>"}, true), ConvertError);
}

}  // namespace
}  // namespace arvale::rates
