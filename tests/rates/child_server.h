// Runs arvale-rated (or any program) as a child process for the integration tests.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace arvale::rates::testing {

struct ProgramRun {
    int exitCode = -1;  // -1 when it had to be killed
    std::string out;
    std::string err;
};

// Runs a program to its end, killing it after timeout.
ProgramRun RunProgram(const std::vector<std::string>& args,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10));

// A running rate server on a free loopback port. The destructor ends it
// (SIGTERM, then SIGKILL), so no test path leaves it behind.
class ChildServer {
public:
    // Starts the server with --host 127.0.0.1 --port 0 and waits for its
    // "listening on" line; throws std::runtime_error when it does not come.
    static std::unique_ptr<ChildServer> Start(const std::string& dataDir, const std::vector<std::string>& extraArgs = {});
    ~ChildServer();
    ChildServer(const ChildServer&) = delete;
    ChildServer& operator=(const ChildServer&) = delete;

    int port() const { return port_; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    std::string log() const;  // what the server wrote to stderr so far

    // Sends sig and waits for the exit; returns the exit code, or -1 when it
    // did not exit by itself in time (then it is killed).
    int Stop(int sig);

private:
    ChildServer() = default;
    pid_t pid_ = -1;
    int port_ = 0;
    std::string logPath_;
};

// A loopback port on which nothing listens (bound, then released).
int UnusedLoopbackPort();

// A socket listening on a free loopback port that never accepts by itself: the kernel completes
// the handshakes, so a client connects and then waits. Closed by the destructor; throws
// std::runtime_error when no port can be had.
class LoopbackListener {
public:
    explicit LoopbackListener(int backlog);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int fd() const { return fd_; }
    int port() const { return port_; }
    std::string where() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Sends raw bytes to 127.0.0.1:port and returns the first reply (headers and
// Content-Length body), or what came before the peer closed or timeout.
std::string RawExchange(int port, const std::string& request,
                        std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Sends raw bytes and reads until the server closes the connection or timeout passes.
struct RawConversation {
    std::string received;
    bool closedByServer = false;
};
RawConversation RawUntilClosed(int port, const std::string& request,
                               std::chrono::milliseconds timeout = std::chrono::seconds(5));

// A connection to 127.0.0.1:port that has sent `opening` and then stays as it is until destroyed.
class HeldConnection {
public:
    HeldConnection(int port, const std::string& opening);
    ~HeldConnection();
    HeldConnection(const HeldConnection&) = delete;
    HeldConnection& operator=(const HeldConnection&) = delete;
    HeldConnection(HeldConnection&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

private:
    int fd_ = -1;
};

// The status code of a raw HTTP reply ("HTTP/1.1 400 Bad Request" -> 400), 0 if none.
int StatusOf(const std::string& rawReply);

}  // namespace arvale::rates::testing
