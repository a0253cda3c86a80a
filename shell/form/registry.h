#pragma once
// Window classes register themselves here, so the main window's menu and the command line can
// create any of them by class name ("TForm1", "Ttermform", ...).

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/form/form.h"

namespace arvale::form {

struct WindowClass {
    std::string className;   // "TForm1"
    std::string menuItem;    // main-menu item that opens it ("Life1"); empty when none
    std::function<std::unique_ptr<Form>()> create;
};

class Registry {
public:
    static Registry& instance();
    bool add(WindowClass wc);  // returns true so it can initialise a static
    const WindowClass* find(std::string_view className) const;  // case-insensitive
    const WindowClass* findByMenuItem(std::string_view menuItem) const;
    const std::vector<WindowClass>& all() const { return classes_; }

private:
    std::vector<WindowClass> classes_;
};

// Creates a registered window, hands it its services and runs FormCreate. nullptr when unknown.
std::unique_ptr<Form> CreateWindow(std::string_view className, Services& services);

}  // namespace arvale::form

// Put once in a calculator's .cpp: ARVALE_REGISTER_WINDOW(TForm1, "Life1");
#define ARVALE_REGISTER_WINDOW(Class, MenuItem)                                                  \
    static const bool arvale_registered_##Class = ::arvale::form::Registry::instance().add(    \
        {#Class, MenuItem, [] { return std::unique_ptr<::arvale::form::Form>(new Class()); }})
