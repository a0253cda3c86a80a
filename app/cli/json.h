#pragma once
// JSON string literals for the command line's --json output.

#include <string>
#include <string_view>

#include "core/numbers.h"

namespace arvale::cli {

// `text` as a quoted JSON string: quotes, backslashes and control characters escaped, UTF-8 text
// passed through, and any byte that is no part of a UTF-8 character replaced by U+FFFD, so the
// output is valid JSON whatever a field or a server put into it.
inline std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (char ch : ValidUtf8(text)) {
        const auto byte = static_cast<unsigned char>(ch);
        switch (ch) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (byte < 0x20 || byte == 0x7f) {
                static const char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[byte >> 4];
                out += hex[byte & 0xf];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
    return out;
}

}  // namespace arvale::cli
