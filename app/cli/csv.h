#pragma once
// CSV cells for the command line's comma-separated output (--batch, --table --csv).

#include <string>
#include <string_view>

namespace arvale::cli {

// `text` as one CSV cell: as it is, or in double quotes (inner quotes doubled) when it holds a
// comma, a quote or a line break.
inline std::string CsvCell(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (char ch : text) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return quoted + "\"";
}

}  // namespace arvale::cli
