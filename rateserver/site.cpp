/*
 * Answers request paths for the rate server from a RateData held in memory. The constructor builds
 * the three HTML pages once. Answer compares the path with those pages, then hands the rest of the
 * "/7520Rates/", "/Exemption_equivalent/" or "/Unified_credit/" path to MonthlyRate or YearAmount.
 * Any path that is not matched gets a default SiteReply, which is a 404 "Not found". PathOf and
 * IsTraversal work on the raw request target. PathOf strips the query and fragment and
 * percent-decodes the rest. IsTraversal looks for "..", backslashes and NUL bytes through repeated
 * decoding.
 */
#include "site.h"

#include <array>
#include <cctype>
#include <utility>

namespace arvale::rated {

namespace {

const std::array<const char*, 12> kMonthAbbrev = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const std::array<const char*, 12> kMonthNames = {"January", "February", "March",     "April",
                                                 "May",     "June",     "July",      "August",
                                                 "September", "October", "November", "December"};

constexpr const char* kHtml = "text/html; charset=utf-8";

const char* kStyle =
    "<style>body{font-family:sans-serif;max-width:60em;margin:2em auto;padding:0 1em;color:#222}"
    "table{border-collapse:collapse}td,th{border:1px solid #aaa;padding:.2em .5em;text-align:right}"
    "th{background:#eef}nav a{margin-right:1em}</style>";

std::string PageStart(const std::string& title) {
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + title + "</title>" +
           kStyle + "</head><body>\n<nav><a href=\"/\">Arvale</a><a href=\"/7520.htm\">Section 7520 rates</a>"
                    "<a href=\"/CgaRates.htm\">Gift annuity rates</a></nav>\n<h1>" +
           title + "</h1>\n";
}

const char* kPageEnd = "</body></html>\n";

// key % 12 picks the month name and key / 12 the year: 24192 gives "January 2016".
std::string MonthText(int key) { return std::string(kMonthNames[key % 12]) + " " + std::to_string(key / 12); }

SiteReply Text(std::string body) { return {200, "text/plain; charset=utf-8", std::move(body)}; }

bool Digits(const std::string& s) {
    if (s.empty()) return false;
    for (unsigned char c : s)
        if (!std::isdigit(c)) return false;
    return true;
}

// "2016.rate" -> 2016; anything else -> -1.
int YearOfFile(const std::string& name) {
    const std::string ext = ".rate";
    // Only names of exactly nine characters ending in ".rate" pass; "16.rate" or "2016.txt" give
    // -1, which matches no year in the amounts map.
    if (name.size() != 4 + ext.size() || name.compare(4, ext.size(), ext) != 0) return -1;
    const std::string year = name.substr(0, 4);
    return Digits(year) ? std::stoi(year) : -1;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string PercentDecode(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A "%" needs two hex digits after it. "%4" at the end or "%zz" is copied unchanged, "%2e"
        // becomes "." and "%00" becomes a NUL byte.
        if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string BuildHomePage(const RateData& data) {
    // Reads the first and last entries of both maps, relying on LoadRateData refusing empty files.
    std::string p = PageStart("Arvale");
    p += "<p>Arvale is a desktop calculator suite for United States estate, gift and charitable planning: "
         "actuarial factors for lives and terms of years, charitable remainder and lead trusts, gift "
         "annuities, grantor trusts, private annuities, the estate and gift tax, and financial and "
         "calendar utilities.</p>\n"
         "<p>This server supplies the figures the program fetches when it is online:</p>\n<ul>"
         "<li><a href=\"/7520.htm\">The Section 7520 rate of every month</a> from " +
         MonthText(data.FirstKey()) + " to " + MonthText(data.LastKey()) +
         ", also as plain-text files <code>/7520Rates/&lt;month&gt;&lt;year&gt;.rate</code> "
         "(January 2016 is <code>12016.rate</code>).</li>"
         "<li>The basic exclusion amount and the unified credit of each year from " +
         std::to_string(data.amounts.begin()->first) + " to " + std::to_string(data.amounts.rbegin()->first) +
         ": <code>/Exemption_equivalent/&lt;year&gt;.rate</code> and "
         "<code>/Unified_credit/&lt;year&gt;.rate</code>.</li>"
         "<li><a href=\"/CgaRates.htm\">A note on charitable gift annuity rates</a>.</li></ul>\n";
    return p + kPageEnd;
}

std::string BuildHistoryPage(const RateData& data) {
    std::string p = PageStart("Section 7520 rates");
    p += "<p>The Section 7520 rate of a month is 120 percent of the federal mid-term rate for that month, "
         "rounded to the nearest two-tenths of one percent. Figures in percent; the latest published month is " +
         MonthText(data.LastKey()) + ".</p>\n<table>\n<tr><th>Year</th>";
    for (const char* m : kMonthAbbrev) p += std::string("<th>") + m + "</th>";
    p += "</tr>\n";
    const int firstYear = data.FirstKey() / 12;
    const int lastYear = data.LastKey() / 12;
    // Newest year first. A month with no entry, one before the first or after the last published
    // month, leaves its cell empty.
    for (int year = lastYear; year >= firstYear; --year) {
        p += "<tr><th>" + std::to_string(year) + "</th>";
        for (int month = 1; month <= 12; ++month) {
            const auto it = data.rateTenths.find(RateData::Key(year, month));
            p += "<td>" + (it == data.rateTenths.end() ? std::string() : RateText(it->second)) + "</td>";
        }
        p += "</tr>\n";
    }
    p += "</table>\n";
    return p + kPageEnd;
}

std::string BuildGiftAnnuityPage() {
    std::string p = PageStart("Charitable gift annuity rates");
    p += "<p>A charitable gift annuity is a contract: the donor gives cash or property to a charity, and the "
         "charity promises fixed payments for one or two lives. The annuity rate, the yearly payment as a "
         "percentage of the gift, depends on the age of each annuitant when payments begin.</p>\n"
         "<p>Most charities do not set their own rates. They follow the suggested maximum rates that the "
         "American Council on Gift Annuities publishes from time to time. These rates are meant to leave "
         "the charity, on average, about half of the original gift when the contract ends, and they are "
         "kept well below commercial annuity rates. A charity may offer less than the suggested rate, and "
         "some states regulate the rates charities may offer to their residents.</p>\n"
         "<p>The suggested rates are not tax figures. The tax deduction for a gift annuity depends on the "
         "Section 7520 rate of the month of the gift (or of either of the two months before), the "
         "annuitants' ages and the mortality table in force.</p>\n"
         "<p>The gift annuity calculators of Arvale therefore take the annuity rate (or the yearly payment) "
         "as an input: enter the rate the charity has agreed to pay, taken from the current suggested rate "
         "tables or from the charity's own schedule. The calculators then work out the deduction, the "
         "annuity's value and the taxation of each payment.</p>\n";
    return p + kPageEnd;
}

}  // namespace

std::string PathOf(const std::string& rawTarget) {
    // The query and fragment are cut before decoding, so an encoded "%3F" stays part of the path.
    return PercentDecode(rawTarget.substr(0, rawTarget.find_first_of("?#")));
}

bool IsTraversal(const std::string& rawTarget) {
    std::string s = rawTarget;
    // Decode until nothing changes, so "%252e%252e" is caught as well as "%2e%2e".
    for (int round = 0; round < 8; ++round) {
        if (s.find("..") != std::string::npos || s.find('\\') != std::string::npos ||
            s.find('\0') != std::string::npos)
            return true;
        std::string decoded = PercentDecode(s);
        if (decoded == s) return false;
        s = std::move(decoded);
    }
    // A target that still changes after eight rounds is treated as traversal.
    return true;  // nested encodings this deep are not an honest request
}

// The pages are built from data_, not from the moved-from data. This depends on data_ being
// declared before the page members in Site.
Site::Site(RateData data)
    : data_(std::move(data)),
      homePage_(BuildHomePage(data_)),
      historyPage_(BuildHistoryPage(data_)),
      giftAnnuityPage_(BuildGiftAnnuityPage()) {}

SiteReply Site::Answer(const std::string& path) const {
    if (path == "/" || path == "/index.htm" || path == "/index.html") return {200, kHtml, homePage_};
    if (path == "/7520.htm") return {200, kHtml, historyPage_};
    if (path == "/CgaRates.htm") return {200, kHtml, giftAnnuityPage_};

    const auto under = [&](const std::string& dir) { return path.rfind(dir, 0) == 0; };
    // The substr offsets are the prefix lengths: 11 for "/7520Rates/", 22 for
    // "/Exemption_equivalent/" and 16 for "/Unified_credit/".
    if (under("/7520Rates/")) return MonthlyRate(path.substr(11));
    if (under("/Exemption_equivalent/")) return YearAmount(path.substr(22), true);
    if (under("/Unified_credit/")) return YearAmount(path.substr(16), false);
    return {};
}

SiteReply Site::MonthlyRate(const std::string& name) const {
    // <month 1..12 without a leading zero><four-digit year>.rate: 12016.rate, 112016.rate.
    const std::string ext = ".rate";
    // The name must be longer than ".rate" and end with it.
    if (name.size() <= ext.size() || name.compare(name.size() - ext.size(), ext.size(), ext) != 0) return {};
    const std::string digits = name.substr(0, name.size() - ext.size());
    // Five or six digits with no leading zero: "12016" reads as month 1 of 2016 and "122016" as
    // month 12; "012016" is refused.
    if (!Digits(digits) || (digits.size() != 5 && digits.size() != 6) || digits[0] == '0') return {};
    const int month = std::stoi(digits.substr(0, digits.size() - 4));
    const int year = std::stoi(digits.substr(digits.size() - 4));
    // "132016" parses as month 13 and is refused here.
    if (month < 1 || month > 12) return {};

    const int key = RateData::Key(year, month);
    if (const auto it = data_.rateTenths.find(key); it != data_.rateTenths.end()) return Text(RateText(it->second));
    // A month after the last one loaded answers 200 with "Unissued". A month before the first, or
    // a gap inside the range, is a 404.
    if (key > data_.LastKey()) return Text("Unissued");
    return {};
}

SiteReply Site::YearAmount(const std::string& name, bool exemption) const {
    const int year = YearOfFile(name);
    const auto it = data_.amounts.find(year);
    // This also covers YearOfFile's -1 for a malformed name.
    if (it == data_.amounts.end()) return {};
    return Text(std::to_string(exemption ? it->second.exemptionEquivalent : it->second.unifiedCredit));
}

}  // namespace arvale::rated
