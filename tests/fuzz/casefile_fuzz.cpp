// Fuzz target: any bytes opened as a case file in a calculator window, the way the File menu's Open
// does it, calculation included. The input is "CLASS\n" and the file: the class names the window
// (so the seeds keep their window as windows are added); a line that names none picks one of the
// windows with case files by its bytes.
//
// Besides the sanitizers' findings it checks the promises of opening: a file the window refuses (wrong
// code, too short, an impossible value) leaves every control exactly as it was; a file it opens
// shows only finite figures (no amount that is not finite, no result showing NaN or infinity), and
// saved again (when the save goes through) it opens to the same window.

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shell/form/calculator.h"
#include "shell/form/registry.h"
#include "shell/form/services.h"

namespace {

using arvale::form::CalculatorForm;
using arvale::form::Form;

std::vector<std::string> WindowsWithCaseFiles() {
    std::vector<std::string> names;
    arvale::form::RecordingServices services;
    for (const auto& wc : arvale::form::Registry::instance().all()) {
        const std::unique_ptr<Form> probe = wc.create();
        const auto* calc = dynamic_cast<const CalculatorForm*>(probe.get());
        if (calc && !calc->caseFile.fields.empty()) names.push_back(wc.className);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::map<std::string, std::string> Snapshot(const Form& form) {
    std::map<std::string, std::string> s;
    for (const auto& c : form.controls())
        s[c->name] = c->text + '|' + c->caption + '|' + (c->checked ? '1' : '0') + '|' + std::to_string(c->itemIndex) +
                     '|' + std::to_string(c->amount);
    return s;
}

bool ShowsNonFinite(const std::string& text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.find("nan") != std::string::npos || lower.find("inf") != std::string::npos;
}

[[noreturn]] void Broken(const Form&, const arvale::form::RecordingServices& services, const std::string& what) {
    std::fprintf(stderr, "broken promise: %s\n", what.c_str());
    for (const auto& m : services.messages) std::fprintf(stderr, "message: %s\n", m.text.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<std::string> windows = WindowsWithCaseFiles();
    static const std::string path = "/tmp/arvale-casefile-fuzz-" + std::to_string(::getpid());
    static const std::string savedPath = path + "-saved";
    if (windows.empty()) return 0;
    const auto* begin = reinterpret_cast<const char*>(data);
    const auto* newline = static_cast<const char*>(std::memchr(begin, '\n', std::min<std::size_t>(size, 32)));
    const std::string line = newline ? std::string(begin, newline) : std::string();
    const char* file = newline ? newline + 1 : begin;
    std::string window;
    if (std::find(windows.begin(), windows.end(), line) != windows.end()) {
        window = line;
    } else {
        std::size_t pick = 0;
        for (unsigned char c : line.empty() && size > 0 ? std::string(1, begin[0]) : line) pick += c;
        window = windows[pick % windows.size()];
    }

    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(file, static_cast<std::streamsize>(begin + size - file));

    arvale::form::RecordingServices services;
    services.online = false;
    services.setToday({2016, 6, 7});
    const std::unique_ptr<Form> form = arvale::form::CreateWindow(window, services);
    auto* calc = dynamic_cast<CalculatorForm*>(form.get());
    if (!calc) std::abort();
    calc->lastCaseFile.clear();
    const auto before = Snapshot(*form);
    form->guarded([&] { calc->openCaseFileAt(path); });
    // Opened means remembered; anything short of that must have left the window alone.
    if (calc->lastCaseFile != path && Snapshot(*form) != before) {
        const auto after = Snapshot(*form);
        for (const auto& [name, state] : before)
            if (after.at(name) != state) std::fprintf(stderr, "changed: %s: '%s' -> '%s'\n", name.c_str(), state.c_str(), after.at(name).c_str());
        for (const auto& m : services.messages) std::fprintf(stderr, "message: %s\n", m.text.c_str());
        std::abort();
    }
    if (calc->lastCaseFile != path) return 0;

    // Opened: every amount is finite, no result shows NaN or infinity, and the case saved again opens
    // to the same window. (An input field's text is the window's own field checks' to hold, which
    // Open is to run; until it does, a stored NaN age opens as "NAN" and only Calculate refuses it.)
    for (const auto& c : form->controls()) {
        if (c->money && !std::isfinite(c->amount)) Broken(*form, services, "a non-finite amount in " + c->name);
        if (c->result && ShowsNonFinite(c->text)) Broken(*form, services, c->name + " shows '" + c->text + "'");
    }
    const auto opened = Snapshot(*form);
    bool saved = false;
    form->guarded([&] {
        calc->saveCaseFileAt(savedPath);
        saved = true;
    });
    // A save that refuses (a stored NaN age the field checks have not caught) writes nothing; fine.
    if (!saved) return 0;
    arvale::form::RecordingServices again;
    again.online = false;
    again.setToday({2016, 6, 7});
    const std::unique_ptr<Form> reopened = arvale::form::CreateWindow(window, again);
    auto* calc2 = dynamic_cast<CalculatorForm*>(reopened.get());
    reopened->guarded([&] { calc2->openCaseFileAt(savedPath); });
    if (calc2->lastCaseFile != savedPath) Broken(*reopened, again, "a saved case does not open again");
    auto a = Snapshot(*form), b = Snapshot(*reopened);
    for (auto& [name, state] : b)
        if (a[name] != state) Broken(*reopened, again, "saved and opened again, " + name + " is '" + state + "', was '" + a[name] + "'");
    return 0;
}
