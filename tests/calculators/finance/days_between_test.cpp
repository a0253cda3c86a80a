// The days-between-dates window: the count, the last day counted or not, the answer on the clipboard
// and greyed after a date changes.

#include "calculators/finance/days_between.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "shell/form/registry.h"
#include "shell/form/services.h"

namespace {

using arvale::calculators::DaysBetween;
using arvale::form::Date;
using arvale::form::Form;
namespace colour = arvale::form::colour;

// Each case is checked in both argument orders, and with the last day counted the answer is one
// more; 2016 is a leap year, so 2016-02-28 to 2016-03-01 is 2 days, and 1900-01-01 to 2099-12-31
// is 200 years of 365 days plus the 49 leap days from 1904 to 2096, less one, giving 73048.
TEST(DaysBetween, CountsWholeDaysEitherWayAndTheLastDayWhenAsked) {
    struct Case {
        Date first, second;
        long days;
    };
    for (const Case& c : {Case{{2016, 1, 15}, {2016, 1, 15}, 0}, Case{{2015, 1, 1}, {2016, 1, 1}, 365},
                          Case{{2016, 1, 1}, {2017, 1, 1}, 366}, Case{{2016, 2, 28}, {2016, 3, 1}, 2},
                          Case{{2015, 2, 28}, {2015, 3, 1}, 1}, Case{{1900, 1, 1}, {2099, 12, 31}, 73048},
                          Case{{1999, 12, 31}, {2000, 3, 1}, 61}}) {
        SCOPED_TRACE(arvale::form::ToIso(c.first) + " " + arvale::form::ToIso(c.second));
        EXPECT_EQ(DaysBetween(c.first, c.second, false), c.days);
        EXPECT_EQ(DaysBetween(c.second, c.first, false), c.days);  // the order does not matter
        EXPECT_EQ(DaysBetween(c.first, c.second, true), c.days + 1);
    }
}

class DaysBetweenWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed today keeps the pickers' opening dates the same on every run.
        services.setToday(Date{2016, 3, 4});
        // The window is built by its class name through the form registry, with the recording
        // services standing in for the clipboard and message boxes.
        window = arvale::form::CreateWindow("TForm19", services);
        ASSERT_NE(window, nullptr);
    }
    Form& w() { return *window; }

    arvale::form::RecordingServices services;
    std::unique_ptr<Form> window;
};

TEST_F(DaysBetweenWindow, OpensAsAPlainWindowOnTodayTwice) {
    EXPECT_EQ(w().caption, "Days Between Dates");
    EXPECT_EQ(w().heading, "DAYS BETWEEN DATES");
    EXPECT_EQ(w()["subheadinglabel"].caption, "Days Between Dates");
    EXPECT_FALSE(w().mdiChild);
    EXPECT_FALSE(w().fieldHelpPanel);
    EXPECT_TRUE(w().menu.empty());
    EXPECT_EQ(arvale::form::Registry::instance().findByMenuItem("DaysBetweenDates1")->className, "TForm19");
    for (const char* picker : {"DateTimePicker1", "DateTimePicker2"}) {
        EXPECT_EQ(w()[picker].date, (Date{2016, 3, 4})) << picker;
        EXPECT_EQ(w()[picker].minDate, (Date{1900, 1, 1})) << picker;
        EXPECT_EQ(w()[picker].maxDate, (Date{2099, 12, 31})) << picker;
    }
    EXPECT_EQ(w()["DateTimePicker1"].caption, "Enter First Date");
    EXPECT_EQ(w()["DateTimePicker2"].caption, "Enter Second Date");
    EXPECT_EQ(w()["Include_box"].caption, "Include Last Day in Count ");
    EXPECT_FALSE(w()["Include_box"].checked);
    EXPECT_EQ(w()["calcbutton"].caption, "Calculate");
    EXPECT_FALSE(w()["answer_string"].tabStop);
    EXPECT_EQ(w()["answer_string"].text, "");
    EXPECT_EQ(w().focused(), "DateTimePicker1");
}

TEST_F(DaysBetweenWindow, CountsCopiesAndRecountsWhenTheBoxIsTicked) {
    // Setting either date before any calculation already greys the empty answer and offers a
    // recalculation.
    w().setDate("DateTimePicker1", Date{2016, 12, 25});
    w().setDate("DateTimePicker2", Date{2016, 1, 1});
    EXPECT_EQ(w()["calcbutton"].caption, "&Recalculate");
    EXPECT_EQ(w()["answer_string"].fontColour, colour::Gray);

    w().click("calcbutton");
    // 2016-12-25 is day 360 of the year and 2016-01-01 day 1, so the count is 359.
    EXPECT_EQ(w()["answer_string"].text, "359");
    EXPECT_EQ(w()["answer_string"].fontColour, colour::Black);
    // After a calculation the caption carries the accelerator marker, which the opening caption
    // checked above does not.
    EXPECT_EQ(w()["calcbutton"].caption, "&Calculate");
    EXPECT_EQ(services.clipboard, "359");

    // The box counts again at once, and the new count is on the clipboard.
    w().click("Include_box");
    EXPECT_EQ(w()["answer_string"].text, "360");
    EXPECT_EQ(services.clipboard, "360");
    w().click("Include_box");
    // Unticking the box recounts at once too, back to the count without the last day.
    EXPECT_EQ(services.clipboard, "359");

    // A changed date greys the count until the next one; the pickers hold no date past 2099.
    w().setDate("DateTimePicker2", Date{2150, 1, 1});
    // The picker clamps a date past its maximum to 2099-12-31 rather than refusing it.
    EXPECT_EQ(w()["DateTimePicker2"].date, (Date{2099, 12, 31}));
    EXPECT_EQ(w()["answer_string"].text, "359");
    EXPECT_EQ(w()["answer_string"].fontColour, colour::Gray);
    w().click("calcbutton");
    // From 2016-12-25 to 2099-12-25 is 83 years of 365 days plus 20 leap days (2020 to 2096), and
    // six more days reach 2099-12-31, giving 30321.
    EXPECT_EQ(w()["answer_string"].text, "30321");
    EXPECT_TRUE(services.messages.empty());
}

TEST_F(DaysBetweenWindow, EnterMovesOnAndIsSwallowed) {
    w().pressKey("DateTimePicker1", '\r');
    EXPECT_EQ(w().focused(), "DateTimePicker2");
    w().pressKey("DateTimePicker2", '\r');
    // Enter on the second picker moves to the tick box, which sits before the button in the focus
    // order.
    EXPECT_EQ(w().focused(), "Include_box");
    EXPECT_EQ(w()["calcbutton"].caption, "Calculate");
}

}  // namespace
