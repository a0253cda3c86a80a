// The window requests of arvale-web without HTTP: a window rebuilt from its history answers as the
// one the user has been filling, the requests' limits hold, and bad requests are refused cleanly.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "shell/form/registry.h"
#include "web/json.h"
#include "web/window_session.h"

namespace {

using arvale::web::HandleWindowRequest;
using arvale::web::Json;
using arvale::web::WebHost;

// Each test gets a fresh directory under the system temp folder, named by process id, set as the
// host's temp root and removed afterwards. The bad-request test uses it to check that nothing is
// left behind.
class WebSession : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("web-session-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        host_.tempRoot = dir_;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Sends one request body, checks the HTTP status and parses the answer with nesting limited to
    // 64 levels.
    Json ask(const std::string& body, int expectStatus = 200) {
        const auto answer = HandleWindowRequest(host_, body);
        EXPECT_EQ(answer.status, expectStatus) << answer.body;
        return Json::Parse(answer.body, 64);
    }
    // Finds a control in a window state by its "n" name through a linear search. Returns null when
    // none matches, so callers must check before dereferencing.
    static const Json* control(const Json& state, const std::string& name) {
        for (const Json& c : state["controls"].items())
            if (c["n"].strOr("") == name) return &c;
        return nullptr;
    }

    std::filesystem::path dir_;
    WebHost host_;
};

// A history of user actions: the rate 2.2 typed and left, the first age 65 typed and left, and a
// click on table2000cmbutton.
constexpr const char* kLifeLog =
    R"([{"a":"type","n":"interestrate","t":"2.2"},{"a":"leave","n":"interestrate"},)"
    R"({"a":"focus","n":"agestring1"},{"a":"type","n":"agestring1","t":"65"},{"a":"leave","n":"agestring1"},)"
    R"({"a":"click","n":"table2000cmbutton"}])";

TEST_F(WebSession, ReplayedHistoryGivesTheSameWindowAsOneRequest) {
    // All at once, or the history replayed and Calculate added: the same answers.
    const Json once = ask(std::string(R"({"w":"TForm1","log":[],"act":)") +
                          std::string(kLifeLog).substr(0, std::string(kLifeLog).size() - 1) +
                          R"(,{"a":"click","n":"calcbutton"}]})");
    const Json replayed =
        ask(std::string(R"({"w":"TForm1","log":)") + kLifeLog + R"(,"act":[{"a":"click","n":"calcbutton"}]})");
    for (const char* result : {"lifeestateanswerstring", "remainderanswerstring", "annuityanswerstring"}) {
        const Json* a = control(once["state"], result);
        const Json* b = control(replayed["state"], result);
        ASSERT_TRUE(a && b) << result;
        EXPECT_FALSE((*a)["t"].strOr("").empty()) << result;
        // The two defaults differ, so a result missing on both sides cannot pass as equal.
        EXPECT_EQ((*a)["t"].strOr("x"), (*b)["t"].strOr("y")) << result;
    }
    // Replayed history must not repeat its messages, and the new click raised none.
    EXPECT_TRUE(replayed["messages"].items().empty());
}

TEST_F(WebSession, MessagesOfTheHistoryAreNotShownAgainAndTheFocusGoesBack) {
    // An age of 110 is over the limit, so leaving the field raises an error.
    const std::string bad = R"({"a":"focus","n":"agestring1"},{"a":"type","n":"agestring1","t":"110"},{"a":"leave","n":"agestring1"})";
    const Json first = ask(R"({"w":"TForm1","log":[],"act":[)" + bad + "]}");
    ASSERT_EQ(first["messages"].items().size(), 1u);
    EXPECT_EQ(first["messages"].items()[0]["kind"].strOr(""), "error");
    EXPECT_EQ(first["messages"].items()[0]["text"].strOr(""), "Maximum Age = 109!");
    // After the error, focus returns to the age field.
    EXPECT_EQ(first["state"]["focus"].strOr(""), "agestring1");
    // The same actions, sent as history rather than as new actions, must not show their message
    // again.
    const Json later = ask(R"({"w":"TForm1","log":[)" + bad + R"(],"act":[]})");
    EXPECT_TRUE(later["messages"].items().empty());
}

TEST_F(WebSession, OpenAsksForTheFileThenSaveHandsItBack) {
    // Without a file, Open asks the browser for one and changes nothing.
    const Json pick = ask(R"({"w":"TForm1","log":[],"act":[{"a":"click","n":"BitBtn1"}]})");
    // The pick request asks the browser for a file with the "qv2" extension; "at" is the name used
    // in the error if it is not a number.
    EXPECT_EQ(pick["pick"]["at"].num("at"), 0);
    EXPECT_EQ(pick["pick"]["ext"].strOr(""), "qv2");

    // Calculated and saved: the case file comes back as a download, and opens again.
    const Json saved = ask(std::string(R"({"w":"TForm1","log":)") + kLifeLog +
                           R"(,"act":[{"a":"click","n":"calcbutton"},{"a":"click","n":"BitBtn2"}]})");
    // On failure, the message count is printed, since a refused save would show up as a message.
    ASSERT_EQ(saved["downloads"].items().size(), 1u) << saved["messages"].items().size();
    const Json& file = saved["downloads"].items()[0];
    EXPECT_NE(file["name"].strOr("").find(".qv2"), std::string::npos);
    // The saved file's Base64 data goes back unchanged as the file chosen for Open in a fresh
    // window.
    const Json opened = ask(R"({"w":"TForm1","log":[],"act":[{"a":"click","n":"BitBtn1","file":{"name":"x.qv2","data":")" +
                            file["data"].strOr("") + R"("}}]})");
    EXPECT_EQ((*control(opened["state"], "agestring1"))["t"].strOr(""), "65");
    EXPECT_EQ((*control(opened["state"], "remainderanswerstring"))["t"].strOr(""),
              (*control(saved["state"], "remainderanswerstring"))["t"].strOr("-"));
}

TEST_F(WebSession, ADoubleClickedAgePastesTheBrowsersClipboard) {
    // A double-click that carries clipboard text puts that text into the age field. No log is
    // sent, so the window starts fresh.
    const Json pasted = ask(R"({"w":"TForm1","act":[{"a":"dbl","n":"agestring1","clip":"72"}]})");
    EXPECT_EQ((*control(pasted["state"], "agestring1"))["t"].strOr(""), "72");
}

TEST_F(WebSession, BadRequestsAreRefusedWithAReason) {
    struct Case {
        std::string body;
        int status;
        std::string says;
    };
    // Each bad body pairs an expected status with a phrase the answer must contain. A window name
    // holding a path gets 404 like any unknown calculator, and the out-of-range cases cover both a
    // notebook page and a grid row.
    const Case cases[] = {
        {"", 400, "malformed"},
        {"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[", 400, "nested too deeply"},
        {R"({"w":"../../etc/passwd"})", 404, "no calculator"},
        {R"({"w":"TForm1","act":[{"a":"click","n":"nosuchbutton"}]})", 400, "no control nosuchbutton"},
        {R"({"w":"TForm1","act":[{"a":"format","n":"agestring1"}]})", 400, "unknown action"},
        {R"({"w":"TForm1","act":[{"a":"type","n":"calcbutton","t":"1"}]})", 400, "takes no typing"},
        {R"({"w":"TForm1","act":[{"a":"click","n":"BitBtn1","file":{"name":"a","data":"***"}}]})", 400, "Base64"},
        {R"({"w":"TForm1","act":[{"a":"date","n":"agestring1","d":"yesterday"}]})", 400, "yyyy-mm-dd"},
        {R"({"w":"Tlead_annuityform","act":[{"a":"page","n":"TabbedNotebook1","i":2}]})", 400, "the page out of range"},
        {R"({"w":"TPriorgifts","act":[{"a":"cell","n":"GiftGrid","c":0,"r":100000,"t":"1"}]})", 400, "out of range"},
    };
    for (const Case& c : cases) {
        const auto answer = HandleWindowRequest(host_, c.body);
        EXPECT_EQ(answer.status, c.status) << c.body << " -> " << answer.body;
        EXPECT_NE(answer.body.find(c.says), std::string::npos) << c.body << " -> " << answer.body;
    }
    // 4001 history entries are over the request limit and get 413. Each entry after the first is
    // preceded by a comma.
    std::string tooLong = R"({"w":"TForm1","log":[)";
    for (int i = 0; i < 4001; ++i) tooLong += std::string(i ? "," : "") + R"({"a":"f1"})";
    EXPECT_EQ(HandleWindowRequest(host_, tooLong + "]}").status, 413);
    // Not even a refused request may leave temporary files.
    EXPECT_TRUE(std::filesystem::is_empty(dir_)) << "a request left files behind";
}

TEST_F(WebSession, EveryRegisteredWindowOpens) {
    // The menu lists each registered window, so the counts must match.
    const Json list = Json::Parse(arvale::web::WindowListJson());
    EXPECT_EQ(list["menu"].items().size(), arvale::form::Registry::instance().all().size());
    for (const auto& wc : arvale::form::Registry::instance().all()) {
        // A request naming only the window opens it with no history and no actions.
        const Json answer = ask(R"({"w":")" + wc.className + R"("})");
        EXPECT_EQ(answer["state"]["w"].strOr(""), wc.className);
        EXPECT_FALSE(answer["state"]["controls"].items().empty()) << wc.className;
    }
}

// Lengths 0 to 39 cover every remainder modulo 3 and so every padding case. The bytes n*37 spread
// over all byte values, the high-bit ones included.
TEST(WebBase64, RoundTripsEveryLength) {
    std::string bytes;
    for (int n = 0; n < 40; ++n) {
        EXPECT_EQ(arvale::web::Base64Decode(arvale::web::Base64Encode(bytes)), bytes);
        bytes += static_cast<char>(n * 37);
    }
    // "abc" is not a whole 4-character group, and "a=bc" has padding before data, so both are
    // refused.
    EXPECT_FALSE(arvale::web::Base64Decode("abc"));
    EXPECT_FALSE(arvale::web::Base64Decode("a=bc"));
}

}  // namespace
