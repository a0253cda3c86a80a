#include "shell/qt/report_bridge.h"

#include <memory>
#include <vector>

#include "shell/form/services.h"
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
        report::Bindings bindings;
        bindings.values = job.value;
        std::vector<std::unique_ptr<report::GridDataSet>> sets;
        for (const auto& [name, grid] : job.dataSets) {
            if (!grid) continue;
            sets.push_back(std::make_unique<report::GridDataSet>(grid->cells));
            bindings.dataSets[name] = sets.back().get();
        }
        const report::PreparedReport prepared = report::Prepare(layout, bindings);
        report::ShowPreview(prepared, parent);
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

}  // namespace arvale::qt
