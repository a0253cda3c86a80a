// Integration tests against the real arvale-rated, started as a child process
// on a free loopback port.
#include <signal.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "child_server.h"
#include "rates/rate_client.h"
#include "rates/section7520.h"

#ifndef ARVALE_TEST_DATA_DIR
#error "ARVALE_TEST_DATA_DIR must name the project's data directory"
#endif

namespace arvale::rates {
namespace {

using testing::ChildServer;
using testing::HeldConnection;
using testing::LoopbackListener;
using testing::RawExchange;
using testing::RawUntilClosed;
using testing::RunProgram;
using testing::StatusOf;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The month after the last row of the rate history: the first unissued month.
YearMonth MonthAfterLastPublished() {
    // The newest row is taken to be the last non-empty line of the CSV, so blank lines at the end
    // of the file do no harm.
    std::ifstream in(std::string(ARVALE_TEST_DATA_DIR) + "/section7520_rates.csv");
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    // Both fields start at zero, and a failed extraction also stores zero, so a missing or
    // unreadable file yields {0, 1}.
    YearMonth ym{};
    char comma;
    // The char swallows the comma between year and month; the rate column after it is never read.
    std::istringstream(last) >> ym.year >> comma >> ym.month;
    // December rolls into January of the next year, e.g. a last row of 2016,12 gives {2017, 1};
    // any other month just adds one.
    return ym.month == 12 ? YearMonth{ym.year + 1, 1} : YearMonth{ym.year, ym.month + 1};
}

// The fixture shares one running server among all its tests, which reach it by URL or by
// hand-written requests.
class RateServerTest : public ::testing::Test {
protected:
    // One child process serves the whole suite, so state such as its log carries over from one
    // test to the next.
    static void SetUpTestSuite() { server_ = ChildServer::Start(ARVALE_TEST_DATA_DIR); }
    // Resetting the pointer destroys the ChildServer once the last test of the suite has run.
    static void TearDownTestSuite() { server_.reset(); }

    // The path is appended to base() exactly as given, so callers pass it without a leading slash.
    static std::string Url(const std::string& path) { return server_->base() + path; }
    // Extra header lines must each end in CRLF; Connection: close always comes last, asking the
    // server to end the exchange after one reply.
    static std::string Raw(const std::string& target, const std::string& extra = "") {
        return RawExchange(server_->port(), "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra +
                                                "Connection: close\r\n\r\n");
    }

    static std::unique_ptr<ChildServer> server_;
};
std::unique_ptr<ChildServer> RateServerTest::server_;

// A table of URLs with the status and body each must give; bodies are checked only for 200, and
// the error text only for 404.
TEST_F(RateServerTest, AnswersRateAndAmountFiles) {
    // Derived from the data file, so the first unissued month follows the CSV as rows are added.
    const YearMonth unissued = MonthAfterLastPublished();
    struct Case {
        std::string url;
        int status;
        std::string body;
    } cases[] = {
        {MonthlyRateUrl(2016, 1, server_->base()), 200, "2.2"},
        {MonthlyRateUrl(2016, 11, server_->base()), 200, "1.6"},
        {MonthlyRateUrl(1989, 5, server_->base()), 200, "11.6"},   // the first published month
        {MonthlyRateUrl(2009, 4, server_->base()), 200, "2.6"},
        {MonthlyRateUrl(unissued.year, unissued.month, server_->base()), 200, "Unissued"},
        {MonthlyRateUrl(2099, 12, server_->base()), 200, "Unissued"},
        {MonthlyRateUrl(1989, 4, server_->base()), 404, ""},       // before the rate existed
        {Url("7520Rates/012016.rate"), 404, ""},
        {Url("7520Rates/132016.rate"), 404, ""},
        {Url("7520Rates/016.rate"), 404, ""},
        {Url("7520Rates/abc.rate"), 404, ""},
        {Url("7520Rates/12016.txt"), 404, ""},
        {Url("7520rates/12016.rate"), 404, ""},
        {ExemptionEquivalentUrl(2013, server_->base()), 200, "5250000"},
        {UnifiedCreditUrl(2013, server_->base()), 200, "2045800"},
        {UnifiedCreditUrl(2011, server_->base()), 200, "1730800"},
        {ExemptionEquivalentUrl(2010, server_->base()), 404, ""},
        {UnifiedCreditUrl(2099, server_->base()), 404, ""},
        {Url("Unified_credit/13.rate"), 404, ""},
        {Url("nothing_here"), 404, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const HttpReply r = HttpGet(c.url);
        // Streaming r.error explains a mismatch, such as a failure to connect, where the status
        // would be 0.
        EXPECT_EQ(r.status, c.status) << r.error;
        // A reply counts as ok exactly when its status is 200; a 404 comes back as not ok.
        EXPECT_EQ(r.ok, c.status == 200);
        if (c.status == 200) {
            EXPECT_EQ(r.body, c.body);
        }
        if (c.status == 404) {
            EXPECT_EQ(r.error, "HTTP 404 Not Found");
        }
    }
}

TEST_F(RateServerTest, ClientFetchesExclusionAndCreditAndThreeMonths) {
    // 2013 has both amounts, while 2099 has none and must give the same 404 text the URL table
    // expects.
    const auto amounts = FetchExclusionAndCredit(2013, DefaultHttpGet, server_->base());
    ASSERT_TRUE(amounts.ok) << amounts.error;
    EXPECT_EQ(amounts.exemptionEquivalent, 5250000);
    EXPECT_EQ(amounts.unifiedCredit, 2045800);

    const auto missing = FetchExclusionAndCredit(2099, DefaultHttpGet, server_->base());
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.error, "HTTP 404 Not Found");

    // The three requests of a rate election, from January back across the year end.
    const YearMonth base{2016, 1};
    // The replies are filled in button order: January 2016, then December 2015, then November
    // 2015.
    std::array<std::string, 3> replies;
    YearMonth m = base;
    for (auto& reply : replies) {
        const auto r = FetchMonthlyRateText(m.year, m.month, DefaultHttpGet, server_->base());
        ASSERT_TRUE(r.ok) << r.error;
        reply = r.body;
        // PreviousMonth steps back across the year end, from {2016, 1} to {2015, 12}.
        m = PreviousMonth(m);
    }
    // The fields are base, replies, cutTo8, highestIsBest and suffix, in the order the Choose
    // helper in section7520_test passes them.
    const auto choice = ChooseThreeMonthRate({base, replies, true, true, " BEST*"});
    EXPECT_EQ(choice.texts[0], "2.2");  // January 2016
    // months[2] is two steps back from the base, confirming the year-end crossing.
    EXPECT_EQ(choice.months[2], (YearMonth{2015, 11}));
}

TEST_F(RateServerTest, ServesTheWebPages) {
    const auto home = HttpGet(HomePageUrl(server_->base()));
    ASSERT_TRUE(home.ok) << home.error;
    EXPECT_NE(home.body.find("Arvale"), std::string::npos);
    EXPECT_NE(home.body.find("href=\"/7520.htm\""), std::string::npos);

    const auto history = HttpGet(Section7520PageUrl(server_->base()));
    ASSERT_TRUE(history.ok) << history.error;
    // One row per year, one column per month: January 2016 is 2.2, November 1.6.
    EXPECT_NE(history.body.find("<tr><th>2016</th><td>2.2</td><td>2.2</td><td>1.8</td>"), std::string::npos);
    // Four empty cells come before 11.6 because the first published month is May 1989.
    EXPECT_NE(history.body.find("<tr><th>1989</th><td></td><td></td><td></td><td></td><td>11.6</td>"),
              std::string::npos);

    const auto cga = HttpGet(CgaRatesPageUrl(server_->base()));
    ASSERT_TRUE(cga.ok) << cga.error;
    EXPECT_NE(cga.body.find("gift annuit"), std::string::npos);
}

TEST_F(RateServerTest, RefusesTraversalAndOversizedRequests) {
    struct Case {
        std::string target;
        std::string extraHeaders;
        int status;
    } cases[] = {
        {"/../data/section7520_rates.csv", "", 400},
        {"/7520Rates/../../etc/passwd", "", 400},
        {"/7520Rates/%2e%2e/%2E%2E/etc/passwd", "", 400},
        {"/7520Rates/.%2e/12016.rate", "", 400},
        {"/%252e%252e/etc/passwd", "", 400},
        {"/7520Rates/..%5c12016.rate", "", 400},
        {"/" + std::string(2000, 'a'), "", 414},
        {"/7520Rates/12016.rate", "X-Filler: " + std::string(9000, 'x') + "\r\n", 0},  // any refusal
    };
    for (const auto& c : cases) {
        // The target and headers are cut short so the failure label stays readable for the long
        // cases.
        SCOPED_TRACE(c.target.substr(0, 60) + " " + c.extraHeaders.substr(0, 20));
        const int status = StatusOf(Raw(c.target, c.extraHeaders));
        // Status 0 marks a case where any refusal passes, including a reply with no status line
        // read back.
        if (c.status == 0) {
            EXPECT_TRUE(status == 400 || status == 431 || status == 0) << status;
        } else {
            EXPECT_EQ(status, c.status);
        }
    }
    // A method the server does not offer is refused before any body is read.
    const std::string post = RawExchange(server_->port(),
                                         "POST /7520Rates/12016.rate HTTP/1.1\r\nHost: x\r\n"
                                         "Content-Length: 100000000\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(StatusOf(post), 405);
    // And it still answers properly afterwards.
    EXPECT_EQ(HttpGet(MonthlyRateUrl(2016, 1, server_->base())).body, "2.2");
}

TEST_F(RateServerTest, LogsOneLinePerRequest) {
    // The query string makes the log line unique without changing the reply, which stays 200.
    ASSERT_TRUE(HttpGet(Url("7520Rates/112016.rate?log-probe")).ok);
    // The log line is written once the reply is out; give it a moment.
    std::string log;
    // Polls at most 50 times at 20 ms each, so about one second, stopping as soon as the probe
    // shows up.
    for (int i = 0; i < 50 && log.find("log-probe") == std::string::npos; ++i) {
        std::this_thread::sleep_for(20ms);
        log = server_->log();
    }
    // The expected line holds the client address, method, full target with query, and status, in
    // that order.
    EXPECT_NE(log.find("127.0.0.1 GET /7520Rates/112016.rate?log-probe 200"), std::string::npos) << log;
}

TEST_F(RateServerTest, SlowAndMalformedConnectionsShutNoOneOut) {
    // More than any pool of workers would hold: heads that never end, and garbage left unanswered.
    std::vector<HeldConnection> held;
    // 32 rounds open 64 connections in all, half with a header that never ends and half with
    // garbage.
    for (int i = 0; i < 32; ++i) {
        held.emplace_back(server_->port(), "GET /7520Rates/12016.rate HTTP/1.1\r\nX-Slow: ");
        held.emplace_back(server_->port(), "GARBAGE\r\n\r\n");
    }
    for (int i = 0; i < 3; ++i) {
        const auto start = Clock::now();
        // Each fresh request must still get its 200 while all the held connections stay open.
        EXPECT_EQ(StatusOf(Raw("/7520Rates/12016.rate")), 200);
        EXPECT_LT(Clock::now() - start, 1s);  // long before any read time-out could free a worker
    }
}

TEST_F(RateServerTest, RefusalsCloseTheConnectionAnswersKeepIt) {
    struct Case {
        // A std::string lets a case carry an embedded NUL: the length 51 given to its constructor
        // covers the whole request, which a plain literal would cut off at the NUL.
        std::string request;
        int status;
        // Whether the server should end the connection after its reply; HTTP/1.0 closes unless
        // keep-alive is asked for, and a 404 keeps it open.
        bool closed;
    } cases[] = {
        {"GARBAGE\r\n\r\n", 400, true},
        {"GET /7520Rates/12016.rate HTTP/1.1 extra\r\n\r\n", 400, true},
        {"GET /7520Rates/../x HTTP/1.1\r\nHost: x\r\n\r\n", 400, true},
        {"GET /7520Rates/12016.rate HTTP/9.9\r\n\r\n", 505, true},
        {"GET /7520Rates/12016.rate HTTP/1.1\r\nbad header\r\n\r\n", 400, true},
        {"GET /7520Rates/12016.rate HTTP/1.1\r\nContent-Length: x\r\n\r\n", 400, true},
        {"GET /7520Rates/12016.rate HTTP/1.1\r\nContent-Length: 0\r\nContent-Length: 7\r\n\r\n", 400, true},
        {"GET /7520Rates/12016.rate HTTP/1.1\r\nContent-Length: 0\r\nContent-Length: 00\r\n\r\n", 200, false},
        {std::string("GET /7520Rates/12016.rate HTTP/1.1\r\nX-Note: a\0b\r\n\r\n", 51), 400, true},
        {"GET /7520Rates/12016.rate HTTP/1.1\r\nX-Note: a\x01b\r\n\r\n", 400, true},
        {"GET /7520Rates/12016.rate HTTP/1.1\r\nX-Note: a\tb\r\n\r\n", 200, false},
        {"DELETE /7520Rates/12016.rate HTTP/1.1\r\nHost: x\r\n\r\n", 405, true},
        {"GET /7520Rates/12016.rate HTTP/1.0\r\n\r\n", 200, true},
        {"GET /7520Rates/12016.rate HTTP/1.1\r\nHost: x\r\n\r\n", 200, false},
        {"GET /nothing HTTP/1.1\r\nHost: x\r\n\r\n", 404, false},
        {"GET /7520Rates/12016.rate HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", 200, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        // A case that expects a close gets 3 s for it; one that expects the connection kept open
        // waits only 300 ms before giving up.
        const auto talk = RawUntilClosed(server_->port(), c.request, c.closed ? 3s : 300ms);
        EXPECT_EQ(StatusOf(talk.received), c.status);
        EXPECT_EQ(talk.closedByServer, c.closed);
    }
}

// Idle means idle: a keep-alive client that keeps asking is never cut off, however long it stays
// (the idle limit is 5 s, counted from the last answer, not from the accept).
TEST_F(RateServerTest, ABusyKeepAliveConnectionIsNeverClosedForIdleness) {
    // One raw socket is reused for every request, so the test sees exactly when the server drops
    // that connection.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(server_->port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // The 2 s receive time-out makes recv fail instead of blocking forever if the server stops
    // answering.
    const timeval wait{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    const std::string request = "GET /7520Rates/12016.rate HTTP/1.1\r\nHost: x\r\n\r\n";
    // Seven seconds runs past the idle limit named above, so a limit counted from the accept would
    // cut the connection off.
    const auto end = Clock::now() + 7s;
    int answered = 0;
    while (Clock::now() < end) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error rather than a SIGPIPE
        // that would end the test process.
        ASSERT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()))
            << "after " << answered << " answers";
        std::string reply;
        char buf[512];
        // A reply can arrive in several pieces, so reading goes on until the header end is
        // followed by the body 2.2.
        while (reply.find("\r\n\r\n2.2") == std::string::npos) {
            const ssize_t n = recv(fd, buf, sizeof buf, 0);
            ASSERT_GT(n, 0) << "the connection was dropped after " << answered << " answers";
            reply.append(buf, static_cast<std::size_t>(n));
        }
        ++answered;
        // At one request every 250 ms, seven seconds give about 28 answers, so requiring 20 leaves
        // room for slow machines.
        std::this_thread::sleep_for(250ms);
    }
    close(fd);
    EXPECT_GE(answered, 20);
}

TEST_F(RateServerTest, PipelinedRequestsAreAnsweredInOrder) {
    const auto talk = RawUntilClosed(server_->port(),
                                     "GET /7520Rates/12016.rate HTTP/1.1\r\nHost: x\r\n\r\n"
                                     "HEAD /7520Rates/112016.rate HTTP/1.1\r\nHost: x\r\n\r\n"
                                     "GET /7520Rates/112016.rate HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(talk.closedByServer);
    const std::string& r = talk.received;
    // The first body 2.2 must be followed directly by the HEAD reply's status line, which proves
    // both the order of the replies and that HEAD sent no body.
    const auto first = r.find("\r\n\r\n2.2HTTP/1.1 200 OK\r\n");  // HEAD: a length, no body
    ASSERT_NE(first, std::string::npos) << r;
    // Searched from the HEAD reply onward: it announces the 3-byte length of 1.6 without sending
    // it.
    EXPECT_NE(r.find("Content-Length: 3\r\n", first), std::string::npos);
    // The last 7 bytes are the header end (4) plus the body 1.6 (3) of the final GET.
    EXPECT_EQ(r.substr(r.size() - 7), "\r\n\r\n1.6");
}

TEST_F(RateServerTest, RangesAreIgnored) {
    // Many overlapping ranges once made a reply thousands of times the size of the request.
    std::string ranges = "Range: bytes=0-";
    // Together with the first one, this makes 1501 ranges in a single header.
    for (int i = 0; i < 1500; ++i) ranges += ",0-";
    const std::string reply = Raw("/7520.htm", ranges + "\r\n");
    EXPECT_EQ(StatusOf(reply), 200);
    const auto page = HttpGet(Section7520PageUrl(server_->base()));
    ASSERT_TRUE(page.ok);
    // The body must equal the ordinary page byte for byte, so the Range header had no effect on
    // the reply.
    EXPECT_EQ(reply.substr(reply.find("\r\n\r\n") + 4), page.body);
}

TEST(RateServerProcess, RequestLogIsBoundedInRateAndSize) {
    namespace fs = std::filesystem;
    // The process id in the directory name keeps test runs on the same machine apart.
    const fs::path dir = fs::temp_directory_path() / ("arvale-rated-log-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path log = dir / "requests.log";
    {
        // This test starts its own server, with a 4096-byte log limit.
        auto server = ChildServer::Start(ARVALE_TEST_DATA_DIR, {"--log", log.string(), "--log-size", "4096"});
        std::string burst;
        // 600 keep-alive requests and one final close-request go out as a single pipelined burst
        // on one connection.
        for (int i = 0; i < 600; ++i) burst += "GET /7520Rates/12016.rate HTTP/1.1\r\nHost: x\r\n\r\n";
        burst += "GET /7520Rates/12016.rate HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
        // Waiting for the server to close means all 601 requests were read and answered.
        ASSERT_TRUE(RawUntilClosed(server->port(), burst).closedByServer);
        std::this_thread::sleep_for(1300ms);  // the count of the unlogged ones follows when their second is over
        EXPECT_EQ(server->Stop(SIGTERM), 0);
    }
    const auto slurp = [](const fs::path& p) {
        std::ifstream in(p);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // FILE.1 is where the log goes once it is rotated; a burst this size must fill both files
    // without either going past the limit.
    const std::string current = slurp(log), older = slurp(log.string() + ".1");
    EXPECT_LE(current.size(), 4096u);
    EXPECT_FALSE(older.empty());
    EXPECT_LE(older.size(), 4096u);
    // The notice of unlogged requests may land in either file, so both are searched together.
    EXPECT_NE((older + current).find("more requests in that second not logged"), std::string::npos) << current;
    fs::remove_all(dir);
}

// When the log cannot be rotated (here FILE.1 is a folder), it stops at its limit with one message
// instead of growing without end.
TEST(RateServerProcess, RequestLogThatCannotRotateStopsWithOneMessage) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("arvale-rated-stuck-log-" + std::to_string(getpid()));
    // Making requests.log.1 a directory blocks the rename that rotation needs.
    fs::create_directories(dir / "requests.log.1");
    const fs::path log = dir / "requests.log";
    {
        auto server = ChildServer::Start(ARVALE_TEST_DATA_DIR, {"--log", log.string(), "--log-size", "2048"});
        // Three bursts of 61 requests each go well past the 2048-byte limit.
        for (int round = 0; round < 3; ++round) {
            std::string burst;
            for (int i = 0; i < 60; ++i) burst += "GET /7520Rates/12016.rate HTTP/1.1\r\nHost: x\r\n\r\n";
            burst += "GET /7520Rates/12016.rate HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
            ASSERT_TRUE(RawUntilClosed(server->port(), burst).closedByServer);
        }
        EXPECT_EQ(StatusOf(RawExchange(server->port(), "GET /7520Rates/12016.rate HTTP/1.1\r\nConnection: close\r\n\r\n")),
                  200);  // serving goes on
        const std::string said = server->log();
        // The message names the log path and the failed rename.
        const auto first = said.find("request log " + log.string() + " stopped at its size limit: cannot rename it to");
        EXPECT_NE(first, std::string::npos) << said;
        // A second search, started just past the first match, must find nothing: the message
        // appears once.
        EXPECT_EQ(said.find("stopped at its size limit", said.find("stopped at its size limit") + 1), std::string::npos)
            << said;  // once
        EXPECT_EQ(server->Stop(SIGTERM), 0);
    }
    // The log file stays at its limit even though rotation was impossible.
    EXPECT_LE(fs::file_size(log), 2048u);
    fs::remove_all(dir);
}

TEST(RateServerProcess, StopsCleanlyOnSigintAndSigterm) {
    // Each signal gets its own fresh server, which must answer once and then exit with status 0.
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(sig));
        auto server = ChildServer::Start(ARVALE_TEST_DATA_DIR);
        ASSERT_TRUE(HttpGet(MonthlyRateUrl(2016, 1, server->base())).ok);
        EXPECT_EQ(server->Stop(sig), 0);
    }
}

TEST(RateServerProcess, ArgumentsAndDataProblemsEndWithAClearMessage) {
    namespace fs = std::filesystem;
    const fs::path bad = fs::temp_directory_path() / ("arvale-rated-bad-" + std::to_string(getpid()));
    fs::create_directories(bad);
    std::ofstream(bad / "section7520_rates.csv") << "year,month,rate_percent\n2016,1,2.2\n2016,13,2.2\n";
    std::ofstream(bad / "exclusion_credit.csv") << "year,exemption_equivalent,unified_credit\n2013,5250000,2045800\n";
    const fs::path noAmounts = bad / "no_amounts";
    fs::create_directories(noAmounts);
    // This directory has the rate history but no exclusion_credit.csv, so loading has to fail on
    // that file.
    fs::copy_file(fs::path(ARVALE_TEST_DATA_DIR) / "section7520_rates.csv", noAmounts / "section7520_rates.csv");

    // A port that is already taken.
    const LoopbackListener taken(1);
    const std::string takenPort = std::to_string(taken.port());

    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string inOutput;
    } cases[] = {
        {{"--help"}, 0, "Usage: arvale-rated"},
        {{"--port", "abc"}, 2, "'abc' is not a port number"},
        {{"--port", "70000"}, 2, "is not a port number"},
        {{"--port"}, 2, "--port needs a value"},
        {{"--verbose"}, 2, "unknown argument '--verbose'"},
        {{"--data", "/nonexistent/arvale"}, 1, "cannot open /nonexistent/arvale/section7520_rates.csv"},
        {{"--port=0", "--data=" + bad.string()}, 1, "section7520_rates.csv:3: '13' is not a month 1 .. 12"},
        {{"--port", "0", "--data", noAmounts.string()}, 1, "exclusion_credit.csv"},
        {{"--host", "127.0.0.1", "--port", takenPort, "--data", ARVALE_TEST_DATA_DIR}, 1, "cannot listen on"},
    };
    for (const auto& c : cases) {
        // The program path goes first, as argv[0], followed by the case's arguments.
        std::vector<std::string> args{ARVALE_RATED_PATH};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.args.empty() ? std::string() : c.args[0]);
        const auto run = RunProgram(args, 5s);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        EXPECT_NE((run.out + run.err).find(c.inOutput), std::string::npos) << run.out << run.err;
        // Exit code 2 marks argument errors, which also print the usage text on standard error.
        if (c.exitCode == 2) {
            EXPECT_NE(run.err.find("Usage:"), std::string::npos);
        }
    }
    fs::remove_all(bad);
}

TEST(HttpGetFailures, ServerDownIsReportedAtOnce) {
    // Nothing listens on this port, so the connection is refused at once.
    const int port = testing::UnusedLoopbackPort();
    const auto start = Clock::now();
    const auto r = HttpGet("http://127.0.0.1:" + std::to_string(port) + "/7520Rates/12016.rate", 2s, 2s);
    const auto took = Clock::now() - start;
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.error, "Could not connect to the rate server at 127.0.0.1:" + std::to_string(port) +
                           ": connection refused");
    // A refused connection must be reported well within 1 s even though both time-outs are 2 s.
    EXPECT_LT(took, 1s);
}

TEST(HttpGetFailures, SilentServerTimesOutWithinTheReadTimeout) {
    // A listener that completes the handshake (the kernel does) and never answers.
    const LoopbackListener silent(4);
    const std::string where = silent.where();

    const auto start = Clock::now();
    const auto r = HttpGet("http://" + where + "/7520Rates/12016.rate", 1s, 300ms);
    const auto took = Clock::now() - start;

    EXPECT_FALSE(r.ok);
    // The message names the read time-out, the second duration: 300 ms shows as 0.3 seconds.
    EXPECT_EQ(r.error, "The rate server at " + where + " did not answer within 0.3 seconds");
    // At least 250 ms shows the wait really lasted close to the 300 ms read time-out.
    EXPECT_GE(took, 250ms);
    EXPECT_LT(took, 2s);
}

TEST(HttpGetFailures, ServerThatHangsUpIsNotMistakenForATimeout) {
    const LoopbackListener listener(4);
    const std::string where = listener.where();
    // The thread accepts a single connection and closes it at once without writing anything.
    std::thread hangUp([fd = listener.fd()] {
        const int peer = accept(fd, nullptr, nullptr);
        if (peer >= 0) close(peer);
    });

    const auto start = Clock::now();
    const auto r = HttpGet("http://" + where + "/7520Rates/12016.rate", 1s, 2s);
    const auto took = Clock::now() - start;
    hangUp.join();

    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "The rate server at " + where + " closed the connection without an answer");
    // Failing in under 1 s, well short of the 2 s read time-out, shows the close was not treated
    // as a time-out.
    EXPECT_LT(took, 1s);
}

// A server that sends its reply a byte at a time never lets the read time-out fire; the overall limit
// does, and the message names that limit.
TEST(HttpGetFailures, TricklingReplyIsCutOffAtTheOverallLimit) {
    const LoopbackListener listener(4);
    const std::string where = listener.where();
    std::atomic<bool> stop{false};
    // One byte every 50 ms beats the 100 ms read time-out, and the full 100 bytes would take about
    // 5 s.
    std::thread trickle([fd = listener.fd(), &stop] {
        const int peer = accept(fd, nullptr, nullptr);
        if (peer < 0) return;
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n";
        send(peer, head.data(), head.size(), MSG_NOSIGNAL);
        for (int i = 0; i < 100 && !stop; ++i) {
            std::this_thread::sleep_for(50ms);
            send(peer, "2", 1, MSG_NOSIGNAL);
        }
        close(peer);
    });
    const auto r = HttpGet("http://" + where + "/7520Rates/12016.rate", 100ms, 900ms);
    // Once HttpGet has given up, the flag ends the sender's loop early so the join does not wait
    // for the remaining bytes.
    stop = true;
    trickle.join();
    EXPECT_FALSE(r.ok);
    // The overall limit named here is the sum of the two durations: 100 ms plus 900 ms makes 1
    // second.
    EXPECT_EQ(r.error, "The rate server at " + where + " did not complete its answer within 1 second");
}

// The same for a status line and headers sent a byte at a time, which the body's limit never saw:
// one deadline holds from connect to the last byte.
TEST(HttpGetFailures, TricklingStatusLineIsCutOffAtTheOverallLimit) {
    const LoopbackListener listener(4);
    const std::string where = listener.where();
    std::atomic<bool> stop{false};
    std::thread trickle([fd = listener.fd(), &stop] {
        const int peer = accept(fd, nullptr, nullptr);
        if (peer < 0) return;
        const std::string head = "HTTP/1.1 200 OK\r\nX-Slow: ";
        // i % head.size() cycles through the head over and over, so the headers never end; the
        // loop stops once send fails after the client closes.
        for (int i = 0; i < 200 && !stop; ++i) {
            std::this_thread::sleep_for(20ms);
            if (send(peer, head.data() + (i % head.size()), 1, MSG_NOSIGNAL) != 1) break;
        }
        close(peer);
    });
    const auto start = Clock::now();
    const auto r = HttpGet("http://" + where + "/7520Rates/12016.rate", 100ms, 400ms);
    const auto took = Clock::now() - start;
    stop = true;
    trickle.join();
    EXPECT_FALSE(r.ok);
    // 100 ms plus 400 ms makes the 0.5 seconds in the message.
    EXPECT_EQ(r.error, "The rate server at " + where + " did not complete its answer within 0.5 seconds");
    EXPECT_LT(took, 2s);
}

TEST(HttpGetFailures, ServersReasonPhraseIsQuotedBriefly) {
    const LoopbackListener listener(4);
    std::thread answer([fd = listener.fd()] {
        const int peer = accept(fd, nullptr, nullptr);
        if (peer < 0) return;
        char buf[4096];
        // The request is read before the reply is written, so the client's send has completed
        // first.
        recv(peer, buf, sizeof buf, 0);
        const std::string reply = "HTTP/1.1 404 " + std::string(3000, 'x') + "\r\nContent-Length: 0\r\n\r\n";
        send(peer, reply.data(), reply.size(), MSG_NOSIGNAL);
        close(peer);
    });
    const auto r = HttpGet("http://" + listener.where() + "/7520Rates/12016.rate", 1s, 2s);
    answer.join();
    EXPECT_FALSE(r.ok);
    // Only the first 40 characters of the 3000-character reason phrase are quoted, followed by an
    // ellipsis.
    EXPECT_EQ(r.error, "HTTP 404 " + std::string(40, 'x') + "...");
}

}  // namespace
}  // namespace arvale::rates
