// What the calculator window tests share: a fixture that opens windows as the main menu does and
// enters values as a user does (the same entry as the command line's), and the checks of result
// fields against a row of a case table, a Calculate that must be refused, the report's values and
// texts, and case files written byte by byte as a window (or an older version of it) writes them.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/real48.h"
#include "rates/rate_client.h"
#include "shell/form/calculator.h"
#include "shell/form/entry.h"
#include "shell/form/registry.h"
#include "shell/form/report_bindings.h"
#include "shell/form/services.h"
#include "shell/report/report.h"

namespace arvale::test {

using Texts = std::vector<std::string>;
using Names = std::vector<const char*>;
using ReportValues = std::vector<std::pair<const char*, std::string>>;
// CONTROL=VALUE pairs, entered in order as the command line enters them (shell/form/entry.h).
using Inputs = std::vector<std::pair<std::string, std::string>>;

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
    w.click(w.calcButton);
    EXPECT_EQ(services.takeMessages(), expected);
    EXPECT_FALSE(w.resultsCurrent());
    EXPECT_EQ(w[w.calcButton].caption, "&Recalculate");
    EXPECT_EQ(FieldTexts(w, results), before);
    for (const char* r : results) EXPECT_EQ(w[r].colour, form::colour::Silver) << r;
}

// Inputs that Calculate must refuse, the one message it gives and the field it puts the focus on.
struct Refusal {
    Inputs inputs;
    const char* message;
    const char* focus;
};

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

// Values entered as a user enters them; a value the window cannot take at all fails the test.
inline void Enter(form::Form& w, const Inputs& inputs) {
    for (const auto& [name, value] : inputs) {
        try {
            const form::Entry entry = form::CheckEntry(w, name, value);
            EXPECT_TRUE(form::EnterValue(w, entry)) << name << " is disabled or hidden";
        } catch (const form::EntryError& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

// Every text the window's report puts on its pages, as the report engine lays it out.
inline Texts ReportTexts(const form::ReportJob& job) {
    namespace report = arvale::report;
    const report::Template t = report::ParseTemplate(report::TemplateText(job.templateName), job.templateName);
    const form::ReportBindings b(job);
    Texts out;
    for (const auto& page : report::Prepare(t, b.bindings()).pages)
        for (const auto& run : page.texts) out.push_back(run.text);
    return out;
}

inline bool Contains(const Texts& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Windows of the program with recorded services (today 15 January 2016 unless a test says
// otherwise) and a scratch directory of the test's own for case files and reports.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        services.setToday(form::Date{2016, 1, 15});
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = std::filesystem::temp_directory_path() /
              ("arvale-" + std::string(test->test_suite_name()) + "-" + std::to_string(::getpid()) + "-" + test->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        windows.clear();
        std::filesystem::remove_all(dir);
    }

    // A new window of the class as the main menu creates it; w() is the one opened last.
    form::CalculatorForm& open(const std::string& className) {
        std::unique_ptr<form::Form> created = form::CreateWindow(className, services);
        auto* calc = dynamic_cast<form::CalculatorForm*>(created.get());
        if (!calc) throw std::logic_error(className + " is no calculator window");
        windows.push_back(std::move(created));
        return *calc;
    }
    form::CalculatorForm& w() {
        if (windows.empty()) throw std::logic_error("no window open");
        return dynamic_cast<form::CalculatorForm&>(*windows.back());
    }
    const std::string& text(const std::string& name) { return w()[name].text; }

    void enter(const Inputs& inputs) { Enter(w(), inputs); }
    void enter(form::Form& window, const std::string& name, const std::string& value) { Enter(window, {{name, value}}); }
    // A new window with the values entered, then the buttons clicked, in order.
    form::CalculatorForm& filledIn(const std::string& className, const Inputs& inputs,
                                   const std::vector<std::string>& buttons = {}) {
        form::CalculatorForm& window = open(className);
        Enter(window, inputs);
        for (const auto& b : buttons) window.click(b);
        return window;
    }
    // Entered, then Calculate: whether the results are current.
    bool calculate(const Inputs& inputs = {}) {
        enter(inputs);
        return w().calculate();
    }
    Texts messages() { return services.takeMessages(); }

    // Case files: written as given, opened and saved through the window's own commands.
    std::string writeCase(const std::string& name, const std::vector<double>& values, bool real48) {
        const std::filesystem::path p = dir / name;
        WriteCaseFile(p, values, real48);
        return p.string();
    }
    void openCase(form::CalculatorForm& window, const std::string& path) {
        services.openAnswers = {path};
        window.runFrameAction(form::FrameAction::Open);
    }
    // The case file opened in a new window of the class, without a message.
    form::CalculatorForm& openedCase(const std::string& className, const std::string& path) {
        form::CalculatorForm& window = open(className);
        openCase(window, path);
        EXPECT_EQ(messages(), Texts{}) << path;
        return window;
    }
    void saveCase(form::CalculatorForm& window, const std::string& path) {
        // Save As: the file named, also when the case has a file of its own.
        services.saveAnswers = {path};
        window.chooseMenu("SaveAs1");
    }

    // The report as the preview command hands it over, laid out: every text on its pages.
    Texts reportTexts(form::CalculatorForm& window) {
        services.reports.clear();
        window.runFrameAction(form::FrameAction::Preview);
        if (services.reports.size() != 1) {
            ADD_FAILURE() << "no report was previewed";
            return {};
        }
        return ReportTexts(services.reports.back());
    }

    // Each refusal entered in turn over the last good calculation, whose results must stay.
    void expectEachRefused(const std::vector<Refusal>& refusals, const Names& results, const Texts& before) {
        for (const Refusal& r : refusals) {
            SCOPED_TRACE(r.message);
            Enter(w(), r.inputs);
            messages();
            ExpectCalculateRefused(w(), services, Texts{r.message}, results, before);
            EXPECT_EQ(w().focused(), r.focus);
        }
    }

    // The rate server's reply for a month's Section 7520 rate.
    void rateReply(int year, int month, const std::string& body) {
        services.replies[rates::MonthlyRateUrl(year, month)] = form::HttpResult{true, 200, body, {}};
    }

    // Calculate is refused with the one message; the results shown before stay, greyed.
    void expectRefused(form::CalculatorForm& window, const std::string& message, const Names& results,
                       const Texts& before) {
        messages();
        ExpectCalculateRefused(window, services, Texts{message}, results, before);
    }

    form::RecordingServices services;
    std::vector<std::unique_ptr<form::Form>> windows;
    std::filesystem::path dir;
};

}  // namespace arvale::test
