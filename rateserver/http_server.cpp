/*
 * Runs an HTTP/1.x server on one thread around a single epoll loop. run() waits for events, hands
 * the listener to accept() and each connection socket to onEvent(), and every kSweepInterval calls
 * sweep() to time out late connections and run the caller's tick. Each connection's state lives in
 * Impl::conns, keyed by its descriptor. receive() fills a connection's input; serve() and
 * answerBatch() cut complete heads off it, ParseHead() checks them and the handler answers.
 * flush() writes the replies and switches the epoll interest to EPOLLOUT while the client is slow
 * to read. listen() must succeed before run(), and stop() ends run() from elsewhere through an
 * eventfd.
 */
#include "http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace arvale::rated {

namespace {

using Clock = std::chrono::steady_clock;

// Replies waiting to be written before the connection's next request is read: a client that pipelines
// requests and never reads the replies stops being read instead of filling our memory.
constexpr std::size_t kMaxPendingOutput = 64 * 1024;
// How long a closed-for-writing connection is drained, so that our last reply is not lost to a reset.
constexpr std::chrono::milliseconds kLingerTime{1000};
// How often the loop looks for connections past their time.
constexpr std::chrono::milliseconds kSweepInterval{100};

// Any status not listed here, such as a handler's 301, still goes out, but with the phrase
// "Unknown" in its status line.
const char* Reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 400: return "Bad Request";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 408: return "Request Timeout";
        case 414: return "URI Too Long";
        case 431: return "Request Header Fields Too Large";
        case 500: return "Internal Server Error";
        case 505: return "HTTP Version Not Supported";
        default: return "Unknown";
    }
}

// Compares byte by byte with std::tolower, the way header names and tokens are matched. Texts of
// different lengths are unequal before any byte is looked at.
bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Also strips a trailing CR, so a header line whose CR was left on still yields a clean value.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// True when a comma-separated header value holds `token` (Connection: keep-alive, Upgrade).
bool HasToken(std::string_view value, std::string_view token) {
    // Each comma-separated piece is trimmed and compared whole. For "Keep-Alive, Upgrade" and the
    // token "upgrade", the second piece matches; "keep-alive-x" would not match "keep-alive".
    while (!value.empty()) {
        const auto comma = value.find(',');
        if (SameText(Trim(value.substr(0, comma)), token)) return true;
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
    }
    return false;
}

// Any family other than IPv4 or IPv6 leaves the text "-". The buffer is sized for the longest IPv6
// text.
std::string PeerText(const sockaddr_storage& addr) {
    char text[INET6_ADDRSTRLEN] = "-";
    if (addr.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(addr).sin_addr, text, sizeof text);
    else if (addr.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(addr).sin6_addr, text, sizeof text);
    return text;
}

}  // namespace

// Checks the request line first and then each header. The first fault returns through refuse(), so
// no later check runs for that head.
ParsedHead ParseHead(std::string_view head, const HttpLimits& limits) {
    ParsedHead out;
    // Returns a copy of what was filled in so far, so a refusal after the method was read still
    // carries the method for the log. It also forces keepAlive off, so every refusal closes the
    // connection.
    auto refuse = [&](int status) {
        out.refusal = status;
        out.keepAlive = false;
        return out;
    };
    // Without a newline the whole head is the request line, and no headers follow.
    const auto lineEnd = head.find('\n');
    std::string_view line = head.substr(0, lineEnd);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view rest = lineEnd == std::string_view::npos ? std::string_view() : head.substr(lineEnd + 1);

    // METHOD SP TARGET SP VERSION, single spaces, nothing else.
    const auto sp1 = line.find(' ');
    // There must be exactly two spaces: "GET / HTTP/1.1" splits into method, "/" and version. A
    // missing space or a third one is a 400, and a doubled space leaves an empty target, which is
    // refused below.
    const auto sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    if (sp1 == std::string_view::npos || sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos)
        return refuse(400);
    const std::string_view method = line.substr(0, sp1);
    std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    const std::string_view version = line.substr(sp2 + 1);
    // The method may hold only uppercase letters. It is stored before the target checks, so a 414
    // or a 400 for the target still logs the method.
    if (method.empty() || !std::all_of(method.begin(), method.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
        return refuse(400);
    out.request.method = std::string(method);
    // Length is checked before content, so an overlong target gets 414 even if it also holds
    // control bytes.
    if (target.size() > limits.maxTarget) return refuse(414);
    // Bytes up to and including space, and DEL, are refused. Bytes above 0x7f pass on to the
    // handler.
    if (target.empty() || std::any_of(target.begin(), target.end(), [](char c) {
            const auto b = static_cast<unsigned char>(c);
            return b <= 0x20 || b == 0x7f;
        }))
        return refuse(400);
    // An absolute target ("http://host/path") names the path after its authority.
    if (target.size() > 7 && SameText(target.substr(0, 7), "http://")) {
        const auto slash = target.find('/', 7);
        target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
    }
    // The target cannot be empty here: it was checked above, and the rewrite always leaves at
    // least "/".
    if (target.front() != '/') return refuse(400);
    out.request.target = std::string(target);
    // HTTP/1.0 starts out closing and HTTP/1.1 starts out keep-alive. Any other "HTTP/..." version
    // is 505, and anything else is 400.
    if (version == "HTTP/1.0") out.http10 = true;
    else if (version != "HTTP/1.1") return refuse(version.rfind("HTTP/", 0) == 0 ? 505 : 400);
    out.keepAlive = !out.http10;

    std::size_t count = 0;
    std::optional<std::string_view> contentLength;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        std::string_view header = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!header.empty() && header.back() == '\r') header.remove_suffix(1);
        // Blank lines are skipped, so the blank line that ends the head is not counted as a
        // header.
        if (header.empty()) continue;
        // With maxHeaders at 64, the 65th non-blank header line is refused with 431.
        if (++count > limits.maxHeaders) return refuse(431);
        const auto colon = header.find(':');
        // No name, a blank in the name, or a folded continuation line.
        if (colon == 0 || colon == std::string_view::npos || header.substr(0, colon).find_first_of(" \t") != std::string_view::npos)
            return refuse(400);
        const std::string_view name = header.substr(0, colon);
        const std::string_view value = Trim(header.substr(colon + 1));
        // A NUL or another control character (a tab aside) has no place in a header: whatever reads
        // it after us may stop at it or split on it.
        if (std::any_of(header.begin(), header.end(), [](char c) {
                const auto b = static_cast<unsigned char>(c);
                return (b < 0x20 && b != '\t') || b == 0x7f;
            }))
            return refuse(400);
        // When both tokens appear in one value, close wins. A later Connection header overrides an
        // earlier one.
        if (SameText(name, "Connection")) {
            if (HasToken(value, "close")) out.keepAlive = false;
            else if (HasToken(value, "keep-alive")) out.keepAlive = true;
        } else if (SameText(name, "Content-Length")) {
            // Only digits are allowed, so a sign, an inner blank or a hex length is a 400.
            if (value.empty() || value.find_first_not_of("0123456789") != std::string_view::npos) return refuse(400);
            // Two lengths that differ (a smuggling attempt or a broken proxy): which one is meant?
            const auto significant = value.substr(std::min(value.find_first_not_of('0'), value.size()));
            // Lengths are compared with leading zeros stripped: "05" and "5" agree, while "5" and
            // "6" are refused. "0" and "000" strip to empty, which counts as no body.
            if (contentLength && *contentLength != significant) return refuse(400);
            contentLength = significant;
            if (!significant.empty()) out.hasBody = true;
        } else if (SameText(name, "Transfer-Encoding")) {
            // Any Transfer-Encoding announces a body that is never read here, so the connection
            // must close after the reply.
            out.hasBody = true;
        }
    }
    // The method is judged after the headers, so a malformed header gets 400 rather than 405.
    if (method != "GET" && method != "HEAD") {
        out.refusal = 405;
        out.keepAlive = false;  // its body, if any, is not ours to read
    }
    // An unread body would be taken as the head of the next request, so any announced body ends
    // keep-alive.
    if (out.hasBody) out.keepAlive = false;
    return out;
}

namespace {

// Builds the status line, the headers and the body as one string, so flush() can send the reply
// with one send. For HEAD, Content-Length is still the size of the body that is left out.
// "Connection: keep-alive" is written only for an HTTP/1.0 client, which would otherwise close.
std::string ReplyText(const HttpReply& reply, bool head, bool keepAlive, bool http10) {
    std::string text = "HTTP/1.1 " + std::to_string(reply.status) + " " + Reason(reply.status) + "\r\n";
    text += "Content-Type: " + reply.contentType + "\r\n";
    text += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    if (!keepAlive) text += "Connection: close\r\n";
    else if (http10) text += "Connection: keep-alive\r\n";
    // The reply's extra headers are appended as given, after the ones built here.
    for (const auto& [name, value] : reply.headers) text += name + ": " + value + "\r\n";
    text += "\r\n";
    if (!head) text += reply.body;
    return text;
}

// The body is the reason phrase, such as "Method Not Allowed\n" for 405. close is set, so answer()
// ends keep-alive. A 405 adds Allow, naming the only methods served.
HttpReply Refusal(int status) {
    HttpReply r;
    r.status = status;
    r.body = std::string(Reason(status)) + "\n";
    r.close = true;
    if (status == 405) r.headers.emplace_back("Allow", "GET, HEAD");
    return r;
}

}  // namespace

// Holds the loop's descriptors and every connection. Only the loop's thread touches it, except for
// wakeFd, which stop() writes to.
struct HttpServer::Impl {
    Handler handler;
    Logger logger;
    std::function<void()> tick;
    HttpLimits limits;
    int listenFd = -1;
    int epollFd = -1;
    int wakeFd = -1;
    // True while the listener stays registered with no events after descriptors ran out. sweep()
    // clears it.
    bool listenerPaused = false;

    // Reading covers both reading requests and writing replies. Lingering follows SHUT_WR: input
    // is only drained until the peer closes or lingerUntil passes.
    enum class Phase { Reading, Lingering };
    struct Conn {
        int fd = -1;
        std::string remote;
        // Bytes received and not yet cut into requests.
        std::string in;
        // Replies not fully sent; outSent counts the bytes of out already sent. Both reset once
        // everything is sent.
        std::string out;
        std::size_t outSent = 0;
        Phase phase = Phase::Reading;
        // Set once no further request will be read. The connection then closes, or lingers, as
        // soon as out is sent.
        bool closeAfterWrite = false;
        // The peer's end of input has been read, so receive() reads no more.
        bool peerClosed = false;
        Clock::time_point idleSince;   // no request under way since
        Clock::time_point headSince;   // first byte of the request being read
        Clock::time_point writeSince;  // last progress of a pending reply
        Clock::time_point lingerUntil;
        // The interest set last given to epoll, so watch() can skip an epoll_ctl that would change
        // nothing.
        std::uint32_t events = 0;
    };
    std::unordered_map<int, Conn> conns;

    // Closes each connection, then each of the listener, epoll and eventfd descriptors that was
    // opened; -1 marks one never opened.
    ~Impl() {
        for (auto& [fd, c] : conns) ::close(fd);
        for (int fd : {listenFd, epollFd, wakeFd})
            if (fd >= 0) ::close(fd);
    }

    // Replaces the interest set rather than adding to it. Watching EPOLLOUT therefore stops
    // watching EPOLLIN, so a client that does not read its replies is not read either.
    void watch(Conn& c, std::uint32_t events) {
        if (c.events == events) return;
        epoll_event ev{};
        ev.events = events;
        ev.data.fd = c.fd;
        epoll_ctl(epollFd, EPOLL_CTL_MOD, c.fd, &ev);
        c.events = events;
    }

    // The map entry is erased last, and any Conn reference to fd dangles afterwards. Callers
    // return false, or look the connection up again, after a possible drop.
    void drop(int fd) {
        epoll_ctl(epollFd, EPOLL_CTL_DEL, fd, nullptr);
        ::close(fd);
        conns.erase(fd);
    }

    // Picks the one timer that applies, in this order: lingering, a pending reply, a partial head,
    // idle. With the default limits, a client that sent half a head at time t is due at t+3s. Once
    // answered and idle, it is due 5s after its answer.
    Clock::time_point deadlineOf(const Conn& c) const {
        if (c.phase == Phase::Lingering) return c.lingerUntil;
        if (c.outSent < c.out.size()) return c.writeSince + limits.writeTimeout;
        if (!c.in.empty()) return c.headSince + limits.headTimeout;
        return c.idleSince + limits.idleTimeout;
    }

    // Accepts until accept4 reports nothing pending or fails. Each new connection starts Reading
    // with only EPOLLIN, and gets idleTimeout from now to begin a request.
    void accept() {
        while (true) {
            sockaddr_storage addr{};
            socklen_t len = sizeof addr;
            const int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&addr), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                // These errors concern a single connection, so the loop goes on to the next one.
                if (errno == EINTR || errno == ECONNABORTED) continue;
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                    // Out of descriptors: make room, and if there is none to make, wait for the next sweep
                    // instead of spinning on a listener that stays readable.
                    if (!evictLongestIdle()) pauseListener(true);
                }
                // Any other error, EAGAIN included, ends this round. The listener is
                // level-triggered and reports again if connections are still waiting.
                return;
            }
            // At maxConnections a new client is kept only if an older one can be evicted.
            // Otherwise it is accepted and closed at once, which takes it off the backlog.
            if (conns.size() >= limits.maxConnections && !evictLongestIdle()) {
                ::close(fd);
                continue;
            }
            const int one = 1;
            // Each reply goes out in one send, so Nagle's delay would only hold it back.
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            Conn c;
            c.fd = fd;
            c.remote = PeerText(addr);
            c.idleSince = Clock::now();
            // Must match the registration below, so that watch() compares against the real
            // interest set.
            c.events = EPOLLIN;
            epoll_event ev{};
            ev.events = EPOLLIN;
            ev.data.fd = fd;
            // If registration fails, the descriptor is closed and never enters conns.
            if (epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &ev) != 0) {
                ::close(fd);
                continue;
            }
            conns.emplace(fd, std::move(c));
        }
    }

    // While paused, the listener stays registered with an empty event mask. A listener that stays
    // readable with no free descriptors then cannot wake the loop over and over; sweep() resumes
    // it.
    void pauseListener(bool pause) {
        if (listenerPaused == pause) return;
        epoll_event ev{};
        ev.events = pause ? 0u : static_cast<std::uint32_t>(EPOLLIN);
        ev.data.fd = listenFd;
        epoll_ctl(epollFd, EPOLL_CTL_MOD, listenFd, &ev);
        listenerPaused = pause;
    }

    // Closes the connection that has waited longest for a request, never one with a reply under way.
    bool evictLongestIdle() {
        int victim = -1;
        Clock::time_point oldest = Clock::time_point::max();
        for (const auto& [fd, c] : conns) {
            if (c.outSent < c.out.size()) continue;
            const Clock::time_point since = c.phase == Phase::Lingering ? Clock::time_point::min()
                                            : c.in.empty()              ? c.idleSince
                                                                        : c.headSince;
            if (since < oldest) {
                oldest = since;
                victim = fd;
            }
        }
        if (victim < 0) return false;
        drop(victim);
        return true;
    }

    // Null when the descriptor was dropped earlier in the same batch of events, which onEvent must
    // allow for.
    Conn* get(int fd) {
        const auto it = conns.find(fd);
        return it == conns.end() ? nullptr : &it->second;
    }

    void onEvent(int fd, std::uint32_t events) {
        Conn* c = get(fd);
        if (!c) return;
        // A lingering connection is only drained. End of input, or an error other than EAGAIN or
        // EINTR, closes it; otherwise it waits for more input or for its lingerUntil.
        if (c->phase == Phase::Lingering) {
            char sink[4096];
            ssize_t n;
            while ((n = ::recv(fd, sink, sizeof sink, 0)) > 0) {
            }
            if (n == 0 || (errno != EAGAIN && errno != EINTR)) drop(fd);
            return;
        }
        // Pending output is written first. While some of it is still unsent, input is left alone,
        // so replies cannot pile up.
        if (events & EPOLLOUT) {
            if (!flush(fd)) return;
            // flush() returned true, so the connection still exists.
            c = get(fd);
            if (c->outSent < c->out.size()) return;  // still waiting for the client to read
        }
        // EPOLLHUP and EPOLLERR also go to receive(), where recv reports the end of input or the
        // error.
        if ((events & (EPOLLIN | EPOLLHUP | EPOLLERR)) && !receive(fd)) return;
        // serve() runs even with no new input, for example after the client has read its replies.
        // This answers requests that were held back by the output allowance.
        serve(fd);
    }

    // Reads what the socket holds. False when the connection is gone.
    bool receive(int fd) {
        Conn& c = conns.at(fd);
        char buf[16384];
        // Reading stops once the buffer is past maxHeadBytes, and answerBatch() then refuses the
        // head. The last read can add at most 16384 bytes beyond the limit.
        while (c.in.size() <= limits.maxHeadBytes && !c.peerClosed) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n > 0) {
                // headSince starts at the first byte after the buffer was empty, so the head
                // timeout counts from the start of this request.
                if (c.in.empty()) c.headSince = Clock::now();
                c.in.append(buf, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) return true;
            if (n == 0) {
                // Complete requests are still answered; an unfinished one goes with the connection.
                c.peerClosed = true;
                return true;
            }
            // A negative return with any other errno drops the connection.
            drop(fd);
            return false;
        }
        return true;
    }

    // Answers the complete requests in the input and writes the replies, until the input holds no
    // complete request, the client stops reading, or the connection is to be closed.
    void serve(int fd) {
        while (true) {
            Conn& c = conns.at(fd);
            const bool more = answerBatch(c);
            // idleSince restarts only when the connection has nothing waiting in or out.
            if (c.in.empty() && c.outSent == c.out.size()) c.idleSince = Clock::now();
            // Once the peer has closed, no request follows those already answered. Partial input
            // is discarded, and the connection ends after its replies.
            if (c.peerClosed && !c.closeAfterWrite) {
                c.closeAfterWrite = true;
                c.in.clear();
            }
            if (!flush(fd)) return;
            const Conn& after = conns.at(fd);
            // Loops only when answerBatch() stopped for the allowance and flush() sent everything,
            // so the next batch can be answered.
            if (!more || after.phase == Phase::Lingering || after.outSent < after.out.size()) return;
        }
    }

    // Answers requests while their replies fit the output allowance. True when it stopped only for the
    // allowance, so more complete requests may be waiting.
    bool answerBatch(Conn& c) {
        while (!c.closeAfterWrite) {
            // With 64 KiB or more still unsent, no new request is parsed until flush() brings the
            // unsent amount below that.
            if (c.out.size() - c.outSent >= kMaxPendingOutput) return true;
            // Blank lines before a request line are allowed and ignored.
            const auto start = c.in.find_first_not_of("\r\n");
            if (start == std::string::npos) {
                c.in.clear();
                return false;
            }
            if (start > 0) c.in.erase(0, start);
            // The head ends at the first blank line, in CRLF or bare-LF form, whichever comes
            // first. end is the offset just past it.
            const auto crlf = c.in.find("\r\n\r\n");
            const auto lf = c.in.find("\n\n");
            const std::size_t end = std::min(crlf == std::string::npos ? std::string::npos : crlf + 4,
                                             lf == std::string::npos ? std::string::npos : lf + 2);
            // Incomplete but still within maxHeadBytes: wait for more input.
            if (end == std::string::npos && c.in.size() <= limits.maxHeadBytes) return false;  // more to come
            if (end == std::string::npos || end > limits.maxHeadBytes) {
                // Too long: the request line alone, or the whole head.
                const auto firstLine = c.in.find('\n');
                // The request line is blamed (414) when there is no newline at all, or when the
                // first line is longer than maxTarget + 32 bytes. Otherwise the headers are blamed
                // (431).
                const bool lineTooLong = firstLine == std::string::npos || firstLine > limits.maxTarget + 32;
                HttpRequest partial;
                partial.remote = c.remote;
                // answer() with keepAlive false sets closeAfterWrite and clears the input, so
                // nothing more is parsed.
                answer(c, partial, Refusal(lineTooLong ? 414 : 431), false, false, false);
                return false;
            }
            ParsedHead parsed = ParseHead(std::string_view(c.in.data(), end), limits);
            // Whatever remains after the head is a pipelined request, or a body that has already
            // turned keep-alive off.
            c.in.erase(0, end);
            // Leftover bytes begin the next request now, so its head timeout counts from here.
            if (!c.in.empty()) c.headSince = Clock::now();
            parsed.request.remote = c.remote;
            const bool head = parsed.request.method == "HEAD";
            if (parsed.refusal != 0) {
                // Refusal() always sets close, so the batch ends with this reply.
                answer(c, parsed.request, Refusal(parsed.refusal), head, false, parsed.http10);
                return false;
            }
            HttpReply reply;
            try {
                // The handler runs synchronously on the loop's thread. A std::exception from it
                // becomes a 500 that closes only this connection.
                reply = handler(parsed.request);
            } catch (const std::exception&) {
                reply = Refusal(500);
            }
            answer(c, parsed.request, reply, head, parsed.keepAlive, parsed.http10);
        }
        return false;
    }

    // Appends one reply to out. If out was fully sent, it is reset first, so the buffer does not
    // grow and writeSince counts from this reply.
    void answer(Conn& c, const HttpRequest& request, const HttpReply& reply, bool head, bool keepAlive, bool http10) {
        keepAlive = keepAlive && !reply.close;
        if (c.outSent == c.out.size()) {
            c.out.clear();
            c.outSent = 0;
            c.writeSince = Clock::now();
        }
        c.out += ReplyText(reply, head, keepAlive, http10);
        c.idleSince = Clock::now();  // idle from the last answer, not from the accept
        // Closing also drops the remaining input, so pipelined requests after this one are never
        // answered.
        if (!keepAlive) {
            c.closeAfterWrite = true;
            c.in.clear();
        }
        // The logger sees every reply, refusals included.
        if (logger) logger(request, reply);
    }

    // Writes what is pending. False when the connection is gone.
    bool flush(int fd) {
        Conn& c = conns.at(fd);
        while (c.outSent < c.out.size()) {
            const ssize_t n = ::send(fd, c.out.data() + c.outSent, c.out.size() - c.outSent, MSG_NOSIGNAL);
            if (n > 0) {
                c.outSent += static_cast<std::size_t>(n);
                c.writeSince = Clock::now();
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) {
                watch(c, EPOLLOUT);  // no more reading until the client takes its replies
                return true;
            }
            // A send that returns 0, or fails with any other error such as EPIPE, drops the
            // connection. MSG_NOSIGNAL keeps EPIPE from raising SIGPIPE.
            drop(fd);
            return false;
        }
        c.out.clear();
        c.outSent = 0;
        if (c.in.empty()) c.idleSince = Clock::now();
        if (!c.closeAfterWrite) {
            watch(c, EPOLLIN);
            return true;
        }
        // The peer has already closed its side, so there is nothing to drain, and the socket
        // closes now.
        if (c.peerClosed) {
            drop(fd);
            return false;
        }
        // Half-close and drain for a moment: closing with unread input would reset the connection and
        // could destroy the reply before the client has read it.
        ::shutdown(fd, SHUT_WR);
        c.phase = Phase::Lingering;
        c.lingerUntil = Clock::now() + kLingerTime;
        watch(c, EPOLLIN);
        return true;
    }

    void sweep(Clock::time_point now) {
        // Late descriptors are collected first, because drop() erases from conns while it is being
        // iterated.
        std::vector<int> late;
        for (const auto& [fd, c] : conns)
            if (deadlineOf(c) <= now) late.push_back(fd);
        for (int fd : late) {
            Conn& c = conns.at(fd);
            // Only a Reading connection with no reply pending and a partial head gets a 408. Idle,
            // lingering and write-stalled connections are dropped without a word.
            if (c.phase == Phase::Reading && c.outSent == c.out.size() && !c.in.empty()) {
                // A request head that did not arrive in time: say so, then close.
                HttpRequest partial;
                partial.remote = c.remote;
                answer(c, partial, Refusal(408), false, false, false);
                // flush() may already have dropped the connection, or sent it into Lingering with
                // its own deadline. If the 408 is still partly unsent, the connection is dropped
                // below.
                if (!flush(fd)) continue;
                if (conns.at(fd).phase == Phase::Lingering) continue;
            }
            drop(fd);
        }
        // A paused listener is resumed at every sweep, so accepting is retried every
        // kSweepInterval.
        if (listenerPaused) pauseListener(false);
        if (tick) tick();
    }
};

// Only stores the callbacks and limits; no descriptor is opened until listen().
HttpServer::HttpServer(Handler handler, Logger logger, HttpLimits limits) : impl_(std::make_unique<Impl>()) {
    impl_->handler = std::move(handler);
    impl_->logger = std::move(logger);
    impl_->limits = limits;
}

HttpServer::~HttpServer() = default;

// Tries each address from getaddrinfo in order and keeps the first that binds and listens. err
// keeps the errno of the last failed attempt for *why, or EADDRNOTAVAIL when nothing was tried.
bool HttpServer::listen(const std::string& host, int port, std::string* why) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0) {
        *why = gai_strerror(rc);
        return false;
    }
    int err = 0;
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            err = errno;
            continue;
        }
        const int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, SOMAXCONN) != 0) {
            err = errno;
            ::close(fd);
            continue;
        }
        sockaddr_storage bound{};
        socklen_t len = sizeof bound;
        // Reads back the port actually bound, so asking for port 0 reports the port the system
        // chose.
        getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
        port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(bound).sin6_port
                                                  : reinterpret_cast<sockaddr_in&>(bound).sin_port);
        impl_->listenFd = fd;
        break;
    }
    freeaddrinfo(found);
    if (impl_->listenFd < 0) {
        *why = std::strerror(err ? err : EADDRNOTAVAIL);
        return false;
    }
    impl_->epollFd = epoll_create1(EPOLL_CLOEXEC);
    impl_->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (impl_->epollFd < 0 || impl_->wakeFd < 0) {
        *why = std::strerror(errno);
        return false;
    }
    // The wake descriptor is watched like the listener, and run() returns as soon as it is
    // readable.
    for (int fd : {impl_->listenFd, impl_->wakeFd}) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = fd;
        epoll_ctl(impl_->epollFd, EPOLL_CTL_ADD, fd, &ev);
    }
    return true;
}

// The epoll timeout is the time left until the next sweep, clamped at 0, so sweeps keep their pace
// under steady traffic. EINTR simply repeats the wait.
bool HttpServer::run(std::string* why) {
    Impl& s = *impl_;
    std::vector<epoll_event> events(256);
    auto nextSweep = Clock::now() + kSweepInterval;
    while (true) {
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextSweep - Clock::now()).count();
        const int n = epoll_wait(s.epollFd, events.data(), static_cast<int>(events.size()),
                                 static_cast<int>(std::max<long long>(0, wait)));
        if (n < 0 && errno != EINTR) {
            *why = std::strerror(errno);
            return false;
        }
        for (int k = 0; k < n; ++k) {
            const int fd = events[static_cast<std::size_t>(k)].data.fd;
            // Returning at once leaves the rest of this batch of events unhandled and the eventfd
            // unread.
            if (fd == s.wakeFd) return true;
            if (fd == s.listenFd) s.accept();
            else s.onEvent(fd, events[static_cast<std::size_t>(k)].events);
        }
        if (const auto now = Clock::now(); now >= nextSweep) {
            s.sweep(now);
            nextSweep = now + kSweepInterval;
        }
    }
}

void HttpServer::setTick(std::function<void()> tick) { impl_->tick = std::move(tick); }

// Only writes 1 to the eventfd, which the loop sees as readable. Before a successful listen()
// there is no eventfd, and nothing happens.
void HttpServer::stop() {
    const std::uint64_t one = 1;
    if (impl_->wakeFd >= 0) {
        const ssize_t n = ::write(impl_->wakeFd, &one, sizeof one);
        (void)n;  // a full counter already wakes the loop
    }
}

}  // namespace arvale::rated
