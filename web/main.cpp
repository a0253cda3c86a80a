// arvale-web: every calculator window in the browser. The pages (plain HTML, CSS and JavaScript)
// are compiled in; each request of a window carries that window's history, so the server keeps
// nothing between requests and any number of instances can stand behind one load balancer.

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <semaphore>
#include <string>
#include <thread>

#include <httplib.h>

#include "app/cli/report_pdf.h"
#include "rate_data.h"
#include "rates/rate_client.h"
#include "site.h"
#include "web/assets.h"
#include "web/window_session.h"

#ifndef ARVALE_WEB_DEFAULT_DATA_DIR
// A build may define either macro to replace these defaults; DefaultDataDir below chooses between
// the installed path and the source-tree path.
#define ARVALE_WEB_DEFAULT_DATA_DIR "data"
#endif
#ifndef ARVALE_WEB_INSTALLED_DATA_DIR
#define ARVALE_WEB_INSTALLED_DATA_DIR "share/arvale/data"
#endif

namespace {

using arvale::web::WebHost;

// The data installed beside the program when it is there, else the data of the source tree.
std::string DefaultDataDir() {
    return arvale::rated::DefaultDataDir(ARVALE_WEB_INSTALLED_DATA_DIR, ARVALE_WEB_DEFAULT_DATA_DIR);
}

// Each field keeps its default unless its flag is given. The numeric fields are checked by
// WholeNumber: port 0..65535, clientRate 0..100000, threads 1..64.
struct Options {
    std::string host = "127.0.0.1";
    int port = 8530;
    std::string dataDir = DefaultDataDir();
    std::string tokenFile;
    int clientRate = 50;  // requests a second per client address (0: no limit)
    int threads = 32;
};

// Written to standard output for --help, and to standard error after a usage error.
void PrintUsage(std::ostream& out) {
    out << "Usage: arvale-web [--host HOST] [--port PORT] [--data DIR] [--token-file FILE]\n"
           "                  [--client-rate N] [--threads N]\n"
           "Serves every Arvale calculator to web browsers.\n"
           "\n"
           "  --host HOST         address to listen on (default 127.0.0.1: this machine only)\n"
           "  --port PORT         port to listen on, 0 picks a free one (default 8530)\n"
           "  --data DIR          the rate history the windows' rate buttons are answered from\n"
           "                      (default "
        << DefaultDataDir()
        << ")\n"
           "  --token-file FILE   ask every browser for the access token in FILE (its first line,\n"
           "                      at least 16 characters) before it may use a calculator\n"
           "  --client-rate N     requests a second one client address may make (default 50;\n"
           "                      0 = no limit); more are answered 429\n"
           "  --threads N         connections served at once (default 32); the windows' work runs\n"
           "                      on as many at a time as the machine has cores\n"
           "  --help              show this text\n"
           "\n"
           "Prints \"listening on http://HOST:PORT/\" once the port is bound. Stops on SIGINT or SIGTERM.\n"
           "Put TLS in front of it with a reverse proxy (see the architecture notes).\n";
}

// Thrown by argument and token-file checks. main prints the message and the usage text, then exits
// with status 2.
struct UsageError {
    std::string message;
};

// The value must be digits only and at most 6 characters, so std::stoi cannot overflow int and
// signs are refused. For example "8530" gives 8530, while "-1" and "1234567" are rejected before
// any range test. Both bounds are inclusive.
int WholeNumber(const std::string& value, int low, int high, const std::string& what) {
    if (value.empty() || value.size() > 6 || value.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(value) < low || std::stoi(value) > high)
        throw UsageError{"'" + value + "' is not " + what + " " + std::to_string(low) + " .. " + std::to_string(high)};
    return std::stoi(value);
}

// Returns nullopt for --help or -h, which makes main print usage and exit 0. A bad argument that
// comes before --help throws first. When a flag is repeated, the last value wins.
std::optional<Options> ParseArguments(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") return std::nullopt;
        std::string value;
        bool hasValue = false;
        // Only arguments starting with "--" are split at the first '=': "--port=9000" becomes flag
        // "--port" with value "9000". "--host=" gives an empty value, which is refused below.
        if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.erase(eq);
            hasValue = true;
        }
        // The flag is checked after any "=value" has been cut off, so "--bogus=1" is reported as
        // '--bogus'.
        if (arg != "--host" && arg != "--port" && arg != "--data" && arg != "--token-file" && arg != "--client-rate" &&
            arg != "--threads")
            throw UsageError{"unknown argument '" + arg + "'"};
        if (!hasValue) {
            // The next argument is taken as the value whatever it looks like: "--host --port" sets
            // the host to "--port".
            if (i + 1 >= argc) throw UsageError{arg + " needs a value"};
            value = argv[++i];
        }
        if (value.empty()) throw UsageError{arg + " needs a value"};
        if (arg == "--host") o.host = value;
        else if (arg == "--port") o.port = WholeNumber(value, 0, 65535, "a port number");
        else if (arg == "--data") o.dataDir = value;
        else if (arg == "--token-file") o.tokenFile = value;
        else if (arg == "--client-rate") o.clientRate = WholeNumber(value, 0, 100000, "a request rate");
        else o.threads = WholeNumber(value, 1, 64, "a number of threads");
    }
    return o;
}

// An address containing ':' is taken as an IPv6 literal and bracketed for a URL: "::1" becomes
// "[::1]".
std::string UrlHost(const std::string& host) {
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

// The first line of the token file, blanks trimmed.
std::string ReadToken(const std::string& path) {
    // A file that cannot be opened is a usage error, so main exits with status 2 rather than 1.
    std::ifstream in(path);
    if (!in) throw UsageError{"cannot read the token file " + path};
    std::string line;
    std::getline(in, line);
    const auto first = line.find_first_not_of(" \t\r\n");
    const auto last = line.find_last_not_of(" \t\r\n");
    // A line of only blanks becomes empty and fails the length test. A token read from a file is
    // therefore never empty, which main relies on: an empty token means no token file was given.
    line = first == std::string::npos ? "" : line.substr(first, last - first + 1);
    if (line.size() < 16) throw UsageError{"the token in " + path + " is shorter than 16 characters"};
    return line;
}

// Lengths are compared first. After that every byte is visited and the differences are OR-ed
// together, so the time taken does not depend on where the first mismatch lies.
bool SameToken(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// Requests a second per client address: a bucket of 2 seconds' worth, refilled as time passes.
class ClientRate {
public:
    explicit ClientRate(int perSecond) : rate_(perSecond) {}
    // Each client's bucket holds up to 2 × rate tokens. With rate 50 the burst is 100: a new
    // client starts full and is left with 99 after its first request. After half a second idle it
    // regains 25 tokens, capped at 100. A request is refused when less than one whole token
    // remains.
    bool allow(const std::string& client) {
        // A rate of 0 (the --client-rate 0 setting) turns the limit off without taking the lock.
        if (rate_ <= 0) return true;
        const auto now = std::chrono::steady_clock::now();
        const double burst = 2.0 * rate_;
        std::lock_guard<std::mutex> lock(mutex_);
        // Above 10000 clients, buckets idle long enough to have refilled completely (burst / rate
        // = 2 seconds) are dropped. Such a client gets an identical full bucket back on its next
        // request, so dropping it changes no answer.
        if (buckets_.size() > 10000) {
            for (auto it = buckets_.begin(); it != buckets_.end();)
                it = std::chrono::duration<double>(now - it->second.last).count() * rate_ >= burst ? buckets_.erase(it)
                                                                                                    : std::next(it);
        }
        // A new client gets a full bucket stamped now. An existing one is refilled for the time
        // since its last request.
        auto [it, fresh] = buckets_.try_emplace(client, Bucket{burst, now});
        Bucket& b = it->second;
        if (!fresh) {
            b.tokens = std::min(burst, b.tokens + std::chrono::duration<double>(now - b.last).count() * rate_);
            b.last = now;
        }
        if (b.tokens < 1) return false;
        b.tokens -= 1;
        return true;
    }

private:
    // tokens may be fractional and stays between 0 and the burst. last is when tokens was last
    // brought up to date.
    struct Bucket {
        double tokens;
        std::chrono::steady_clock::time_point last;
    };
    int rate_;
    // allow is called from every server thread at once; this lock guards buckets_.
    std::mutex mutex_;
    std::map<std::string, Bucket> buckets_;
};

// Sent on the calculator page, its script and style, and the /api/ answers. It allows framing of
// same-origin pages only (frame-src 'self'), and nothing may frame the app.
const char* const kAppPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'self'; "
    "frame-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
// Sent on /help/ and /site/ pages. It allows inline styles and framing by the same origin, so the
// app can show these pages in a frame.
const char* const kPagePolicy =
    "default-src 'none'; style-src 'self' 'unsafe-inline'; img-src 'self'; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'self'";

// The type is chosen from the address's suffix: "/help/12.html" gives text/html. Unknown suffixes
// are sent as application/octet-stream.
std::string ContentType(const std::string& address) {
    auto ends = [&](const char* ext) {
        const std::string e(ext);
        return address.size() >= e.size() && address.compare(address.size() - e.size(), e.size(), e) == 0;
    };
    if (ends(".html")) return "text/html; charset=utf-8";
    if (ends(".js")) return "text/javascript; charset=utf-8";
    if (ends(".css")) return "text/css; charset=utf-8";
    if (ends(".svg")) return "image/svg+xml";
    return "application/octet-stream";
}

// Assets are compiled into the program. An unknown address answers 404 with plain text. no-cache
// makes the browser check again before reusing a stored copy.
void ServeAsset(httplib::Response& res, const std::string& address) {
    const arvale::web::Asset* a = arvale::web::FindAsset(address);
    if (!a) {
        res.status = 404;
        res.set_content("Not found\n", "text/plain; charset=utf-8");
        return;
    }
    res.set_content(reinterpret_cast<const char*>(a->data), a->size, ContentType(address).c_str());
    res.set_header("Cache-Control", "no-cache");
}

// The path of a rate server address ("http://host:8520/7520Rates/october2026.rate" ->
// "/7520Rates/october2026.rate").
std::string UrlPath(const std::string& url) {
    // Without a scheme the search for '/' starts at the beginning, so "host:8520/a.rate" also
    // gives "/a.rate". An address with no path gives "/".
    const auto scheme = url.find("://");
    const auto slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    return slash == std::string::npos ? "/" : url.substr(slash);
}

}  // namespace

// Start-up order: options and token, rate data, signal mask, Qt application, temporary folder,
// window host, HTTP server, bind. Exit status is 0 for help or a normal stop, 2 for usage errors,
// and 1 when the data, the temporary folder or the port fails.
int main(int argc, char** argv) {
    Options options;
    std::string token;
    try {
        const auto parsed = ParseArguments(argc, argv);
        if (!parsed) {
            PrintUsage(std::cout);
            return 0;
        }
        options = *parsed;
        // The token is read inside the try block, so an unreadable or short token file is reported
        // like a bad argument.
        if (!options.tokenFile.empty()) token = ReadToken(options.tokenFile);
    } catch (const UsageError& e) {
        std::cerr << "arvale-web: " << e.message << "\n";
        PrintUsage(std::cerr);
        return 2;
    }

    // The Site is built only once LoadRateData succeeds. The handlers below capture this optional
    // by reference, so it must outlive the server.
    std::optional<arvale::rated::Site> site;
    try {
        site.emplace(arvale::rated::LoadRateData(options.dataDir));
    } catch (const std::exception& e) {
        std::cerr << "arvale-web: cannot read the rate data: " << e.what() << "\n";
        return 1;
    }

    // Signals are taken by sigwait in a thread of their own; blocked before any thread starts.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Threads inherit this mask, so every thread started later (listener, pool, stopper) leaves
    // SIGINT and SIGTERM to sigwait. With SIGPIPE ignored, writing to a socket the browser has
    // closed fails with an error instead of ending the process.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    // The report renderer needs a graphical application object (fonts), on this thread; no display.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr || *std::getenv("QT_QPA_PLATFORM") == '\0')
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Debug and info messages are dropped, as are any messages mentioning XDG_RUNTIME_DIR.
    // Everything else goes to standard error with the program's prefix.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtDebugMsg || type == QtInfoMsg || text.contains(QLatin1String("XDG_RUNTIME_DIR"))) return;
        std::fprintf(stderr, "arvale-web: Qt: %s\n", text.toLocal8Bit().constData());
    });
    // Qt is given only the program name, so the server's own flags never reach it. The argument
    // storage lives as long as app.
    int qtArgc = 1;
    char qtName[] = "arvale-web";
    char* qtArgv[] = {qtName, nullptr};
    QGuiApplication app(qtArgc, qtArgv);

    std::error_code ec;
    // mkdtemp replaces the XXXXXX in place, which is why the string's own buffer is passed. If the
    // temporary directory cannot be found, ec is set, the path is empty, and the folder is made
    // relative to the working directory.
    std::string tempPattern = (std::filesystem::temp_directory_path(ec) / "arvale-web-XXXXXX").string();
    if (!mkdtemp(tempPattern.data())) {
        std::cerr << "arvale-web: cannot make a temporary folder\n";
        return 1;
    }
    const std::filesystem::path tempRoot = tempPattern;

    // One WebHost serves every request; the request handlers only read it.
    WebHost host;
    host.tempRoot = tempRoot;
    host.rateBase = arvale::rates::RateServerBase();
    // Rate requests from windows are answered from the loaded Site, not the network: only the
    // URL's path is used. Any status other than 200 also carries an error text naming that path.
    host.http = [&site](const std::string& url) {
        const arvale::rated::SiteReply reply = site->Answer(arvale::rated::PathOf(UrlPath(url)));
        arvale::form::HttpResult r;
        r.status = reply.status;
        r.ok = reply.status == 200;
        r.body = reply.body;
        if (!r.ok) r.error = "The rate history of this server has nothing for " + UrlPath(url);
        return r;
    };
    // Atomic, so simultaneous reports get distinct files: report-1.pdf, report-2.pdf, and so on.
    std::atomic<unsigned> reportCount{0};
    // Called on a request thread, never on the main thread. The drawing is posted to the main
    // thread, which is inside app.exec(), and the request blocks until it returns. The PDF is then
    // read back into memory and its file removed.
    host.renderPdf = [&](const arvale::form::ReportJob& job, std::string* problem) -> std::optional<std::string> {
        const std::filesystem::path path = tempRoot / ("report-" + std::to_string(++reportCount) + ".pdf");
        bool written = false;
        // Qt draws on the thread that made the application object: the request waits for it.
        QMetaObject::invokeMethod(
            &app, [&] { written = arvale::cli::WriteReportPdf(job, path.string(), problem); },
            Qt::BlockingQueuedConnection);
        if (!written) return std::nullopt;
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::filesystem::remove(path, ec);
        // A missing or empty file counts as a failure even when the writer reported success.
        if (bytes.empty()) {
            *problem = "the report came out empty";
            return std::nullopt;
        }
        return bytes;
    };
    // Built once at start-up and sent unchanged for every /api/windows request.
    const std::string windowList = arvale::web::WindowListJson();

    httplib::Server server;
    const int threads = options.threads;
    // Each connection holds one pool thread, so --threads caps the number of connections served at
    // once.
    server.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    // Request bodies over 2 MiB are refused before a handler runs.
    server.set_payload_max_length(2 * 1024 * 1024);
    server.set_read_timeout(5, 0);
    server.set_write_timeout(5, 0);
    // At most 1000 requests may share one kept-alive connection.
    server.set_keep_alive_max_count(1000);
    // A connection holds its thread while it is kept alive: an idle browser lets go soon.
    server.set_keep_alive_timeout(2);
    // The windows' work itself runs on as many requests at a time as there are cores; the others wait.
    static std::counting_semaphore<256> work(std::clamp<int>(static_cast<int>(std::thread::hardware_concurrency()), 2, 256));

    ClientRate clientRate(options.clientRate);
    // Runs before routing, for every path. The rate limit applies to all requests, assets
    // included. Then, for /api/ paths except /api/health, come the POST content-type and origin
    // checks and finally the token. Returning Handled sends the answer set here and skips the
    // route.
    server.set_pre_routing_handler([&](const httplib::Request& req, httplib::Response& res) {
        using R = httplib::Server::HandlerResponse;
        if (!clientRate.allow(req.remote_addr)) {
            res.status = 429;
            res.set_header("Retry-After", "1");
            res.set_content("{\"error\":\"Too many requests from this computer; try again in a moment.\"}",
                            "application/json");
            return R::Handled;
        }
        // /api/health skips the type, origin and token checks, so it answers even when a token is
        // required.
        if (req.path.rfind("/api/", 0) == 0 && req.path != "/api/health") {
            if (req.method == "POST") {
                // Only the page's own script posts: JSON from the same origin (a form of another
                // site cannot send it without the browser asking first).
                if (req.get_header_value("Content-Type").rfind("application/json", 0) != 0) {
                    res.status = 415;
                    res.set_content("{\"error\":\"JSON expected\"}", "application/json");
                    return R::Handled;
                }
                const std::string origin = req.get_header_value("Origin");
                const std::string hostHeader = req.get_header_value("Host");
                if (!origin.empty() && origin != "http://" + hostHeader && origin != "https://" + hostHeader) {
                    res.status = 403;
                    res.set_content("{\"error\":\"Requests from another site are refused.\"}", "application/json");
                    return R::Handled;
                }
            }
            // Applies to GET /api/windows as well as the window POSTs.
            if (!token.empty()) {
                const std::string auth = req.get_header_value("Authorization");
                // substr(7) drops the "Bearer " prefix before the comparison.
                if (auth.rfind("Bearer ", 0) != 0 || !SameToken(auth.substr(7), token)) {
                    res.status = 401;
                    res.set_content("{\"error\":\"token\"}", "application/json");
                    return R::Handled;
                }
            }
        }
        return R::Unhandled;
    });
    // Runs after every routed handler and sets the security headers. Help and site pages may be
    // framed by the same origin, all else by nobody. API answers must not be stored.
    server.set_post_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        const bool page = req.path.rfind("/help/", 0) == 0 || req.path.rfind("/site/", 0) == 0;
        res.set_header("Content-Security-Policy", page ? kPagePolicy : kAppPolicy);
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("Referrer-Policy", "no-referrer");
        res.set_header("X-Frame-Options", page ? "SAMEORIGIN" : "DENY");
        if (req.path.rfind("/api/", 0) == 0) res.set_header("Cache-Control", "no-store");
    });

    // "/" and every "/w/<name>" address (1–64 letters, digits or underscores) get the same
    // application page.
    server.Get("/", [](const httplib::Request&, httplib::Response& res) { ServeAsset(res, "/app.html"); });
    server.Get(R"(/w/[A-Za-z0-9_]{1,64})", [](const httplib::Request&, httplib::Response& res) {
        ServeAsset(res, "/app.html");
    });
    server.Get(R"(/(app\.js|app\.css|icon\.svg))", [](const httplib::Request& req, httplib::Response& res) {
        ServeAsset(res, req.path);
    });
    server.Get("/favicon.ico", [](const httplib::Request&, httplib::Response& res) { ServeAsset(res, "/icon.svg"); });
    // Help pages are a number of up to six digits, or index.
    server.Get(R"(/help/([0-9]{1,6}|index)\.html)", [](const httplib::Request& req, httplib::Response& res) {
        ServeAsset(res, req.path);
    });
    server.Get("/help/", [](const httplib::Request&, httplib::Response& res) { ServeAsset(res, "/help/index.html"); });
    // The name may be empty, which asks the Site for "/". Slashes are not matched, so only one
    // level below /site/ is reachable.
    server.Get(R"(/site/([A-Za-z0-9_.]{0,64}))", [&site](const httplib::Request& req, httplib::Response& res) {
        const arvale::rated::SiteReply reply = site->Answer("/" + std::string(req.matches[1]));
        res.status = reply.status;
        res.set_content(reply.body, reply.contentType.c_str());
    });
    server.Get("/api/health", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("ok\n", "text/plain; charset=utf-8");
    });
    server.Get("/api/windows", [&windowList](const httplib::Request&, httplib::Response& res) {
        res.set_content(windowList, "application/json");
    });
    // The semaphore admits as many window requests at a time as the machine has cores (at least 2,
    // at most 256). Other requests wait here while holding their pool thread.
    server.Post("/api/window", [&host](const httplib::Request& req, httplib::Response& res) {
        work.acquire();
        const arvale::web::WebAnswer answer = arvale::web::HandleWindowRequest(host, req.body);
        work.release();
        res.status = answer.status;
        res.set_content(answer.body, "application/json");
    });
    // Only error answers with no body get the plain "Error N" text; the JSON errors set above are
    // kept.
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty()) res.set_content("Error " + std::to_string(res.status) + "\n", "text/plain; charset=utf-8");
    });

    // With port 0 the system picks a free port. The chosen port is what the "listening on" line
    // prints.
    int port = options.port;
    if (port == 0) {
        port = server.bind_to_any_port(options.host);
        if (port <= 0) {
            std::cerr << "arvale-web: cannot listen on " << UrlHost(options.host) << "\n";
            return 1;
        }
    } else if (!server.bind_to_port(options.host, port)) {
        std::cerr << "arvale-web: cannot listen on " << UrlHost(options.host) << ":" << port << "\n";
        return 1;
    }
    // std::endl flushes, so a process watching standard output sees the line as soon as the port
    // is bound.
    std::cout << "listening on http://" << UrlHost(options.host) << ":" << port << "/" << std::endl;

    // listen_after_bind blocks until server.stop(). Ending the Qt loop afterwards lets main go on
    // to clean up.
    std::thread listener([&] {
        server.listen_after_bind();
        QMetaObject::invokeMethod(&app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    });
    // sigwait is retried until it reports a signal. Stopping the server ends the listener, which
    // in turn ends the Qt loop.
    std::thread stopper([&] {
        int received = 0;
        while (sigwait(&stopSignals, &received) != 0) {
        }
        server.stop();
    });
    // Detached, as it may never receive a signal and so never return.
    stopper.detach();
    // The main thread runs Qt's loop, which draws the posted report jobs, until the listener ends
    // it.
    const int rc = app.exec();
    // A second stop covers the case where the Qt loop ended for another reason.
    server.stop();
    listener.join();
    // Removes the whole temporary root, including any report or request folders left behind.
    std::filesystem::remove_all(tempRoot, ec);
    std::cerr << "arvale-web: stopped\n";
    return rc;
}
