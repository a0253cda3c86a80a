// What the rate server answers for a path: the rate files and the web pages.
#pragma once

#include <string>

#include "rate_data.h"

namespace arvale::rated {

struct SiteReply {
    int status = 404;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body = "Not found";
};

class Site {
public:
    explicit Site(RateData data);

    // path is the decoded request path without the query.
    SiteReply Answer(const std::string& path) const;

private:
    SiteReply MonthlyRate(const std::string& fileName) const;
    SiteReply YearAmount(const std::string& fileName, bool exemption) const;

    RateData data_;
    std::string homePage_;
    std::string historyPage_;
    std::string giftAnnuityPage_;
};

// The path of a request target as the site routes it: without its query, percent-decoded.
std::string PathOf(const std::string& rawTarget);

// True when a request target tries to leave the site: "..", a backslash or a
// NUL byte, also when hidden behind percent-encoding (decoded repeatedly).
bool IsTraversal(const std::string& rawTarget);

}  // namespace arvale::rated
