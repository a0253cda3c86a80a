#include "shell/qt/report_bridge.h"

#include "shell/form/report_bindings.h"
#include "shell/qt/report/report_qt.h"
#include "shell/report/report.h"

namespace arvale::qt {

bool ShowReportPreview(const form::ReportJob& job, QWidget* parent, std::string& error) {
    try {
        const std::string_view text = report::TemplateText(job.templateName);
        if (text.empty()) {
            error = "The report \"" + job.templateName + "\" is not available.";
            return false;
        }
        const report::Template layout = report::ParseTemplate(text, job.templateName);
        const form::ReportBindings bindings(job);
        const report::PreparedReport prepared = report::Prepare(layout, bindings.bindings());
        report::ShowPreview(prepared, parent);
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

}  // namespace arvale::qt
