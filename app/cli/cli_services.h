#pragma once
// What a window gets from the world when it runs on the command line: message boxes are printed
// (and kept for --json), the clipboard lives in memory, there are no dialogs, the clock and the
// network are real. Whatever the window would open elsewhere (a web page, help, the system
// calculator, another window) is only mentioned on standard error.

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "shell/form/services.h"

namespace arvale::cli {

class CliServices : public form::Services {
public:
    explicit CliServices(std::ostream& err);

    struct Message {
        form::MessageKind kind;
        std::string text;
    };
    std::vector<Message> messages;
    std::vector<std::string> notes;  // what the window would open elsewhere, and such remarks
    int errorCount() const;

    // Prints "note: TEXT" and keeps it.
    void note(const std::string& text);

    void message(form::MessageKind kind, const std::string& text) override;
    // No one to ask: a case is written only where --save says.
    form::SaveChanges askSaveChanges(const std::string&) override { return form::SaveChanges::Discard; }
    std::string clipboardText() override { return clipboard_; }
    void setClipboardText(const std::string& text) override { clipboard_ = text; }
    std::optional<std::string> chooseOpenFile(const form::FileDialog& dialog) override;
    std::optional<std::string> chooseSaveFile(const form::FileDialog& dialog) override;
    void openUrl(const std::string& url) override;
    void startCalculator() override;
    void showHelp(const std::string& helpFile, int context) override;
    void previewReport(const form::ReportJob& job) override;
    // The real clock, or noon of the day ARVALE_TODAY names (YYYY-MM-DD): a case checked as of
    // another day, the month panel's 25-day rule with it.
    std::chrono::system_clock::time_point now() override;
    bool isOnline() override;
    form::HttpResult httpGet(const std::string& url) override;
    void openWindow(const std::string& className) override;
    void closeWindows(const std::string& className) override;
    void exitProgram() override;

private:
    std::ostream& err_;
    std::string clipboard_;
    std::optional<std::chrono::system_clock::time_point> today_;
};

}  // namespace arvale::cli
