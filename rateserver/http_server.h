// The rate server's HTTP side: one thread, one epoll loop, every connection non-blocking.
//
// The server only ever answers small GET and HEAD requests, so it needs little of HTTP, and what it
// needs it does itself, to keep every connection cheap and every limit in its own hands:
// - A connection that is slow to send its request head (a slowloris) or sends nothing holds no worker;
//   it is closed when its head is not complete within a few seconds.
// - A malformed request gets its 4xx answer and the connection is closed.
// - Replies go out in one write with TCP_NODELAY, so keep-alive clients see no delayed-ACK stalls.
// - Range headers are ignored: every reply is the whole (small) body with status 200.
// - The number of connections is bounded; at the bound the longest-idle connection makes room.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace arvale::rated {

struct HttpRequest {
    std::string method;   // "GET" or "HEAD" (others are answered 405 before any handler runs)
    std::string target;   // as sent: path and query
    std::string remote;   // the peer's address, for the log
};

struct HttpReply {
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // extra header lines
    bool close = false;  // close the connection after this reply
};

struct HttpLimits {
    std::size_t maxTarget = 1024;    // longer targets: 414
    std::size_t maxHeadBytes = 8192; // request line and headers together: 431 (414 when the line alone)
    std::size_t maxHeaders = 64;     // more header lines: 431
    std::size_t maxConnections = 4096;
    std::chrono::milliseconds headTimeout{3000};  // first byte of a request to the end of its head
    std::chrono::milliseconds idleTimeout{5000};  // a connection with no request under way
    std::chrono::milliseconds writeTimeout{5000}; // a reply the client does not read
};

// What one request head (request line and headers, up to the blank line) asks for, or why it is
// refused: a malformed line or header, a NUL or control character in a header value, Content-Length
// headers that disagree (400), a target too long (414), too many headers (431), a version not
// HTTP/1.x (505), a method other than GET and HEAD (405).
struct ParsedHead {
    int refusal = 0;  // 0, or the status of the refusal
    HttpRequest request;
    bool keepAlive = true;
    bool http10 = false;
    bool hasBody = false;  // the request announces a body, which we do not read: close afterwards
};
ParsedHead ParseHead(std::string_view head, const HttpLimits& limits);

class HttpServer {
public:
    // Runs on the loop's thread for each complete GET or HEAD request (HEAD replies drop the body).
    using Handler = std::function<HttpReply(const HttpRequest&)>;
    // Runs on the loop's thread for every answered request, refusals included.
    using Logger = std::function<void(const HttpRequest&, const HttpReply&)>;

    HttpServer(Handler handler, Logger logger, HttpLimits limits = {});
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds and listens; port 0 picks a free one. False with the system's reason in *why.
    bool listen(const std::string& host, int port, std::string* why);
    int port() const { return port_; }

    // Serves until stop() is called (from any thread or a signal-free context). False when the loop
    // ended because of a fault of its own (the reason is in *why).
    bool run(std::string* why);
    void stop();

    // Runs on the loop's thread a few times a second, for housekeeping of the caller's own.
    void setTick(std::function<void()> tick);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int port_ = 0;
};

}  // namespace arvale::rated
