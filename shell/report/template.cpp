// Parser of the line-based template format (see README.md).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <mutex>
#include <sstream>

#include "shell/report/report.h"

namespace arvale::report {
namespace {

// Millimetres per point: 25.4 mm per inch over 72 points. Example: a 12 pt text defaults to 12 ×
// 0.3528 × 1.25 ≈ 5.3 mm high.
constexpr double kPointMm = 25.4 / 72.0;
// A text item without an explicit height gets one line of its font with a little leading.
double DefaultTextHeight(double sizePt) { return sizePt * kPointMm * 1.25; }

// One template line, split into whitespace-separated words plus the optional quoted literal;
// number is 1-based, for messages.
struct Line {
  int number;
  std::vector<std::string> words;  // keyword and attributes
  std::optional<std::string> text; // the quoted literal, when the line has one
};

// Parses line by line into report_. section_ and band_ point at the last section and band pushed
// and are set again after each push, so items attach to the latest band. FinishSection runs before
// a new section is pushed and at the end, because it fills in auto heights and checks the finished
// section.
class Parser {
 public:
  Parser(std::string_view text, std::string_view name) : text_(text) { report_.name = name; }

  Template Run() {
    std::size_t pos = 0;
    int number = 0;
    while (pos <= text_.size()) {
      std::size_t end = text_.find('\n', pos);
      if (end == std::string_view::npos) end = text_.size();
      std::string_view raw = text_.substr(pos, end - pos);
      if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
      ++number;
      HandleLine(raw, number);
      pos = end + 1;
    }
    FinishSection();
    // An empty template fails here, naming its last line.
    if (report_.sections.empty()) Fail(number, "the template has no page");
    return std::move(report_);
  }

 private:
  [[noreturn]] void Fail(int line, const std::string& what) const {
    throw ReportError(report_.name + " line " + std::to_string(line) + ": " + what);
  }

  void HandleLine(std::string_view raw, int number) {
    Line line{number, {}, std::nullopt};
    std::string_view words = raw;
    // Only the part before the first quotation mark is split into words, so every attribute must
    // come before the text.
    std::size_t open = raw.find('"');
    if (open != std::string_view::npos) {
      // The literal runs from the first to the last quotation mark, so the text may itself hold
      // quotation marks ("[frxUserDataSet1."field1"]") without any escaping.
      std::size_t close = raw.rfind('"');
      // A single quotation mark is both first and last.
      if (close == open) Fail(number, "text has no closing quotation mark");
      std::string_view after = raw.substr(close + 1);
      if (after.find_first_not_of(" \t") != std::string_view::npos)
        Fail(number, "unexpected characters after the closing quotation mark");
      line.text = std::string(raw.substr(open + 1, close - open - 1));
      words = raw.substr(0, open);
    }
    // The stream splits on any whitespace, so attribute values and font families cannot hold
    // spaces.
    std::istringstream in{std::string(words)};
    for (std::string w; in >> w;) line.words.push_back(w);
    if (line.words.empty()) {
      if (line.text) Fail(number, "text without a keyword");
      return;  // blank line
    }
    // The comment test comes after the quote check, so a comment line with a lone quotation mark
    // still fails. A "#" later on a line is an ordinary word.
    if (line.words[0].starts_with('#')) return;  // comment

    const std::string& keyword = line.words[0];
    if (keyword != "text" && line.text) Fail(number, "'" + keyword + "' takes no quoted text");
    if (keyword == "page") return StartSection(line);
    static const std::map<std::string, BandKind> kBands = {
        {"title", BandKind::Title},           {"pageheader", BandKind::PageHeader},
        {"band", BandKind::Static},           {"dataheader", BandKind::DataHeader},
        {"data", BandKind::Data},             {"footer", BandKind::PageFooter}};
    if (auto it = kBands.find(keyword); it != kBands.end()) return StartBand(line, it->second);
    if (keyword == "text") return AddText(line);
    if (keyword == "line") return AddLine(line);
    if (keyword == "chart") return AddChart(line);
    Fail(number, "unknown keyword '" + keyword + "'");
  }

  // Splits "key=value" attributes; bare words are flags. Each attribute may appear once.
  std::map<std::string, std::string> Attributes(const Line& line, std::size_t first,
                                                std::initializer_list<std::string_view> allowed) {
    // A bare word stores an empty value, which Flag accepts and Number rejects; "key=" with
    // nothing after it is refused here.
    std::map<std::string, std::string> attrs;
    for (std::size_t i = first; i < line.words.size(); ++i) {
      const std::string& w = line.words[i];
      std::size_t eq = w.find('=');
      std::string key = eq == std::string::npos ? w : w.substr(0, eq);
      std::string value = eq == std::string::npos ? std::string() : w.substr(eq + 1);
      if (std::find(allowed.begin(), allowed.end(), key) == allowed.end())
        Fail(line.number, "unknown attribute '" + key + "' for '" + line.words[0] + "'");
      if (eq != std::string::npos && value.empty())
        Fail(line.number, "attribute '" + key + "' has no value");
      if (!attrs.emplace(key, value).second)
        Fail(line.number, "attribute '" + key + "' given twice");
    }
    return attrs;
  }

  // from_chars ignores the locale and must consume the whole value, so "12pt" or "1,5" fail. The
  // range is inclusive. The fallback comes back unchecked, which lets StartBand use -1 for "no
  // height given".
  double Number(const Line& line, const std::map<std::string, std::string>& attrs,
                const std::string& key, double fallback, double lo = 0, double hi = 1000) {
    auto it = attrs.find(key);
    if (it == attrs.end()) return fallback;
    const std::string& s = it->second;
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v))
      Fail(line.number, "'" + key + "' needs a number, not '" + s + "'");
    if (v < lo || v > hi) {
      std::ostringstream range;
      range << "'" << key << "' must lie between " << lo << " and " << hi;
      Fail(line.number, range.str());
    }
    return v;
  }

  // Static but handed the parser so it can raise the line's error; "bold=yes" fails because a flag
  // must be a bare word.
  static void Flag(const Line& line, const std::map<std::string, std::string>& attrs, const char* key,
                   bool& out, Parser& self) {
    auto it = attrs.find(key);
    if (it == attrs.end()) return;
    if (!it->second.empty()) self.Fail(line.number, std::string("'") + key + "' takes no value");
    out = true;
  }

  // Closes the previous section first. Landscape swaps the default Letter size to 279.4 by 215.9
  // mm; "margins" sets all four at once, from 0 to 50 mm, default 10.
  void StartSection(const Line& line) {
    FinishSection();
    PageSection s;
    auto attrs = Attributes(line, 1, {"portrait", "landscape", "margins"});
    bool portrait = false, landscape = false;
    Flag(line, attrs, "portrait", portrait, *this);
    Flag(line, attrs, "landscape", landscape, *this);
    if (portrait && landscape) Fail(line.number, "a page is either portrait or landscape");
    if (landscape) {
      s.orientation = Orientation::Landscape;
      std::swap(s.widthMm, s.heightMm);
    }
    double m = Number(line, attrs, "margins", 10, 0, 50);
    s.marginLeft = s.marginTop = s.marginRight = s.marginBottom = m;
    report_.sections.push_back(std::move(s));
    section_ = &report_.sections.back();
    band_ = nullptr;
  }

  void StartBand(const Line& line, BandKind kind) {
    if (!section_) {  // a one-page template may leave out its "page" line
      report_.sections.emplace_back();
      section_ = &report_.sections.back();
    }
    Band b;
    b.kind = kind;
    b.line = line.number;
    std::size_t first = 1;
    if (kind == BandKind::Data) {
      if (line.words.size() < 2 || line.words[1].find('=') != std::string::npos)
        Fail(line.number, "'data' needs the name of its data set");
      // The data set name is the word right after "data", kept as written, because Bindings match
      // it exactly.
      b.dataSet = line.words[1];
      first = 2;
    }
    auto attrs = kind == BandKind::Data ? Attributes(line, first, {"height", "rows"})
                                        : Attributes(line, first, {"height"});
    // -1 marks "not given", and FinishSection replaces it with the items' height. A given height
    // may not exceed the page's height.
    b.height = Number(line, attrs, "height", -1, 0, section_->heightMm);
    if (attrs.count("rows")) {
      // "rows" is accepted only on data bands and must be a whole number from 1 to 100000, so
      // "rows=2.5" fails.
      const double rows = Number(line, attrs, "rows", 0, 1, 100000);
      if (rows != static_cast<int>(rows)) Fail(line.number, "'rows' needs a whole number");
      b.rowsPerPage = static_cast<int>(rows);
    }
    // Static, data heading and data bands may repeat. Layout uses only the first title, page
    // header and footer, so a second one is refused.
    if (kind == BandKind::Title || kind == BandKind::PageHeader || kind == BandKind::PageFooter) {
      for (const Band& other : section_->bands)
        if (other.kind == kind)
          Fail(line.number, "a page has only one '" + line.words[0] + "' (the first is on line " +
                                std::to_string(other.line) + ")");
    }
    section_->bands.push_back(std::move(b));
    band_ = &section_->bands.back();
  }

  void AddText(const Line& line) {
    if (!band_) Fail(line.number, "'text' outside a band");
    if (!line.text) Fail(line.number, "'text' needs its text in quotation marks");
    auto attrs = Attributes(line, 1, {"x", "y", "w", "h", "size", "font", "bold", "italic", "align"});
    TextItem t;
    t.line = line.number;
    t.text = *line.text;
    // Positions are checked against the width between the margins, with 0.05 mm slack at the right
    // edge. Example: portrait Letter with 10 mm margins gives 195.9, so x=100 without w gets
    // w=95.9.
    const double width = section_->ContentWidth();
    t.x = Number(line, attrs, "x", 0, 0, width);
    t.y = Number(line, attrs, "y", 0, 0, section_->heightMm);
    t.width = Number(line, attrs, "w", width - t.x, 0, width);
    if (t.x + t.width > width + 0.05)
      Fail(line.number, "the text runs past the right margin (x + w > " + Format(width) + ")");
    // The size is read before "h" because the default height depends on it.
    t.font.sizePt = Number(line, attrs, "size", 12, 4, 72);
    t.height = Number(line, attrs, "h", DefaultTextHeight(t.font.sizePt), 0, section_->heightMm);
    if (auto it = attrs.find("font"); it != attrs.end()) t.font.family = it->second;
    Flag(line, attrs, "bold", t.font.bold, *this);
    Flag(line, attrs, "italic", t.font.italic, *this);
    if (auto it = attrs.find("align"); it != attrs.end()) {
      static const std::map<std::string, Align> kAligns = {
          {"left", Align::Left}, {"center", Align::Center}, {"centre", Align::Center},
          {"right", Align::Right}};
      auto a = kAligns.find(it->second);
      if (a == kAligns.end())
        Fail(line.number, "'align' is left, center or right, not '" + it->second + "'");
      t.align = a->second;
    }
    band_->texts.push_back(std::move(t));
  }

  void AddLine(const Line& line) {
    if (!band_) Fail(line.number, "'line' outside a band");
    auto attrs = Attributes(line, 1, {"x", "y", "w", "h", "pen"});
    const double width = section_->ContentWidth();
    LineItem l;
    // By default a line runs horizontally to the right margin; "h=" makes it vertical, and a
    // vertical line's lower end is not checked against the page.
    l.x1 = Number(line, attrs, "x", 0, 0, width);
    l.y1 = Number(line, attrs, "y", 0, 0, section_->heightMm);
    if (attrs.count("w") && attrs.count("h"))
      Fail(line.number, "a line is horizontal (w=) or vertical (h=), not both");
    if (attrs.count("h")) {
      l.x2 = l.x1;
      l.y2 = l.y1 + Number(line, attrs, "h", 0, 0, section_->heightMm);
    } else {
      l.x2 = l.x1 + Number(line, attrs, "w", width - l.x1, 0, width);
      l.y2 = l.y1;
      if (l.x2 > width + 0.05) Fail(line.number, "the line runs past the right margin");
    }
    // Pen width in mm, from 0.05 to 5.
    l.penMm = Number(line, attrs, "pen", 0.3, 0.05, 5);
    band_->lines.push_back(l);
  }

  void AddChart(const Line& line) {
    if (!band_) Fail(line.number, "'chart' outside a band");
    // The chart's name is the second word and attributes start after it. A chart is at least 10 by
    // 10 mm, 80 mm high by default, with labels from 4 to 24 pt.
    if (line.words.size() < 2 || line.words[1].find('=') != std::string::npos)
      Fail(line.number, "'chart' needs the name of its chart");
    auto attrs = Attributes(line, 2, {"x", "y", "w", "h", "size"});
    const double width = section_->ContentWidth();
    ChartItem c;
    c.name = line.words[1];
    c.line = line.number;
    c.x = Number(line, attrs, "x", 0, 0, width);
    c.y = Number(line, attrs, "y", 0, 0, section_->heightMm);
    c.width = Number(line, attrs, "w", width - c.x, 10, width);
    if (c.x + c.width > width + 0.05)
      Fail(line.number, "the chart runs past the right margin (x + w > " + Format(width) + ")");
    c.height = Number(line, attrs, "h", 80, 10, section_->heightMm);
    c.fontPt = Number(line, attrs, "size", 8, 4, 24);
    band_->charts.push_back(std::move(c));
  }

  void FinishSection() {
    if (!section_) return;
    auto& bands = section_->bands;
    for (std::size_t i = 0; i < bands.size(); ++i) {
      Band& b = bands[i];
      // Example: a text at y=2 with h=5.3 and a line at y=9 give a band 9 mm high; a band with no
      // items is 0 mm.
      if (b.height < 0) {  // no explicit height: just tall enough for its items
        b.height = 0;
        for (const auto& t : b.texts) b.height = std::max(b.height, t.y + t.height);
        for (const auto& l : b.lines) b.height = std::max({b.height, l.y1, l.y2});
        for (const auto& c : b.charts) b.height = std::max(b.height, c.y + c.height);
      }
      // Layout pairs a heading only with the Data band right after it, so a heading anywhere else
      // is refused.
      if (b.kind == BandKind::DataHeader) {
        bool next_is_data = i + 1 < bands.size() && bands[i + 1].kind == BandKind::Data;
        if (!next_is_data) Fail(b.line, "'dataheader' must come right before its 'data' band");
      }
    }
    // Title, page header and footer together must fit between the top and bottom margins. Body
    // bands are not counted because they move on to later pages.
    double fixed = 0;
    for (const Band& b : bands)
      if (b.kind == BandKind::PageHeader || b.kind == BandKind::PageFooter ||
          b.kind == BandKind::Title)
        fixed += b.height;
    if (fixed > section_->heightMm - section_->marginTop - section_->marginBottom)
      Fail(bands.front().line, "the title, page header and footer do not fit on the page");
    section_ = nullptr;
    band_ = nullptr;
  }

  // Uses the stream's default of six significant digits, for messages.
  static std::string Format(double v) {
    std::ostringstream o;
    o << v;
    return o.str();
  }

  // A view of the caller's text, read only inside Run.
  std::string_view text_;
  Template report_;
  PageSection* section_ = nullptr;
  Band* band_ = nullptr;
};

// std::less<> lets find take a string_view without building a string. Texts are kept as views, so
// a registered text must outlive every later lookup.
struct Registry {
  std::mutex mutex;
  std::map<std::string, std::string_view, std::less<>> texts;
};

Registry& TheRegistry() {
  static Registry registry;  // function-local: safe to use from other files' static initialisers
  return registry;
}

}  // namespace

Template ParseTemplate(std::string_view text, std::string_view name) {
  return Parser(text, name).Run();
}

bool RegisterTemplate(std::string_view name, std::string_view text) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  // emplace leaves an existing entry in place, so a later registration under the same name is
  // ignored.
  r.texts.emplace(std::string(name), text);  // names are unique: EmbedReports.cmake checks that
  return true;
}

std::string_view TemplateText(std::string_view name) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.texts.find(name);
  return it == r.texts.end() ? std::string_view() : it->second;
}

std::vector<std::string> TemplateNames() {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  std::vector<std::string> names;
  // Names come out in the map's byte order, capitals before small letters.
  for (const auto& [name, text] : r.texts) names.push_back(name);
  return names;
}

}  // namespace arvale::report
