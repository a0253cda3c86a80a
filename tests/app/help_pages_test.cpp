// The help pages the program carries: one for every help context a window names (its own topic
// and each control's), each a real page, and every link between pages leading somewhere.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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

// The page without its tags, blanks run together.
std::string Text(const std::string& html) {
    std::string text;
    bool inTag = false;
    for (char c : html) {
        if (c == '<') inTag = true;
        const bool blank = inTag || c == ' ' || c == '\n' || c == '\t' || c == '\r';
        if (!blank) text += c;
        else if (!text.empty() && text.back() != ' ') text += ' ';
        if (c == '>') inTag = false;
    }
    return text;
}

// The pages a page links to ("10.html" from href="10.html#rates"); addresses elsewhere are left out.
std::vector<std::string> LocalLinks(const std::string& html) {
    std::vector<std::string> links;
    const std::string open = "href=\"";
    for (auto at = html.find(open); at != std::string::npos; at = html.find(open, at + 1)) {
        const auto start = at + open.size();
        const auto end = html.find('"', start);
        std::string target = html.substr(start, end - start);
        target = target.substr(0, target.find('#'));
        if (!target.empty() && target.find(':') == std::string::npos) links.push_back(target);
    }
    return links;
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
        const auto title = html.find("<title>");
        EXPECT_TRUE(title != std::string::npos && html.find("</title>", title) > title + 7) << page << " has no title";
        // A page that helps says more than a sentence or two.
        EXPECT_GT(Text(html).size(), 400u) << page << " is a stub; used by" << who;
    }
}

TEST(HelpPages, EveryPageIsInTheContentsAndEveryLinkLeadsToAPage) {
    const fs::path dir = ARVALE_HELP_DIR;
    const std::string contents = Read(dir / "index.html");
    ASSERT_FALSE(contents.empty()) << "help/index.html is missing";
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".html") continue;
        if (name != "index.html") {
            EXPECT_NE(contents.find("href=\"" + name + "\""), std::string::npos) << name << " is not in the contents";
        }
        const std::string html = Read(entry.path());
        for (const std::string& target : LocalLinks(html))
            EXPECT_TRUE(fs::exists(dir / target)) << name << " links to a missing " << target;
    }
}

}  // namespace
