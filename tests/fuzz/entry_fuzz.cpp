// Fuzz target: a value entered the way arvale-calc and the window tests enter one (CONTROL=VALUE),
// and the runtime's number and date conversions underneath.
//   byte 0    the window (among the registered ones)
//   byte 1    the input control (among the window's inputs)
//   the rest  the value
// Checked, besides the sanitizers' findings:
// - StrToFloat gives a finite number or the runtime's conversion error, and the shortest text of the
//   number reads back to it; StrToInt's number reads back from its decimal text;
// - an ISO date that is read is a valid date and is written back exactly; its serial maps back to it;
// - entering the value leaves no amount that is not finite and no result showing NaN or infinity,
//   also after Calculate; what the control holds afterwards, entered in a fresh window, is held the
//   same way (the field's normalising is stable).

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/numbers.h"
#include "shell/form/calculator.h"
#include "shell/form/date.h"
#include "shell/form/entry.h"
#include "shell/form/registry.h"
#include "shell/form/services.h"

namespace {

using namespace arvale;

[[noreturn]] void Broken(const std::string& what) {
    std::fprintf(stderr, "broken promise: %s\n", what.c_str());
    std::abort();
}

void CheckConversions(const std::string& text) {
    try {
        const double v = StrToFloat(text);
        if (!std::isfinite(v)) Broken("StrToFloat gave a number that is not finite for '" + text + "'");
        if (StrToFloat(FormatShortestRoundTrip(v)) != v) Broken("a number does not read back from its text");
    } catch (const RuntimeError&) {
    }
    try {
        const int n = StrToInt(text);
        if (StrToInt(std::to_string(n)) != n) Broken("a whole number does not read back");
    } catch (const RuntimeError&) {
    }
    if (const auto d = form::FromIso(text)) {
        if (!form::IsValidDate(*d)) Broken("an invalid date is read");
        if (form::ToIso(*d) != text) Broken("a date is not written back as read");
        if (form::DateFromSerial(form::DateSerial(*d)) != *d) Broken("a date's serial does not map back");
    }
}

bool ShowsNonFinite(const std::string& text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.find("nan") != std::string::npos || lower.find("inf") != std::string::npos;
}

void CheckWindow(const form::Form& window, const std::string& entered) {
    for (const auto& c : window.controls()) {
        if (c->money && !std::isfinite(c->amount)) Broken("a non-finite amount in " + c->name);
        if (c->name != entered && form::IsResultField(*c) && !form::IsInputControl(*c) && ShowsNonFinite(c->text))
            Broken("the result " + c->name + " shows '" + c->text + "'");
    }
}

// The window's input after the value went in, or nothing when it was not taken.
std::optional<std::string> Enter(const std::string& windowClass, const std::string& control, const std::string& value,
                                 bool calculate) {
    form::RecordingServices services;
    services.online = false;
    services.setToday({2016, 6, 7});
    const std::unique_ptr<form::Form> window = form::CreateWindow(windowClass, services);
    std::optional<std::string> held;
    try {
        const form::Entry entry = form::CheckEntry(*window, control, value);
        bool entered = false;
        window->guarded([&] { entered = form::EnterValue(*window, entry); });
        if (entered) held = form::InputText(*form::FindControl(*window, control));
    } catch (const form::EntryError&) {
        return std::nullopt;
    }
    CheckWindow(*window, control);
    if (calculate) {
        if (auto* calc = dynamic_cast<form::CalculatorForm*>(window.get()); calc && calc->hasCalculate()) {
            calc->guarded([&] { calc->calculate(); });
            CheckWindow(*window, control);
        }
    }
    return held;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<std::string> windows = [] {
        std::vector<std::string> names;
        for (const auto& wc : form::Registry::instance().all()) names.push_back(wc.className);
        std::sort(names.begin(), names.end());
        return names;
    }();
    if (size < 2 || windows.empty()) return 0;
    const std::string value(reinterpret_cast<const char*>(data) + 2, size - 2);
    CheckConversions(value);

    const std::string& windowClass = windows[data[0] % windows.size()];
    std::vector<std::string> inputs;
    {
        form::RecordingServices services;
        const std::unique_ptr<form::Form> probe = form::CreateWindow(windowClass, services);
        for (const auto& c : probe->controls())
            if (form::IsInputControl(*c) && (c->kind == form::ControlKind::Edit || c->kind == form::ControlKind::ComboBox ||
                                             c->kind == form::ControlKind::DatePicker))
                inputs.push_back(c->name);
    }
    if (inputs.empty()) return 0;
    const std::string& control = inputs[data[1] % inputs.size()];
    const auto held = Enter(windowClass, control, value, true);
    if (!held) return 0;
    const auto again = Enter(windowClass, control, *held, false);
    if (!again || *again != *held)
        Broken("'" + value + "' in " + windowClass + "." + control + " is held as '" + *held + "', which is held as '" +
               (again ? *again : std::string("(refused)")) + "'");
    return 0;
}
