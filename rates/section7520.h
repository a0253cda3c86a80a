// Section 7520 rate rules that do not depend on a window or the network:
// the 0.2 percent check of a typed rate, calendar months, the future-month
// limit, the mortality table in force for a month and the three-month rate
// election of the charitable calculators.
#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>

namespace arvale::rates {

using TimePoint = std::chrono::system_clock::time_point;

struct YearMonth {
    int year = 0;
    int month = 0;  // 1 .. 12
    friend bool operator==(const YearMonth&, const YearMonth&) = default;
};

// Outcome of leaving the rate box. The window turns improperMessages into that
// many "Improper Section 7520 rate" error boxes.
struct RateValidation {
    std::string text;          // what the box shows afterwards
    int improperMessages = 0;  // 0, 1 or 2
    bool focusBack = false;    // the focus returns to the box
    bool monthLabelVisible = false;
};

inline constexpr const char* kImproperRateMessage = "Improper Section 7520 rate";

// The bounds every Section 7520 rate is held to, typed, opened from a case file or fetched: never
// below 0 and at most 30 percent, far above any rate ever published (11.6 at the highest). A rate of
// 0 is within them: Calculate then stops with the runtime's division fault, as it always has.
inline constexpr double kMaxRatePercent = 30.0;
bool WithinRateBounds(double percent);

// A rate read from a case file: within the bounds and a whole number of tenths, as the rate box
// leaves every rate it has checked (an odd tenth a user kept after the warning included).
bool IsStoredRate(double percent);

// A rate a rate server may answer: within the bounds, above 0 and an even number of tenths.
bool IsPublishedRate(double percent);

// Checks one month's reply of the rate server before anything uses it: "Unissued" or a published
// rate. Text that is not a number throws the runtime's ConvertError (the reply quoted briefly); a
// number that cannot be a rate throws RuntimeError("Improper Section 7520 rate from the rate server
// for January, 2016: '99999'").
void CheckServerRate(const std::string& reply, YearMonth month);

// Checks that the typed rate is a multiple of 0.2 percent and normalises it to
// one decimal. Returns nothing for an empty box (nothing happens then). Text
// that is not a number throws the runtime's ConvertError. A rate outside the
// bounds is improper once and left as typed.
std::optional<RateValidation> ValidateSection7520Rate(const std::string& boxText,
                                                      const std::string& retrievedRateText);

// "January" .. "December"; throws std::out_of_range for any other month.
const std::string& MonthName(int month);

// The calendar month before ym (December of the previous year before January).
YearMonth PreviousMonth(YearMonth ym);

// "January, 2016": the caption of monthlabel.
std::string MonthLabelText(YearMonth ym);

// True when the first day of the month (local midnight) lies more than 25 days
// after now: next month's rate may be asked for from 25 days before it begins.
bool MonthTooFarAhead(int year, int month, TimePoint now);

inline constexpr const char* kFutureMonthMessage =
    "You may not pick a future date...do you think I have a crystal ball?";
inline constexpr const char* kOfflineMessage =
    "You must be connected to the Internet to use this feature";
inline constexpr const char* kUnissuedReply = "Unissued";

// Mortality table code in force for a transaction month:
// 3 (Table 80CNSMT) before May 1999, 2 (Table 90CM) May 1999 .. April 2009,
// 1 (Table 2000CM) May 2009 .. May 2023, 5 (Table 2010CM) from June 2023.
int TableForTransactionMonth(int year, int month);

// Three-month rate election: replies[0] is the base month B, replies[1] the
// month before, replies[2] two months before.
struct ThreeMonthInput {
    YearMonth base;
    std::array<std::string, 3> replies;
    bool cutTo8 = true;         // keep only the first 8 characters of each reply
    bool highestIsBest = true;  // the deduction grows with the rate
    std::string suffix = " BEST*";
};

struct ThreeMonthChoice {
    std::array<std::string, 3> captions;  // rate_1_button .. rate_3_button
    std::array<std::string, 3> texts;     // each month's rate text (after the cut)
    std::array<YearMonth, 3> months;      // B, B - 1, B - 2
    std::string best;
    int checked = 1;                      // 1, 2 or 3
};

// Picks the most favourable of the three months. An earlier month whose reply
// is not a number throws ConvertError; only the base month may be "Unissued".
ThreeMonthChoice ChooseThreeMonthRate(const ThreeMonthInput& in);

}  // namespace arvale::rates
