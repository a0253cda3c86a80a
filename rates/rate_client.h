// Client side of the rate server: its address, the file and page addresses,
// one blocking HTTP GET with time-outs, the online check and the yearly
// exemption equivalent and unified credit.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace arvale::rates {

// Base address of the rate server, always ending in "/": the environment
// variable ARVALE_RATE_SERVER when set and not empty, else the address the
// program was configured with (its settings), else the local default.
inline constexpr const char* kDefaultRateServer = "http://127.0.0.1:8520/";
std::string RateServerBase();
// The configured address; empty restores the default. Not checked here (ParseHttpUrl does that).
void SetConfiguredRateServer(const std::string& base);
bool RateServerFromEnvironment();  // ARVALE_RATE_SERVER is set and not empty

// Addresses below a base address (RateServerBase() unless given). Months are
// 1 .. 12 and years 1 .. 9999 (written with four digits); others throw
// std::out_of_range.
std::string MonthlyRateUrl(int year, int month, const std::string& base = RateServerBase());
std::string ExemptionEquivalentUrl(int year, const std::string& base = RateServerBase());
std::string UnifiedCreditUrl(int year, const std::string& base = RateServerBase());
std::string Section7520PageUrl(const std::string& base = RateServerBase());  // 7520.htm
std::string CgaRatesPageUrl(const std::string& base = RateServerBase());     // CgaRates.htm
std::string HomePageUrl(const std::string& base = RateServerBase());         // the site itself

struct ParsedUrl {
    std::string scheme;  // "http" or "https"
    std::string host;    // without the brackets of an IPv6 literal
    int port = 0;
    std::string target;  // path and query, at least "/"
};

// Parses an absolute http:// or https:// address; on failure returns nothing
// and, when error is given, says what is wrong.
std::optional<ParsedUrl> ParseHttpUrl(const std::string& url, std::string* error = nullptr);

struct HttpReply {
    bool ok = false;    // true only for a complete 200 reply
    int status = 0;     // HTTP status, 0 when no reply arrived
    std::string body;
    std::string error;  // human-readable reason when !ok
    // Set when the figure did not come from the rate server: where it came from (see rate_history.h).
    std::string note{};
};

// One GET with a new client object. The two time-outs together are one deadline
// from connect to the last byte, whatever the server sends or withholds; every failure (bad address, refused or timed-out connection, no
// answer, a status other than 200, an oversized reply) comes back as ok=false
// with a message for the user.
HttpReply HttpGet(const std::string& url,
                  std::chrono::milliseconds connectTimeout = std::chrono::seconds(3),
                  std::chrono::milliseconds readTimeout = std::chrono::seconds(5));

// The window layer injects its own GET (tests record, the GUI uses HttpGet).
using HttpGetFunction = std::function<HttpReply(const std::string& url)>;
HttpReply DefaultHttpGet(const std::string& url);

// True when a network interface other than loopback is up, or when the rate
// server lives on this machine (127.x.x.x, localhost, ::1) so no network is needed.
bool IsOnline();
bool IsOnline(const std::string& rateServerBase);
bool IsLocalHost(const std::string& host);
bool HasNonLoopbackInterfaceUp();

// GET of one month's rate text ("2.2" or "Unissued").
HttpReply FetchMonthlyRateText(int year, int month, const HttpGetFunction& get = DefaultHttpGet,
                               const std::string& base = RateServerBase());

struct ExclusionAndCredit {
    bool ok = false;
    double exemptionEquivalent = 0;
    double unifiedCredit = 0;
    std::string error;  // the HTTP error, or the conversion message of a body that is not a number
    std::string note{};  // the mark of figures taken from the built-in rate history, else empty
};

// GETs Exemption_equivalent/<year>.rate and Unified_credit/<year>.rate, one
// client object per request. Callers check IsOnline() first.
ExclusionAndCredit FetchExclusionAndCredit(int year, const HttpGetFunction& get = DefaultHttpGet,
                                           const std::string& base = RateServerBase());

}  // namespace arvale::rates
