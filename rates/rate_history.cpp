/*
 * Wraps each GET of a rate file in a fallback made of the built-in rate history and figures learnt
 * from a rate server. RateFileOf reads the URL to tell which file is asked for: a monthly rate, an
 * exemption equivalent or a unified credit. GetWithHistory then runs the GET and checks the body
 * with IsProperReply. It compares a proper body with the built-in figure, if there is one, and
 * passes new numbers to Learn. When the server fails or disagrees, it answers with the local
 * figure instead, and the reason goes in error. The built-in history is looked up before learnt
 * figures, and HttpGetWhenOnline puts the online check in front of HttpGet.
 */
#include "rates/rate_history.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "rates/learnt_rates.h"

namespace arvale::rates {

namespace {

using history_data::kMonthCount;
using history_data::kMonths;
using history_data::kYearCount;
using history_data::kYears;

// Counts months from year 0 so that neighbouring months differ by one. January 2016 gives 24192
// and December 2015 gives 24191, which lets HistoryRateText find a month in kMonths by
// subtraction.
int Key(YearMonth ym) { return ym.year * 12 + (ym.month - 1); }

std::string MonthText(YearMonth ym) { return MonthName(ym.month) + " " + std::to_string(ym.year); }

std::string Trimmed(const std::string& text) {
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    auto begin = std::find_if_not(text.begin(), text.end(), blank);
    // The reverse search stops at begin, so an all-blank string gives begin == end and an empty
    // result.
    auto end = std::find_if_not(text.rbegin(), std::string::const_reverse_iterator(begin), blank).base();
    return std::string(begin, end);
}

bool AllDigits(const std::string& s) {
    // An empty string is not counted as digits, so "2." and ".5" both fail IsPlainNumber.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// "2.2", "11", "0.125": digits with at most one decimal point inside.
bool IsPlainNumber(const std::string& s) {
    const auto dot = s.find('.');
    if (dot == std::string::npos) return AllDigits(s);
    // A second dot ends up in the fraction part and fails AllDigits, so "1.2.3" is refused. Signs,
    // exponents and blanks are refused too.
    return AllDigits(s.substr(0, dot)) && AllDigits(s.substr(dot + 1));
}

// A reply quoted in a message: short, and nothing that is not printable.
std::string Quoted(const std::string& body) {
    std::string out;
    // Keeps only the first 40 bytes. Control bytes and bytes of 0x7f and above become '?', so one
    // multi-byte character shows as several '?'.
    for (unsigned char c : body.substr(0, 40)) out += (c < 0x20 || c >= 0x7f) ? '?' : static_cast<char>(c);
    if (body.size() > 40) out += "...";
    return "'" + out + "'";
}

std::string WhatIsMissing(const RateFile& file) {
    switch (file.kind) {
        case RateFile::MonthlyRate: return "rate for " + MonthText({file.year, file.month});
        case RateFile::ExemptionEquivalent: return "exclusion amount for " + std::to_string(file.year);
        case RateFile::UnifiedCredit: return "unified credit for " + std::to_string(file.year);
    }
    // Reached only for a kind outside the three cases, and the message then names nothing.
    return {};
}

std::string HistorySpan(const RateFile& file) {
    if (file.kind == RateFile::MonthlyRate) return MonthText(HistoryFirstMonth()) + " to " + MonthText(HistoryLastMonth());
    return std::to_string(kYears[0].year) + " to " + std::to_string(kYears[kYearCount - 1].year);
}

// substr clamps the count at the end of the string. A part that is not all digits gives nothing,
// so stoi never sees it.
std::optional<int> Number(const std::string& digits, std::size_t from, std::size_t count) {
    const std::string part = digits.substr(from, count);
    if (!AllDigits(part)) return std::nullopt;
    return std::stoi(part);
}

}  // namespace

YearMonth HistoryFirstMonth() { return {kMonths[0].year, kMonths[0].month}; }

YearMonth HistoryLastMonth() { return {kMonths[kMonthCount - 1].year, kMonths[kMonthCount - 1].month}; }

std::optional<std::string> HistoryRateText(YearMonth ym) {
    if (ym.month < 1 || ym.month > 12) return std::nullopt;
    // The subtraction is valid only because kMonths holds consecutive months without gaps. For
    // example, if the history began in January 2016, March 2016 would give offset 2.
    const int offset = Key(ym) - Key(HistoryFirstMonth());  // the months follow one another
    if (offset < 0 || offset >= static_cast<int>(kMonthCount)) return std::nullopt;
    const int tenths = kMonths[offset].tenths;
    // A stored 22 becomes "2.2" and 5 becomes "0.5", so a history rate always has exactly one
    // decimal.
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

std::optional<HistoryYear> HistoryAmounts(int year) {
    for (std::size_t i = 0; i < kYearCount; ++i)
        if (kYears[i].year == year) return kYears[i];
    return std::nullopt;
}

std::string HistoryMark(const RateFile& file, FigureSource source) {
    const std::string what = file.kind == RateFile::MonthlyRate ? MonthText({file.year, file.month}) + " rate"
                                                                : std::to_string(file.year) + " amount";
    return what + (source == FigureSource::BuiltIn ? " from the built-in rate history" : " learnt from a rate server");
}

std::optional<RateFile> RateFileOf(const std::string& url) {
    const auto parsed = ParseHttpUrl(url);
    if (!parsed) return std::nullopt;
    // The query is cut off before the ".rate" test, so ".../2016.rate?x=1" still matches.
    std::string path = parsed->target.substr(0, parsed->target.find('?'));
    const std::string ext = ".rate";
    // The strict comparison refuses a path that is only ".rate", with no name before it.
    if (path.size() <= ext.size() || path.compare(path.size() - ext.size(), ext.size(), ext) != 0) return std::nullopt;
    path.erase(path.size() - ext.size());
    const auto slash = path.rfind('/');
    const std::string name = path.substr(slash + 1);
    const std::string dir = path.substr(0, slash);
    const auto endsWith = [&](const std::string& d) {
        return dir.size() >= d.size() && dir.compare(dir.size() - d.size(), d.size(), d) == 0;
    };

    RateFile file;
    if (endsWith("/7520Rates")) {
        // <month without a leading zero><four-digit year>: 12016, 112016.
        if ((name.size() != 5 && name.size() != 6) || name[0] == '0') return std::nullopt;
        const auto month = Number(name, 0, name.size() - 4);
        const auto year = Number(name, name.size() - 4, 4);
        if (!month || !year || *month < 1 || *month > 12) return std::nullopt;
        file = {RateFile::MonthlyRate, *year, *month};
    } else if (endsWith("/Exemption_equivalent") || endsWith("/Unified_credit")) {
        // Amount files need exactly four digits for the year. Month is stored as 0 for them.
        const auto year = name.size() == 4 ? Number(name, 0, 4) : std::nullopt;
        if (!year) return std::nullopt;
        file = {endsWith("/Unified_credit") ? RateFile::UnifiedCredit : RateFile::ExemptionEquivalent, *year, 0};
    } else {
        return std::nullopt;
    }
    return file;
}

namespace {

std::optional<double> PlainNumberValue(const std::string& body) {
    const std::string text = Trimmed(body);
    // Text longer than 20 characters is refused before strtod. Trimming first lets a body such as
    // "2.2\n" pass.
    if (text.size() > 20 || !IsPlainNumber(text)) return std::nullopt;
    return std::strtod(text.c_str(), nullptr);
}

bool WithinAmountBounds(RateFile::Kind kind, double dollars) {
    // Only whole, finite dollar figures within the kind's bounds pass, so "5450000.5" fails.
    if (!std::isfinite(dollars) || dollars != std::floor(dollars)) return false;
    if (kind == RateFile::UnifiedCredit) return dollars >= kMinUnifiedCredit && dollars <= kMaxUnifiedCredit;
    return dollars >= kMinExclusionAmount && dollars <= kMaxExclusionAmount;
}

}  // namespace

bool IsProperReply(const RateFile& file, const std::string& body) {
    // "Unissued" is proper only for a monthly rate. For an amount file it fails as a non-number.
    if (file.kind == RateFile::MonthlyRate && Trimmed(body) == kUnissuedReply) return true;
    const auto value = PlainNumberValue(body);
    if (!value) return false;
    return file.kind == RateFile::MonthlyRate ? IsPublishedRate(*value) : WithinAmountBounds(file.kind, *value);
}

namespace {

// The figure this computer holds for a file: the built-in history first (it is never overridden),
// then what it has learnt from a rate server.
std::optional<std::pair<std::string, FigureSource>> LocalFigure(const RateFile& file) {
    if (file.kind == RateFile::MonthlyRate) {
        // The history is tried first. The learnt figures are loaded from storage on every call
        // that gets this far.
        if (auto text = HistoryRateText({file.year, file.month})) return std::pair{*text, FigureSource::BuiltIn};
        const LearntFigures learnt = LoadLearntFigures();
        const auto it = learnt.rateTenths.find(Key({file.year, file.month}));
        if (it == learnt.rateTenths.end()) return std::nullopt;
        // Learnt tenths are turned into the same one-decimal text as the history, so SameFigure
        // and callers see one format.
        return std::pair{std::to_string(it->second / 10) + "." + std::to_string(it->second % 10), FigureSource::Learnt};
    }
    const bool exemption = file.kind == RateFile::ExemptionEquivalent;
    if (const auto amounts = HistoryAmounts(file.year))
        return std::pair{std::to_string(exemption ? amounts->exemptionEquivalent : amounts->unifiedCredit),
                         FigureSource::BuiltIn};
    const LearntFigures learnt = LoadLearntFigures();
    const auto& map = exemption ? learnt.exemptionEquivalent : learnt.unifiedCredit;
    const auto it = map.find(file.year);
    if (it == map.end()) return std::nullopt;
    return std::pair{std::to_string(it->second), FigureSource::Learnt};
}

// Keeps what a server told us beyond the built-in history, for the days it cannot be reached.
void Learn(const RateFile& file, const std::string& body) {
    const std::string text = Trimmed(body);
    // "Unissued" and anything that is not a plain number are never stored.
    if (text == kUnissuedReply || !IsPlainNumber(text)) return;
    const auto dot = text.find('.');
    const std::string whole = text.substr(0, dot);
    const std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
    // Fifteen digits at most keeps stoll well inside the range of long long.
    if (whole.empty() || whole.size() > 15) return;
    if (file.kind == RateFile::MonthlyRate) {
        // Only a rate written with exactly one decimal and at most two whole digits is stored:
        // "2.2" becomes 22 tenths. A proper "2.20" or "2" is passed on to the caller but not
        // learnt.
        if (fraction.size() != 1 || whole.size() > 2) return;  // a rate is written with one decimal
        RememberRate({file.year, file.month}, std::stoi(whole) * 10 + (fraction[0] - '0'));
    } else if (fraction.find_first_not_of('0') == std::string::npos) {
        RememberAmount(file.kind == RateFile::ExemptionEquivalent, file.year, std::stoll(whole));
    }
}

// A proper reply says the same as the carried figure: 2.2 and 2.20, 5450000 and 5450000.0.
bool SameFigure(const std::string& body, const std::string& carried) {
    const auto value = PlainNumberValue(body);
    if (!value) return false;
    const double want = std::strtod(carried.c_str(), nullptr);
    // The tolerance is relative, with a floor of 1.0. For a rate this is an absolute 1e-9; for
    // 5450000 it is about 0.0055.
    return std::fabs(*value - want) < 1e-9 * std::max(1.0, std::fabs(want));
}

}  // namespace

HttpReply GetWithHistory(const std::string& url, const HttpGetFunction& get) {
    // The GET runs whatever the URL is. Only a URL that names a rate file gets the checks below;
    // any other reply is returned unchanged.
    const auto file = RateFileOf(url);
    HttpReply reply = get(url);
    if (!file) return reply;
    // What this computer holds: the built-in history (published figures, which never change) first,
    // then what it has learnt from a rate server.
    const auto local = LocalFigure(*file);
    // A learnt figure is never checked against the server's. A proper reply goes to Learn again.
    const bool carried = local && local->second == FigureSource::BuiltIn;

    const auto server = [&] {
        const auto u = ParseHttpUrl(url);
        // Names the server by host and port, or by the whole URL when it cannot be parsed.
        return "The rate server at " + (u ? u->host + ":" + std::to_string(u->port) : url);
    };
    std::string problem;
    if (reply.ok) {
        if (!IsProperReply(*file, reply.body)) {
            problem = server() + " sent " + Quoted(reply.body) + ", which is not " +
                      (file->kind == RateFile::MonthlyRate ? "a published rate" : "a possible amount");
        } else if (Trimmed(reply.body) == kUnissuedReply) {
            // A server that has not been given the month yet, while this computer may have it.
            if (!local) return reply;
            problem = server() + " sent 'Unissued': it has not been given the " + WhatIsMissing(*file) + " yet";
        } else if (carried && !SameFigure(reply.body, local->first)) {
            // A figure that has been published does not change: the server is wrong (or not ours).
            problem = server() + " sent " + Quoted(reply.body) + " as the " + WhatIsMissing(*file) +
                      ", which differs from the published " + local->first;
        } else {
            // A body that matches a built-in figure is not stored again.
            if (!carried) Learn(*file, reply.body);
            return reply;
        }
    } else {
        // This fallback message covers a failed reply that carries no error text of its own.
        problem = reply.error.empty() ? "The rate server did not answer the request for " + url : reply.error;
    }

    HttpReply out;
    if (local) {
        // The local figure counts as a success, but error still holds the server's problem and
        // note tells where the figure came from. Callers can show both.
        out.ok = true;
        out.status = reply.status;
        out.body = local->first;
        out.note = HistoryMark(*file, local->second);
        out.error = problem;  // why the server's answer was not used
        return out;
    }
    // ok stays false and body stays empty. status keeps whatever the server sent, which is 0 when
    // no reply arrived.
    out.status = reply.status;
    // A rate can be typed into its box; an exclusion amount or a credit has no field to type it in.
    out.error = problem + ". The built-in rate history (" + HistorySpan(*file) + ") has no " + WhatIsMissing(*file) +
                (file->kind == RateFile::MonthlyRate
                     ? " either, nor has this computer learnt it from a rate server: enter it yourself, or ask again "
                       "when the rate server answers."
                     : " either, nor has this computer learnt it from a rate server: ask again once the rate server "
                       "publishes it.");
    return out;
}

HttpReply HttpGetWhenOnline(const std::string& url) {
    // Checking first means an offline machine gets an immediate ok=false, with status 0, instead
    // of waiting out the connect time-out.
    if (!IsOnline(url)) {
        HttpReply reply;
        reply.error = "This computer is not connected to a network";
        return reply;
    }
    return HttpGet(url);
}

}  // namespace arvale::rates
