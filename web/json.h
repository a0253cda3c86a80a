#pragma once
// The little JSON the browser and arvale-web exchange: a reader with limits of its own (depth and
// size are bounded before anything is built) and a writer of the window's state.

#include <cstddef>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace arvale::web {

struct JsonError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Json {
public:
    enum class Type { Null, Bool, Number, String, Array, Object };

    Type type() const { return type_; }
    bool isObject() const { return type_ == Type::Object; }
    bool isArray() const { return type_ == Type::Array; }
    bool isString() const { return type_ == Type::String; }
    bool isNumber() const { return type_ == Type::Number; }

    // Members of an object; a missing member reads as null.
    const Json& operator[](const std::string& key) const;
    bool has(const std::string& key) const { return object_.count(key) != 0; }
    const std::vector<Json>& items() const { return array_; }

    // Typed reads: a value of another type throws JsonError naming `what`.
    const std::string& str(const char* what) const;
    double num(const char* what) const;
    int integer(const char* what) const;  // a whole number within int
    std::string strOr(const std::string& fallback) const { return type_ == Type::String ? string_ : fallback; }

    // Parses a whole document; at most `maxDepth` nested arrays and objects.
    static Json Parse(std::string_view text, int maxDepth = 16);

private:
    friend class JsonReader;
    Type type_ = Type::Null;
    bool bool_ = false;
    double number_ = 0;
    std::string string_;
    std::vector<Json> array_;
    std::map<std::string, Json> object_;
};

// `text` as a quoted JSON string (invalid UTF-8 bytes become U+FFFD), as arvale-calc --json writes it.
std::string Quote(std::string_view text);

}  // namespace arvale::web
