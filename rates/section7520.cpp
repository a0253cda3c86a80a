#include "rates/section7520.h"

#include <cmath>
#include <ctime>
#include <stdexcept>

#include "core/numbers.h"

namespace arvale::rates {

namespace {

// What the rate box makes of a rate within the bounds: the rate in tenths, rounded as "%.0f" rounds,
// and whether its hundredths had a digit other than 0 (2.25 is 23 tenths with a stray hundredth).
struct BoxTenths {
    int tenths = 0;
    bool strayHundredth = false;
};

BoxTenths TenthsOf(double percent) {
    // The last digit of the rounded text decides, so no large value can overflow an int here.
    BoxTenths t;
    t.strayHundredth = FormatFixed(percent * 100, 0).back() != '0';
    t.tenths = StrToInt(FormatFixed(percent * 10, 0));
    return t;
}

}  // namespace

bool WithinRateBounds(double percent) { return std::isfinite(percent) && percent >= 0 && percent <= kMaxRatePercent; }

bool IsStoredRate(double percent) {
    if (!WithinRateBounds(percent)) return false;
    const BoxTenths t = TenthsOf(percent);
    // 1e-320 rounds to 0 tenths but is no rate of 0: only 0 itself is.
    return !t.strayHundredth && (t.tenths > 0 || percent == 0);
}

bool IsPublishedRate(double percent) {
    if (!WithinRateBounds(percent)) return false;
    const BoxTenths t = TenthsOf(percent);
    return !t.strayHundredth && t.tenths > 0 && t.tenths % 2 == 0;
}

void CheckServerRate(const std::string& reply, YearMonth month) {
    if (reply == kUnissuedReply) return;
    if (!IsPublishedRate(StrToFloat(reply)))
        throw RuntimeError(std::string(kImproperRateMessage) + " from the rate server for " + MonthLabelText(month) +
                           ": '" + BriefText(reply) + "'");
}

std::optional<RateValidation> ValidateSection7520Rate(const std::string& boxText,
                                                      const std::string& retrievedRateText) {
    if (boxText.empty()) return std::nullopt;

    RateValidation out;
    double r = StrToFloat(boxText);
    if (!WithinRateBounds(r)) {
        // A negative rate or one no month ever had: improper whatever its decimals, and left as typed
        // (its tenths may not even fit a number).
        out.text = boxText;
        out.improperMessages = 1;
        out.focusBack = true;
        out.monthLabelVisible = out.text == retrievedRateText;
        return out;
    }

    // Hundredths first: a second decimal that is not 0 is already improper. Then tenths: the
    // published rates are even tenths. "%.0f" rounds half away from zero, so 2.25 becomes 23 tenths
    // and is reported a second time.
    const BoxTenths t = TenthsOf(r);
    if (t.strayHundredth) ++out.improperMessages;
    r = t.tenths / 10.0;
    if (t.tenths % 2 != 0) ++out.improperMessages;
    out.text = FormatFixed(r, 1);

    out.focusBack = out.improperMessages > 0;
    out.monthLabelVisible = out.text == retrievedRateText;
    return out;
}

namespace {
const std::array<std::string, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
}  // namespace

const std::string& MonthName(int month) {
    if (month < 1 || month > 12) throw std::out_of_range("month " + std::to_string(month) + " is not 1 .. 12");
    return kMonthNames[month - 1];
}

YearMonth PreviousMonth(YearMonth ym) {
    if (ym.month <= 1) return {ym.year - 1, 12};
    return {ym.year, ym.month - 1};
}

std::string MonthLabelText(YearMonth ym) {
    return MonthName(ym.month) + ", " + std::to_string(ym.year);
}

bool MonthTooFarAhead(int year, int month, TimePoint now) {
    using namespace std::chrono;
    MonthName(month);  // range check

    // The comparison is made on the local calendar and clock, as the user sees it.
    const auto nowSeconds = time_point_cast<seconds>(now);
    const auto fraction = now - nowSeconds;
    std::time_t t = system_clock::to_time_t(nowSeconds);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) throw std::runtime_error("cannot read the local time");
    const sys_days today = year_month_day{std::chrono::year{local.tm_year + 1900},
                                          std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                                          day{static_cast<unsigned>(local.tm_mday)}};
    const auto localNow = today + hours{local.tm_hour} + minutes{local.tm_min} +
                          seconds{local.tm_sec} + fraction;
    const sys_days firstOfMonth =
        year_month_day{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)}, day{1}};
    return firstOfMonth > localNow + days{25};
}

int TableForTransactionMonth(int year, int month) {
    const int ym = year * 12 + (month - 1);
    if (ym < 1999 * 12 + 4) return 3;  // before May 1999: Table 80CNSMT
    if (ym < 2009 * 12 + 4) return 2;  // May 1999 .. April 2009: Table 90CM
    if (ym < 2023 * 12 + 5) return 1;  // May 2009 .. May 2023: Table 2000CM
    return 5;                          // from June 2023: Table 2010CM
}

ThreeMonthChoice ChooseThreeMonthRate(const ThreeMonthInput& in) {
    ThreeMonthChoice out;
    out.months[0] = in.base;
    out.months[1] = PreviousMonth(in.base);
    out.months[2] = PreviousMonth(out.months[1]);
    for (int i = 0; i < 3; ++i) {
        out.texts[i] = in.cutTo8 ? in.replies[i].substr(0, 8) : in.replies[i];
    }

    const auto better = [&](double a, double b) { return in.highestIsBest ? a > b : a < b; };
    const double before1 = StrToFloat(out.texts[1]);
    const double before2 = StrToFloat(out.texts[2]);

    // Between the two earlier months the older one wins a tie.
    out.best = better(before1, before2) ? out.texts[1] : out.texts[2];
    const bool baseIssued = out.texts[0] != kUnissuedReply;
    if (baseIssued) {
        const double base = StrToFloat(out.texts[0]);
        if (better(base, before1) && better(base, before2)) out.best = out.texts[0];
    }

    for (int i = 0; i < 3; ++i) {
        out.captions[i] = MonthName(out.months[i].month) + " ---  " + out.texts[i] + " %";
    }
    if (out.texts[0] == out.best) {
        out.captions[0] += in.suffix;
    } else {
        for (int i = 1; i < 3; ++i) {
            if (out.texts[i] == out.best) out.captions[i] += in.suffix;
        }
    }
    if (!baseIssued) out.captions[0] = MonthName(out.months[0].month) + " -- Not issued";

    // The newest month carrying the best text is the one checked.
    for (int i = 2; i >= 0; --i) {
        if (out.texts[i] == out.best) out.checked = i + 1;
    }
    return out;
}

}  // namespace arvale::rates
