/*
 * Keeps one process-wide list of window classes, which the registration macro's static
 * initialisers append to, and builds windows from it by class name. CreateWindow runs a fixed
 * order: construct, check wiring, hand over services, then run create, so FormCreate already has
 * its services.
 */
#include "shell/form/registry.h"

#include <algorithm>
#include <cctype>

#include "shell/form/services.h"

namespace arvale::form {

// The function-local static is built on first use, so a registration running from another file's
// static initialiser never reaches a list that is not yet constructed.
Registry& Registry::instance() {
    static Registry registry;
    return registry;
}

bool Registry::add(WindowClass wc) {
    classes_.push_back(std::move(wc));
    return true;
}

static bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A linear scan that returns the first match, so if two class names differ only in case, the
// earlier registration wins.
const WindowClass* Registry::find(std::string_view className) const {
    for (const auto& wc : classes_)
        if (equalsIgnoringCase(wc.className, className)) return &wc;
    return nullptr;
}

const WindowClass* Registry::findByMenuItem(std::string_view menuItem) const {
    for (const auto& wc : classes_)
        if (!wc.menuItem.empty() && wc.menuItem == menuItem) return &wc;
    return nullptr;
}

std::unique_ptr<Form> CreateWindow(std::string_view className, Services& services) {
    const WindowClass* wc = Registry::instance().find(className);
    if (!wc) return nullptr;
    std::unique_ptr<Form> form = wc->create();
    form->checkWiring();
    form->setServices(&services);
    form->create();
    return form;
}

}  // namespace arvale::form
