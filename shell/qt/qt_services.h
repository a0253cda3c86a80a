#pragma once
// The services of a window under the Qt desktop: modal message boxes, the clipboard, file
// dialogs, the browser, the system calculator, the help viewer, the report preview, the clock,
// the network, and the frame's own window handling (open, close, exit) through callbacks the
// frame sets.

#include <QString>

#include <functional>

#include "shell/form/services.h"

class QWidget;

namespace arvale::qt {

// The application title: message boxes carry it.
inline constexpr const char* kApplicationTitle = "Arvale 2016";

// "Life Factors|*.qv2|All files|*.*" -> "Life Factors (*.qv2);;All files (*.*)".
QString ToQtFilter(const std::string& filter);

// Every calculator's case files for an Open dialog: `first` (the window's own filter, in the
// windows' "Description|*.ext" form) first, then all Arvale case files together, then each other kind.
QString CaseFileOpenFilter(const std::string& first = {});

// The system calculators tried in order; the first installed one starts.
const std::vector<std::string>& CalculatorPrograms();
inline constexpr const char* kNoCalculatorMessage = "No calculator program is installed.";

// The message when nothing can show a web page or a mail link.
std::string NoBrowserMessage(const std::string& url);
// Whether the desktop can hand a web address to a browser. Without a desktop environment the
// opener falls back on a list of browsers by name; when none of them is installed it would only
// complain on standard error.
bool BrowserAvailable();

class QtServices : public form::Services {
public:
    // Frame hooks; left empty they do nothing (a window shown on its own).
    std::function<void(const std::string& className)> onOpenWindow;
    std::function<void(const std::string& className)> onCloseWindows;
    std::function<void()> onExit;
    // Opens a case file in a window of the calculator it belongs to; false when it cannot.
    std::function<bool(const std::string& path)> onOpenCase;
    // Parent for dialogs; the active window when not set.
    std::function<QWidget*()> dialogParent;

    void message(form::MessageKind kind, const std::string& text) override;
    form::SaveChanges askSaveChanges(const std::string& question) override;
    void caseFileUsed(const std::string& path) override;
    std::string clipboardText() override;
    void setClipboardText(const std::string& text) override;
    std::optional<std::string> chooseOpenFile(const form::FileDialog& dialog) override;
    std::optional<std::string> chooseSaveFile(const form::FileDialog& dialog) override;
    void openUrl(const std::string& url) override;
    void startCalculator() override;
    void showHelp(const std::string& helpFile, int context) override;
    void previewReport(const form::ReportJob& job) override;
    std::chrono::system_clock::time_point now() override;
    bool isOnline() override;
    form::HttpResult httpGet(const std::string& url) override;
    // Off the window's thread, all at once, with a busy cursor and, past a moment, a box with Cancel.
    std::vector<form::HttpResult> httpGetAll(const std::vector<std::string>& urls) override;
    bool openCaseElsewhere(const std::string& path) override { return onOpenCase && onOpenCase(path); }
    void openWindow(const std::string& className) override;
    void closeWindows(const std::string& className) override;
    void exitProgram() override;

private:
    QWidget* parentWidget() const;
    std::optional<std::string> chooseFile(const form::FileDialog& dialog, bool save);
};

}  // namespace arvale::qt
