/*
 * Holds the shared Services defaults and the RecordingServices double. The recording side logs
 * each request in a public vector. It answers from queues consumed front to back, from a URL map
 * or from a fixed clock. When a queue runs dry, it has a set answer: cancel for file dialogs,
 * dismissal for pop-ups, Discard for save questions, and a failed HttpResult for a URL with no
 * reply.
 */
#include "shell/form/services.h"

#include <ctime>

namespace arvale::form {

// Converts now() to local calendar fields, so an override of now(), such as a recorded clock, also
// moves today. localtime_r is the POSIX reentrant form.
Date Services::today() {
    const std::time_t t = std::chrono::system_clock::to_time_t(now());
    std::tm local{};
    localtime_r(&t, &local);
    return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

static std::optional<std::string> takeFront(std::vector<std::optional<std::string>>& answers) {
    if (answers.empty()) return std::nullopt;
    std::optional<std::string> answer = answers.front();
    answers.erase(answers.begin());
    return answer;
}

std::optional<std::string> RecordingServices::chooseOpenFile(const FileDialog& d) {
    dialogs.push_back(d);
    return takeFront(openAnswers);
}

std::optional<std::string> RecordingServices::chooseSaveFile(const FileDialog& d) {
    dialogs.push_back(d);
    return takeFront(saveAnswers);
}

std::vector<HttpResult> Services::httpGetAll(const std::vector<std::string>& urls) {
    std::vector<HttpResult> results;
    results.reserve(urls.size());
    for (const std::string& url : urls) results.push_back(httpGet(url));
    return results;
}

std::optional<std::string> Services::choosePopupItem(const std::vector<MenuItem>&, int, int) { return std::nullopt; }

std::optional<std::string> RecordingServices::choosePopupItem(const std::vector<MenuItem>& items, int, int) {
    popups.push_back(items);
    return takeFront(popupAnswers);
}

SaveChanges RecordingServices::askSaveChanges(const std::string& question) {
    questions.push_back(question);
    if (saveChangesAnswers.empty()) return SaveChanges::Discard;
    const SaveChanges answer = saveChangesAnswers.front();
    saveChangesAnswers.erase(saveChangesAnswers.begin());
    return answer;
}

void RecordingServices::previewReport(const ReportJob& job) {
    reports.push_back(job);
    if (onReport) onReport(job);
}

// A default-constructed time point (the epoch) means no clock was set, so the real time is used.
std::chrono::system_clock::time_point RecordingServices::now() {
    return clock == std::chrono::system_clock::time_point{} ? std::chrono::system_clock::now() : clock;
}

HttpResult RecordingServices::httpGet(const std::string& url) {
    requests.push_back(url);
    if (http) return http(url);
    auto it = replies.find(url);
    if (it == replies.end()) return HttpResult{false, 0, {}, "No reply for " + url};
    return it->second;
}

std::vector<std::string> RecordingServices::takeMessages() {
    std::vector<std::string> texts;
    for (const auto& m : messages) texts.push_back(m.text);
    messages.clear();
    return texts;
}

// Setting tm_isdst to -1 lets mktime decide whether daylight saving is in force on that date,
// rather than assuming either way.
void RecordingServices::setToday(Date d, int hour) {
    std::tm local{};
    local.tm_year = d.year - 1900;
    local.tm_mon = d.month - 1;
    local.tm_mday = d.day;
    local.tm_hour = hour;
    local.tm_isdst = -1;
    clock = std::chrono::system_clock::from_time_t(std::mktime(&local));
}

}  // namespace arvale::form
