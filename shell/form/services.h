#pragma once
// Everything a window needs from the world outside it. The Qt view, the command line and the
// tests each supply their own implementation; a window never reaches past this interface.

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell/form/date.h"
#include "shell/form/form.h"

namespace arvale::form {

struct FileDialog {
    std::string filter;       // "Life Factors|*.qv2" (description|pattern)
    std::string defaultExt;   // "qv2"
    std::string initialName;  // "*.qv2"
    bool confirmOverwrite = true;
    // Save: the name offered to the user, a path when the case has a file of its own.
    std::string proposedName{};
};

// The answer to "save the changes?" before a changed case would be lost.
enum class SaveChanges { Save, Discard, Cancel };

struct HttpResult {
    bool ok = false;
    int status = 0;
    std::string body;
    std::string error;  // a message for the user when !ok
    std::string note{};  // set when the answer came from the built-in rate history instead of the server
    bool cancelled = false;  // the user stopped the request before it was answered
};

// A report to prepare: the template by name, the window's value handler (frxReport1GetValue), the
// grids that feed the schedule data sets ("frxUserDataSet1" -> grid control) and the chart controls
// its charts show. shell/form/report_bindings.h turns it into the report engine's bindings.
struct ReportJob {
    std::string templateName;
    std::string title{};  // the window's caption: the preview's and the exported file's title
    std::function<std::optional<std::string>(const std::string& name)> value;
    std::map<std::string, const Control*> dataSets;
    std::map<std::string, const Control*> charts;
};

class Services {
public:
    virtual ~Services() = default;

    virtual void message(MessageKind kind, const std::string& text) = 0;  // modal, OK button
    // Modal, with Save, Discard and Cancel.
    virtual SaveChanges askSaveChanges(const std::string& question) = 0;

    virtual std::string clipboardText() = 0;
    virtual void setClipboardText(const std::string& text) = 0;

    // nullopt when the user cancels.
    virtual std::optional<std::string> chooseOpenFile(const FileDialog& dialog) = 0;
    virtual std::optional<std::string> chooseSaveFile(const FileDialog& dialog) = 0;
    // A case file the user opened or saved (the desktop lists them as its recent files).
    virtual void caseFileUsed(const std::string& path) { (void)path; }

    virtual void openUrl(const std::string& url) = 0;
    virtual void startCalculator() = 0;
    virtual void showHelp(const std::string& helpFile, int context) = 0;
    virtual void previewReport(const ReportJob& job) = 0;
    // A menu of `items` popped up x, y pixels from the window's top-left corner: the name of the item
    // chosen, nullopt when it is dismissed. A host without pop-up menus (the command line) chooses none.
    virtual std::optional<std::string> choosePopupItem(const std::vector<MenuItem>& items, int x, int y);

    virtual std::chrono::system_clock::time_point now() = 0;  // local wall-clock time
    Date today();

    virtual bool isOnline() = 0;
    virtual HttpResult httpGet(const std::string& url) = 0;
    // Several requests the window needs together (the three months of a rate election); a desktop
    // host runs them at once, off the window's thread, and may let the user cancel them (each
    // unanswered request then fails with `cancelled` set). By default one after another.
    virtual std::vector<HttpResult> httpGetAll(const std::vector<std::string>& urls);

    // Other windows: open one by class name; close every open window of a class.
    virtual void openWindow(const std::string& className) = 0;
    // A case file of another calculator chosen in a window's Open dialog: opened in a window of its
    // own calculator. False when the host cannot (the window then refuses the file as before).
    virtual bool openCaseElsewhere(const std::string& path) { (void)path; return false; }
    virtual void closeWindows(const std::string& className) = 0;
    virtual void exitProgram() = 0;
};

// Records what a window asked for and answers from prepared values. Used by the tests and, with
// real network and file access switched on, by the command line.
class RecordingServices : public Services {
public:
    struct Message {
        MessageKind kind;
        std::string text;
    };
    std::vector<Message> messages;
    std::string clipboard;
    std::vector<std::optional<std::string>> openAnswers;  // consumed front to back; empty = cancel
    std::vector<std::optional<std::string>> saveAnswers;
    std::vector<FileDialog> dialogs;
    std::vector<std::optional<std::string>> popupAnswers;  // item names, consumed front to back; empty = dismissed
    std::vector<std::vector<MenuItem>> popups;             // the items of each menu popped up
    std::vector<std::string> questions;
    std::vector<SaveChanges> saveChangesAnswers;  // consumed front to back; empty = Discard, as a script goes on
    std::vector<std::string> caseFilesUsed;
    std::vector<std::string> urlsOpened;
    std::vector<std::pair<std::string, int>> helpShown;
    std::vector<ReportJob> reports;
    std::vector<std::string> windowsOpened;
    std::vector<std::string> windowsClosed;
    int calculatorStarts = 0;
    bool exitRequested = false;

    std::chrono::system_clock::time_point clock{};  // epoch = use the real clock
    bool online = true;
    std::map<std::string, HttpResult> replies;  // by URL; a URL not listed fails
    std::function<HttpResult(const std::string&)> http;  // when set, used instead of `replies`
    std::vector<std::string> requests;
    std::function<void(const ReportJob&)> onReport;  // e.g. write a PDF

    void message(MessageKind kind, const std::string& text) override { messages.push_back({kind, text}); }
    SaveChanges askSaveChanges(const std::string& question) override;
    void caseFileUsed(const std::string& path) override { caseFilesUsed.push_back(path); }
    std::string clipboardText() override { return clipboard; }
    void setClipboardText(const std::string& text) override { clipboard = text; }
    std::optional<std::string> chooseOpenFile(const FileDialog& d) override;
    std::optional<std::string> chooseSaveFile(const FileDialog& d) override;
    void openUrl(const std::string& url) override { urlsOpened.push_back(url); }
    void startCalculator() override { ++calculatorStarts; }
    void showHelp(const std::string& file, int context) override { helpShown.emplace_back(file, context); }
    void previewReport(const ReportJob& job) override;
    std::optional<std::string> choosePopupItem(const std::vector<MenuItem>& items, int x, int y) override;
    std::chrono::system_clock::time_point now() override;
    bool isOnline() override { return online; }
    HttpResult httpGet(const std::string& url) override;
    void openWindow(const std::string& className) override { windowsOpened.push_back(className); }
    void closeWindows(const std::string& className) override { windowsClosed.push_back(className); }
    void exitProgram() override { exitRequested = true; }

    // Texts of the messages so far, and forget them.
    std::vector<std::string> takeMessages();
    void setToday(Date d, int hour = 12);
};

}  // namespace arvale::form
