/*
 * Looks up a report template by the job's name, parses it, binds the job's values and prepares the
 * pages, then opens the modal preview. Export starts in the last used folder, named after the
 * report. Any failure in these steps becomes the message in `error` instead of an exception.
 */
#include "shell/qt/report_bridge.h"

#include <QDir>
#include <QFileInfo>

#include "shell/form/report_bindings.h"
#include "shell/form/services.h"
#include "shell/qt/report/report_qt.h"
#include "shell/qt/user_settings.h"
#include "shell/report/report.h"

namespace arvale::qt {

bool ShowReportPreview(const form::ReportJob& job, QWidget* parent, std::string& error) {
    try {
        const std::string_view text = report::TemplateText(job.templateName);
        // Empty template text means there is no report by that name.
        if (text.empty()) {
            error = "The report \"" + job.templateName + "\" is not available.";
            return false;
        }
        const report::Template layout = report::ParseTemplate(text, job.templateName);
        const form::ReportBindings bindings(job);
        const report::PreparedReport prepared = report::Prepare(layout, bindings.bindings());
        // Export starts where the user's files were last, with the report's title as the name.
        QString name = QString::fromStdString(prepared.name);
        // Characters that file systems forbid are dropped: "Loan: 16/17" becomes "Loan 1617",
        // proposed as "Loan 1617.pdf".
        for (QChar bad : QStringLiteral("/\\:*?\"<>|")) name.remove(bad);
        // A title that is empty after trimming falls back to "report.pdf".
        const QString start = QDir(LastFolder()).filePath(name.trimmed().isEmpty() ? QStringLiteral("report.pdf")
                                                                                   : name.trimmed() + QStringLiteral(".pdf"));
        report::ShowPreview(prepared, parent, start,
                            [](const QString& path) { SetLastFolder(QFileInfo(path).absolutePath()); });
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

}  // namespace arvale::qt
