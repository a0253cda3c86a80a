// The help pages the program carries: one for every help context a window names (its own topic
// and each control's), each a real page, and every link between pages leading somewhere.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "shell/form/form.h"
#include "shell/form/registry.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Context number -> "TForm1 (window)", "TForm1.agestring1", ...: who uses it.
std::map<int, std::set<std::string>> ContextsInUse() {
    std::map<int, std::set<std::string>> used;
    for (const auto& wc : arvale::form::Registry::instance().all()) {
        const auto form = wc.create();
        if (form->helpContext != 0) used[form->helpContext].insert(wc.className + " (window)");
        for (const auto& c : form->controls())
            if (c->helpContext != 0) used[c->helpContext].insert(wc.className + "." + c->name);
    }
    return used;
}

std::string Text(const std::string& html) {
    std::string text = std::regex_replace(html, std::regex("<[^>]*>"), " ");
    return std::regex_replace(text, std::regex("\\s+"), " ");
}

TEST(HelpPages, EveryHelpContextAWindowUsesHasARealPage) {
    const fs::path dir = ARVALE_HELP_DIR;
    const auto used = ContextsInUse();
    ASSERT_FALSE(used.empty());
    for (const auto& [context, users] : used) {
        std::string who;
        for (const auto& u : users) who += " " + u;
        const fs::path page = dir / (std::to_string(context) + ".html");
        ASSERT_TRUE(fs::exists(page)) << "help/" << context << ".html is missing; used by" << who;
        const std::string html = Read(page);
        std::smatch title;
        EXPECT_TRUE(std::regex_search(html, title, std::regex("<title>([^<]+)</title>")))
            << page << " has no title";
        // A page that helps says more than a sentence or two.
        EXPECT_GT(Text(html).size(), 400u) << page << " is a stub; used by" << who;
    }
}

TEST(HelpPages, EveryPageIsInTheContentsAndEveryLinkLeadsToAPage) {
    const fs::path dir = ARVALE_HELP_DIR;
    const std::string contents = Read(dir / "index.html");
    ASSERT_FALSE(contents.empty()) << "help/index.html is missing";
    const std::regex link("href=\"([^\"#:]+\\.html)(#[^\"]*)?\"");
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".html") continue;
        if (name != "index.html") {
            EXPECT_NE(contents.find("href=\"" + name + "\""), std::string::npos) << name << " is not in the contents";
        }
        const std::string html = Read(entry.path());
        for (std::sregex_iterator it(html.begin(), html.end(), link), end; it != end; ++it)
            EXPECT_TRUE(fs::exists(dir / (*it)[1].str())) << name << " links to a missing " << (*it)[1];
    }
}

}  // namespace
