#pragma once
// --report: a calculator's report written as PDF through the report engine (Qt builds only).

#include <string>

#include "shell/form/services.h"

namespace arvale::cli {

// Prepares the window's report as its preview would and writes it to `path` as PDF. False, with the
// reason in `problem`, when the template is missing or the file cannot be written.
bool WriteReportPdf(const form::ReportJob& job, const std::string& path, std::string* problem);

}  // namespace arvale::cli
