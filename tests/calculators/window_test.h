// Checks the calculator window tests share: result fields against a row of a case table, a Calculate
// that must be refused, the report's values, and case files written byte by byte as a window (or an
// older version of it) writes them.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/real48.h"
#include "shell/form/calculator.h"
#include "shell/form/services.h"

namespace arvale::test {

using Texts = std::vector<std::string>;
using Names = std::vector<const char*>;
using ReportValues = std::vector<std::pair<const char*, std::string>>;

// The texts of the named fields, in order.
inline Texts FieldTexts(const form::CalculatorForm& w, const Names& names) {
    Texts out;
    for (const char* n : names) out.push_back(w[n].text);
    return out;
}

// The named fields against one row of a case table; entries equal to `unchecked` are not checked.
inline void ExpectFieldTexts(const form::CalculatorForm& w, const Names& names, const Texts& expected,
                             const std::string& unchecked) {
    ASSERT_EQ(expected.size(), names.size()) << "a table row of the wrong width";
    const Texts shown = FieldTexts(w, names);
    for (std::size_t k = 0; k < names.size(); ++k)
        if (expected[k] != unchecked) {
            EXPECT_EQ(shown[k], expected[k]) << names[k];
        }
}

// Calculate is clicked and refused: only `expected` is said, the previous results stay on screen,
// greyed, and the button asks for a recalculation.
inline void ExpectCalculateRefused(form::CalculatorForm& w, form::RecordingServices& services,
                                   const Texts& expected, const Names& results, const Texts& before) {
    services.takeMessages();
    w.click("calcbutton");
    EXPECT_EQ(services.takeMessages(), expected);
    EXPECT_FALSE(w.resultsCurrent());
    EXPECT_EQ(w["calcbutton"].caption, "&Recalculate");
    EXPECT_EQ(FieldTexts(w, results), before);
    for (const char* r : results) EXPECT_EQ(w[r].colour, form::colour::Silver) << r;
}

// What the window's value handler gives the report for each variable.
inline void ExpectReportValues(form::CalculatorForm& w, const ReportValues& values) {
    for (const auto& [name, text] : values) EXPECT_EQ(w.frxReport1GetValue(name), text) << name;
}

// A case file of the values, as six-byte reals (the older files) or as doubles.
inline void WriteCaseFile(const std::filesystem::path& path, const std::vector<double>& values, bool real48) {
    std::ofstream out(path, std::ios::binary);
    for (double v : values) {
        if (real48) {
            const auto b = EncodeReal48(v);
            out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
        } else {
            const auto b = EncodeDouble(v);
            out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
        }
    }
}

inline std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace arvale::test
