// The desktop knows every kind of case file: each calculator's extension has its type in the shared
// MIME info the package installs, and the desktop entry offers to open each type. The test walks the
// window registry, so a calculator that lands later is covered without a change here.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "shell/form/calculator.h"
#include "shell/form/registry.h"

namespace {

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(CaseTypes, EveryCalculatorsCaseFilesHaveADesktopTypeThatOpensInArvale) {
    const std::string mime = Read(ARVALE_PACKAGING_DIR "/org.arvale.Arvale.mime.xml");
    const std::string desktop = Read(ARVALE_PACKAGING_DIR "/org.arvale.Arvale.desktop");
    ASSERT_FALSE(mime.empty());
    EXPECT_NE(desktop.find("\nExec=arvale %F\n"), std::string::npos) << "the files chosen reach the program";
    int kinds = 0;
    for (const auto& wc : arvale::form::Registry::instance().all()) {
        const auto form = wc.create();
        const auto* calc = dynamic_cast<const arvale::form::CalculatorForm*>(form.get());
        if (!calc || calc->caseFile.extension.empty() || wc.className.rfind("TView", 0) == 0) continue;
        ++kinds;
        const std::string ext = calc->caseFile.extension;
        const std::string type = "application/x-arvale-" + ext;
        EXPECT_NE(mime.find("<mime-type type=\"" + type + "\">"), std::string::npos) << wc.className;
        EXPECT_NE(mime.find("<glob pattern=\"*." + ext + "\""), std::string::npos) << wc.className;
        EXPECT_NE(desktop.find(type + ";"), std::string::npos) << wc.className;
    }
    EXPECT_GT(kinds, 25);
}

}  // namespace
