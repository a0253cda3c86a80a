// The rate history the program carries: every published Section 7520 rate and the exclusion
// amount and unified credit of each year, compiled in from the same files arvale-rated serves
// (data/section7520_rates.csv, data/exclusion_credit.csv).
//
// A rate server is always asked first. When it does not answer properly (refused, timed out, an
// error status, or a reply that is not a rate or an amount), GetWithHistory answers a request for
// one of its files from this history and marks the reply as coming from it; when the history has
// no figure either, the reply fails with a message that says what went wrong and what the
// history covers.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "rates/rate_client.h"
#include "rates/section7520.h"

namespace arvale::rates {

struct HistoryMonth {
    int year;
    int month;   // 1 .. 12
    int tenths;  // the rate in tenths of a percent: 22 is 2.2 %
};

struct HistoryYear {
    int year;
    long long exemptionEquivalent;  // whole dollars
    long long unifiedCredit;
};

namespace history_data {  // generated from the data files; months without gaps, years rising
extern const HistoryMonth kMonths[];
extern const std::size_t kMonthCount;
extern const HistoryYear kYears[];
extern const std::size_t kYearCount;
}  // namespace history_data

YearMonth HistoryFirstMonth();
YearMonth HistoryLastMonth();
// The rate of a month as the rate server writes it ("2.2"); nothing outside the history.
std::optional<std::string> HistoryRateText(YearMonth ym);
std::optional<HistoryYear> HistoryAmounts(int year);

// A file of the rate server, read from the end of its address.
struct RateFile {
    enum Kind { MonthlyRate, ExemptionEquivalent, UnifiedCredit };
    Kind kind = MonthlyRate;
    int year = 0;
    int month = 0;  // MonthlyRate only
};

// Where a figure not taken from the server came from.
enum class FigureSource { BuiltIn, Learnt };

// How such a figure is marked, naming the figure and its source: "January 2016 rate from the
// built-in rate history", "November 2026 rate learnt from a rate server", "2027 amount learnt from a
// rate server".
std::string HistoryMark(const RateFile& file, FigureSource source);
std::optional<RateFile> RateFileOf(const std::string& url);

// The bounds of an exclusion amount (exemption equivalent) and a unified credit from a rate server:
// from the lowest the law has had (1977: 120,667 and 30,000) to a ceiling far above the highest
// (15,000,000 and 5,945,800 in 2026), in whole dollars.
inline constexpr double kMinExclusionAmount = 120667;
inline constexpr double kMaxExclusionAmount = 100000000;
inline constexpr double kMinUnifiedCredit = 30000;
inline constexpr double kMaxUnifiedCredit = 40000000;

// Whether a reply body is one the rate server may give for that file: "Unissued" or a published
// rate (even tenths above 0, at most 30) for a month, whole dollars within the bounds above for an
// amount. Blanks around the figure do not matter.
bool IsProperReply(const RateFile& file, const std::string& body);

// GET through `get`, answered from the history as described above when the rate server fails a
// request for one of its files, then from the figures this computer has learnt from a rate server
// (rates/learnt_rates.h). For a month or year the history carries, the carried figure wins: a server
// that answers anything else (another figure, "Unissued", something improper) is not used. A month
// the server calls "Unissued" is answered from what this computer has learnt of it. A reply from
// either has ok set, the figure as its body, `note` set to HistoryMark() and `error` saying why the
// server's answer was not used. A proper figure from the server beyond the built-in history is
// learnt. Addresses that are not rate-server files pass through unchanged.
HttpReply GetWithHistory(const std::string& url, const HttpGetFunction& get = DefaultHttpGet);

// HttpGet, except that on a machine without a network a server elsewhere is not tried: the reply
// fails at once, saying so.
HttpReply HttpGetWhenOnline(const std::string& url);

}  // namespace arvale::rates
