// The Section 7520 rate group on a small calculator window: the rate check, the retrieval of one
// month and of three months, the transaction-month panel and its limits.

#include "shell/form/rate_group.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <filesystem>
#include <fstream>
#include <limits>
#include <unistd.h>

#include "core/numbers.h"
#include "core/real48.h"
#include "rates/rate_client.h"
#include "rates/rate_history.h"
#include "rates/section7520.h"
#include "shell/form/casefile.h"

namespace arvale::form {
namespace {

// A calculator with the rate group, a term field as the input after the rate, the table buttons
// seen through the checkTable callback, and a Calculate that records the rate it used.
class RateWindow : public CalculatorForm {
public:
    // A firstInputAfterRate left empty becomes termlength, the box the retrieval tests expect the
    // focus on; checkTable is replaced by a recorder, so tests read w->tables for the table codes
    // the group asked for.
    explicit RateWindow(RateGroupOptions options) : CalculatorForm("Tratetestform", "Rate Test", 1), rates(*this) {
        addFrame("RATE TEST");
        if (options.firstInputAfterRate.empty()) options.firstInputAfterRate = "termlength";
        options.checkTable = [this](int code) { tables.push_back(code); };
        rates.add(std::move(options));
        add(Edit("termlength", "Term", ""));
        add(Button("calcbutton", kCalculateCaption));
        // Code 7 and the two fields in this order match the three doubles the case-file test
        // writes: 7.0, the rate and 10.0.
        caseFile.extension = "rtt";
        caseFile.code = 7;
        caseFile.fields = {TextField(*this, "interestrate"), TextField(*this, "termlength")};
        // The group's create step runs on the form's create event, after open() has set the
        // services whose date the year list follows.
        on("FormCreate", [this] { rates.create(); });
        on("calcbuttonClick", [this] {
            // applyPendingChoice is the handler's only gate: it applies an open election and
            // refuses an improper rate or an unissued month, and on refusal usedRate keeps its -1
            // and the results stay stale.
            if (!rates.applyPendingChoice()) return;
            usedRate = rates.rate();
            MarkResultsCurrent();
            setFocus("interestrate");
        });
    }

    RateGroup rates;
    std::vector<int> tables;
    // -1 marks that no Calculate got past the gate.
    double usedRate = -1;
};

// The default variant, with an optional initial rate text.
RateGroupOptions Single(std::string initialRate = "") {
    RateGroupOptions o;
    o.initialRate = std::move(initialRate);
    return o;
}

// highestIsBest picks which end of the three rates is marked BEST*; help context 83 goes to
// Rate_box.
RateGroupOptions ThreeMonth(bool highestIsBest) {
    RateGroupOptions o;
    o.variant = RateVariant::ThreeMonth;
    o.highestIsBest = highestIsBest;
    o.rateBoxHelpContext = 83;
    return o;
}

class RateGroupTest : public ::testing::Test {
protected:
    // Today is set before the window is built, since the year list and the panel's default month
    // follow it; every window shares the fixture's services, so requests and messages gather
    // across all windows of a test.
    std::unique_ptr<RateWindow> open(RateGroupOptions options, Date today = {2016, 6, 7}) {
        services.setToday(today);
        auto w = std::make_unique<RateWindow>(std::move(options));
        w->setServices(&services);
        w->create();
        return w;
    }

    void reply(int year, int month, const std::string& body) {
        // Each reply is keyed by its month's URL, so a test answers only the months it names.
        services.replies[rates::MonthlyRateUrl(year, month)] = HttpResult{true, 200, body, {}};
    }

    // Opens the month panel and presses its OK button for the month and year given.
    static void chooseMonth(RateWindow& w, const std::string& month, int year, const std::string& ok = "Okbutton") {
        // The ok parameter serves windows whose panel OK button is renamed, as BitBtn9 below.
        w.click("choosemonth");
        w.selectText("Monthpicker", month);
        w.selectText("yearpicker", std::to_string(year));
        w.click(ok);
    }

    RecordingServices services;
};

TEST_F(RateGroupTest, DeclaresTheControlsOfTheGroup) {
    auto w = open(Single("6.0"), {2016, 6, 7});
    const Control& rate = (*w)["interestrate"];
    EXPECT_EQ(rate.kind, ControlKind::ComboBox);
    EXPECT_EQ(rate.parent, "findratebox");
    EXPECT_EQ(rate.caption, "Section 7520 Rate");
    // 1.0 to 26.0 in steps of 0.2 gives (26.0 - 1.0) / 0.2 + 1 = 126 items, and the initial 6.0
    // also selects its item.
    ASSERT_EQ(rate.items.size(), 126u);
    EXPECT_EQ(rate.items.front(), "1.0");
    EXPECT_EQ(rate.items[1], "1.2");
    EXPECT_EQ(rate.items.back(), "26.0");
    EXPECT_EQ(rate.dropDownCount, 16);
    EXPECT_EQ(rate.helpContext, 10);
    EXPECT_EQ(rate.text, "6.0");
    EXPECT_EQ(rate.items[static_cast<std::size_t>(rate.itemIndex)], "6.0");
    EXPECT_EQ((*w)["percentlabel"].caption, "%");

    EXPECT_FALSE((*w)["monthlabel"].visible);
    EXPECT_EQ((*w)["monthlabel"].fontColour, colour::Blue);
    EXPECT_EQ((*w)["choosecurrent"].caption, "Use current 7520 rate");
    EXPECT_EQ((*w)["choosemonth"].caption, "Select transaction month ");
    EXPECT_FALSE((*w)["datepanel"].visible);
    EXPECT_EQ((*w)["datepanel"].caption, "Transaction Month");
    EXPECT_EQ((*w)["Monthpicker"].kind, ControlKind::DropDownList);
    ASSERT_EQ((*w)["Monthpicker"].items.size(), 12u);
    EXPECT_EQ((*w)["Monthpicker"].items.front(), "January");
    EXPECT_EQ((*w)["Monthpicker"].items.back(), "December");
    const auto& years = (*w)["yearpicker"].items;
    // Years run from 1989 to today's 2016: 28 entries.
    ASSERT_EQ(years.size(), 2016u - 1989u + 1u);
    EXPECT_EQ(years.front(), "1989");
    EXPECT_EQ(years.back(), "2016");
    EXPECT_EQ((*w)["Okbutton"].caption, "OK");
    EXPECT_EQ((*w)["cancelbutton"].caption, "Cancel");
    EXPECT_EQ((*w)["Okbutton"].parent, "datepanel");
    // The single variant declares no election box nor its OK button; the three-month one below
    // does, with the election's OK kept apart from the renamed panel OK.
    EXPECT_FALSE(w->has("Rate_box"));
    EXPECT_FALSE(w->has("rate_button"));
    EXPECT_EQ(w->focused(), "interestrate");

    RateGroupOptions crat = ThreeMonth(true);
    crat.okButton = "BitBtn9";
    auto t = open(crat);
    EXPECT_TRUE(t->has("BitBtn9"));
    EXPECT_FALSE(t->has("Okbutton"));
    EXPECT_FALSE((*t)["Rate_box"].visible);
    EXPECT_EQ((*t)["Rate_box"].helpContext, 83);
    EXPECT_EQ((*t)["rateboxlabel"].caption, "7520 Rates Available");
    EXPECT_EQ((*t)["ratefootnote"].caption, "*See help screen for this field (F1)");
    for (const char* name : {"rate_1_button", "rate_2_button", "rate_3_button"}) {
        EXPECT_EQ((*t)[name].kind, ControlKind::RadioButton) << name;
        EXPECT_EQ((*t)[name].parent, "Rate_box") << name;
    }
    EXPECT_EQ((*t)["rate_button"].caption, "OK");
}

TEST_F(RateGroupTest, YearPickerReachesTheCurrentYear) {
    // A program used long after its release still offers this year's months.
    auto w = open(Single(), {2031, 3, 2});
    // The list ends at today's year and the panel opens on today's month and year.
    EXPECT_EQ((*w)["yearpicker"].items.back(), "2031");
    w->click("choosemonth");
    EXPECT_EQ((*w)["yearpicker"].text, "2031");
    EXPECT_EQ((*w)["Monthpicker"].text, "March");

    // A window left open over New Year grows the list when the panel opens again.
    w->click("cancelbutton");
    services.setToday({2032, 1, 3});
    w->click("choosemonth");
    // The list is rebuilt each time the panel opens, not only when the window is created.
    EXPECT_EQ((*w)["yearpicker"].items.back(), "2032");
    EXPECT_EQ((*w)["yearpicker"].text, "2032");
    EXPECT_EQ((*w)["Monthpicker"].text, "January");
}

TEST_F(RateGroupTest, LeavingTheRateChecksMultiplesOfTwoTenths) {
    struct Case {
        std::string typed;
        std::string shown;
        int messages;
    };
    // 2 and 2.20 are rewritten to one decimal; 2.3 is an odd tenth, warned but kept; 2.25 rounds
    // to 2.3 with two faults; 2.23 rounds to the proper 2.2 yet is still warned; 0.0, 26.0 and an
    // empty box pass silently.
    const Case cases[] = {
        {"2.2", "2.2", 0}, {"2", "2.0", 0},   {"2.3", "2.3", 1},   {"2.25", "2.3", 2},
        {"2.20", "2.2", 0}, {"0.0", "0.0", 0}, {"26.0", "26.0", 0}, {"2.23", "2.2", 1},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        auto w = open(Single());
        w->type("interestrate", c.typed);
        w->leave("interestrate");
        EXPECT_EQ((*w)["interestrate"].text, c.shown) << c.typed;
        const auto messages = services.takeMessages();
        // One box however the rate is improper (2.25 is both off the tenths and an odd tenth), saying
        // what a proper rate is.
        EXPECT_EQ(messages, std::vector<std::string>(c.messages > 0 ? 1 : 0, arvale::form::kImproperRateExplained))
            << c.typed;
        // An improper rate keeps the focus in the box; a proper one lets it move on.
        EXPECT_EQ(w->focused() == "interestrate", c.messages > 0) << c.typed;
    }
}

TEST_F(RateGroupTest, RateThatIsNotANumberStopsWithTheConversionMessage) {
    auto w = open(Single());
    w->type("interestrate", "abc");
    w->leave("interestrate");
    // The conversion message names the field; the text stays for correcting, and rate() throws
    // ConvertError, so a caller must not reach it with text that failed the leave check.
    EXPECT_EQ(services.takeMessages(), std::vector<std::string>{"'abc' is not a valid floating point value (Section 7520 rate)"});
    EXPECT_EQ((*w)["interestrate"].text, "abc");
    EXPECT_EQ(w->focused(), "interestrate");
    EXPECT_THROW(w->rates.rate(), arvale::ConvertError);
}

TEST_F(RateGroupTest, LeavingAnUnchangedRateKeepsResultsCurrent) {
    auto w = open(Single("2.2"));
    w->click("calcbutton");
    ASSERT_TRUE(w->resultsCurrent());
    // Leaving without a change keeps results current; a new value makes them stale and turns the
    // caption to the recalculate one.
    w->leave("interestrate");
    EXPECT_TRUE(w->resultsCurrent());
    w->type("interestrate", "2.4");
    EXPECT_FALSE(w->resultsCurrent());
    EXPECT_EQ((*w)["calcbutton"].caption, kRecalculateCaption);
}

TEST_F(RateGroupTest, UseCurrentRateFetchesTodaysMonth) {
    reply(2016, 6, "2.2\r\n");  // a line break after the rate means nothing
    auto w = open(Single());
    w->click("calcbutton");  // fails on the empty rate: nothing current yet
    services.takeMessages();
    w->click("choosecurrent");

    // One request only, for today's month, June 2016; the line break is dropped from the reply.
    EXPECT_EQ(services.requests, std::vector<std::string>{rates::MonthlyRateUrl(2016, 6)});
    EXPECT_TRUE(services.takeMessages().empty());
    EXPECT_EQ((*w)["interestrate"].text, "2.2");
    EXPECT_EQ(w->rates.retrievedRateText(), "2.2");
    EXPECT_DOUBLE_EQ(w->rates.rate(), 2.2);
    EXPECT_TRUE((*w)["monthlabel"].visible);
    EXPECT_EQ((*w)["monthlabel"].caption, "June, 2016");
    EXPECT_EQ((*w)["Monthpicker"].text, "June");
    // After a retrieval the focus goes to firstInputAfterRate, the table is checked with code 1,
    // and the results turn stale since the rate changed.
    EXPECT_EQ(w->focused(), "termlength");
    EXPECT_EQ(w->tables, std::vector<int>{1});
    EXPECT_FALSE(w->resultsCurrent());
    ASSERT_TRUE(w->rates.baseMonth().has_value());
    // baseMonth records the month the rate came from.
    EXPECT_EQ(*w->rates.baseMonth(), (rates::YearMonth{2016, 6}));
}

TEST_F(RateGroupTest, UseCurrentRateChecksTheTableInForceToday) {
    services.online = false;  // the table is switched even when nothing can be fetched
    // April 2009 asks for code 2; the month cases below show May 2009 already asking for 1.
    auto w = open(Single(), {2009, 4, 15});
    w->click("choosecurrent");
    EXPECT_EQ(w->tables, std::vector<int>{2});
}

TEST_F(RateGroupTest, MonthLabelFollowsTheRetrievedText) {
    reply(2016, 6, "2.2");
    auto w = open(Single());
    w->click("choosecurrent");
    ASSERT_TRUE((*w)["monthlabel"].visible);

    // The label shows only while the box text equals the retrieved text: 2.4 hides it, 2.2 shows
    // it again, and clicking into the box or hideMonthLabel hides it whatever the text.
    w->type("interestrate", "2.4");
    w->leave("interestrate");
    EXPECT_FALSE((*w)["monthlabel"].visible);

    w->type("interestrate", "2.2");
    w->leave("interestrate");
    EXPECT_TRUE((*w)["monthlabel"].visible);

    w->click("interestrate");
    EXPECT_FALSE((*w)["monthlabel"].visible);

    w->rates.hideMonthLabel();
    EXPECT_FALSE((*w)["monthlabel"].visible);
}

TEST_F(RateGroupTest, OfflineFetchesNothing) {
    services.online = false;
    auto w = open(Single("3.0"));
    w->click("choosecurrent");
    EXPECT_EQ(services.takeMessages(),
              std::vector<std::string>{"You must be connected to the Internet to use this feature"});
    EXPECT_TRUE(services.requests.empty());
    EXPECT_EQ((*w)["interestrate"].text, "3.0");
    EXPECT_EQ(w->focused(), "interestrate");

    // Offline, the panel's OK closes the panel as Cancel does, re-enabling Calculate and making no
    // request.
    chooseMonth(*w, "May", 2016);
    EXPECT_EQ(services.takeMessages(),
              std::vector<std::string>{"You must be connected to the Internet to use this feature"});
    EXPECT_TRUE(services.requests.empty());
    EXPECT_FALSE((*w)["datepanel"].visible);
    EXPECT_TRUE((*w)["findratebox"].visible);
    EXPECT_TRUE((*w)["calcbutton"].enabled);
    EXPECT_EQ(w->focused(), "interestrate");
}

TEST_F(RateGroupTest, MonthPanelOpensAndCancels) {
    auto w = open(Single());
    // Opening the panel hides the rate box and disables Calculate, so nothing is calculated with a
    // half-chosen month; it opens on today's June 2016.
    w->click("choosemonth");
    EXPECT_FALSE((*w)["calcbutton"].enabled);
    EXPECT_FALSE((*w)["findratebox"].visible);
    EXPECT_TRUE((*w)["datepanel"].visible);
    EXPECT_EQ((*w)["Monthpicker"].text, "June");
    EXPECT_EQ((*w)["yearpicker"].text, "2016");

    w->click("cancelbutton");
    EXPECT_FALSE((*w)["datepanel"].visible);
    EXPECT_TRUE((*w)["findratebox"].visible);
    EXPECT_TRUE((*w)["calcbutton"].enabled);
    EXPECT_EQ(w->focused(), "interestrate");
    EXPECT_TRUE(services.requests.empty());
}

TEST_F(RateGroupTest, NextMonthOnlyFromTwentyFiveDaysBefore) {
    reply(2016, 7, "1.8");
    auto w = open(Single(), {2016, 6, 7});

    // Today is 7 June: July begins 24 days later, within the 25 days allowed, but August does not,
    // so it is refused with no request, the panel left open and the focus on the year.
    chooseMonth(*w, "August", 2016);
    EXPECT_EQ(services.takeMessages(),
              std::vector<std::string>{"You may not pick a future date...do you think I have a crystal ball?"});
    EXPECT_TRUE(services.requests.empty());
    EXPECT_TRUE((*w)["datepanel"].visible);
    EXPECT_EQ(w->focused(), "yearpicker");

    w->selectText("Monthpicker", "July");
    w->click("Okbutton");
    EXPECT_TRUE(services.takeMessages().empty());
    EXPECT_EQ((*w)["interestrate"].text, "1.8");
    EXPECT_EQ((*w)["monthlabel"].caption, "July, 2016");
    EXPECT_FALSE((*w)["datepanel"].visible);
    EXPECT_TRUE((*w)["findratebox"].visible);
    EXPECT_TRUE((*w)["calcbutton"].enabled);
    EXPECT_EQ(w->focused(), "termlength");
}

TEST_F(RateGroupTest, UnissuedMonthKeepsThePanelOpen) {
    reply(2016, 7, "Unissued");
    // 25 June makes July choosable; its Unissued reply gives an information box naming the month,
    // and the panel, rate, label and tables stay as they were, with the focus back on the month.
    auto w = open(Single("2.0"), {2016, 6, 25});
    chooseMonth(*w, "July", 2016);
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0].kind, MessageKind::Information);
    EXPECT_EQ(services.messages[0].text, "July rate not issued yet");
    EXPECT_TRUE((*w)["datepanel"].visible);
    EXPECT_EQ((*w)["interestrate"].text, "2.0");
    EXPECT_FALSE((*w)["monthlabel"].visible);
    EXPECT_TRUE(w->tables.empty());
    EXPECT_EQ(w->focused(), "Monthpicker");
}

TEST_F(RateGroupTest, FailedOrMeaninglessReplyKeepsTheRate) {
    reply(2016, 5, "2.0");
    auto w = open(Single());
    chooseMonth(*w, "May", 2016);
    ASSERT_EQ((*w)["interestrate"].text, "2.0");
    services.takeMessages();
    // Cleared so the last check counts only what the failed attempts asked for.
    w->tables.clear();

    services.replies[rates::MonthlyRateUrl(2016, 6)] = HttpResult{false, 503, {}, "Service Unavailable"};
    w->click("choosecurrent");
    // A failed request shows the client's error text as it is and leaves the May rate, retrieved
    // text and label.
    EXPECT_EQ(services.takeMessages(), std::vector<std::string>{"Service Unavailable"});
    EXPECT_EQ((*w)["interestrate"].text, "2.0");
    EXPECT_EQ(w->rates.retrievedRateText(), "2.0");
    EXPECT_EQ((*w)["monthlabel"].caption, "May, 2016");

    reply(2016, 4, "<html>not found</html>");
    chooseMonth(*w, "April", 2016);
    EXPECT_EQ(services.takeMessages(),
              std::vector<std::string>{"'<html>not found</html>' is not a valid floating point value"});
    EXPECT_EQ((*w)["interestrate"].text, "2.0");
    EXPECT_EQ(w->rates.retrievedRateText(), "2.0");
    EXPECT_EQ((*w)["monthlabel"].caption, "May, 2016");
    EXPECT_EQ(w->tables, std::vector<int>{1});  // only "Use current" switched it, before asking
}

TEST_F(RateGroupTest, ChosenMonthChecksTheTableInForce) {
    struct Case {
        std::string month;
        int monthNumber;
        int year;
        int table;
    };
    // April 1999 asks 3 and May 1999 asks 2; April 2009 asks 2 and May 2009 asks 1, so the code
    // changes between April and May of each of those years.
    const Case cases[] = {{"April", 4, 1999, 3}, {"May", 5, 1999, 2}, {"April", 4, 2009, 2}, {"May", 5, 2009, 1}};
    for (const Case& c : cases) {
        reply(c.year, c.monthNumber, "7.2");
        auto w = open(Single());
        chooseMonth(*w, c.month, c.year);
        EXPECT_EQ(w->tables, std::vector<int>{c.table}) << c.month << " " << c.year;
        EXPECT_EQ((*w)["monthlabel"].caption, c.month + ", " + std::to_string(c.year));
    }
}

TEST_F(RateGroupTest, ThreeMonthsHighestIsBest) {
    reply(2016, 6, "2.2");
    reply(2016, 5, "2.4");
    reply(2016, 4, "2.4");
    auto w = open(ThreeMonth(true));
    w->click("choosecurrent");

    // The three-month variant asks for the base month and the two before it, newest first.
    EXPECT_EQ(services.requests, (std::vector<std::string>{rates::MonthlyRateUrl(2016, 6), rates::MonthlyRateUrl(2016, 5),
                                                           rates::MonthlyRateUrl(2016, 4)}));
    EXPECT_EQ((*w)["rate_1_button"].caption, "June ---  2.2 %");
    EXPECT_EQ((*w)["rate_2_button"].caption, "May ---  2.4 % BEST*");
    EXPECT_EQ((*w)["rate_3_button"].caption, "April ---  2.4 % BEST*");
    // May and April tie at the highest 2.4, both marked BEST*; the first of them is checked.
    EXPECT_EQ(w->checkedIn("Rate_box"), "rate_2_button");
    EXPECT_TRUE((*w)["Rate_box"].visible);
    EXPECT_TRUE(w->rates.choosing());
    // While the election is open the rate box is empty and the label names the base month.
    EXPECT_EQ((*w)["interestrate"].text, "");
    EXPECT_TRUE((*w)["monthlabel"].visible);
    EXPECT_EQ((*w)["monthlabel"].caption, "June, 2016");
    EXPECT_EQ(w->tables, (std::vector<int>{1, 1}));

    // rate_button applies the checked rate and moves the label to its month, May.
    w->click("rate_button");
    EXPECT_FALSE((*w)["Rate_box"].visible);
    EXPECT_EQ((*w)["interestrate"].text, "2.4");
    EXPECT_EQ((*w)["monthlabel"].caption, "May, 2016");
    EXPECT_EQ(w->focused(), "termlength");
    EXPECT_TRUE(services.takeMessages().empty());

    // The elected rate counts as the retrieved one for the month label.
    w->type("interestrate", "2.4");
    w->leave("interestrate");
    EXPECT_TRUE((*w)["monthlabel"].visible);
}

TEST_F(RateGroupTest, ThreeMonthsLowestIsBest) {
    reply(2016, 6, "2.2");
    reply(2016, 5, "2.4");
    reply(2016, 4, "2.4");
    auto w = open(ThreeMonth(false));
    w->click("choosecurrent");
    // With lowest best, June's 2.2 alone is marked and checked.
    EXPECT_EQ((*w)["rate_1_button"].caption, "June ---  2.2 % BEST*");
    EXPECT_EQ((*w)["rate_2_button"].caption, "May ---  2.4 %");
    EXPECT_EQ((*w)["rate_3_button"].caption, "April ---  2.4 %");
    EXPECT_EQ(w->checkedIn("Rate_box"), "rate_1_button");
}

TEST_F(RateGroupTest, ThreeMonthsFromThePanelWithUnissuedBase) {
    reply(2016, 7, "Unissued");
    reply(2016, 6, "2.2");
    reply(2016, 5, "2.4");
    auto w = open(ThreeMonth(true), {2016, 6, 25});
    chooseMonth(*w, "July", 2016);

    EXPECT_TRUE(services.takeMessages().empty());
    // A not-issued base month still opens the election without a message; of June 2.2 and May 2.4
    // the highest, May, is checked.
    EXPECT_EQ((*w)["rate_1_button"].caption, "July -- Not issued");
    EXPECT_EQ((*w)["rate_2_button"].caption, "June ---  2.2 %");
    EXPECT_EQ((*w)["rate_3_button"].caption, "May ---  2.4 % BEST*");
    EXPECT_EQ(w->checkedIn("Rate_box"), "rate_3_button");
    EXPECT_EQ((*w)["monthlabel"].caption, "July, 2016");
    // The month panel is closed as Cancel does, and the table of the base month is checked.
    EXPECT_FALSE((*w)["datepanel"].visible);
    EXPECT_TRUE((*w)["findratebox"].visible);
    EXPECT_TRUE((*w)["calcbutton"].enabled);
    // From the panel the focus returns to the rate box, not to termlength as after choosecurrent.
    EXPECT_EQ(w->focused(), "interestrate");
    EXPECT_EQ(w->tables, std::vector<int>{1});
    ASSERT_TRUE(w->rates.baseMonth().has_value());
    EXPECT_EQ(*w->rates.baseMonth(), (rates::YearMonth{2016, 7}));

    // The unpublished month cannot be elected: the election stays open.
    w->click("rate_1_button");
    w->click("rate_button");
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0].kind, MessageKind::Information);
    EXPECT_EQ(services.messages[0].text, "July rate not issued yet");
    EXPECT_TRUE((*w)["Rate_box"].visible);
    EXPECT_EQ((*w)["interestrate"].text, "");
    services.takeMessages();

    // Nor can Calculate use it.
    w->click("calcbutton");
    EXPECT_EQ(services.takeMessages(), std::vector<std::string>{"July rate not issued yet"});
    EXPECT_FALSE(w->resultsCurrent());
    EXPECT_EQ(w->usedRate, -1);
}

// No election without both earlier months. For the current month the group says in words that the
// month is known nowhere and offers the latest month known (the month panel, open on it); from the
// panel the newest month not yet out is named. The rate stays as it was until OK.
TEST_F(RateGroupTest, ThreeMonthsWithAnEarlierMonthUnissuedOffersTheLatestMonthKnown) {
    reply(2026, 12, "Unissued");
    reply(2026, 11, "Unissued");
    reply(2026, 10, "4.6");
    reply(2026, 9, "4.4");
    reply(2026, 8, "4.8");
    auto w = open(ThreeMonth(true), {2026, 12, 12});
    w->type("interestrate", "4.4");
    w->click("choosecurrent");
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0].kind, MessageKind::Information);
    EXPECT_EQ(services.messages[0].text,
              "The December 2026 rate is not known yet: the rate server has not been given it and this computer has "
              "not seen it. The latest month known is October 2026: choose OK to use its rate, or pick another month.");
    services.takeMessages();
    EXPECT_FALSE((*w)["Rate_box"].visible);
    EXPECT_EQ((*w)["interestrate"].text, "4.4");
    EXPECT_TRUE((*w)["datepanel"].visible);
    // The panel opens on October 2026, the newest month with a rate, since November is unissued
    // too, with the focus on OK.
    EXPECT_EQ((*w)["Monthpicker"].text, "October");
    EXPECT_EQ((*w)["yearpicker"].text, "2026");
    EXPECT_EQ(w->focused(), "Okbutton");

    w->click("Okbutton");  // the offer taken: October and the two months before it
    EXPECT_TRUE(services.takeMessages().empty());
    EXPECT_TRUE((*w)["Rate_box"].visible);
    // October's three months give 4.6, 4.4 and 4.8, so August is best.
    EXPECT_EQ((*w)["rate_1_button"].caption, "October ---  4.6 %");
    EXPECT_EQ((*w)["rate_3_button"].caption, "August ---  4.8 % BEST*");

    chooseMonth(*w, "December", 2026);
    // Picked from the panel, the unissued December gets the short message, not the offer.
    EXPECT_EQ(services.takeMessages(), std::vector<std::string>{"December rate not issued yet"});
    EXPECT_TRUE((*w)["datepanel"].visible);
}

// Next January can be chosen from 25 days before it begins: in the month panel and so on the
// command line; a current month nobody knows offers the latest month known in the single variant too.
TEST_F(RateGroupTest, NextJanuaryFromDecemberAndTheLatestMonthKnown) {
    // The last year offered turns to 2027 on 7 December, 25 days before 1 January; on 6 December,
    // 26 days before, it is still 2026.
    for (const auto& [day, lastYear] : std::vector<std::pair<int, std::string>>{{6, "2026"}, {7, "2027"}, {31, "2027"}}) {
        auto w = open(Single(), {2026, 12, day});
        EXPECT_EQ((*w)["yearpicker"].items.back(), lastYear) << "December " << day;
    }
    reply(2027, 1, "5.8");
    reply(2026, 12, "Unissued");
    reply(2026, 11, "5.6");
    auto w = open(Single("4.0"), {2026, 12, 13});
    // On 13 December, January 2027 is chosen and retrieved like any issued month.
    chooseMonth(*w, "January", 2027);
    EXPECT_TRUE(services.takeMessages().empty());
    EXPECT_EQ((*w)["interestrate"].text, "5.8");
    EXPECT_EQ((*w)["monthlabel"].caption, "January, 2027");

    // The server has November (not known here): that is the month offered.
    w->click("choosecurrent");
    EXPECT_EQ(services.takeMessages(),
              std::vector<std::string>{"The December 2026 rate is not known yet: the rate server has not been given it and "
                                       "this computer has not seen it. The latest month known is November 2026: choose OK "
                                       "to use its rate, or pick another month."});
    EXPECT_EQ((*w)["interestrate"].text, "5.8");
    EXPECT_EQ((*w)["Monthpicker"].text, "November");
    // The offer opens the panel, so Calculate stays disabled until OK applies November's 5.6.
    EXPECT_FALSE((*w)["calcbutton"].enabled);
    w->click("Okbutton");
    EXPECT_EQ((*w)["interestrate"].text, "5.6");
    EXPECT_EQ((*w)["monthlabel"].caption, "November, 2026");
    EXPECT_TRUE((*w)["calcbutton"].enabled);
}

TEST_F(RateGroupTest, ThreeMonthsAcrossTheTurnOfTheYear) {
    reply(2016, 1, "2.2");
    reply(2015, 12, "2.0");
    reply(2015, 11, "1.8");
    auto w = open(ThreeMonth(false), {2016, 1, 10});
    w->click("choosecurrent");
    // Counting back from January 2016 crosses into 2015, and with lowest best November's 1.8 is
    // marked; the label then names November, 2015.
    EXPECT_EQ((*w)["rate_3_button"].caption, "November ---  1.8 % BEST*");
    w->click("rate_button");
    EXPECT_EQ((*w)["interestrate"].text, "1.8");
    EXPECT_EQ((*w)["monthlabel"].caption, "November, 2015");
}

TEST_F(RateGroupTest, AnnuityTrustMarksBestWithoutStarAfterOk) {
    RateGroupOptions crat = ThreeMonth(true);
    crat.okButton = "BitBtn9";
    // suffixAfterOk is the mark used when the election comes from the panel's OK; choosecurrent
    // still marks with BEST*.
    crat.suffixAfterOk = " BEST";
    reply(2016, 5, "2.6");
    reply(2016, 4, "2.2");
    reply(2016, 3, "2.0");
    reply(2016, 6, "2.2");
    auto w = open(crat);

    // May, April and March: 2.6 is highest and checked.
    chooseMonth(*w, "May", 2016, "BitBtn9");
    EXPECT_EQ((*w)["rate_1_button"].caption, "May ---  2.6 % BEST");
    EXPECT_EQ(w->checkedIn("Rate_box"), "rate_1_button");

    w->click("rate_button");
    // Retrieving the current month, June, puts May second.
    w->click("choosecurrent");
    EXPECT_EQ((*w)["rate_2_button"].caption, "May ---  2.6 % BEST*");
}

TEST_F(RateGroupTest, WholeRepliesInTheUnitrustConfiguration) {
    RateGroupOptions unitrust = ThreeMonth(true);
    // cutTo8 false shows the reply whole; the default cuts it to 8 characters, "2.4000001"
    // becoming "2.400000".
    unitrust.cutTo8 = false;
    reply(2016, 6, "2.4000001");
    reply(2016, 5, "2.2");
    reply(2016, 4, "2.0");
    auto w = open(unitrust);
    w->click("choosecurrent");
    EXPECT_EQ((*w)["rate_1_button"].caption, "June ---  2.4000001 % BEST*");

    auto cut = open(ThreeMonth(true));
    cut->click("choosecurrent");
    EXPECT_EQ((*cut)["rate_1_button"].caption, "June ---  2.400000 % BEST*");
}

TEST_F(RateGroupTest, CalculateAppliesAPendingElectionFirst) {
    reply(2016, 6, "2.2");
    reply(2016, 5, "2.4");
    reply(2016, 4, "2.6");
    auto w = open(ThreeMonth(false));
    w->click("choosecurrent");
    ASSERT_EQ(w->checkedIn("Rate_box"), "rate_1_button");
    // rate_2, May's 2.4, is checked but the election is not applied.
    w->click("rate_2_button");

    // Calculate applies the pending election first, so the rate used is May's and the box, text
    // and label follow it.
    w->click("calcbutton");
    EXPECT_TRUE(services.takeMessages().empty());
    EXPECT_DOUBLE_EQ(w->usedRate, 2.4);
    EXPECT_FALSE((*w)["Rate_box"].visible);
    EXPECT_EQ((*w)["interestrate"].text, "2.4");
    EXPECT_EQ((*w)["monthlabel"].caption, "May, 2016");
    EXPECT_TRUE(w->resultsCurrent());

    // With no election open, Calculate takes the box as it is.
    w->type("interestrate", "3.0");
    w->click("calcbutton");
    EXPECT_DOUBLE_EQ(w->usedRate, 3.0);
}

TEST_F(RateGroupTest, ThreeMonthsStopsOnAFailedOrMeaninglessReply) {
    reply(2016, 6, "2.2");
    reply(2016, 5, "n/a");
    reply(2016, 4, "2.0");
    auto w = open(ThreeMonth(true));
    w->type("interestrate", "3.0");
    w->click("choosecurrent");
    // The first reply that is no number stops the election: no box, rate unchanged.
    EXPECT_EQ(services.takeMessages(), std::vector<std::string>{"'n/a' is not a valid floating point value"});
    EXPECT_FALSE((*w)["Rate_box"].visible);
    EXPECT_EQ((*w)["interestrate"].text, "3.0");

    // April's reply is removed so that month fails at the client while May now parses.
    services.replies.erase(rates::MonthlyRateUrl(2016, 4));
    reply(2016, 5, "2.4");
    w->click("choosecurrent");
    EXPECT_EQ(services.takeMessages().size(), 1u);  // the client's error text
    EXPECT_FALSE((*w)["Rate_box"].visible);
    EXPECT_EQ((*w)["interestrate"].text, "3.0");

    services.online = false;
    w->click("choosecurrent");
    EXPECT_EQ(services.takeMessages(),
              std::vector<std::string>{"You must be connected to the Internet to use this feature"});
    EXPECT_EQ(w->focused(), "interestrate");
}

TEST_F(RateGroupTest, ImpossibleRepliesLeaveTheRateAsItWas) {
    // 8 twos and then 5000 more: its first 8 characters alone make a number.
    const std::string longBody = "22222222" + std::string(5000, '2');
    struct Case {
        RateGroupOptions options;
        std::string reply;  // of May 2016, the month chosen (and the month before June in the election)
        std::string message;
    } cases[] = {
        {Single(), "-5", "Improper Section 7520 rate from the rate server for May, 2016: '-5'"},
        {Single(), "99999", "Improper Section 7520 rate from the rate server for May, 2016: '99999'"},
        {Single(), "2.25", "Improper Section 7520 rate from the rate server for May, 2016: '2.25'"},
        {Single(), "0.0", "Improper Section 7520 rate from the rate server for May, 2016: '0.0'"},
        // Too many digits for any number: the runtime's conversion message, the reply quoted briefly.
        {Single(), longBody, "'" + std::string(40, '2') + "...' is not a valid floating point value"},
        {ThreeMonth(true), longBody, "Improper Section 7520 rate from the rate server for May, 2016: '22222222'"},
        {ThreeMonth(true), "-0.2", "Improper Section 7520 rate from the rate server for May, 2016: '-0.2'"},
    };
    for (const Case& c : cases) {
        // Only the first 10 characters name the case, keeping the trace short for the long reply.
        SCOPED_TRACE(c.reply.substr(0, 10));
        reply(2016, 6, "2.2");
        reply(2016, 5, c.reply);
        reply(2016, 4, "2.0");
        auto w = open(c.options);
        // 3.0 is typed and left and its messages drained, so only the retrieval's message is
        // compared.
        w->type("interestrate", "3.0");
        w->leave("interestrate");
        services.takeMessages();
        if (c.options.variant == RateVariant::Single)
            chooseMonth(*w, "May", 2016);
        else
            w->click("choosecurrent");
        EXPECT_EQ(services.takeMessages(), std::vector<std::string>{c.message});
        EXPECT_EQ((*w)["interestrate"].text, "3.0");
        // Each refusal leaves no retrieved text, no open election and no label.
        EXPECT_EQ(w->rates.retrievedRateText(), "");
        EXPECT_FALSE(w->rates.choosing());
        EXPECT_FALSE((*w)["monthlabel"].visible);
    }
}

TEST_F(RateGroupTest, RateOutsideTheBoundsIsNeverCalculatedWith) {
    auto w = open(Single());
    // -0.2 is below zero, 31 beyond 26.0 and 1e308 huge, yet each is a number, so the improper
    // message is shown, not the conversion one.
    for (const char* typed : {"-0.2", "31", "1e308"}) {
        SCOPED_TRACE(typed);
        w->type("interestrate", typed);
        w->leave("interestrate");
        EXPECT_EQ(services.takeMessages(), std::vector<std::string>{kImproperRateExplained});
        EXPECT_EQ(w->focused(), "interestrate");
        // Pressing Calculate all the same stops at the rate.
        w->usedRate = -1;
        // The handler is fired directly, so the gate inside it, not the leave check, is what
        // refuses.
        w->fire("calcbuttonClick");
        EXPECT_EQ(services.takeMessages(), std::vector<std::string>{kImproperRateExplained});
        EXPECT_EQ(w->usedRate, -1);
        EXPECT_FALSE(w->resultsCurrent());
    }
}

TEST_F(RateGroupTest, CaseFileWithAnImpossibleRateIsRefusedBeforeAnythingChanges) {
    namespace fs = std::filesystem;
    // The process id in the name keeps concurrent test runs apart.
    const fs::path file = fs::temp_directory_path() / ("arvale_rate_case_" + std::to_string(::getpid()) + ".rtt");
    // Each write truncates the file and stores 7.0, the rate and 10.0 as encoded doubles, in
    // binary.
    auto write = [&](double rate) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        for (double v : {7.0, rate, 10.0}) {
            const auto b = EncodeDouble(v);
            out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
        }
    };
    auto w = open(Single());
    // Huge, subnormal, negative, beyond 26, off the tenths, NaN and infinity are all refused
    // before either box changes.
    const double impossible[] = {1e308, 1e-320, -1, -0.2, 30.2, 2.25, std::numeric_limits<double>::quiet_NaN(),
                                 std::numeric_limits<double>::infinity()};
    for (double rate : impossible) {
        SCOPED_TRACE(rate);
        write(rate);
        w->type("interestrate", "4.4");
        w->type("termlength", "5");
        EXPECT_FALSE(w->openCaseFileAt(file.string()));
        EXPECT_EQ(services.takeMessages(), std::vector<std::string>{kImproperRateExplained});
        EXPECT_EQ((*w)["interestrate"].text, "4.4");
        EXPECT_EQ((*w)["termlength"].text, "5");
    }
    // What the rate box itself lets through opens as before: an odd tenth kept after the warning, and 0.
    for (double rate : {2.2, 2.3, 0.0}) {
        SCOPED_TRACE(rate);
        write(rate);
        EXPECT_TRUE(w->openCaseFileAt(file.string()));
        EXPECT_TRUE(services.takeMessages().empty());
        // usedRate equal to the rate shows that opening a proper file ran Calculate.
        EXPECT_EQ(w->usedRate, rate);
    }
    fs::remove(file);
}

TEST_F(RateGroupTest, FirstInputAfterRateMayDependOnTheWindow) {
    reply(2016, 6, "2.2");
    auto w = open(Single());
    w->add(Edit("agestring1", "Age", ""));
    bool term = false;
    // The callable is read at each retrieval, so the focus follows term as it changes between the
    // clicks.
    w->rates.setFirstInputAfterRate([&] { return term ? std::string("termlength") : std::string("agestring1"); });
    w->click("choosecurrent");
    EXPECT_EQ(w->focused(), "agestring1");
    term = true;
    w->click("choosecurrent");
    EXPECT_EQ(w->focused(), "termlength");
}

// The services of the program answer from the built-in history when the rate server is down; the
// window shows the rate and marks the month label, and says plainly when the history has no rate.
TEST_F(RateGroupTest, ADeadServerGivesTheBuiltInRateAndItsMark) {
    int asked = 0;
    // Each request goes through GetWithHistory with a fetch that always fails and counts its
    // calls, so the built-in history answers.
    services.http = [&](const std::string& url) {
        const rates::HttpReply r = rates::GetWithHistory(url, [&](const std::string&) {
            ++asked;
            return rates::HttpReply{false, 0, {}, "Could not connect to the rate server at 127.0.0.1:8520: connection refused"};
        });
        return HttpResult{r.ok, r.status, r.body, r.error, r.note};
    };
    const std::string mark = " (rate from the built-in rate history)";

    auto single = open(Single("6.0"), {2016, 6, 7});
    single->click("choosecurrent");
    EXPECT_EQ(services.takeMessages(), std::vector<std::string>{});
    EXPECT_EQ((*single)["interestrate"].text, rates::HistoryRateText({2016, 6}).value());
    EXPECT_EQ((*single)["monthlabel"].caption, "June, 2016" + mark);
    EXPECT_TRUE((*single)["monthlabel"].visible);
    EXPECT_EQ(asked, 1);

    auto crat = open(ThreeMonth(true), {2016, 6, 7});
    crat->click("choosecurrent");
    EXPECT_EQ(services.takeMessages(), std::vector<std::string>{});
    EXPECT_EQ((*crat)["monthlabel"].caption, "June, 2016" + mark);
    EXPECT_EQ((*crat)["rate_3_button"].caption.rfind("April ---  " + rates::HistoryRateText({2016, 4}).value() + " %", 0), 0u);
    // April, picked from the history, moves into the box with the mark on its label.
    crat->click("rate_3_button");
    crat->click("rate_button");
    EXPECT_EQ((*crat)["interestrate"].text, rates::HistoryRateText({2016, 4}).value());
    EXPECT_EQ((*crat)["monthlabel"].caption, "April, 2016" + mark);
    // asked rises by 3 for the three months of the election, to 4.
    EXPECT_EQ(asked, 4);

    const rates::YearMonth last = rates::HistoryLastMonth();
    // after is the month following the last one in the history, December wrapping to January of
    // the next year.
    const rates::YearMonth after = last.month == 12 ? rates::YearMonth{last.year + 1, 1} : rates::YearMonth{last.year, last.month + 1};
    auto late = open(Single("6.0"), {after.year, after.month, 3});
    late->click("choosecurrent");
    const auto messages = services.takeMessages();
    ASSERT_EQ(messages.size(), 1u);
    // Past the history the message carries the connection error and names the month the history
    // lacks; the rate and label stay as they were.
    EXPECT_NE(messages[0].find("connection refused"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("has no rate for " + rates::MonthName(after.month) + " " + std::to_string(after.year)),
              std::string::npos)
        << messages[0];
    EXPECT_EQ((*late)["interestrate"].text, "6.0");
    EXPECT_FALSE((*late)["monthlabel"].visible);
}

}  // namespace
}  // namespace arvale::form
