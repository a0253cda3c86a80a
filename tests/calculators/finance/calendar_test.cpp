#include "calculators/finance/calendar.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "shell/form/registry.h"
#include "shell/form/services.h"

namespace {

using arvale::calculators::NearestAge;
using arvale::form::Date;
using arvale::form::Form;
namespace colour = arvale::form::colour;

Date D(const char* iso) { return *arvale::form::FromIso(iso); }

struct AgeCase {
    const char* birth;
    const char* transaction;
    int age;
    const char* why;
};

void PrintTo(const AgeCase& c, std::ostream* os) { *os << c.birth << " -> " << c.transaction; }

class NearestAgeRule : public ::testing::TestWithParam<AgeCase> {};

TEST_P(NearestAgeRule, GivesTheAgeAtTheNearestBirthday) {
    const AgeCase& c = GetParam();
    EXPECT_EQ(NearestAge(D(c.birth), D(c.transaction)), c.age) << c.why;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NearestAgeRule,
    ::testing::Values(
        AgeCase{"1950-06-15", "2015-06-15", 65, "on the birthday"},
        AgeCase{"1950-06-15", "2015-12-16", 66, "184 days past the birthday rounds up"},
        AgeCase{"1950-06-15", "2015-12-15", 65, "183 days past the birthday still rounds down"},
        AgeCase{"1950-12-31", "2015-06-30", 64, "birthday to come: 366 - 364 + 180 = 182"},
        AgeCase{"1950-12-20", "2015-07-01", 65, "birthday to come: 366 - 353 + 181 = 194"},
        AgeCase{"1950-12-31", "2015-07-01", 64, "birthday to come: exactly 183 rounds down"},
        AgeCase{"1950-12-31", "2015-07-02", 65, "birthday to come: 184 rounds up"},
        AgeCase{"1950-06-15", "2015-06-14", 65, "the day before the birthday"},
        AgeCase{"1950-06-15", "2015-06-16", 65, "the day after the birthday"},
        AgeCase{"1950-01-01", "2015-12-31", 66, "the last day of the year"},
        // Leap years. Day counts are taken within each date's own year, so a leap day in only one
        // of the two years makes T equal B for dates a day apart; the age of that birthday is then
        // the nearest age, so no adjustment is made.
        AgeCase{"1952-03-01", "2015-03-02", 63, "T == B, born in a leap year: birthday was yesterday"},
        AgeCase{"1950-03-01", "2016-02-29", 66, "T == B, transaction in a leap year: birthday is tomorrow"},
        AgeCase{"1952-02-29", "2015-03-01", 63, "born on a leap day, no 29 February that year"},
        AgeCase{"1952-02-29", "2016-02-29", 64, "born on a leap day, on the leap day"},
        // The published day counts decide the half-year threshold in a leap year too: 2016-12-15
        // is day 349 and 1950-06-15 day 165, 184 apart although 183 days past the birthday.
        AgeCase{"1950-06-15", "2016-12-15", 67, "leap transaction year: published day counts kept"},
        // No input is refused: a transaction before the birth gives zero or a negative age.
        AgeCase{"2015-06-15", "2015-06-15", 0, "born that day"},
        AgeCase{"2015-06-15", "1950-06-15", -65, "transaction before the birth"},
        AgeCase{"2015-12-31", "2015-01-01", -1, "transaction earlier in the birth year"}));

class CalendarWindow : public ::testing::Test {
protected:
    void SetUp() override {
        services.setToday(Date{2016, 3, 4});
        window = arvale::form::CreateWindow("tcalendar", services);  // class names ignore case
        ASSERT_NE(window, nullptr);
    }
    Form& w() { return *window; }

    arvale::form::RecordingServices services;
    std::unique_ptr<Form> window;
};

TEST_F(CalendarWindow, OpensAsAPlainWindowWithItsDefaults) {
    EXPECT_EQ(w().className(), "Tcalendar");
    EXPECT_EQ(w().caption, "Nearest Age Calculator");
    EXPECT_EQ(w().heading, "NEAREST AGE CALCULATOR");
    EXPECT_FALSE(w().mdiChild);
    EXPECT_FALSE(w().fieldHelpPanel);
    EXPECT_TRUE(w().menu.empty());
    EXPECT_EQ(w()["DateTimePicker1"].caption, "Enter Birth Date");
    EXPECT_EQ(w()["DateTimePicker1"].date, (Date{1900, 1, 1}));
    EXPECT_EQ(w()["DateTimePicker1"].minDate, (Date{1900, 1, 1}));
    EXPECT_EQ(w()["DateTimePicker2"].caption, "Enter Transaction Date");
    EXPECT_EQ(w()["DateTimePicker2"].date, (Date{2016, 3, 4}));
    EXPECT_EQ(w()["calcbutton"].caption, "&Calculate");
    EXPECT_EQ(w()["answer"].caption, "Nearest Age");
    EXPECT_EQ(w()["answer"].text, "");
    EXPECT_EQ(w().focused(), "DateTimePicker1");

    const auto* wc = arvale::form::Registry::instance().findByMenuItem("NearestAgeCalculator1");
    ASSERT_NE(wc, nullptr);
    EXPECT_EQ(wc->className, "Tcalendar");
}

TEST_F(CalendarWindow, CalculateShowsTheAgeAndCopiesIt_ADateChangeMarksItStale) {
    w().setDate("DateTimePicker1", Date{1950, 6, 15});
    w().setDate("DateTimePicker2", Date{2015, 12, 16});
    EXPECT_EQ(w()["calcbutton"].caption, "&Recalculate");
    EXPECT_EQ(w()["answer"].fontColour, colour::Gray);

    w().click("calcbutton");
    EXPECT_EQ(w()["answer"].text, "66");
    EXPECT_EQ(w()["answer"].fontColour, colour::Black);
    EXPECT_EQ(w()["answer"].colour, colour::White);  // an ordinary edit box: never silver
    EXPECT_EQ(w()["calcbutton"].caption, "&Calculate");
    EXPECT_EQ(services.clipboard, "66");
    EXPECT_TRUE(services.messages.empty());

    // A later change keeps the old age on show but greys it until the next calculation.
    w().setDate("DateTimePicker2", Date{2015, 12, 15});
    EXPECT_EQ(w()["answer"].text, "66");
    EXPECT_EQ(w()["answer"].fontColour, colour::Gray);
    EXPECT_EQ(w()["calcbutton"].caption, "&Recalculate");
    w().click("calcbutton");
    EXPECT_EQ(w()["answer"].text, "65");
    EXPECT_EQ(services.clipboard, "65");
}

TEST_F(CalendarWindow, EnterMovesOnAndIsSwallowed) {
    w().pressKey("DateTimePicker1", '\r');
    EXPECT_EQ(w().focused(), "DateTimePicker2");
    w().pressKey("DateTimePicker2", '\r');
    EXPECT_EQ(w().focused(), "calcbutton");
    // Neither date changed, so the answer is not marked stale by the key.
    EXPECT_EQ(w()["calcbutton"].caption, "&Calculate");
    EXPECT_EQ(w()["DateTimePicker1"].date, (Date{1900, 1, 1}));
}

}  // namespace
