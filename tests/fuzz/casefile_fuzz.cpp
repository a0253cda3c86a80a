// Fuzz target: any bytes opened as a case file in a calculator window, the way the File menu's Open
// does it, calculation included. The first byte picks the window (among those with case files, in
// class-name order); the rest is the file.
//
// Besides the sanitizers' findings it checks the promise of opening: a file the window refuses (wrong
// code, too short, an impossible value) leaves every control exactly as it was.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<std::string> windows = WindowsWithCaseFiles();
    static const std::string path = "/tmp/arvale-casefile-fuzz-" + std::to_string(::getpid());
    if (size < 1 || windows.empty()) return 0;

    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));

    arvale::form::RecordingServices services;
    services.online = false;
    services.setToday({2016, 6, 7});
    const std::unique_ptr<Form> form = arvale::form::CreateWindow(windows[data[0] % windows.size()], services);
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
    return 0;
}
