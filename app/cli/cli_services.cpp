#include "app/cli/cli_services.h"

#include <algorithm>

#include "rates/rate_client.h"
#include "rates/rate_history.h"

namespace arvale::cli {

using form::MessageKind;

int CliServices::errorCount() const {
    return static_cast<int>(std::count_if(messages.begin(), messages.end(),
                                          [](const Message& m) { return m.kind == MessageKind::Error; }));
}

void CliServices::message(MessageKind kind, const std::string& text) {
    messages.push_back({kind, text});
    const char* word = kind == MessageKind::Error ? "error" : kind == MessageKind::Warning ? "warning" : "information";
    err_ << word << ": " << text << '\n';
    err_.flush();
}

void CliServices::note(const std::string& text) {
    notes.push_back(text);
    err_ << "note: " << text << '\n';
    err_.flush();
}

// No one is there to pick a file: the dialog is cancelled, as a user's Cancel would.
std::optional<std::string> CliServices::chooseOpenFile(const form::FileDialog&) {
    note("no file dialog on the command line (use --open FILE)");
    return std::nullopt;
}

std::optional<std::string> CliServices::chooseSaveFile(const form::FileDialog&) {
    note("no file dialog on the command line (use --save FILE)");
    return std::nullopt;
}

void CliServices::openUrl(const std::string& url) { note("would open " + url); }

void CliServices::startCalculator() { note("would start the system calculator"); }

void CliServices::showHelp(const std::string& helpFile, int context) {
    note("would show help topic " + std::to_string(context) + " of " + helpFile);
}

void CliServices::previewReport(const form::ReportJob& job) {
    note("would preview the report " + job.templateName + " (use --report FILE.pdf)");
}

// The built-in rate history answers when the network does not, so the rate buttons always work.
bool CliServices::isOnline() { return true; }

form::HttpResult CliServices::httpGet(const std::string& url) {
    const rates::HttpReply reply = rates::GetWithHistory(url, rates::HttpGetWhenOnline);
    if (!reply.note.empty()) note(reply.error + "; answered with the " + reply.note);
    return form::HttpResult{reply.ok, reply.status, reply.body, reply.error, reply.note};
}

void CliServices::openWindow(const std::string& className) { note("would open a " + className + " window"); }

void CliServices::closeWindows(const std::string&) {}

void CliServices::exitProgram() { note("would end the program"); }

}  // namespace arvale::cli
