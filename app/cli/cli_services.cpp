/*
 * Implements the command-line Services. Message boxes and notes are kept in public vectors and
 * written at once to the error stream given at construction, flushed so they stay in order with
 * other output. The constructor reads ARVALE_TODAY once, and now() then returns that fixed day or
 * the live clock. Requests to open something elsewhere (dialogs, pages, help, reports, windows,
 * program exit) become notes and do nothing more.
 */
#include "app/cli/cli_services.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <algorithm>

#include "rates/rate_client.h"
#include "rates/rate_history.h"

namespace arvale::cli {

using form::MessageKind;

// Counts only Error boxes, not warnings or information; main uses a count of zero to tell a
// refusal the window did not explain.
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

CliServices::CliServices(std::ostream& err) : err_(err) {
    const char* today = std::getenv("ARVALE_TODAY");
    if (today == nullptr || *today == '\0') return;
    std::tm tm{};
    char rest = 0;
    // The trailing %c catches any text after the day: sscanf then returns 4, so only an exact
    // YYYY-MM-DD returns 3. "2016-01-31" passes and "2016-01-31x" falls through to the note. Day
    // 31 is allowed in every month, and mktime normalises it, so 2016-02-31 becomes 2 March.
    if (std::sscanf(today, "%4d-%2d-%2d%c", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &rest) == 3 && tm.tm_mon >= 1 &&
        tm.tm_mon <= 12 && tm.tm_mday >= 1 && tm.tm_mday <= 31 && tm.tm_year >= 1900) {
        tm.tm_year -= 1900;
        tm.tm_mon -= 1;
        // Noon keeps the time inside the named day if a daylight-saving shift moves it an hour;
        // tm_isdst = -1 lets mktime decide whether that applies.
        tm.tm_hour = 12;
        tm.tm_isdst = -1;
        const std::time_t t = std::mktime(&tm);
        if (t != static_cast<std::time_t>(-1)) {
            today_ = std::chrono::system_clock::from_time_t(t);
            return;
        }
    }
    // Reached for text that does not parse or a date mktime cannot represent; today_ stays empty,
    // so now() reads the clock.
    note(std::string("ARVALE_TODAY='") + today + "' is not a date written YYYY-MM-DD; today is taken from the clock");
}

std::chrono::system_clock::time_point CliServices::now() { return today_ ? *today_ : std::chrono::system_clock::now(); }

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
