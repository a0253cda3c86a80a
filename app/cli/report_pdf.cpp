#include "app/cli/report_pdf.h"

#include <QGuiApplication>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <vector>

#include "shell/qt/report/report_qt.h"
#include "shell/report/report.h"

namespace arvale::cli {

namespace {

// Qt's own chatter (a missing runtime directory and the like) is no concern of the user's; real
// warnings are passed on in the program's note form.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtDebugMsg || type == QtInfoMsg || text.contains(QLatin1String("XDG_RUNTIME_DIR"))) return;
    std::fprintf(stderr, "note: Qt: %s\n", text.toLocal8Bit().constData());
}

}  // namespace

bool WriteReportPdf(const form::ReportJob& job, const std::string& path, std::string* problem) {
    const std::string_view text = report::TemplateText(job.templateName);
    if (text.empty()) {
        *problem = "There is no report template " + job.templateName;
        return false;
    }

    // Fonts need a graphical application object even for a file; no display is wanted here, so the
    // off-screen platform unless the caller chose another one.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr || *std::getenv("QT_QPA_PLATFORM") == '\0')
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const QtMessageHandler previous = qInstallMessageHandler(QuietQtMessages);
    struct Restore {
        QtMessageHandler handler;
        ~Restore() { qInstallMessageHandler(handler); }
    } restore{previous};
    std::unique_ptr<QGuiApplication> app;
    static int argc = 1;
    static char name[] = "arvale-calc";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) app = std::make_unique<QGuiApplication>(argc, argv);

    try {
        report::Bindings bindings;
        bindings.values = job.value;
        bindings.title = job.title;
        std::vector<std::unique_ptr<report::GridDataSet>> grids;
        for (const auto& [set, grid] : job.dataSets) {
            grids.push_back(std::make_unique<report::GridDataSet>(grid ? grid->cells : std::vector<std::vector<std::string>>{}));
            bindings.dataSets[set] = grids.back().get();
        }
        report::WritePdfReport(text, bindings, QString::fromStdString(path), job.templateName);
    } catch (const std::exception& e) {
        *problem = e.what();
        return false;
    }
    return true;
}

}  // namespace arvale::cli
