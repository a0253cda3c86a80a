// arvale-rated: the rate server the calculators ask for the Section 7520 rate
// of a month and for the exclusion amount and unified credit of a year. It also
// serves the program's small web site (home page, rate history, gift annuity note).

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "admin.h"
#include "http_server.h"
#include "rate_data.h"
#include "request_log.h"
#include "site.h"

#ifndef ARVALE_RATED_DEFAULT_DATA_DIR
// Set at build time; used as the fallback path given to DefaultDataDir.
#define ARVALE_RATED_DEFAULT_DATA_DIR "data"
#endif

namespace {

using arvale::rated::HttpReply;
using arvale::rated::HttpRequest;
using arvale::rated::HttpServer;
using arvale::rated::IsTraversal;
using arvale::rated::RequestLog;
using arvale::rated::Site;

#ifndef ARVALE_RATED_INSTALLED_DATA_DIR
#define ARVALE_RATED_INSTALLED_DATA_DIR "share/arvale/data"
#endif

// The data installed beside the program, else the data of the source tree it was built from.
std::string DefaultDataDir() {
    // arvale::rated::DefaultDataDir makes the choice between the installed path and the
    // source-tree path.
    return arvale::rated::DefaultDataDir(ARVALE_RATED_INSTALLED_DATA_DIR, ARVALE_RATED_DEFAULT_DATA_DIR);
}

// Defaults before any argument: loopback host, port 8520, the default data folder, and the log on
// standard error.
struct Options {
    std::string host = "127.0.0.1";
    int port = 8520;
    std::string dataDir = DefaultDataDir();
    std::string logFile;  // empty: standard error
    std::size_t logMaxBytes = RequestLog::kDefaultMaxBytes;
};

void PrintUsage(std::ostream& out) {
    out << "Usage: arvale-rated [--host HOST] [--port PORT] [--data DIR] [--log FILE [--log-size BYTES]]\n"
           "       arvale-rated add-rate YYYY-MM RATE [--data DIR] [--replace]\n"
           "       arvale-rated add-exclusion YEAR AMOUNT [--credit CREDIT] [--data DIR] [--replace]\n"
           "Serves Section 7520 rates, exclusion amounts and unified credits over HTTP.\n"
           "\n"
           "  --host HOST      address to listen on (default 127.0.0.1: this machine only)\n"
           "  --port PORT      port to listen on, 0 picks a free one (default 8520)\n"
           "  --data DIR       directory holding section7520_rates.csv and exclusion_credit.csv\n"
           "                   (default "
        << DefaultDataDir()
        << ")\n"
           "  --log FILE       append the request log to FILE instead of standard error; past\n"
           "                   --log-size bytes (default 4194304) it becomes FILE.1 and FILE starts anew\n"
           "  --help           show this text\n"
           "\n"
           "add-rate adds the next month's rate (a multiple of 0.2 percent, the month after the last one\n"
           "held; --replace corrects a month held already); add-exclusion adds the next year's exclusion\n"
           "amount, its unified credit worked out from the transfer tax schedule (--credit checks a given\n"
           "one). Each writes its data file atomically; a server running on that folder serves the new\n"
           "figure within seconds, without a restart.\n"
           "\n"
           "Prints \"listening on http://HOST:PORT/\" once the port is bound.\n"
           "Logs one line per request, at most 200 a second (a count stands for the rest).\n"
           "Stops on SIGINT or SIGTERM.\n";
}

// Thrown by ParseArguments. main prints the message and the usage text, then exits with status 2.
struct UsageError {
    std::string message;
};

// Five digits at most keeps stoi from overflowing. "70000" passes the digit check and fails the
// range test, while "0" is accepted and asks for a free port.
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
        // An argument such as --port=0 is split at its first '=' into name and value. Otherwise
        // the value is the next argument.
        if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.erase(eq);
            hasValue = true;
        }
        // The name is checked before a value is taken, so an unknown argument is reported as
        // unknown, not as missing a value.
        if (arg != "--host" && arg != "--port" && arg != "--data" && arg != "--log" && arg != "--log-size")
            throw UsageError{"unknown argument '" + arg + "'"};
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
        } else if (arg == "--log") {
            if (value.empty()) throw UsageError{"--log needs a value"};
            options.logFile = value;
        } else if (arg == "--log-size") {
            // Twelve digits at most keeps stoull in range. "512" is refused for being under 1024.
            if (value.empty() || value.size() > 12 || value.find_first_not_of("0123456789") != std::string::npos ||
                std::stoull(value) < 1024)
                throw UsageError{"'" + value + "' is not a log size of at least 1024 bytes"};
            options.logMaxBytes = static_cast<std::size_t>(std::stoull(value));
        } else {
            if (value.empty()) throw UsageError{"--data needs a value"};
            options.dataDir = value;
        }
    }
    return options;
}

// An IPv6 literal holds ':' and needs brackets in a URL, so ::1 becomes [::1].
std::string UrlHost(const std::string& host) {
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

// Request text goes into the log as one short line whatever the client sent.
std::string Printable(const std::string& s, std::size_t limit = 200) {
    if (s.empty()) return "-";
    std::string out;
    // Control bytes and every byte from 0x7f up become '?', UTF-8 included. Past 200 bytes the
    // text is cut and "..." is added.
    for (unsigned char c : s.substr(0, limit)) out += (c < 0x20 || c >= 0x7f) ? '?' : static_cast<char>(c);
    if (s.size() > limit) out += "...";
    return out;
}

// Fields are the UTC time, the peer, the method, the target, the status and the body length,
// separated by spaces. Empty fields print as "-", so every line has the same number of fields.
std::string LogLine(const HttpRequest& req, const HttpReply& res) {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return std::string(stamp) + ' ' + Printable(req.remote) + ' ' + Printable(req.method) + ' ' + Printable(req.target) +
           ' ' + std::to_string(res.status) + ' ' + std::to_string(res.body.size());
}

HttpReply Refuse(int status, const std::string& why) {
    HttpReply r;
    r.status = status;
    r.body = why + "\n";
    r.close = true;  // a client that sends such a request gets no second one on this connection
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    // The admin commands are recognised only as the first argument, and they run without the
    // server, the log or the signal setup.
    if (argc > 1 && (std::string(argv[1]) == "add-rate" || std::string(argv[1]) == "add-exclusion")) {
        const std::vector<std::string> args(argv + 2, argv + argc);
        return std::string(argv[1]) == "add-rate" ? arvale::rated::AddRateCommand(args, DefaultDataDir(), std::cout, std::cerr)
                                                  : arvale::rated::AddExclusionCommand(args, DefaultDataDir(), std::cout,
                                                                                       std::cerr);
    }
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

    // LoadRateData runs before emplace is entered. If it throws, the Site already held is left
    // untouched, which the reload in the tick relies on.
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

    // The log is opened before listening, so a log that cannot be opened stops the program before
    // the port is bound.
    RequestLog log(options.logFile, options.logMaxBytes);
    if (std::string why; !log.open(&why)) {
        std::cerr << "arvale-rated: cannot open the log " << options.logFile << ": " << why << "\n";
        return 1;
    }

    HttpServer server(
        [&site](const HttpRequest& req) {
            // Traversal targets are refused before the site sees them, and the refusal closes the
            // connection.
            if (IsTraversal(req.target)) return Refuse(400, "Bad Request");
            // Only the path of the target reaches the site. Its reply is copied field by field,
            // with no extra headers and close left false.
            const auto reply = site->Answer(arvale::rated::PathOf(req.target));
            HttpReply r;
            r.status = reply.status;
            r.contentType = reply.contentType;
            r.body = reply.body;
            return r;
        },
        [&log](const HttpRequest& req, const HttpReply& res) { log.line(LogLine(req, res)); });
    // The administrator adds a month with `arvale-rated add-rate`: the files are looked at once a
    // second and read again when they changed. A file that does not read leaves the figures served
    // as they were, and says so in the log.
    arvale::rated::DataWatcher watcher(options.dataDir);
    auto nextLook = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    // The tick runs on the server's loop thread, the same thread that runs the handler, so
    // replacing site here never overlaps a request reading it.
    server.setTick([&] {
        log.tick();
        if (std::chrono::steady_clock::now() < nextLook) return;
        nextLook = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        if (!watcher.changed()) return;
        try {
            // Reloads only after the watcher has seen a changed time or size. It runs at most once
            // a second, because nextLook is moved before the check.
            site.emplace(arvale::rated::LoadRateData(options.dataDir));
            std::cerr << "arvale-rated: read the rate data again from " << options.dataDir << "\n";
        } catch (const std::exception& e) {
            std::cerr << "arvale-rated: the changed rate data does not read, still serving the figures before it: "
                      << e.what() << "\n";
        }
    });

    if (std::string why; !server.listen(options.host, options.port, &why)) {
        std::cerr << "arvale-rated: cannot listen on " << UrlHost(options.host) << ":" << options.port << ": " << why
                  << "\n";
        return 1;
    }
    std::cout << "listening on http://" << UrlHost(options.host) << ":" << server.port() << "/" << std::endl;

    // Tells the listener thread that run() returned because of stop(), so the thread raises no
    // SIGUSR1.
    std::atomic<bool> stopping{false};
    std::string fault;
    std::thread listener([&] {
        server.run(&fault);
        // When run() returns on its own, SIGUSR1 wakes the sigwait below. Every thread blocks the
        // signal, so sigwait is what takes it.
        if (!stopping) kill(getpid(), SIGUSR1);
    });

    int received = 0;
    // sigwait returns nonzero only on error, and is then retried until one of the three signals
    // arrives.
    while (sigwait(&stopSignals, &received) != 0) {
    }
    stopping = true;
    // stop() wakes run() through its eventfd, and join then waits for the listener thread to
    // finish.
    server.stop();
    listener.join();
    // SIGUSR1 means the listener ended by itself. fault holds run()'s reason, or is empty when
    // none was given.
    if (received == SIGUSR1) {
        std::cerr << "arvale-rated: the listener stopped unexpectedly" << (fault.empty() ? "" : ": " + fault) << "\n";
        return 1;
    }
    std::cerr << "arvale-rated: stopped\n";
    return 0;
}
