/*
 * Tests how the rate client picks its server address, the URLs it builds for each rate file and
 * page, how it parses http and https addresses, its loopback check, and its two-request fetch of a
 * year's exclusion and credit. The address comes from ARVALE_RATE_SERVER when that is set and
 * non-empty, else from what the program gave SetConfiguredRateServer, else from the default.
 * RateServerEnv limits each environment change to one block. FakeServer stands in for the network,
 * so the fetch tests can see which URLs were asked and in what order.
 */
#include "rates/rate_client.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <vector>

namespace arvale::rates {
namespace {

// Sets or clears ARVALE_RATE_SERVER for one test and restores it afterwards.
class RateServerEnv {
public:
    // Saves any current value before changing it; a null value unsets the variable instead of
    // setting it empty, so tests can tell unset apart from empty.
    explicit RateServerEnv(const char* value) {
        if (const char* old = std::getenv(kName)) saved_ = old;
        if (value) setenv(kName, value, 1);
        else unsetenv(kName);
    }
    // Restores the saved value or unsets the variable, so one test's change never reaches the
    // next, even when an assertion ends the test early.
    ~RateServerEnv() {
        if (saved_) setenv(kName, saved_->c_str(), 1);
        else unsetenv(kName);
    }

private:
    static constexpr const char* kName = "ARVALE_RATE_SERVER";
    std::optional<std::string> saved_;
};

// An unset variable and an empty one both give the default; a value without a trailing slash gets
// one added, and URLs built without an explicit base use that same address.
TEST(RateServerBase, EnvironmentOverridesTheDefaultAndAlwaysEndsInSlash) {
    {
        RateServerEnv env(nullptr);
        EXPECT_EQ(RateServerBase(), "http://127.0.0.1:8520/");
    }
    {
        RateServerEnv env("");
        EXPECT_EQ(RateServerBase(), "http://127.0.0.1:8520/");
    }
    {
        RateServerEnv env("http://rates.example.org:9000/arvale");
        EXPECT_EQ(RateServerBase(), "http://rates.example.org:9000/arvale/");
        EXPECT_EQ(MonthlyRateUrl(2016, 1), "http://rates.example.org:9000/arvale/7520Rates/12016.rate");
    }
}

// SetConfiguredRateServer sets program-wide state, so the test clears it with an empty string at
// the end. RateServerFromEnvironment reports whether the environment supplied the address that
// won.
TEST(RateServerBase, TheProgramsSettingComesBetweenTheEnvironmentAndTheDefault) {
    SetConfiguredRateServer("http://office-rates:8520");
    {
        RateServerEnv env(nullptr);
        EXPECT_EQ(RateServerBase(), "http://office-rates:8520/");
        EXPECT_FALSE(RateServerFromEnvironment());
    }
    {
        RateServerEnv env("http://127.0.0.1:9999/");
        EXPECT_EQ(RateServerBase(), "http://127.0.0.1:9999/");
        EXPECT_TRUE(RateServerFromEnvironment());
    }
    SetConfiguredRateServer("");
    RateServerEnv env(nullptr);
    EXPECT_EQ(RateServerBase(), kDefaultRateServer);
}

// Monthly files are named by the month then the four-digit year, with no zero padding: January
// 2016 is 12016 and November 2016 is 112016. A base without a trailing slash is joined with one. A
// month outside 1..12 or a five-digit year throws std::out_of_range.
TEST(RateServerUrls, FileNamesAndPages) {
    const std::string base = "http://h:1/";
    EXPECT_EQ(MonthlyRateUrl(2016, 1, base), "http://h:1/7520Rates/12016.rate");
    EXPECT_EQ(MonthlyRateUrl(2016, 11, base), "http://h:1/7520Rates/112016.rate");
    EXPECT_EQ(MonthlyRateUrl(1989, 5, "http://h:1"), "http://h:1/7520Rates/51989.rate");
    EXPECT_EQ(ExemptionEquivalentUrl(2013, base), "http://h:1/Exemption_equivalent/2013.rate");
    EXPECT_EQ(UnifiedCreditUrl(2013, base), "http://h:1/Unified_credit/2013.rate");
    EXPECT_EQ(Section7520PageUrl(base), "http://h:1/7520.htm");
    EXPECT_EQ(CgaRatesPageUrl(base), "http://h:1/CgaRates.htm");
    EXPECT_EQ(HomePageUrl("http://h:1"), "http://h:1/");

    EXPECT_THROW(MonthlyRateUrl(2016, 0, base), std::out_of_range);
    EXPECT_THROW(MonthlyRateUrl(2016, 13, base), std::out_of_range);
    EXPECT_THROW(MonthlyRateUrl(10000, 1, base), std::out_of_range);
}

// The good cases show port 80 for http and 443 for https, a scheme matched in any letter case, a
// fragment dropped from the target, an empty path becoming "/", and the brackets removed from an
// IPv6 host.
TEST(ParseHttpUrl, AcceptsHttpAddressesAndSaysWhatIsWrongWithOthers) {
    struct Good {
        const char* url;
        const char* host;
        int port;
        const char* target;
    } good[] = {
        {"http://127.0.0.1:8520/7520Rates/12016.rate", "127.0.0.1", 8520, "/7520Rates/12016.rate"},
        {"http://example.org", "example.org", 80, "/"},
        {"HTTPS://example.org/x?y=1#frag", "example.org", 443, "/x?y=1"},
        {"http://[::1]:8520/", "::1", 8520, "/"},
    };
    for (const auto& g : good) {
        SCOPED_TRACE(g.url);
        const auto u = ParseHttpUrl(g.url);
        ASSERT_TRUE(u.has_value());
        EXPECT_EQ(u->host, g.host);
        EXPECT_EQ(u->port, g.port);
        EXPECT_EQ(u->target, g.target);
    }
    // Each bad address must fail and leave a reason: no scheme, another scheme, an empty or
    // missing host, a port that is 0, above 65535, non-numeric or empty, user info, a space or
    // line break, or malformed IPv6 brackets.
    for (const char* bad : {"", "127.0.0.1:8520/", "ftp://h/", "http://", "http://:80/", "http://h:0/",
                            "http://h:65536/", "http://h:x/", "http://h:/", "http://user@h/", "http://h h/",
                            "http://[::1/", "http://[nothex]/", "http://h/a b", "http://h\n/"}) {
        SCOPED_TRACE(bad);
        std::string why;
        EXPECT_FALSE(ParseHttpUrl(bad, &why).has_value());
        EXPECT_FALSE(why.empty());
    }
}

TEST(HttpGet, MalformedAddressFailsWithoutANetworkCall) {
    const auto r = HttpGet("localhost:8520/7520Rates/12016.rate");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.error, "Invalid rate server address 'localhost:8520/7520Rates/12016.rate': it does not start with http://");
}

TEST(IsOnline, ALocalRateServerNeedsNoNetwork) {
    // Every 127.x.y.z address counts as local, as do localhost in any letter case and ::1 with or
    // without brackets; a name that only starts with localhost does not.
    for (const char* host : {"127.0.0.1", "127.8.9.10", "localhost", "LocalHost", "::1", "[::1]"}) {
        SCOPED_TRACE(host);
        EXPECT_TRUE(IsLocalHost(host));
    }
    for (const char* host : {"128.0.0.1", "example.org", "10.0.0.1", "::2", "localhost.example.org", ""}) {
        SCOPED_TRACE(host);
        EXPECT_FALSE(IsLocalHost(host));
    }
    // A local server counts as online in every case; for any other host, IsOnline follows whether
    // a non-loopback interface is up.
    EXPECT_TRUE(IsOnline("http://127.0.0.1:8520/"));
    EXPECT_TRUE(IsOnline("http://[::1]:8520/"));
    EXPECT_EQ(IsOnline("http://rates.example.org/"), HasNonLoopbackInterfaceUp());
}

// Answers from a table and records what was asked, in order.
struct FakeServer {
    std::map<std::string, HttpReply> replies;
    std::vector<std::string> asked;
    // The returned function captures this, so the FakeServer must outlive every call made through
    // it; a URL missing from the table gets a failed 404 reply.
    HttpGetFunction Get() {
        return [this](const std::string& url) {
            asked.push_back(url);
            const auto it = replies.find(url);
            return it != replies.end() ? it->second : HttpReply{false, 404, "", "HTTP 404 Not Found"};
        };
    }
};

// The exclusion is asked for first and the credit second. If the first request fails, its error is
// returned and the credit is never asked for; a body that is not a number fails with a message
// quoting it.
TEST(FetchExclusionAndCredit, ReadsBothNumbersOrReportsTheFirstFault) {
    const std::string base = "http://h/";
    const std::string exemption = "http://h/Exemption_equivalent/2013.rate";
    const std::string credit = "http://h/Unified_credit/2013.rate";
    {
        FakeServer fake;
        fake.replies[exemption] = {true, 200, "5250000", ""};
        fake.replies[credit] = {true, 200, "2045800", ""};
        const auto r = FetchExclusionAndCredit(2013, fake.Get(), base);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.exemptionEquivalent, 5250000);
        EXPECT_EQ(r.unifiedCredit, 2045800);
        EXPECT_EQ(fake.asked, (std::vector<std::string>{exemption, credit}));
    }
    {
        FakeServer fake;  // nothing published for the year
        const auto r = FetchExclusionAndCredit(2013, fake.Get(), base);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, "HTTP 404 Not Found");
        EXPECT_EQ(fake.asked.size(), 1u);  // no point asking for the credit
    }
    {
        FakeServer fake;
        fake.replies[exemption] = {true, 200, "5250000", ""};
        fake.replies[credit] = {true, 200, "<html>oops</html>", ""};
        const auto r = FetchExclusionAndCredit(2013, fake.Get(), base);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, "'<html>oops</html>' is not a valid floating point value");
    }
}

}  // namespace
}  // namespace arvale::rates
