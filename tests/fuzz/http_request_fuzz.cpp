// Fuzz target: the rate server's reading of a request, from the head as it arrives to the reply the
// site gives: the request line and header parser, the percent-decoding of the path, the traversal
// check and the site's answer over the project's own data.
// Checked, besides the sanitizers' findings:
// - a head that is taken (no refusal) asks GET or HEAD for a target that begins with "/" and holds
//   no blank or control byte, and has no NUL or control byte in any header;
// - a target that passes the traversal check decodes to a path without "..", "\" or NUL;
// - the site answers 200 or 404 only, and a 200 for a .rate file is "Unissued", a published rate or
//   a whole amount.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "rateserver/http_server.h"
#include "rateserver/rate_data.h"
#include "rateserver/site.h"

namespace {

[[noreturn]] void Broken(const char* what, std::string_view input) {
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::fprintf(stderr, "input: %.*s\n", static_cast<int>(std::min<std::size_t>(input.size(), 200)), input.data());
    std::abort();
}

bool ControlByte(char c) {
    const auto b = static_cast<unsigned char>(c);
    return (b < 0x20 && c != '\t' && c != '\r' && c != '\n') || b == 0x7f;
}

bool ProperRateBody(const std::string& body) {
    if (body == "Unissued") return true;
    const auto dot = body.find('.');
    if (dot == std::string::npos)  // a whole amount
        return !body.empty() && body.size() <= 12 && body.find_first_not_of("0123456789") == std::string::npos;
    if (dot == 0 || dot + 2 != body.size()) return false;
    if (body.find_first_not_of("0123456789.") != std::string::npos) return false;
    const double v = std::strtod(body.c_str(), nullptr);
    const int tenths = static_cast<int>(v * 10 + 0.5);
    return v > 0 && v <= 30 && tenths % 2 == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const arvale::rated::Site site(arvale::rated::LoadRateData(ARVALE_FUZZ_DATA_DIR));
    const std::string_view head(reinterpret_cast<const char*>(data), size);
    const arvale::rated::HttpLimits limits;
    const auto parsed = arvale::rated::ParseHead(head, limits);
    if (parsed.refusal != 0) return 0;

    const std::string& method = parsed.request.method;
    const std::string& target = parsed.request.target;
    if (method != "GET" && method != "HEAD") Broken("a method other than GET or HEAD is taken", head);
    if (target.empty() || target.front() != '/') Broken("a target that is no path is taken", head);
    for (char c : target)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) Broken("a blank or control byte in a taken target", head);
    const auto lineEnd = head.find('\n');
    if (lineEnd != std::string_view::npos) {
        for (char c : head.substr(lineEnd + 1))
            if (ControlByte(c)) Broken("a control byte in a header is taken", head);
    }

    if (arvale::rated::IsTraversal(target)) return 0;
    const std::string path = arvale::rated::PathOf(target);
    if (path.find("..") != std::string::npos || path.find('\\') != std::string::npos ||
        path.find('\0') != std::string::npos)
        Broken("a path that leaves the site passes the traversal check", head);

    const auto reply = site.Answer(path);
    if (reply.status != 200 && reply.status != 404) Broken("the site answers other than 200 or 404", head);
    if (reply.status == 200 && path.size() > 5 && path.compare(path.size() - 5, 5, ".rate") == 0 &&
        !ProperRateBody(reply.body))
        Broken("the site serves a .rate file that is no rate or amount", head);
    return 0;
}
