/*
 * Runs one calculator window for each browser request, keeping nothing between requests.
 * HandleWindowRequest parses the body, creates the named window, and replays the "log" actions
 * silently, with WebServices' replaying flag set. It then applies the "act" actions with their
 * effects recorded: messages, downloads, help pages, links, new windows and clipboard text. Case
 * files arrive Base64-encoded inside an action and are written to a per-request temporary folder;
 * saved files are read back as downloads. If a new action opens a file dialog without a file, the
 * answer names that action instead of the window's state. Otherwise StateJson writes the whole
 * window.
 */
#include "web/window_session.h"

#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "app/main_menu.h"
#include "shell/form/calculator.h"
#include "shell/form/date.h"
#include "shell/form/form.h"
#include "shell/form/registry.h"
#include "shell/report/chart.h"

namespace arvale::web {

using form::Control;
using form::ControlKind;
using form::Form;
using form::MessageKind;

namespace {

// A mistake in the request itself: the answer is 400 with this text.
struct BadRequest : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One file handed to the browser; its bytes are Base64-encoded in the answer.
struct Download {
    std::string name, type, bytes;
};

// A file name fit to be a download's or a temporary file's name: letters, digits, blanks, dots,
// dashes and underscores of its last component only.
std::string SafeFileName(const std::string& wanted, const std::string& fallback) {
    // Only the last path component is kept, and parentheses survive along with the listed
    // characters. For example "../x/My Case?.case" becomes "My Case.case" and ".hidden" becomes
    // "hidden". Over 100 characters, the start is cut so the extension remains.
    std::string base = wanted;
    if (const auto slash = base.find_last_of("/\\"); slash != std::string::npos) base.erase(0, slash + 1);
    std::string out;
    for (unsigned char ch : base)
        if (std::isalnum(ch) || ch == ' ' || ch == '.' || ch == '-' || ch == '_' || ch == '(' || ch == ')') out += static_cast<char>(ch);
    while (!out.empty() && (out.front() == '.' || out.front() == ' ')) out.erase(0, 1);
    if (out.size() > 100) out.erase(0, out.size() - 100);
    return out.empty() ? fallback : out;
}

// A file that cannot be opened reads as an empty string.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A folder of the request's own, gone when the request ends.
class TempFolder {
public:
    // mkdtemp gives each request a unique folder under the root. Failing throws, and
    // HandleWindowRequest turns that into a 500 answer.
    explicit TempFolder(const std::filesystem::path& root) {
        std::string pattern = (root / "req-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder in " + root.string());
        path_ = pattern;
    }
    // The error code keeps removal failures from throwing out of the destructor.
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The window's view of the outside world for one request. Each effect is recorded only while
// replaying is false, so the answer carries the effects of the new actions alone.
class WebServices final : public form::Services {
public:
    explicit WebServices(const WebHost& host) : host_(host) {}

    // Starts true. HandleWindowRequest clears it around the window's opening only when there is
    // nothing to replay, and again for the "act" actions.
    bool replaying = true;
    std::optional<std::string> uploadName, uploadBytes;  // the case file the current action brings
    // Set when a new action opens a file dialog without a file. HandleWindowRequest then stops and
    // asks the browser for one.
    bool pickWanted = false;
    form::FileDialog pickDialog;
    std::vector<std::pair<MessageKind, std::string>> messages;
    std::vector<Download> downloads;
    std::vector<int> help;
    std::vector<std::string> urls, windows;
    std::vector<std::filesystem::path> saves;
    bool exit = false;
    // Numbers the in-N folders, so two uploads with the same name in one request do not overwrite
    // each other.
    int uploads = 0;

    void message(MessageKind kind, const std::string& text) override {
        if (!replaying) messages.emplace_back(kind, text);
    }
    // The browser keeps no second copy to lose: a changed case is simply replaced.
    form::SaveChanges askSaveChanges(const std::string&) override { return form::SaveChanges::Discard; }
    // The clipboard is kept even while replaying, so a replayed paste sees a replayed copy. Only
    // new copies are reported to the browser through copied.
    std::string clipboardText() override { return clipboard_; }
    void setClipboardText(const std::string& text) override {
        clipboard_ = text;
        if (!replaying) copied = text;
    }
    std::optional<std::string> copied;  // what the window put on the clipboard: the browser's too

    // A replayed action brings its file again in the log, so replay opens the same case as before.
    // Without a file the dialog counts as cancelled.
    std::optional<std::string> chooseOpenFile(const form::FileDialog& dialog) override {
        if (!uploadBytes) {
            if (!replaying) {
                pickWanted = true;
                pickDialog = dialog;
            }
            return std::nullopt;
        }
        const std::string ext = dialog.defaultExt.empty() ? "case" : dialog.defaultExt;
        const std::filesystem::path path = folder() / ("in-" + std::to_string(++uploads)) /
                                           SafeFileName(*uploadName, "case." + ext);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out.write(uploadBytes->data(), static_cast<std::streamsize>(uploadBytes->size()));
        out.close();
        // The upload is used once: a second dialog in the same action finds no file.
        uploadBytes.reset();
        uploadName.reset();
        return path.string();
    }

    // Always returns a path, replaying or not, so the window's save goes ahead. Only new saves are
    // listed for download. For example proposed "Smith" with ext "case" becomes out-1/Smith.case,
    // and "../Smith.txt" becomes out-1/Smith.txt.
    std::optional<std::string> chooseSaveFile(const form::FileDialog& dialog) override {
        const std::string ext = dialog.defaultExt.empty() ? "case" : dialog.defaultExt;
        std::string name = SafeFileName(dialog.proposedName, "");
        if (name.empty() || name.find('*') != std::string::npos) name = "case." + ext;
        if (name.find('.') == std::string::npos) name += "." + ext;
        const std::filesystem::path dir = folder() / ("out-" + std::to_string(++outputs));
        std::filesystem::create_directories(dir);
        const std::filesystem::path path = dir / name;
        if (!replaying) saves.push_back(path);
        return path.string();
    }

    void openUrl(const std::string& url) override {
        if (replaying) return;
        if (!host_.rateBase.empty() && url.rfind(host_.rateBase, 0) == 0)
            urls.push_back("/site/" + url.substr(host_.rateBase.size()));
        else if (url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0 || url.rfind("mailto:", 0) == 0)
            urls.push_back(url);
    }
    void startCalculator() override {
        if (!replaying) messages.emplace_back(MessageKind::Information, "Use the calculator of your own computer.");
    }
    void showHelp(const std::string&, int context) override {
        if (!replaying) help.push_back(context);
    }
    // Without a renderer the default problem text explains the failure. A PDF becomes a download
    // named after the report's title, or its template when the title is empty.
    void previewReport(const form::ReportJob& job) override {
        if (replaying) return;
        std::string problem = "this server draws no reports";
        std::optional<std::string> pdf;
        if (host_.renderPdf) pdf = host_.renderPdf(job, &problem);
        if (!pdf) {
            messages.emplace_back(MessageKind::Error, "The report could not be made: " + problem);
            return;
        }
        downloads.push_back({SafeFileName(job.title.empty() ? job.templateName : job.title, "report") + ".pdf",
                             "application/pdf", std::move(*pdf)});
    }
    std::chrono::system_clock::time_point now() override { return std::chrono::system_clock::now(); }
    bool isOnline() override { return true; }
    form::HttpResult httpGet(const std::string& url) override {
        if (!host_.http) return form::HttpResult{false, 0, {}, "no rate history on this server"};
        return host_.http(url);
    }
    void openWindow(const std::string& className) override {
        if (!replaying) windows.push_back(className);
    }
    // The browser handles its own windows, so closing others does nothing here.
    void closeWindows(const std::string&) override {}
    void exitProgram() override {
        if (!replaying) exit = true;
    }

private:
    // The request's own folder, made when a case file is first opened or saved.
    const std::filesystem::path& folder() {
        if (!folder_) folder_.emplace(host_.tempRoot);
        return folder_->path();
    }

    const WebHost& host_;
    std::optional<TempFolder> folder_;
    int outputs = 0;
    std::string clipboard_;
};

// Short names the page's script reads as "k"; any other value is written as "label".
const char* KindName(ControlKind k) {
    switch (k) {
    case ControlKind::Edit: return "edit";
    case ControlKind::ComboBox: return "combo";
    case ControlKind::DropDownList: return "list";
    case ControlKind::RadioButton: return "radio";
    case ControlKind::CheckBox: return "check";
    case ControlKind::Button: return "button";
    case ControlKind::Label: return "label";
    case ControlKind::Grid: return "grid";
    case ControlKind::DatePicker: return "date";
    case ControlKind::Pages: return "pages";
    case ControlKind::Page: return "page";
    case ControlKind::GroupBox: return "group";
    case ControlKind::Panel: return "panel";
    case ControlKind::Chart: return "chart";
    }
    return "label";
}

// Written as "fa" on toolbar buttons; any other value gives an empty string.
const char* ActionName(form::FrameAction a) {
    switch (a) {
    case form::FrameAction::Open: return "open";
    case form::FrameAction::Save: return "save";
    case form::FrameAction::Preview: return "preview";
    case form::FrameAction::RatesPage: return "rates";
    case form::FrameAction::Calculator: return "calculator";
    case form::FrameAction::NearestAge: return "nearestage";
    case form::FrameAction::CgaRates: return "cgarates";
    }
    return "";
}

const char* MessageKindName(MessageKind k) {
    return k == MessageKind::Error ? "error" : k == MessageKind::Warning ? "warning" : "information";
}

// A colour of the windows' palette (blue, green, red from the low byte up) as CSS "#rrggbb".
std::string Css(std::uint32_t bgr) {
    // The low byte becomes the first pair: 0x00FF8040 gives "#4080ff".
    char out[8];
    std::snprintf(out, sizeof out, "#%02x%02x%02x", bgr & 0xFFu, (bgr >> 8) & 0xFFu, (bgr >> 16) & 0xFFu);
    return out;
}

// JSON has no NaN or infinity, so those are written as null. %.15g keeps up to 15 significant
// digits: 0.1 gives "0.1".
std::string Number(double v) {
    if (!std::isfinite(v)) return "null";
    char out[32];
    std::snprintf(out, sizeof out, "%.15g", v);
    return out;
}

const char* Bool(bool b) { return b ? "true" : "false"; }

// Nested submenus are written recursively under "items", which is left out when empty.
void WriteMenu(std::ostringstream& o, const std::vector<form::MenuItem>& items) {
    o << '[';
    bool first = true;
    for (const auto& m : items) {
        if (!first) o << ',';
        first = false;
        o << "{\"n\":" << Quote(m.name) << ",\"c\":" << Quote(m.caption) << ",\"en\":" << Bool(m.enabled)
          << ",\"vis\":" << Bool(m.visible);
        if (!m.items.empty()) {
            o << ",\"items\":";
            WriteMenu(o, m.items);
        }
        o << '}';
    }
    o << ']';
}

// lo and hi start at 0, so the scale always includes zero: values 5..20 give NiceScale(0, 20).
// Non-finite values are left out of the range and written as null. Series colours use the low 24
// bits as they are, without Css's byte order.
void WriteChart(std::ostringstream& o, const report::Chart& chart) {
    double lo = 0, hi = 0;
    for (const auto& s : chart.series)
        for (double v : s.values)
            if (std::isfinite(v)) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
    const report::ChartScale scale = report::NiceScale(lo, hi);
    o << "{\"title\":" << Quote(chart.title) << ",\"currency\":" << Bool(chart.currency) << ",\"cats\":[";
    for (std::size_t i = 0; i < chart.categories.size(); ++i) o << (i ? "," : "") << Quote(chart.categories[i]);
    o << "],\"series\":[";
    for (std::size_t i = 0; i < chart.series.size(); ++i) {
        const auto& s = chart.series[i];
        char rgb[8];
        std::snprintf(rgb, sizeof rgb, "#%06x", s.rgb & 0xFFFFFFu);
        o << (i ? "," : "") << "{\"name\":" << Quote(s.name) << ",\"bars\":" << Bool(s.style == report::SeriesStyle::Bars)
          << ",\"rgb\":\"" << rgb << "\",\"values\":[";
        for (std::size_t k = 0; k < s.values.size(); ++k) o << (k ? "," : "") << Number(s.values[k]);
        o << "]}";
    }
    o << "],\"low\":" << Number(scale.low) << ",\"high\":" << Number(scale.high) << ",\"ticks\":[";
    for (int k = 0; k < scale.Ticks(); ++k)
        o << (k ? "," : "") << "[" << Number(scale.Tick(k)) << ","
          << Quote(report::AxisLabel(scale.Tick(k), scale.step, chart.currency)) << "]";
    o << "]}";
}

// Common keys first, then keys for the control's kind. Optional keys (hint, row, over, help
// context, max length) are left out when empty or zero.
void WriteControl(std::ostringstream& o, Form& f, const Control& c) {
    o << "{\"n\":" << Quote(c.name) << ",\"k\":\"" << KindName(c.kind) << "\",\"c\":" << Quote(c.caption)
      << ",\"p\":" << Quote(c.parent) << ",\"vis\":" << Bool(c.visible) << ",\"en\":" << Bool(c.enabled) << ",\"use\":" << Bool(f.isUsable(c))
      << ",\"foc\":" << Bool(c.focusable() && c.tabStop);
    if (!c.hint.empty()) o << ",\"h\":" << Quote(c.hint);
    if (c.sameRow) o << ",\"row\":true";
    if (!c.over.empty()) o << ",\"over\":" << Quote(c.over);
    if (c.helpContext) o << ",\"hc\":" << c.helpContext;
    switch (c.kind) {
    case ControlKind::Edit:
    case ControlKind::ComboBox:
    case ControlKind::DropDownList:
        o << ",\"t\":" << Quote(c.text) << ",\"ro\":" << Bool(c.readOnly) << ",\"bg\":\"" << Css(c.colour)
          << "\",\"fg\":\"" << Css(c.fontColour) << "\",\"sel\":" << c.selectRequests;
        if (c.maxLength) o << ",\"ml\":" << c.maxLength;
        if (c.result || c.solvable) o << ",\"res\":true";
        if (c.kind != ControlKind::Edit) {
            o << ",\"items\":[";
            for (std::size_t i = 0; i < c.items.size(); ++i) o << (i ? "," : "") << Quote(c.items[i]);
            o << "],\"ix\":" << c.itemIndex;
        }
        break;
    case ControlKind::RadioButton:
    case ControlKind::CheckBox: o << ",\"chk\":" << Bool(c.checked); break;
    case ControlKind::Button:
        if (c.toolbar) o << ",\"tb\":true";
        if (c.frameAction) o << ",\"fa\":\"" << ActionName(*c.frameAction) << '"';
        break;
    case ControlKind::Label: o << ",\"fg\":\"" << Css(c.fontColour) << '"'; break;
    case ControlKind::Grid:
        o << ",\"fr\":" << c.fixedRows << ",\"fc\":" << c.fixedCols << ",\"ec\":" << Bool(c.editableCells)
          << ",\"rs\":" << c.rowsShown << ",\"gc\":" << c.col << ",\"gr\":" << c.row << ",\"rev\":" << c.revision
          << ",\"cells\":[";
        for (std::size_t r = 0; r < c.cells.size(); ++r) {
            o << (r ? ",[" : "[");
            for (std::size_t k = 0; k < c.cells[r].size(); ++k) o << (k ? "," : "") << Quote(c.cells[r][k]);
            o << ']';
        }
        o << ']';
        break;
    case ControlKind::DatePicker:
        o << ",\"d\":\"" << form::ToIso(c.date) << "\",\"min\":\"" << form::ToIso(c.minDate) << "\",\"max\":\""
          << form::ToIso(c.maxDate) << '"';
        break;
    case ControlKind::Pages: o << ",\"pi\":" << c.pageIndex; break;
    case ControlKind::Chart:
        o << ",\"rev\":" << c.revision << ",\"chart\":";
        WriteChart(o, c.chart);
        break;
    default: break;
    }
    o << '}';
}

// The whole window each time; the browser redraws from this and keeps no other state of its own.
std::string StateJson(Form& f) {
    std::ostringstream o;
    o << "{\"w\":" << Quote(f.className()) << ",\"title\":" << Quote(f.title()) << ",\"caption\":" << Quote(f.caption)
      << ",\"heading\":" << Quote(f.heading) << ",\"modified\":" << Bool(f.modified())
      << ",\"focus\":" << Quote(f.focused()) << ",\"helpPanel\":" << Bool(f.fieldHelpPanel) << ",\"menu\":";
    WriteMenu(o, f.menu);
    o << ",\"controls\":[";
    bool first = true;
    for (const auto& c : f.controls()) {
        if (!first) o << ',';
        first = false;
        WriteControl(o, f, *c);
    }
    o << "]}";
    return o.str();
}

// A control name the window does not have answers 400.
Control& ControlOf(Form& f, const Json& e) {
    const std::string& n = e["n"].str("a control name");
    Control* c = f.find(n);
    if (!c) throw BadRequest("the window has no control " + n);
    return *c;
}

// Inclusive bounds. A value that is not a whole number within int throws JsonError, which also
// answers 400.
int Bounded(const Json& v, const char* what, int low, int high) {
    const int i = v.integer(what);
    if (i < low || i > high) throw BadRequest(std::string(what) + " out of range");
    return i;
}

// Typing as the desktop view does it: each character added at the end goes first to the window's
// key handling (which may swallow or change it), then the editor's new text arrives as one change.
// A text changed in any other way (a paste, a deletion in the middle) arrives whole.
void Type(Form& f, Control& c, const std::string& text) {
    // Only edits and combo boxes take typing.
    if (c.kind != ControlKind::Edit && c.kind != ControlKind::ComboBox) throw BadRequest(c.name + " takes no typing");
    const std::string before = c.text;
    // Text counts as typed only when it extends the old text with printable ASCII (0x20..0x7e).
    // "12" → "123" feeds '3' alone. "12" → "1é", or any deletion, is applied whole.
    bool appended = text.size() > before.size() && text.compare(0, before.size(), before) == 0;
    for (std::size_t i = before.size(); appended && i < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) < 0x20 || static_cast<unsigned char>(text[i]) > 0x7e) appended = false;
    if (!appended) {
        f.type(c.name, text);
        return;
    }
    for (std::size_t i = before.size(); i < text.size(); ++i) {
        const char key = f.filterKey(c.name, text[i]);
        // A key the window swallows (0) adds nothing. If the window's handling moved focus away,
        // the remaining characters are dropped.
        if (key == 0 || f.focused() != c.name) continue;
        std::string t = c.text;
        // The handler may turn a key into a backspace, which removes the last character, or into a
        // return, which adds nothing.
        if (key == '\b') {
            if (!t.empty()) t.pop_back();
        } else if (key != '\r') {
            t.push_back(key);
        }
        f.type(c.name, t);
    }
}

// A file may come with any action and is decoded before the action runs. The length check comes
// before decoding: with maxFileBytes 1,000,000, up to 1,333,341 Base64 characters are accepted.
void Apply(Form& f, WebServices& s, const Json& e, const WebLimits& limits) {
    if (!e.isObject()) throw BadRequest("an action must be an object");
    if (e.has("file")) {
        const Json& file = e["file"];
        const std::string& data = file["data"].str("the file's data");
        if (data.size() > limits.maxFileBytes * 4 / 3 + 8) throw BadRequest("the case file is too large");
        auto bytes = Base64Decode(data);
        if (!bytes) throw BadRequest("the case file is not Base64");
        s.uploadBytes = std::move(*bytes);
        s.uploadName = file["name"].strOr("case");
    }
    const std::string& a = e["a"].str("an action");
    // F1 and menu choices are the only actions that need no control name.
    if (a == "f1") {
        f.pressF1();
    } else if (a == "menu") {
        const std::string& n = e["n"].str("a menu item");
        if (!f.findMenu(n)) throw BadRequest("the window has no menu item " + n);
        f.chooseMenu(n);
    } else {
        Control& c = ControlOf(f, e);
        if (a == "type") {
            const std::string& t = e["t"].str("the text");
            if (t.size() > limits.maxText) throw BadRequest("too much text for one field");
            Type(f, c, t);
        } else if (a == "leave") {
            f.leave(c.name);
        } else if (a == "focus") {
            f.focusByUser(c.name);
        } else if (a == "click") {
            f.click(c.name);
        } else if (a == "dbl") {
            // An age field pastes the clipboard: the browser's, which the page sends along.
            const std::string& clip = e["clip"].str("the clipboard's text");
            if (clip.size() > limits.maxText) throw BadRequest("too much text on the clipboard");
            s.setClipboardText(clip);
            f.dblClick(c.name);
        } else if (a == "enter") {
            f.pressKey(c.name, '\r');
        } else if (a == "select") {
            // The index is only checked against 0..100000 here, not against the number of items.
            f.select(c.name, Bounded(e["i"], "the item", 0, 100000));
        } else if (a == "date") {
            const auto d = form::FromIso(e["d"].str("the date"));
            if (!d) throw BadRequest("the date must be written yyyy-mm-dd");
            f.setDate(c.name, *d);
        } else if (a == "page") {
            if (c.kind != ControlKind::Pages) throw BadRequest(c.name + " has no pages");
            // Pages are counted as Page controls whose parent is this control. With none, the
            // range 0..-1 refuses every index.
            int pages = 0;
            for (const auto& p : f.controls())
                if (p->kind == ControlKind::Page && p->parent == c.name) ++pages;
            f.switchPage(c.name, Bounded(e["i"], "the page", 0, pages - 1));
        } else if (a == "cell" || a == "selcell") {
            if (c.kind != ControlKind::Grid) throw BadRequest(c.name + " is no grid");
            // Within the grid as it is: a request never makes a grid grow.
            const int col = Bounded(e["c"], "the column", 0, c.colCount() - 1);
            const int row = Bounded(e["r"], "the row", 0, c.rowCount() - 1);
            if (a == "cell") {
                const std::string& t = e["t"].str("the text");
                if (t.size() > limits.maxText) throw BadRequest("too much text for one cell");
                f.editCell(c.name, col, row, t);
            } else {
                f.selectCell(c.name, col, row);
            }
        } else {
            throw BadRequest("unknown action " + a);
        }
    }
    s.uploadBytes.reset();  // a file no dialog asked for is not kept for a later one
    s.uploadName.reset();
}

std::string ErrorJson(const std::string& text) { return "{\"error\":" + Quote(text) + "}"; }

}  // namespace

// Answers 404 for an unknown window, 413 for too many actions, 400 for a malformed request or
// action, and 500 for any other failure.
WebAnswer HandleWindowRequest(const WebHost& host, const std::string& requestBody) {
    try {
        const Json request = Json::Parse(requestBody);
        if (!request.isObject()) throw BadRequest("the request must be an object");
        const std::string& className = request["w"].str("the window class");
        const form::WindowClass* wc = form::Registry::instance().find(className);
        if (!wc) return {404, ErrorJson("There is no calculator " + className)};
        const Json& log = request["log"];
        const Json& act = request["act"];
        // A missing log or act reads as null and means no actions.
        if ((!log.isArray() && log.type() != Json::Type::Null) || (!act.isArray() && act.type() != Json::Type::Null))
            throw BadRequest("log and act must be arrays");
        // Both lists count toward one limit, since each request replays the whole history.
        if (log.items().size() + act.items().size() > host.limits.maxEvents)
            return {413, ErrorJson("This window has had too many changes to replay; open it again, or save the case and open the file.")};

        WebServices services(host);
        // A fresh window (no actions at all) reports what it says on opening. Otherwise the
        // browser saw that already.
        services.replaying = !log.items().empty() || !act.items().empty();
        std::unique_ptr<Form> form = form::CreateWindow(wc->className, services);
        form->activate();
        services.replaying = true;
        for (const Json& e : log.items()) Apply(*form, services, e, host.limits);
        services.replaying = false;
        int pickAt = -1;
        // Actions after the window closes are not applied.
        for (std::size_t i = 0; i < act.items().size() && !form->closed(); ++i) {
            Apply(*form, services, act.items()[i], host.limits);
            // The answer carries only the index. Effects of the actions up to that point are
            // dropped, and the browser sends the same actions again with the file.
            if (services.pickWanted) {
                pickAt = static_cast<int>(i);
                break;
            }
        }
        std::ostringstream o;
        if (pickAt >= 0) {
            // The window asked for a file the request did not bring: the browser asks the user and
            // sends the same actions again with the file.
            o << "{\"pick\":{\"at\":" << pickAt << ",\"filter\":" << Quote(services.pickDialog.filter)
              << ",\"ext\":" << Quote(services.pickDialog.defaultExt) << "}}";
            return {200, o.str()};
        }
        // A proposed save that wrote no file is skipped.
        for (const auto& path : services.saves) {
            std::error_code ec;
            if (std::filesystem::is_regular_file(path, ec))
                services.downloads.push_back({path.filename().string(), "application/octet-stream", ReadAll(path)});
        }
        o << "{\"state\":" << StateJson(*form) << ",\"messages\":[";
        for (std::size_t i = 0; i < services.messages.size(); ++i)
            o << (i ? "," : "") << "{\"kind\":\"" << MessageKindName(services.messages[i].first)
              << "\",\"text\":" << Quote(services.messages[i].second) << '}';
        o << "],\"downloads\":[";
        for (std::size_t i = 0; i < services.downloads.size(); ++i) {
            const auto& d = services.downloads[i];
            o << (i ? "," : "") << "{\"name\":" << Quote(d.name) << ",\"type\":" << Quote(d.type)
              << ",\"data\":\"" << Base64Encode(d.bytes) << "\"}";
        }
        o << "],\"help\":[";
        for (std::size_t i = 0; i < services.help.size(); ++i) o << (i ? "," : "") << services.help[i];
        o << "],\"urls\":[";
        for (std::size_t i = 0; i < services.urls.size(); ++i) o << (i ? "," : "") << Quote(services.urls[i]);
        o << "],\"windows\":[";
        for (std::size_t i = 0; i < services.windows.size(); ++i) o << (i ? "," : "") << Quote(services.windows[i]);
        o << "]";
        if (services.copied) o << ",\"clipboard\":" << Quote(*services.copied);
        // Either the window closed itself or it asked the program to exit.
        o << ",\"closed\":" << Bool(form->closed() || services.exit) << '}';
        return {200, o.str()};
    } catch (const JsonError& e) {
        return {400, ErrorJson(e.what())};
    } catch (const BadRequest& e) {
        return {400, ErrorJson(e.what())};
    } catch (const std::exception& e) {
        return {500, ErrorJson(std::string("The server could not run the window: ") + e.what())};
    }
}

// Main-menu entries come first, in menu order, then every other registered window under "Other".
// '&' is removed from captions: "&Loans" becomes "Loans". Each entry creates one window only to
// read its caption.
std::string WindowListJson() {
    auto plain = [](const std::string& caption) {
        std::string out;
        for (char ch : caption)
            if (ch != '&') out += ch;
        return out;
    };
    std::ostringstream o;
    o << "{\"menu\":[";
    std::set<std::string> listed;
    bool first = true;
    auto entry = [&](const std::vector<std::string>& path, const std::string& className) {
        const form::WindowClass* wc = form::Registry::instance().find(className);
        if (!wc) return;
        // Marks classes from the main menu so they are not listed again under "Other".
        listed.insert(wc->className);
        o << (first ? "" : ",") << "{\"path\":[";
        first = false;
        for (std::size_t i = 0; i < path.size(); ++i) o << (i ? "," : "") << Quote(plain(path[i]));
        o << "],\"w\":" << Quote(wc->className) << ",\"caption\":" << Quote(wc->create()->caption) << '}';
    };
    for (const auto& m : app::MainMenu())
        if (m.command == app::MenuCommand::OpenWindow) entry(m.path, m.className);
    for (const auto& wc : form::Registry::instance().all())
        if (!listed.count(wc.className)) entry({"Other", wc.create()->caption}, wc.className);
    o << "]}";
    return o.str();
}

// Standard alphabet with '=' padding. "Ma" gives "TWE=" and "M" gives "TQ==".
std::string Base64Encode(const std::string& bytes) {
    static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += table[v >> 18];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += table[v & 63];
    }
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += table[v >> 18];
        out += table[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? table[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Strict: the length must be a multiple of 4, and '=' may appear only in the last group's third or
// fourth place, with nothing but '=' after it. No whitespace is allowed. "TWE=" gives "Ma", "TQ=A"
// is refused, and an empty text gives an empty string.
std::optional<std::string> Base64Decode(const std::string& text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            // The pad count decides how many of the group's three bytes are kept: 1 pad keeps two,
            // 2 pads keep one.
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                v[k] = 0;
                ++pad;
            } else {
                if (pad) return std::nullopt;
                v[k] = value(c);
                if (v[k] < 0) return std::nullopt;
            }
        }
        const unsigned n = (static_cast<unsigned>(v[0]) << 18) | (static_cast<unsigned>(v[1]) << 12) |
                           (static_cast<unsigned>(v[2]) << 6) | static_cast<unsigned>(v[3]);
        out += static_cast<char>(n >> 16);
        if (pad < 2) out += static_cast<char>((n >> 8) & 0xFF);
        if (pad < 1) out += static_cast<char>(n & 0xFF);
    }
    return out;
}

}  // namespace arvale::web
