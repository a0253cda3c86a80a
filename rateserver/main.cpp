// arvale-rated: the rate server the calculators ask for the Section 7520 rate
// of a month and for the exclusion amount and unified credit of a year. It also
// serves the program's small web site (home page, rate history, gift annuity note).

#include <signal.h>
#include <unistd.h>

#include <httplib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "rate_data.h"
#include "site.h"

#ifndef ARVALE_RATED_DEFAULT_DATA_DIR
#define ARVALE_RATED_DEFAULT_DATA_DIR "data"
#endif

namespace {

using arvale::rated::IsTraversal;
using arvale::rated::Site;

// Requests are a GET line and a few headers; anything beyond these is refused.
constexpr std::size_t kMaxTargetLength = 1024;
constexpr std::size_t kMaxHeaderCount = 64;
constexpr std::size_t kMaxHeaderBytes = 8192;
constexpr std::size_t kMaxPayload = 1024;

struct Options {
    std::string host = "127.0.0.1";
    int port = 8520;
    std::string dataDir = ARVALE_RATED_DEFAULT_DATA_DIR;
};

void PrintUsage(std::ostream& out) {
    out << "Usage: arvale-rated [--host HOST] [--port PORT] [--data DIR]\n"
           "Serves Section 7520 rates, exclusion amounts and unified credits over HTTP.\n"
           "\n"
           "  --host HOST  address to listen on (default 127.0.0.1: this machine only)\n"
           "  --port PORT  port to listen on, 0 picks a free one (default 8520)\n"
           "  --data DIR   directory holding section7520_rates.csv and exclusion_credit.csv\n"
           "               (default " ARVALE_RATED_DEFAULT_DATA_DIR ")\n"
           "  --help       show this text\n"
           "\n"
           "Prints \"listening on http://HOST:PORT/\" once the port is bound.\n"
           "Stops on SIGINT or SIGTERM.\n";
}

struct UsageError {
    std::string message;
};

std::optional<int> ParsePort(const std::string& s) {
    if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    const int port = std::stoi(s);
    if (port > 65535) return std::nullopt;
    return port;
}

// Returns nothing when --help was asked for.
std::optional<Options> ParseArguments(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") return std::nullopt;
        std::string value;
        bool hasValue = false;
        if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.erase(eq);
            hasValue = true;
        }
        if (arg != "--host" && arg != "--port" && arg != "--data") throw UsageError{"unknown argument '" + arg + "'"};
        if (!hasValue) {
            if (i + 1 >= argc) throw UsageError{arg + " needs a value"};
            value = argv[++i];
        }
        if (arg == "--host") {
            if (value.empty()) throw UsageError{"--host needs a value"};
            options.host = value;
        } else if (arg == "--port") {
            const auto port = ParsePort(value);
            if (!port) throw UsageError{"'" + value + "' is not a port number 0 .. 65535"};
            options.port = *port;
        } else {
            if (value.empty()) throw UsageError{"--data needs a value"};
            options.dataDir = value;
        }
    }
    return options;
}

std::string UrlHost(const std::string& host) {
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

// Request text goes into the log as one short line whatever the client sent.
std::string Printable(const std::string& s, std::size_t limit = 200) {
    if (s.empty()) return "-";
    std::string out;
    for (unsigned char c : s.substr(0, limit)) out += (c < 0x20 || c >= 0x7f) ? '?' : static_cast<char>(c);
    if (s.size() > limit) out += "...";
    return out;
}

std::mutex logMutex;

void LogRequest(const httplib::Request& req, const httplib::Response& res) {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
    std::lock_guard<std::mutex> lock(logMutex);
    std::cerr << stamp << ' ' << Printable(req.remote_addr) << ' ' << Printable(req.method) << ' '
              << Printable(req.target) << ' ' << res.status << ' ' << res.body.size() << '\n';
}

httplib::Server::HandlerResponse Refuse(httplib::Response& res, int status, const std::string& why) {
    res.status = status;
    res.set_content(why + "\n", "text/plain; charset=utf-8");
    return httplib::Server::HandlerResponse::Handled;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    try {
        const auto parsed = ParseArguments(argc, argv);
        if (!parsed) {
            PrintUsage(std::cout);
            return 0;
        }
        options = *parsed;
    } catch (const UsageError& e) {
        std::cerr << "arvale-rated: " << e.message << "\n";
        PrintUsage(std::cerr);
        return 2;
    }

    std::optional<Site> site;
    try {
        site.emplace(arvale::rated::LoadRateData(options.dataDir));
    } catch (const std::exception& e) {
        std::cerr << "arvale-rated: cannot read the rate data: " << e.what() << "\n";
        return 1;
    }

    // Signals are taken by sigwait in this thread; block them before any
    // server thread starts so those threads inherit the mask. A client that
    // hangs up mid-reply must not end the server.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGUSR1);  // the listener thread ended on its own
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    httplib::Server server;
    server.set_payload_max_length(kMaxPayload);
    server.set_read_timeout(std::chrono::seconds(5));
    server.set_write_timeout(std::chrono::seconds(5));
    server.set_keep_alive_timeout(5);
    server.set_keep_alive_max_count(20);
    server.set_logger(LogRequest);

    server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        if (req.target.size() > kMaxTargetLength) return Refuse(res, 414, "URI Too Long");
        std::size_t headerBytes = 0;
        for (const auto& [name, value] : req.headers) headerBytes += name.size() + value.size() + 4;
        if (req.headers.size() > kMaxHeaderCount || headerBytes > kMaxHeaderBytes)
            return Refuse(res, 431, "Request Header Fields Too Large");
        if (IsTraversal(req.target)) return Refuse(res, 400, "Bad Request");
        if (req.method != "GET" && req.method != "HEAD") {
            res.set_header("Allow", "GET, HEAD");
            return Refuse(res, 405, "Method Not Allowed");
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        res.set_content("Internal Server Error\n", "text/plain; charset=utf-8");
    });
    server.Get(".*", [&site](const httplib::Request& req, httplib::Response& res) {
        const auto reply = site->Answer(req.path);
        res.status = reply.status;
        res.set_content(reply.body, reply.contentType);
    });

    int port = options.port;
    bool bound = false;
    errno = 0;
    if (port == 0) {
        port = server.bind_to_any_port(options.host);
        bound = port > 0;
    } else {
        bound = server.bind_to_port(options.host, port);
    }
    if (!bound) {
        const int err = errno;
        std::cerr << "arvale-rated: cannot listen on " << UrlHost(options.host) << ":" << options.port
                  << (err ? std::string(": ") + std::strerror(err) : std::string()) << "\n";
        return 1;
    }
    std::cout << "listening on http://" << UrlHost(options.host) << ":" << port << "/" << std::endl;

    std::atomic<bool> stopping{false};
    std::thread listener([&] {
        server.listen_after_bind();
        if (!stopping) kill(getpid(), SIGUSR1);
    });

    int received = 0;
    while (sigwait(&stopSignals, &received) != 0) {
    }
    stopping = true;
    server.stop();
    listener.join();
    if (received == SIGUSR1) {
        std::cerr << "arvale-rated: the listener stopped unexpectedly\n";
        return 1;
    }
    std::cerr << "arvale-rated: stopped\n";
    return 0;
}
