#pragma once
// The Section 7520 rate group every discounting calculator carries: the rate box with its 0.2
// percent check, "Use current 7520 rate", the transaction-month panel and, in the charitable
// windows, the three-month rate election (the transaction month or either of the two before it).
//
// The group adds its controls to the calculator at the point where it is added (so that is where
// they sit in the tab order) and wires their handlers. The rules themselves live in
// rates/section7520.h; this class only moves them onto the window.
//
//   RateGroup rates_{*this};                         // member of the calculator
//   ...
//   rates_.add({                                     // in the constructor, where the group belongs
//       .variant = RateVariant::ThreeMonth,
//       .highestIsBest = true,
//       .firstInputAfterRate = "numberoflivesstring",
//       .checkTable = [this](int code) { mortality_.checkTableForCode(code); },
//       .rateBoxHelpContext = 83,
//   });
//   on("FormCreate", [this] { rates_.create(); ... });
//   on("calcbuttonClick", [this] { if (!rates_.applyPendingChoice()) return; double i = rates_.rate() / 100; ... });

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "rates/section7520.h"
#include "shell/form/calculator.h"

namespace arvale::form {

// What the rate box says of a rate that is not a multiple of 0.2 percent within the bounds.
inline constexpr const char* kImproperRateExplained =
    "Improper Section 7520 rate: the rate must be a multiple of 0.2 percent between 0 and 30 (for example 2.2 or 5.4).";

enum class RateVariant {
    Single,      // one month's rate goes straight into the rate box
    ThreeMonth,  // three months are fetched and the user elects one of them
};

struct RateGroupOptions {
    RateVariant variant = RateVariant::Single;

    // Three-month variant: whether a higher rate is the better one for the donor, and whether each
    // reply is cut to its first 8 characters (the unitrust windows keep the whole reply).
    bool highestIsBest = true;
    bool cutTo8 = true;
    // Mark of the best month after OK in the month panel; after "Use current 7520 rate" the mark
    // is always " BEST*".
    std::string suffixAfterOk = " BEST*";

    std::string okButton = "Okbutton";   // the month panel's OK button
    std::string parent{};                  // container of findratebox, datepanel and Rate_box
    std::string rateLabel = "Section 7520 Rate";
    std::string initialRate{};             // text of the rate box when the window opens
    int firstYear = 1989;                // first item of the year picker

    // Where the focus goes after a rate has been retrieved or elected. The callback, when set,
    // wins over the name (for windows where it depends on another choice).
    std::string firstInputAfterRate{};
    std::function<std::string()> firstInputAfterRateFn{};

    // Windows with mortality table buttons check the button of the table in force for the
    // transaction month through this (code 1, 2 or 3); empty for windows without them.
    std::function<void(int code)> checkTable{};

    int rateBoxHelpContext = 0;  // help topic of the three-month election
};

class RateGroup {
public:
    // Declares the controls right away, at this point of the window's declaration order.
    RateGroup(CalculatorForm& form, RateGroupOptions options);
    // Two steps, for a group held as a member while the controls before it are declared in the
    // window's constructor body: construct with the form, then add() where the group belongs.
    explicit RateGroup(CalculatorForm& form);
    void add(RateGroupOptions options);
    RateGroup(const RateGroup&) = delete;
    RateGroup& operator=(const RateGroup&) = delete;

    // Completes the controls once the window has its services (call from FormCreate): the year
    // picker lists the years from the first year to the current one.
    void create();
    // Activation of a window that resets its month picker (to January) whenever it becomes active.
    void activate();

    // The rate in percent as the box shows it; text that is not a number throws the runtime's
    // conversion message.
    double rate() const;

    // Calculate calls this first: while the three-month election is still open, the checked
    // month is applied as rate_button does. False when nothing could be applied (a month whose
    // rate is not issued is checked; the message has been shown) and the calculation must stop.
    [[nodiscard]] bool applyPendingChoice();

    void hideMonthLabel();

    // The month of the last retrieval: the base month of the three-month election, the chosen or
    // current month in the single variant; nothing before the first retrieval.
    std::optional<rates::YearMonth> baseMonth() const { return baseMonth_; }
    const std::string& retrievedRateText() const { return retrievedRateText_; }
    // The last three-month election (captions, texts, months, best, checked).
    const std::optional<rates::ThreeMonthChoice>& choice() const { return choice_; }
    bool choosing() const;  // the three-month election is showing

    void setFirstInputAfterRate(std::string controlName);
    void setFirstInputAfterRate(std::function<std::string()> controlName);

    const RateGroupOptions& options() const { return options_; }

    // Handlers, also reachable as the window's named handlers ("choosecurrentClick", ...).
    void interestrateExit();
    void choosecurrentClick();
    void choosemonthClick();
    void OkbuttonClick();
    void cancelbuttonClick();
    void rate_buttonClick();

private:
    bool threeMonth() const { return options_.variant == RateVariant::ThreeMonth; }
    void addControls();
    void wireHandlers();
    void fillYears();
    void show(const std::string& name, bool visible);
    void enableCalculate(bool on);
    void focusFirstInputAfterRate();
    void applyTable(rates::YearMonth ym);
    void returnToIdle();  // month panel closed, findratebox shown, Calculate enabled, focus the rate
    // One GET of a month's rate text; a failed request stops the handler with its error. `note`
    // gets the reply's mark when the rate came from the built-in history, else it is cleared.
    std::string fetch(rates::YearMonth ym, std::string& note);
    // monthlabel's caption: "January, 2016", with the mark of a rate from the built-in history.
    static std::string monthLabel(rates::YearMonth ym, const std::string& note);
    void fetchSingle(rates::YearMonth ym, bool fromPanel);
    // The latest month before `wanted` whose rate the server or this computer has.
    rates::YearMonth latestKnownBefore(rates::YearMonth wanted);
    // Says that the month wanted is known neither to the rate server nor here and opens the month
    // panel on the latest month known, so that OK takes it.
    void offerLatestKnown(rates::YearMonth wanted);
    void fetchThreeMonths(rates::YearMonth base, bool fromPanel);
    bool applyChoice();

    CalculatorForm& form_;
    RateGroupOptions options_;
    bool added_ = false;
    std::string retrievedRateText_;
    std::optional<rates::YearMonth> baseMonth_;
    std::optional<rates::ThreeMonthChoice> choice_;
    std::array<std::string, 3> choiceNotes_;  // the mark of each of the three months, if any
};

}  // namespace arvale::form
