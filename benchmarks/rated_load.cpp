// rated_load: a bounded loopback load test of arvale-rated.
//
//   rated_load --server build/rateserver/arvale-rated --data data [--seconds 3]
//   rated_load --port 8520 [--seconds 3]          (a server that is already running)
//
// Four runs, each bounded in time and in requests, all on 127.0.0.1:
//   keep-alive   50 clients, each sending its next GET as soon as the last reply is in, one connection each
//   close        the same with a new connection per request (Connection: close)
//   slowloris    8 connections that send a request line and then one header byte a second, never finishing,
//                while a normal client asks for a rate every 100 ms on a fresh connection
//   malformed    8 connections that send a malformed request and then stay silent, same normal client
// and prints requests a second and latency percentiles. The goals: keep-alive above 10,000 requests a
// second with p99 under 10 ms; during the slow and malformed runs every normal request answered in
// under 100 ms. Exit status 0 when every goal is met, 1 when one is missed, 2 for a usage error.
//
// The client is one thread with epoll, so on a small machine it takes no more of the processor than it
// must and the numbers are the server's.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Micros = std::chrono::microseconds;

constexpr const char* kTarget = "/7520Rates/12016.rate";
constexpr std::size_t kMaxRequestsPerRun = 2'000'000;  // a bound whatever the server's speed

struct Args {
    std::string server, data;
    int port = 0;
    double seconds = 3;
    int clients = 50;
    int slow = 8;
    std::string only;  // comma-separated run names; all when empty
};

[[noreturn]] void Usage(const std::string& why) {
    std::fprintf(stderr,
                 "rated_load: %s\n"
                 "usage: rated_load --server PATH --data DIR [--seconds S] [--clients N] [--slow N] [--only RUNS]\n"
                 "       rated_load --port PORT [--seconds S] [--clients N] [--slow N] [--only RUNS]\n"
                 "RUNS: a comma-separated choice of keep-alive, close, slowloris, malformed\n",
                 why.c_str());
    std::exit(2);
}

Args Parse(int argc, char** argv) {
    Args a;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) Usage(arg + " needs a value");
        const std::string value = argv[++i];
        try {
            if (arg == "--server") a.server = value;
            else if (arg == "--data") a.data = value;
            else if (arg == "--port") a.port = std::stoi(value);
            else if (arg == "--seconds") a.seconds = std::stod(value);
            else if (arg == "--clients") a.clients = std::stoi(value);
            else if (arg == "--slow") a.slow = std::stoi(value);
            else if (arg == "--only") a.only = "," + value + ",";
            else Usage("unknown argument '" + arg + "'");
        } catch (const std::logic_error&) {
            Usage("'" + value + "' is not a number for " + arg);
        }
    }
    if (a.server.empty() == (a.port == 0)) Usage("give either --server (and --data) or --port");
    if (a.seconds <= 0 || a.seconds > 60) Usage("--seconds must lie in (0, 60]");
    if (a.clients < 1 || a.clients > 1000) Usage("--clients must lie in 1 .. 1000");
    if (a.slow < 0 || a.slow > 10000) Usage("--slow must lie in 0 .. 10000");
    return a;
}

// ---- the server under test, when we start it ----

struct Child {
    pid_t pid = -1;
    int port = 0;
};

Child StartServer(const Args& a) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) Usage("pipe failed");
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(out[1], 1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);  // the request log is not what is measured
        const std::string dataArg = a.data.empty() ? std::string() : a.data;
        std::vector<const char*> argv{a.server.c_str(), "--host", "127.0.0.1", "--port", "0"};
        if (!dataArg.empty()) {
            argv.push_back("--data");
            argv.push_back(dataArg.c_str());
        }
        argv.push_back(nullptr);
        execv(argv[0], const_cast<char* const*>(argv.data()));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    const std::string prefix = "listening on http://127.0.0.1:";
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (text.find('\n', text.find(prefix) == std::string::npos ? text.size() : text.find(prefix)) ==
           std::string::npos) {
        pollfd p{out[0], POLLIN, 0};
        const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        char buf[256];
        ssize_t n = 0;
        if (left <= 0 || poll(&p, 1, left) <= 0 || (n = read(out[0], buf, sizeof buf)) <= 0) {
            kill(pid, SIGKILL);
            Usage("the server did not say where it listens");
        }
        text.append(buf, static_cast<std::size_t>(n));
    }
    close(out[0]);
    return {pid, std::stoi(text.substr(text.find(prefix) + prefix.size()))};
}

void StopServer(const Child& c) {
    if (c.pid <= 0) return;
    kill(c.pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (waitpid(c.pid, nullptr, WNOHANG) == c.pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(c.pid, SIGKILL);
    waitpid(c.pid, nullptr, 0);
}

// ---- sockets ----

int Connect(int port, bool blocking) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (blocking ? 0 : SOCK_NONBLOCK), 0);
    if (fd < 0) return -1;
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno != EINPROGRESS) {
        close(fd);
        return -1;
    }
    return fd;
}

// Length of the first complete reply in `buf`, 0 while it is incomplete; whether the server said it
// will close the connection.
std::size_t CompleteReply(const std::string& buf, bool* closing) {
    const auto end = buf.find("\r\n\r\n");
    if (end == std::string::npos) return 0;
    std::string head = buf.substr(0, end);
    for (auto& ch : head) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    std::size_t body = 0;
    if (const auto at = head.find("\r\ncontent-length:"); at != std::string::npos)
        body = std::strtoul(head.c_str() + at + 17, nullptr, 10);
    *closing = head.find("\r\nconnection: close") != std::string::npos;
    return buf.size() >= end + 4 + body ? end + 4 + body : 0;
}

struct Stats {
    std::vector<Micros> latencies;
    std::size_t errors = 0;
    double seconds = 0;

    double Rate() const { return seconds > 0 ? static_cast<double>(latencies.size()) / seconds : 0; }
    double Percentile(double p) {
        if (latencies.empty()) return 0;
        std::sort(latencies.begin(), latencies.end());
        const std::size_t k = std::min(latencies.size() - 1, static_cast<std::size_t>(p * static_cast<double>(latencies.size())));
        return static_cast<double>(latencies[k].count()) / 1000.0;
    }
};

// ---- closed-loop clients on one epoll ----

Stats ClosedLoop(int port, int clients, double seconds, bool keepAlive) {
    struct Conn {
        int fd = -1;
        std::string in;
        Clock::time_point sent;
        bool connecting = false;
    };
    const std::string request = std::string("GET ") + kTarget + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                                (keepAlive ? "" : "Connection: close\r\n") + "\r\n";
    const int ep = epoll_create1(EPOLL_CLOEXEC);
    std::vector<Conn> conns(static_cast<std::size_t>(clients));
    Stats stats;

    // A request is timed from the moment the client wants it sent, connecting included; a connection
    // still being made is written to once epoll says it is writable.
    auto post = [&](std::size_t i) {
        Conn& c = conns[i];
        if (::send(c.fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
            ++stats.errors;
            close(c.fd);
            c.fd = -1;
        }
    };
    auto start = [&](std::size_t i) {
        Conn& c = conns[i];
        c.in.clear();
        c.sent = Clock::now();
        if (c.fd >= 0) return post(i);
        c.fd = Connect(port, false);
        c.connecting = true;
        if (c.fd < 0) {
            ++stats.errors;
            return;
        }
        epoll_event ev{};
        ev.events = EPOLLOUT;
        ev.data.u64 = i;
        epoll_ctl(ep, EPOLL_CTL_ADD, c.fd, &ev);
    };
    auto drop = [&](std::size_t i) {
        close(conns[i].fd);
        conns[i].fd = -1;
    };

    for (std::size_t i = 0; i < conns.size(); ++i) start(i);
    const auto begin = Clock::now();
    const auto end = begin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::vector<epoll_event> events(static_cast<std::size_t>(clients));
    while (Clock::now() < end && stats.latencies.size() < kMaxRequestsPerRun) {
        const int n = epoll_wait(ep, events.data(), clients, 100);
        for (int k = 0; k < n; ++k) {
            const std::size_t i = events[static_cast<std::size_t>(k)].data.u64;
            Conn& c = conns[i];
            if (c.fd < 0) continue;
            if (c.connecting) {
                int err = 0;
                socklen_t len = sizeof err;
                getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &err, &len);
                if (err != 0) {
                    ++stats.errors;
                    drop(i);
                    start(i);
                    continue;
                }
                c.connecting = false;
                epoll_event ev{};
                ev.events = EPOLLIN;
                ev.data.u64 = i;
                epoll_ctl(ep, EPOLL_CTL_MOD, c.fd, &ev);
                post(i);
                continue;
            }
            char buf[16384];
            const ssize_t got = recv(c.fd, buf, sizeof buf, 0);
            if (got <= 0) {
                if (got < 0 && errno == EAGAIN) continue;
                ++stats.errors;  // the server closed in the middle of a request
                drop(i);
                start(i);
                continue;
            }
            c.in.append(buf, static_cast<std::size_t>(got));
            bool closing = false;
            if (CompleteReply(c.in, &closing) == 0) continue;
            stats.latencies.push_back(std::chrono::duration_cast<Micros>(Clock::now() - c.sent));
            if (!keepAlive || closing) drop(i);
            start(i);
        }
    }
    stats.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    for (auto& c : conns)
        if (c.fd >= 0) close(c.fd);
    close(ep);
    return stats;
}

// ---- one normal request while the server is being held ----

std::optional<Micros> OneRequest(int port, std::chrono::milliseconds limit) {
    const auto start = Clock::now();
    const int fd = Connect(port, true);
    if (fd < 0) return std::nullopt;
    const std::string request = std::string("GET ") + kTarget + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string in;
    bool closing = false;
    while (CompleteReply(in, &closing) == 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(start + limit - Clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        char buf[4096];
        ssize_t n = 0;
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0 || (n = recv(fd, buf, sizeof buf, 0)) <= 0) {
            close(fd);
            return std::nullopt;
        }
        in.append(buf, static_cast<std::size_t>(n));
    }
    close(fd);
    return std::chrono::duration_cast<Micros>(Clock::now() - start);
}

// Holds `count` connections open in the given manner while one client asks for a rate every 100 ms.
Stats WhileHeld(int port, int count, double seconds, bool malformed) {
    std::vector<int> held;
    for (int i = 0; i < count; ++i) {
        const int fd = Connect(port, true);
        if (fd < 0) continue;
        const std::string opening = malformed ? std::string("GARBAGE\r\n\r\n") : std::string("GET / HTTP/1.1\r\nX-a: ");
        ::send(fd, opening.data(), opening.size(), MSG_NOSIGNAL);
        held.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let the server take them all

    Stats stats;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    auto nextTrickle = start;
    while (Clock::now() < end) {
        if (!malformed && Clock::now() >= nextTrickle) {
            for (int fd : held) ::send(fd, "a", 1, MSG_NOSIGNAL | MSG_DONTWAIT);  // one byte a second
            nextTrickle += std::chrono::seconds(1);
        }
        const auto took = OneRequest(port, std::chrono::seconds(10));
        if (took) stats.latencies.push_back(*took);
        else ++stats.errors;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    stats.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (int fd : held) close(fd);
    return stats;
}

}  // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    const Args a = Parse(argc, argv);

    // Each run gets a fresh server when we start it ourselves, so no run pays for the one before it.
    Child child;
    auto begin = [&] {
        if (a.server.empty()) return a.port;
        child = StartServer(a);
        return child.port;
    };
    auto finish = [&] {
        StopServer(child);
        child = {};
    };

    bool met = true;
    auto wanted = [&](const char* name) { return a.only.empty() || a.only.find(std::string(",") + name + ",") != std::string::npos; };
    auto closedLoop = [&](const char* name, bool keepAlive, bool goal) {
        if (!wanted(name)) return;
        const int port = begin();
        Stats s = ClosedLoop(port, a.clients, a.seconds, keepAlive);
        finish();
        const double p50 = s.Percentile(0.50), p99 = s.Percentile(0.99), max = s.Percentile(1.0);
        std::printf("%-11s %4d clients  %9.0f requests/s  p50 %7.3f ms  p99 %7.3f ms  max %8.3f ms  errors %zu\n", name,
                    a.clients, s.Rate(), p50, p99, max, s.errors);
        if (goal && (s.Rate() <= 10000 || p99 >= 10 || s.errors > 0)) met = false;
    };
    auto held = [&](const char* name, bool malformed) {
        if (!wanted(name)) return;
        const int port = begin();
        Stats s = WhileHeld(port, a.slow, a.seconds, malformed);
        finish();
        const double max = s.Percentile(1.0);
        std::printf("%-11s %4d held     %9zu requests    p50 %7.3f ms  max %8.3f ms  unanswered %zu\n", name, a.slow,
                    s.latencies.size(), s.Percentile(0.5), max, s.errors);
        if (s.errors > 0 || max >= 100) met = false;
    };
    closedLoop("keep-alive", true, true);
    closedLoop("close", false, false);
    held("slowloris", false);
    held("malformed", true);

    std::printf("%s\n", met ? "all goals met" : "a goal was missed");
    return met ? 0 : 1;
}
