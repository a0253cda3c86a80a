#pragma once
// Prepares a window's report job and shows the preview. Kept apart so the services stay free of
// the report engine's details.

#include <string>

class QWidget;

namespace arvale::form {
struct ReportJob;
}

namespace arvale::qt {

// False with a message for the user when the report cannot be prepared (no such template, a
// template fault, a schedule that does not end).
bool ShowReportPreview(const form::ReportJob& job, QWidget* parent, std::string& error);

}  // namespace arvale::qt
