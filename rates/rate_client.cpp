/*
 * Builds the rate server's addresses, checks http and https URLs, and makes one bounded GET with
 * cpp-httplib that turns every failure into a one-line message for the user. HttpGet parses the
 * URL, blocks SIGPIPE on the calling thread, and runs the request alongside a watchdog thread that
 * stops the client once the connect and read time-outs together have passed; it also caps the body
 * size. The server base comes from ARVALE_RATE_SERVER, then from the value given to
 * SetConfiguredRateServer, then from the built-in default. The fetch helpers take the GET as a
 * function argument, so callers choose what does the request.
 */
#include "rates/rate_client.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <signal.h>
#include <sys/socket.h>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "core/numbers.h"

namespace arvale::rates {

namespace {

// A rate or an amount is a few bytes; anything this large is not a rate server.
constexpr std::size_t kMaxReplyBytes = 1 << 20;

// An empty base becomes "/".
std::string WithTrailingSlash(std::string base) {
    if (base.empty() || base.back() != '/') base += '/';
    return base;
}

// Years are padded to four digits: 726 becomes "0726". A year outside 1..9999 throws out_of_range,
// which reaches the caller of the URL builders.
std::string FourDigitYear(int year) {
    if (year < 1 || year > 9999) throw std::out_of_range("year " + std::to_string(year) + " is not 1 .. 9999");
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04d", year);
    return buf;
}

std::string ToLower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Only the characters are checked, not the label structure, so "a..b" or "-x" pass this test.
bool IsHostNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

// "127.0.0.1:8520", "[::1]:8520": how the user is told which server failed.
std::string HostPort(const ParsedUrl& u) {
    const bool v6 = u.host.find(':') != std::string::npos;
    return (v6 ? "[" + u.host + "]" : u.host) + ":" + std::to_string(u.port);
}

// Whole seconds are printed as an integer, and only exactly 1000 ms is singular. Otherwise three
// decimals are printed and trailing zeros are trimmed: 1500 gives "1.5 seconds" and 250 gives
// "0.25 seconds". Since n % 1000 is not 0, a non-zero decimal always stops the trimming before the
// dot.
std::string SecondsText(std::chrono::milliseconds ms) {
    const long long n = ms.count();
    if (n % 1000 == 0) return std::to_string(n / 1000) + (n == 1000 ? " second" : " seconds");
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", n / 1000.0);
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    return s + " seconds";
}

// Used only when the server sent no reason phrase. An unlisted status gives an empty string, so
// the message is just "HTTP <status>".
std::string ReasonPhrase(int status) {
    switch (status) {
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 304: return "Not Modified";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 408: return "Request Timeout";
        case 413: return "Payload Too Large";
        case 414: return "URI Too Long";
        case 429: return "Too Many Requests";
        case 431: return "Request Header Fields Too Large";
        case 500: return "Internal Server Error";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        default: return "";
    }
}

// Used only after a failed connect, to tell an unknown host name from a refused connection.
bool HostResolves(const std::string& host) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &result);
    if (result) freeaddrinfo(result);
    return rc == 0;
}

// Writing to a socket the server has closed raises SIGPIPE, whose default
// action ends the program. Block it on this thread for the request and drop a
// pending one afterwards, without touching the process-wide disposition.
class SigpipeBlock {
public:
    SigpipeBlock() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
    }
    // A pending SIGPIPE is drained only when this object did the blocking. If the caller already
    // had SIGPIPE blocked, any pending one belongs to the caller and is left alone. sigtimedwait
    // with a zero wait consumes one pending signal and is retried on EINTR; only then is the old
    // mask restored.
    ~SigpipeBlock() {
        sigset_t pending;
        sigpending(&pending);
        if (sigismember(&pending, SIGPIPE) && !sigismember(&previous_, SIGPIPE)) {
            const timespec zero{0, 0};
            while (sigtimedwait(&pipe_, nullptr, &zero) == -1 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    SigpipeBlock(const SigpipeBlock&) = delete;
    SigpipeBlock& operator=(const SigpipeBlock&) = delete;

private:
    // pipe_ holds SIGPIPE alone; previous_ is the thread's mask from before, which the destructor
    // restores.
    sigset_t pipe_{};
    sigset_t previous_{};
};

}  // namespace

namespace {
// One process-wide base, empty until SetConfiguredRateServer sets one. RateServerBase treats empty
// as not configured.
std::string& ConfiguredBase() {
    static std::string base;
    return base;
}
}  // namespace

void SetConfiguredRateServer(const std::string& base) { ConfiguredBase() = base; }

// A variable that is set but empty counts as unset, and the configured or default server is used
// instead.
bool RateServerFromEnvironment() {
    const char* env = std::getenv("ARVALE_RATE_SERVER");
    return env != nullptr && *env != '\0';
}

// The default is returned exactly as declared; only the two user-given bases get a trailing slash
// added.
std::string RateServerBase() {
    if (RateServerFromEnvironment()) return WithTrailingSlash(std::getenv("ARVALE_RATE_SERVER"));
    if (!ConfiguredBase().empty()) return WithTrailingSlash(ConfiguredBase());
    return kDefaultRateServer;
}

// The month has no leading zero and the year always has four digits: November 2026 gives
// "7520Rates/112026.rate" and March 2026 gives "32026.rate".
std::string MonthlyRateUrl(int year, int month, const std::string& base) {
    if (month < 1 || month > 12) throw std::out_of_range("month " + std::to_string(month) + " is not 1 .. 12");
    return WithTrailingSlash(base) + "7520Rates/" + std::to_string(month) + FourDigitYear(year) + ".rate";
}

std::string ExemptionEquivalentUrl(int year, const std::string& base) {
    return WithTrailingSlash(base) + "Exemption_equivalent/" + FourDigitYear(year) + ".rate";
}

std::string UnifiedCreditUrl(int year, const std::string& base) {
    return WithTrailingSlash(base) + "Unified_credit/" + FourDigitYear(year) + ".rate";
}

std::string Section7520PageUrl(const std::string& base) { return WithTrailingSlash(base) + "7520.htm"; }
std::string CgaRatesPageUrl(const std::string& base) { return WithTrailingSlash(base) + "CgaRates.htm"; }
std::string HomePageUrl(const std::string& base) { return WithTrailingSlash(base); }

// On failure, the reason is stored in *error when a pointer is given, and nullopt is returned. The
// first byte check rejects blanks, control bytes and all non-ASCII bytes, so an international host
// name must be given in its ASCII form.
std::optional<ParsedUrl> ParseHttpUrl(const std::string& url, std::string* error) {
    const auto fail = [&](const std::string& why) -> std::optional<ParsedUrl> {
        if (error) *error = why;
        return std::nullopt;
    };
    for (unsigned char c : url) {
        if (c <= ' ' || c >= 0x7f) return fail("the address contains a blank or a control character");
    }
    const auto sep = url.find("://");
    if (sep == std::string::npos) return fail("it does not start with http://");
    ParsedUrl u;
    u.scheme = ToLower(url.substr(0, sep));
    if (u.scheme != "http" && u.scheme != "https") return fail("only http:// and https:// addresses are supported");

    const std::size_t authStart = sep + 3;
    // The authority ends at the first '/', '?' or '#', or at the end of the string.
    const std::size_t authEnd = url.find_first_of("/?#", authStart);
    const std::string authority =
        url.substr(authStart, authEnd == std::string::npos ? std::string::npos : authEnd - authStart);
    if (authority.find('@') != std::string::npos) return fail("user names in the address are not supported");

    std::string portText;
    // A zone suffix such as "%eth0" makes inet_pton fail, so it is refused.
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string::npos) return fail("an IPv6 address lacks its closing ']'");
        u.host = authority.substr(1, close - 1);
        in6_addr probe{};
        if (inet_pton(AF_INET6, u.host.c_str(), &probe) != 1) return fail("'" + u.host + "' is not an IPv6 address");
        const std::string rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return fail("unexpected text after the IPv6 address");
            portText = rest.substr(1);
            if (portText.empty()) return fail("the port number is missing");
        }
    } else {
        // The first colon ends the host. An IPv6 address written without brackets therefore leaves
        // an empty host or port text that is not a number, and is refused either way.
        const auto colon = authority.find(':');
        u.host = authority.substr(0, colon);
        if (colon != std::string::npos) {
            portText = authority.substr(colon + 1);
            if (portText.empty()) return fail("the port number is missing");
        }
        if (!std::all_of(u.host.begin(), u.host.end(), IsHostNameChar))
            return fail("'" + u.host + "' is not a host name");
    }
    if (u.host.empty()) return fail("the host name is missing");

    if (portText.empty()) {
        u.port = u.scheme == "https" ? 443 : 80;
    } else {
        // At most five digits are allowed, so stoi cannot overflow. The range test then rejects
        // "0" and "99999"; "08520" is read as 8520.
        if (portText.size() > 5 || !std::all_of(portText.begin(), portText.end(), [](unsigned char c) {
                return std::isdigit(c);
            }))
            return fail("'" + portText + "' is not a port number");
        u.port = std::stoi(portText);
        if (u.port < 1 || u.port > 65535) return fail("port " + portText + " is not 1 .. 65535");
    }

    u.target = authEnd == std::string::npos ? "/" : url.substr(authEnd);
    if (const auto hash = u.target.find('#'); hash != std::string::npos) u.target.erase(hash);
    if (u.target.empty() || u.target.front() != '/') u.target.insert(0, "/");
    return u;
}

// Failures are reported in reply.error instead of being thrown. ok is true only for status 200.
HttpReply HttpGet(const std::string& url, std::chrono::milliseconds connectTimeout,
                  std::chrono::milliseconds readTimeout) {
    using clock = std::chrono::steady_clock;
    HttpReply reply;
    std::string why;
    const auto u = ParseHttpUrl(url, &why);
    if (!u) {
        reply.error = "Invalid rate server address '" + url + "': " + why;
        return reply;
    }
    const std::string where = HostPort(*u);
    // Zero or negative time-outs are raised to 1 ms.
    connectTimeout = std::max(connectTimeout, std::chrono::milliseconds(1));
    readTimeout = std::max(readTimeout, std::chrono::milliseconds(1));

    // Declared before the client and the watchdog, so SIGPIPE stays blocked until the watchdog has
    // been joined and the client is gone.
    SigpipeBlock noSigpipe;
    httplib::Client client(u->scheme + "://" + where);
    // Splits milliseconds into seconds and microseconds: 2500 ms becomes 2 s and 500000 us. The
    // write time-out reuses the read time-out.
    const auto split = [](std::chrono::milliseconds ms, auto&& set) {
        set(static_cast<time_t>(ms.count() / 1000), static_cast<time_t>((ms.count() % 1000) * 1000));
    };
    split(connectTimeout, [&](time_t s, time_t us) { client.set_connection_timeout(s, us); });
    split(readTimeout, [&](time_t s, time_t us) { client.set_read_timeout(s, us); });
    split(readTimeout, [&](time_t s, time_t us) { client.set_write_timeout(s, us); });
    // With redirects not followed, a 301 comes back as a non-200 status and is reported as "HTTP
    // 301 Moved Permanently".
    client.set_keep_alive(false);
    client.set_follow_location(false);

    // The read time-out restarts with every packet; a server that trickles its
    // reply, its status line and headers included, must still not hold the window
    // longer than the two time-outs. A watchdog shuts the connection down at the
    // deadline, whatever the request is waiting for.
    const auto start = clock::now();
    const auto deadline = start + connectTimeout + readTimeout;
    bool tooLarge = false;
    std::atomic<bool> tooSlow{false};
    std::mutex watchMutex;
    std::condition_variable watchWake;
    bool finished = false;
    // If finished turns true before the deadline, the thread returns without touching the client.
    // The lock is released around each stop() so that JoinWatchdog can set finished while a stop
    // is under way. stop() is repeated every 20 ms until the request has returned.
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(watchMutex);
        if (watchWake.wait_until(lock, deadline, [&] { return finished; })) return;
        tooSlow = true;
        // The connection may still be in the making when the deadline strikes: repeat
        // until the request has given up.
        do {
            lock.unlock();
            client.stop();
            lock.lock();
        } while (!watchWake.wait_for(lock, std::chrono::milliseconds(20), [&] { return finished; }));
    });
    // Joins the watchdog on every way out of the request, including an exception from Get; a
    // std::thread destroyed while joinable would call std::terminate. finished is set under the
    // mutex before the notify, so the watchdog's predicate cannot miss it.
    struct JoinWatchdog {
        std::thread& thread;
        std::mutex& mutex;
        std::condition_variable& wake;
        bool& finished;
        ~JoinWatchdog() {
            {
                std::lock_guard<std::mutex> lock(mutex);
                finished = true;
            }
            wake.notify_all();
            thread.join();
        }
    };
    // The join happens before result is returned, so tooSlow and tooLarge are final when they are
    // read below.
    auto result = [&] {
        JoinWatchdog join{watchdog, watchMutex, watchWake, finished};
        return client.Get(
        u->target,
        [&](const httplib::Response&) {
            // Called once the status line and headers are in. Returning false cancels the request.
            if (clock::now() > deadline) tooSlow = true;
            return !tooSlow;
        },
        [&](const char* data, std::size_t length) {
            // The size is checked before appending, so the body never grows past kMaxReplyBytes.
            if (reply.body.size() + length > kMaxReplyBytes) {
                tooLarge = true;
                return false;
            }
            if (clock::now() > deadline) {
                tooSlow = true;
                return false;
            }
            reply.body.append(data, length);
            return true;
        });
    }();
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - start);

    // An overall time-out wins over whatever error stop() made the library report. The partial
    // body is cleared in every failure case.
    if (!result && tooSlow) {
        reply.body.clear();
        reply.error = "The rate server at " + where + " did not complete its answer within " +
                      SecondsText(connectTimeout + readTimeout);
        return reply;
    }
    if (!result) {
        reply.body.clear();
        switch (result.error()) {
            case httplib::Error::Connection:
                // The library keeps the socket error to itself; on this machine a
                // failed connect can only be a refusal, elsewhere the route may be down too.
                reply.error = "Could not connect to the rate server at " + where +
                              (IsLocalHost(u->host)       ? ": connection refused"
                               : HostResolves(u->host) ? ": connection refused or host unreachable"
                                                       : ": host name not found");
                break;
            case httplib::Error::ConnectionTimeout:
                reply.error = "Could not connect to the rate server at " + where + " within " +
                              SecondsText(connectTimeout);
                break;
            // elapsed runs from before the connect, so it includes connection time. With a
            // 5-second read limit, a read failure after 4.95 seconds or more is reported as no
            // answer in time.
            case httplib::Error::Read:
                // A read that ran out of time looks like a closed connection to the library.
                if (elapsed + std::chrono::milliseconds(50) >= readTimeout)
                    reply.error = "The rate server at " + where + " did not answer within " + SecondsText(readTimeout);
                else
                    reply.error = "The rate server at " + where + " closed the connection without an answer";
                break;
            case httplib::Error::Write:
                // The server took the connection and dropped it before the request was out:
                // to the user that is the same as hanging up without an answer.
                reply.error = "The rate server at " + where + " closed the connection without an answer";
                break;
            // Canceled comes from one of the two handlers above returning false; tooLarge tells
            // which limit was hit.
            case httplib::Error::Canceled:
                if (tooLarge)
                    reply.error = "The reply of the rate server at " + where + " is too large";
                else  // the overall limit: a reply trickled in too slowly to finish in time
                    reply.error = "The rate server at " + where + " did not complete its answer within " +
                                  SecondsText(connectTimeout + readTimeout);
                break;
            case httplib::Error::SSLConnection:
            case httplib::Error::SSLLoadingCerts:
            case httplib::Error::SSLServerVerification:
                reply.error = "Secure connection to the rate server at " + where + " failed (" +
                              httplib::to_string(result.error()) + ")";
                break;
            default:
                reply.error = "Request to the rate server at " + where + " failed (" +
                              httplib::to_string(result.error()) + ")";
                break;
        }
        return reply;
    }

    reply.status = result->status;
    // The body received so far stays in reply.body, but ok remains false.
    if (reply.status != 200) {
        // The server's own reason phrase is quoted briefly: it is whatever the server chose to send.
        std::string reason = result->reason.empty() ? ReasonPhrase(reply.status) : BriefText(result->reason);
        reply.error = "HTTP " + std::to_string(reply.status) + (reason.empty() ? "" : " " + reason);
        return reply;
    }
    // Any status other than 200, such as 204, was already returned as an error above.
    reply.ok = true;
    return reply;
}

// Uses HttpGet's default time-outs.
HttpReply DefaultHttpGet(const std::string& url) { return HttpGet(url); }

// Case-insensitive, with or without brackets. It matches "localhost" or "localhost.", any IPv4
// address 127.x.x.x, and the IPv6 loopback; a name such as "a.localhost" does not match.
bool IsLocalHost(const std::string& hostIn) {
    std::string host = ToLower(hostIn);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (host == "localhost" || host == "localhost.") return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

// Stops at the first interface that is up, is not a loopback and has an address. If getifaddrs
// fails, the machine is taken to be offline.
bool HasNonLoopbackInterfaceUp() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool up = false;
    for (const ifaddrs* it = list; it != nullptr && !up; it = it->ifa_next) {
        if (it->ifa_addr == nullptr) continue;
        up = (it->ifa_flags & IFF_UP) && !(it->ifa_flags & IFF_LOOPBACK);
    }
    freeifaddrs(list);
    return up;
}

// A loopback server counts as reachable with no network at all. An address that does not parse
// falls through to the interface check.
bool IsOnline(const std::string& rateServerBase) {
    if (const auto u = ParseHttpUrl(rateServerBase); u && IsLocalHost(u->host)) return true;
    return HasNonLoopbackInterfaceUp();
}

bool IsOnline() { return IsOnline(RateServerBase()); }

// The URL is built before get is called, so a bad month or year throws out_of_range to the caller
// instead of being reported in the reply.
HttpReply FetchMonthlyRateText(int year, int month, const HttpGetFunction& get, const std::string& base) {
    return get(MonthlyRateUrl(year, month, base));
}

// The exemption is fetched and converted first; the credit is requested only when that succeeded.
// Both values are set only when both replies are ok, so a result never holds one without the
// other. A RuntimeError or out_of_range raised inside becomes out.error. The exemption's note
// takes precedence over the credit's.
ExclusionAndCredit FetchExclusionAndCredit(int year, const HttpGetFunction& get, const std::string& base) {
    ExclusionAndCredit out;
    try {
        const HttpReply exemption = get(ExemptionEquivalentUrl(year, base));
        if (!exemption.ok) {
            out.error = exemption.error;
            return out;
        }
        const double exemptionValue = StrToFloat(exemption.body);
        const HttpReply credit = get(UnifiedCreditUrl(year, base));
        if (!credit.ok) {
            out.error = credit.error;
            return out;
        }
        out.unifiedCredit = StrToFloat(credit.body);
        out.exemptionEquivalent = exemptionValue;
        out.note = !exemption.note.empty() ? exemption.note : credit.note;
        out.ok = true;
    } catch (const RuntimeError& e) {
        out.error = e.what();
    } catch (const std::out_of_range& e) {
        out.error = e.what();
    }
    return out;
}

}  // namespace arvale::rates
