#pragma once
// One request of the browser's window: the browser holds the window's history (the user actions
// since it opened, case files uploaded among them); arvale-web makes a fresh window of the class,
// replays that history without showing anything, applies the new actions and answers with the
// window's state, the message boxes those actions raised and what they asked the browser to do
// (download a case file or report, show help, open another window). Nothing is kept between
// requests, so any instance behind a load balancer can answer any request.
//
// No Qt here: the report is drawn by whatever `WebHost::renderPdf` the program supplies.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "shell/form/services.h"
#include "web/json.h"

namespace arvale::web {

struct WebLimits {
    std::size_t maxEvents = 4000;            // actions in a window's history
    std::size_t maxText = 2000;              // characters typed into one field by one action
    std::size_t maxFileBytes = 256 * 1024;   // an uploaded case file
};

// What every request shares: read-only once the server runs.
struct WebHost {
    // Answers the window's rate and exclusion requests (the server's own rate history).
    std::function<form::HttpResult(const std::string& url)> http;
    // Draws a report as PDF bytes; nullopt with the reason in *problem.
    std::function<std::optional<std::string>(const form::ReportJob& job, std::string* problem)> renderPdf;
    // Where a request's case files live while it runs (a folder of its own, removed at its end).
    std::filesystem::path tempRoot;
    // Where the window's "web page" buttons point: an address starting with `rateBase` is served by
    // this program under /site/.
    std::string rateBase;
    WebLimits limits;
};

struct WebAnswer {
    int status = 200;
    std::string body;  // JSON
};

// The request {"w": CLASS, "log": [action...], "act": [action...], "file": {"name", "data"}}.
// A client's mistake gets status 400 (404 for an unknown class) and {"error": TEXT}.
WebAnswer HandleWindowRequest(const WebHost& host, const std::string& requestBody);

// {"menu": [{"path": [...], "w": CLASS, "caption": TEXT}...]}: the calculators by subject as the
// main menu lists them, then every registered window the menu does not name.
std::string WindowListJson();

std::string Base64Encode(const std::string& bytes);
// nullopt when `text` is no Base64.
std::optional<std::string> Base64Decode(const std::string& text);

}  // namespace arvale::web
