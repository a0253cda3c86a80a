/*
 * A small recursive-descent JSON reader for requests, and the typed accessors for the values it
 * builds. Parse wraps the text in a JsonReader with a nesting limit. document reads one value,
 * allows only whitespace after it and throws JsonError with a "malformed request (... at byte N)"
 * message on any fault. Missing members resolve to a shared null, so lookups such as a["b"]["c"]
 * never throw, while str, num and integer throw with the caller's field name when the type does
 * not match.
 */
#include "web/json.h"

#include <cmath>
#include <cstdlib>

#include "app/cli/json.h"

namespace arvale::web {

namespace {
// Missing members are returned by reference, so this null must outlive every lookup.
const Json kNull{};
}

const Json& Json::operator[](const std::string& key) const {
    auto it = object_.find(key);
    // A missing key returns the shared null rather than throwing; the typed accessors report the
    // wrong type later.
    return it == object_.end() ? kNull : it->second;
}

const std::string& Json::str(const char* what) const {
    if (type_ != Type::String) throw JsonError(std::string(what) + " must be a string");
    return string_;
}

double Json::num(const char* what) const {
    if (type_ != Type::Number) throw JsonError(std::string(what) + " must be a number");
    return number_;
}

int Json::integer(const char* what) const {
    const double v = num(what);
    // Accepts only whole numbers from -2147483647 to 2147483647: 3.0 gives 3, while 2.5 and 3e10
    // throw.
    if (v != std::floor(v) || v < -2147483647.0 || v > 2147483647.0)
        throw JsonError(std::string(what) + " must be a whole number");
    return static_cast<int>(v);
}

class JsonReader {
public:
    // The reader keeps only a view of the text, which must stay alive while it parses, as it does
    // inside Parse.
    JsonReader(std::string_view text, int maxDepth) : s_(text), maxDepth_(maxDepth) {}

    Json document() {
        Json v = value(0);
        skip();
        if (p_ != s_.size()) fail("text after the end");
        return v;
    }

private:
    // The reported byte is the offset reached when the fault was found.
    [[noreturn]] void fail(const std::string& what) {
        throw JsonError("malformed request (" + what + " at byte " + std::to_string(p_) + ")");
    }
    // Skips only the four JSON whitespace characters: space, tab, LF and CR.
    void skip() {
        while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\n' || s_[p_] == '\r')) ++p_;
    }
    // Skips whitespace first and moves past `c` only when it is there.
    bool eat(char c) {
        skip();
        if (p_ < s_.size() && s_[p_] == c) {
            ++p_;
            return true;
        }
        return false;
    }
    void expectWord(std::string_view w) {
        // substr clamps at the end of the text, so a word cut short by the end fails as well.
        if (s_.substr(p_, w.size()) != w) fail("unknown word");
        p_ += w.size();
    }

    // Reads one value starting at p_, chosen by its first character. `depth` counts the containers
    // already open: with maxDepth 64, opening brackets at depths 0 through 63 are accepted and the
    // 65th nested one fails.
    Json value(int depth) {
        skip();
        if (p_ >= s_.size()) fail("unexpected end");
        Json v;
        const char c = s_[p_];
        if (c == '{' || c == '[') {
            if (depth >= maxDepth_) fail("nested too deeply");
            ++p_;
            const bool object = c == '{';
            v.type_ = object ? Json::Type::Object : Json::Type::Array;
            // An empty container is closed at once.
            if (eat(object ? '}' : ']')) return v;
            for (;;) {
                if (object) {
                    skip();
                    if (p_ >= s_.size() || s_[p_] != '"') fail("a member name expected");
                    std::string key = string();
                    if (!eat(':')) fail("':' expected");
                    // A repeated key replaces the earlier value.
                    v.object_[key] = value(depth + 1);
                } else {
                    v.array_.push_back(value(depth + 1));
                }
                // After a comma, another member or element must follow, so a trailing comma fails
                // as a missing name or value.
                if (eat(',')) continue;
                if (eat(object ? '}' : ']')) return v;
                fail("',' expected");
            }
        }
        if (c == '"') {
            v.type_ = Json::Type::String;
            v.string_ = string();
            return v;
        }
        if (c == 't') {
            expectWord("true");
            v.type_ = Json::Type::Bool;
            v.bool_ = true;
            return v;
        }
        if (c == 'f') {
            expectWord("false");
            v.type_ = Json::Type::Bool;
            return v;
        }
        if (c == 'n') {
            expectWord("null");
            return v;
        }
        // A number is scanned as any run of digits, signs, dots and exponent letters, at most 32
        // bytes long. strtod must then consume the whole run and give a finite result, so "1-2"
        // and "1e999", which overflows to infinity, are both refused.
        const std::size_t start = p_;
        while (p_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[p_])) || s_[p_] == '-' || s_[p_] == '+' ||
                                  s_[p_] == '.' || s_[p_] == 'e' || s_[p_] == 'E'))
            ++p_;
        if (start == p_ || p_ - start > 32) fail("a value expected");
        const std::string digits(s_.substr(start, p_ - start));
        char* end = nullptr;
        v.number_ = std::strtod(digits.c_str(), &end);
        if (end != digits.c_str() + digits.size() || !std::isfinite(v.number_)) fail("a number expected");
        v.type_ = Json::Type::Number;
        return v;
    }

    // Writes a code point as 1 to 4 UTF-8 bytes: U+00E9 becomes 0xC3 0xA9.
    static void putUtf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // Reads exactly four hex digits of either case and advances past them: "00e9" gives 0xE9.
    unsigned hex4() {
        if (p_ + 4 > s_.size()) fail("short \\u escape");
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            const char h = s_[p_++];
            v <<= 4;
            if (h >= '0' && h <= '9') v |= static_cast<unsigned>(h - '0');
            else if (h >= 'a' && h <= 'f') v |= static_cast<unsigned>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F') v |= static_cast<unsigned>(h - 'A' + 10);
            else fail("bad \\u escape");
        }
        return v;
    }

    // Called with p_ on the opening quote; returns the decoded text and leaves p_ just past the
    // closing quote. Raw bytes below 0x20 are refused, and other bytes, non-ASCII included, are
    // copied unchanged.
    std::string string() {
        ++p_;  // the opening quote
        std::string out;
        while (p_ < s_.size()) {
            const char c = s_[p_++];
            if (c == '"') return out;
            if (static_cast<unsigned char>(c) < 0x20) fail("control character in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash at the very end falls through to "unterminated string".
            if (p_ >= s_.size()) break;
            const char e = s_[p_++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                unsigned cp = hex4();
                if (cp >= 0xD800 && cp < 0xDC00 && p_ + 1 < s_.size() && s_[p_] == '\\' && s_[p_ + 1] == 'u') {
                    p_ += 2;
                    const unsigned low = hex4();
                    if (low >= 0xDC00 && low < 0xE000) cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    else cp = 0xFFFD;
                } else if (cp >= 0xD800 && cp < 0xE000) {
                    cp = 0xFFFD;
                }
                putUtf8(out, cp);
                break;
            }
            default: fail("bad escape");
            }
        }
        fail("unterminated string");
    }

    // s_ is the text, p_ the current byte offset into it, and maxDepth_ the limit on open
    // containers.
    std::string_view s_;
    std::size_t p_ = 0;
    int maxDepth_;
};

Json Json::Parse(std::string_view text, int maxDepth) { return JsonReader(text, maxDepth).document(); }

// String output uses the command-line JSON encoder, so both produce the same escapes.
std::string Quote(std::string_view text) { return cli::JsonString(text); }

}  // namespace arvale::web
