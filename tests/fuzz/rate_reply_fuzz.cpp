// Fuzz target: the rate client's handling of what comes back, and its reading of addresses.
//   byte 0       which file is asked for: a month or a year, inside the built-in history or not
//   byte 1       how the request ended: a reply with a status, or a failure of the connection
//   the rest     the reply's body; also read as an address by ParseHttpUrl
// Checked, besides the sanitizers' findings:
// - what reaches a window is either a failure with a message, or a figure a window may use: for a
//   month or year the history carries, exactly the carried figure; otherwise "Unissued", a published
//   rate or a whole amount within the bounds;
// - an address ParseHttpUrl takes has a scheme http or https, a host, a port 1 .. 65535 and a target
//   beginning with "/", and written out again it reads back the same.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "rates/rate_client.h"
#include "rates/rate_history.h"

namespace {

using namespace arvale::rates;

[[noreturn]] void Broken(const char* what) {
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}

void CheckUrl(const std::string& text) {
    const auto u = ParseHttpUrl(text);
    if (!u) return;
    if (u->scheme != "http" && u->scheme != "https") Broken("a scheme other than http or https");
    if (u->host.empty()) Broken("an address without a host");
    if (u->port < 1 || u->port > 65535) Broken("a port out of range");
    if (u->target.empty() || u->target.front() != '/') Broken("a target that is no path");
    const bool v6 = u->host.find(':') != std::string::npos;
    const auto again = ParseHttpUrl(u->scheme + "://" + (v6 ? "[" + u->host + "]" : u->host) + ":" +
                                    std::to_string(u->port) + u->target);
    if (!again || again->host != u->host || again->port != u->port || again->target != u->target ||
        again->scheme != u->scheme)
        Broken("an address does not read back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::string body(reinterpret_cast<const char*>(data) + 2, size - 2);
    CheckUrl(body);

    const std::string base = "http://127.0.0.1:8520/";
    const YearMonth first = HistoryFirstMonth(), last = HistoryLastMonth();
    std::string url;
    RateFile file;
    switch (data[0] % 6) {
        case 0: file = {RateFile::MonthlyRate, 2016, 1}; break;                 // carried
        case 1: file = {RateFile::MonthlyRate, last.year + 1, last.month}; break;  // not yet
        case 2: file = {RateFile::MonthlyRate, first.year - 1, 12}; break;      // before the history
        case 3: file = {RateFile::ExemptionEquivalent, 2016, 0}; break;
        case 4: file = {RateFile::UnifiedCredit, 2016, 0}; break;
        default: file = {data[0] & 0x40 ? RateFile::UnifiedCredit : RateFile::ExemptionEquivalent, 2999, 0}; break;
    }
    url = file.kind == RateFile::MonthlyRate       ? MonthlyRateUrl(file.year, file.month, base)
          : file.kind == RateFile::UnifiedCredit ? UnifiedCreditUrl(file.year, base)
                                                 : ExemptionEquivalentUrl(file.year, base);

    const int outcome = data[1] % 4;
    const HttpReply reply = GetWithHistory(url, [&](const std::string&) {
        HttpReply r;
        if (outcome == 3) {
            r.error = "Could not connect to the rate server";
            return r;
        }
        r.status = outcome == 2 ? 404 : 200;
        r.ok = r.status == 200;
        r.body = body;
        if (!r.ok) r.error = "HTTP 404 Not Found";
        return r;
    });

    if (!reply.ok) {
        if (reply.error.empty()) Broken("a failure without a message");
        return 0;
    }
    std::optional<std::string> carried;
    if (file.kind == RateFile::MonthlyRate) carried = HistoryRateText({file.year, file.month});
    else if (const auto a = HistoryAmounts(file.year))
        carried = std::to_string(file.kind == RateFile::UnifiedCredit ? a->unifiedCredit : a->exemptionEquivalent);
    if (carried) {
        if (reply.body != *carried && std::strtod(reply.body.c_str(), nullptr) != std::strtod(carried->c_str(), nullptr))
            Broken("a carried figure is overruled by the server");
        if (reply.body != *carried && !IsProperReply(file, reply.body)) Broken("an improper figure is taken");
        return 0;
    }
    if (!IsProperReply(file, reply.body)) Broken("an improper figure is taken");
    return 0;
}
