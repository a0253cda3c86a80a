#pragma once
// The subject menus of the main window: every calculator by its place in the menu bar.

#include <string>
#include <vector>

namespace arvale::app {

enum class MenuCommand { OpenWindow, Exit, Website, About };

struct MainMenuEntry {
    std::vector<std::string> path;  // captions from the menu bar down to the item
    std::string itemName;           // "Life1"; the handler would be itemName + "Click"
    MenuCommand command = MenuCommand::OpenWindow;
    std::string className;          // the window an OpenWindow item creates
};

// In menu-bar order.
const std::vector<MainMenuEntry>& MainMenu();

}  // namespace arvale::app
