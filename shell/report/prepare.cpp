// Value binding and page layout.
#include <algorithm>
#include <cctype>
#include <ctime>

#include "shell/report/report.h"

namespace arvale::report {
namespace {

// A data set that never reports its end must not hang the window; no schedule comes near this.
constexpr std::size_t kMaxRows = 100'000;
// Stands in for the page count until the last page is known.
constexpr std::string_view kTotalPagesMark = "\x01TOTALPAGES\x01";

// Lowers letters byte by byte; the cast to unsigned char keeps bytes above 127 from reaching
// std::tolower as negative values. Every case-blind name comparison in this file goes through it.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Strips only spaces and tabs from both ends, so "[ page# ]" resolves like "[page#]"; any other
// whitespace stays part of the name.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The number "[page#]" prints. It is 1-based and counts on across sections; Layout updates it in
// NewPage and hands Resolve a pointer to it.
struct PageNumbers {
  int page = 0;
};

// Checks run in a fixed order: built-in names (case-blind), then a data set field, then the value
// handler, so a handler can never override "date". Example: for Sched."field2" the dot sits at 5,
// the set looked up is "Sched" (exact case) and the field is "field2". A set name that is not
// bound falls through to the handler with the whole text.
std::string Resolve(std::string_view name, const Bindings& b, const PageNumbers* pages) {
  const std::string lower = Lower(name);
  if (lower == "date") return ShortDate(b.today);
  if (pages && lower == "page#") return std::to_string(pages->page);
  // The page count is unknown while pages are still being added, so a marker goes in now and Run
  // swaps it for the final count.
  if (pages && lower == "totalpages#") return std::string(kTotalPagesMark);
  // A data set field: dataset."field"
  if (std::size_t dot = name.find(".\""); dot != std::string_view::npos && name.back() == '"' &&
                                          name.size() >= dot + 3) {
    auto it = b.dataSets.find(std::string(name.substr(0, dot)));
    if (it != b.dataSets.end() && it->second) {
      std::string field(name.substr(dot + 2, name.size() - dot - 3));
      // A set whose cursor is past its last row, as it is once its data band has been laid, prints
      // empty instead of reading past the end.
      return it->second->CheckEOF() ? std::string() : it->second->GetValue(field);
    }
  }
  if (b.values) {
    if (auto v = b.values(std::string(name))) return *v;
  }
  return {};  // a name nobody knows prints empty
}

// Replaces each "[name]" pair from left to right; pairs do not nest, so "[a[b]" yields the name
// "a[b". Example: "Page [page#] of [totalpages#]" on page 2 becomes "Page 2 of " plus the marker,
// later "3" in a three-page report.
std::string Expand(std::string_view text, const Bindings& b, const PageNumbers* pages) {
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t open = text.find('[', pos);
    if (open == std::string_view::npos) break;
    std::size_t close = text.find(']', open + 1);
    if (close == std::string_view::npos) break;  // a lone "[" is literal text
    std::string_view name = Trim(text.substr(open + 1, close - open - 1));
    // The literal text between the previous "]" and this "[" is copied unchanged.
    out.append(text.substr(pos, open - pos));
    if (name.empty())
      out.append(text.substr(open, close - open + 1));  // "[]" is literal text too
    else
      out += Resolve(name, b, pages);
    pos = close + 1;
  }
  // Whatever follows the last pair, or an unmatched "[", is copied as it stands.
  if (pos < text.size()) out.append(text.substr(pos));
  return out;
}

// Walks the template once, placing bands on pages. y_ is the next free height in mm from the
// sheet's top, bottom_ the lowest point a body band may reach, and fresh_ whether the page holds
// no body band yet. Build one per report, because Run moves the result out.
class Layout {
 public:
  Layout(const Template& t, const Bindings& b) : template_(t), bindings_(b) {
    result_.name = b.title.empty() ? t.name : b.title;
  }

  PreparedReport Run() {
    for (const PageSection& s : template_.sections) LaySection(s);
    // Only page texts get the count; chart labels keep what they were laid out with. Each
    // replacement searches again from the start, and this ends because the count holds no marker.
    const std::string total = std::to_string(result_.pages.size());
    for (PreparedPage& p : result_.pages)
      for (TextRun& r : p.texts)
        for (std::size_t at; (at = r.text.find(kTotalPagesMark)) != std::string::npos;)
          r.text.replace(at, kTotalPagesMark.size(), total);
    return std::move(result_);
  }

 private:
  // Returns the first band of that kind, or null. The parser allows one title, page header and
  // footer per section.
  const Band* Find(const PageSection& s, BandKind kind) const {
    for (const Band& b : s.bands)
      if (b.kind == kind) return &b;
    return nullptr;
  }

  // The title goes above the page header on the section's first page. The loop then handles only
  // Static and Data bands, in order. The page routines place titles, headers and footers, and a
  // data heading is placed only through the Data band right after it.
  void LaySection(const PageSection& s) {
    section_ = &s;
    header_ = Find(s, BandKind::PageHeader);
    footer_ = Find(s, BandKind::PageFooter);
    NewPage();
    if (const Band* title = Find(s, BandKind::Title)) Place(*title);
    AfterPageTop();
    for (std::size_t i = 0; i < s.bands.size(); ++i) {
      const Band& band = s.bands[i];
      if (band.kind == BandKind::Static) {
        // A static band that does not fit below what is already on the page moves to the next page
        // whole; bands are never split.
        if (!Fits(band.height)) NextPage();
        Place(band);
        fresh_ = false;
      } else if (band.kind == BandKind::Data) {
        const Band* header = i > 0 && s.bands[i - 1].kind == BandKind::DataHeader ? &s.bands[i - 1]
                                                                                  : nullptr;
        LayData(band, header);
      }
    }
    FinishPage();
  }

  // Each data band adds one PreparedTable, even when its set has no rows, and tags its row texts
  // with that table's index.
  void LayData(const Band& band, const Band* header) {
    auto it = bindings_.dataSets.find(band.dataSet);
    if (it == bindings_.dataSets.end() || !it->second)
      throw ReportError(template_.name + " line " + std::to_string(band.line) + ": data set '" +
                        band.dataSet + "' is not bound");
    DataSet& data = *it->second;
    result_.tables.push_back({band.dataSet, {}});
    const int table = static_cast<int>(result_.tables.size() - 1);
    // The heading band goes with the first row, and comes back on every page the rows continue on.
    dataHeader_ = header;
    // Example: with a 6 mm heading, 5 mm rows and 8 mm left, both do not fit, so NextPage runs and
    // AfterPageTop places the heading there. With 12 mm left, the heading is placed here instead.
    // Either way it is placed once before the first row, even for an empty set.
    headerOnPage_ = false;
    const double headerHeight = header ? header->height : 0;
    if (header) {
      if (!Fits(headerHeight + band.height)) NextPage();
      if (!headerOnPage_) PlaceDataHeader();
    }
    std::size_t rows = 0;
    int rowsOnPage = 0;
    for (data.First(); !data.CheckEOF(); data.Next()) {
      // Rows are counted before they are placed, so the error comes on row 100,001 with none of
      // that row laid out.
      if (++rows > kMaxRows)
        throw ReportError(template_.name + " line " + std::to_string(band.line) + ": data set '" +
                          band.dataSet + "' did not come to an end");
      // rowsOnPage counts only this band's rows. Example: rows=20 puts rows 1 to 20 on one page,
      // and row 21 starts another even if space remains.
      if (!Fits(band.height) || (band.rowsPerPage > 0 && rowsOnPage == band.rowsPerPage)) {
        NextPage();
        rowsOnPage = 0;
      }
      ++rowsOnPage;
      const int rowIndex = static_cast<int>(result_.tables[table].rows.size());
      // Place appends this row's texts to the end of the page's list, so everything from index
      // first on belongs to the row. Lines and charts are not tagged.
      const std::size_t first = page().texts.size();
      Place(band);
      std::vector<const TextRun*> cells;
      for (std::size_t k = first; k < page().texts.size(); ++k) {
        page().texts[k].table = table;
        page().texts[k].tableRow = rowIndex;
        cells.push_back(&page().texts[k]);
      }
      // stable_sort keeps template order for items that share an x, so the row's cells read left
      // to right.
      std::stable_sort(cells.begin(), cells.end(),
                       [](const TextRun* a, const TextRun* b) { return a->x < b->x; });
      std::vector<std::string> row;
      for (const TextRun* c : cells) row.push_back(c->text);
      result_.tables[table].rows.push_back(std::move(row));
      fresh_ = false;
    }
    // Cleared so that pages opened by later bands do not repeat this heading.
    dataHeader_ = nullptr;
  }

  PreparedPage& page() { return result_.pages.back(); }

  // The 1e-6 mm slack keeps rounding from pushing on a band that fills the space exactly. Example:
  // y_ 260, height 9.4 and bottom_ 269.4 fits.
  bool Fits(double height) const { return fresh_ || y_ + height <= bottom_ + 1e-6; }

  // The page number is the count of pages so far. bottom_ keeps the footer's height free: on
  // portrait Letter with 10 mm margins and an 8 mm footer it is 279.4 - 10 - 8 = 261.4.
  void NewPage() {
    const PageSection& s = *section_;
    PreparedPage p;
    p.widthMm = s.widthMm;
    p.heightMm = s.heightMm;
    p.orientation = s.orientation;
    p.marginLeft = s.marginLeft;
    p.marginTop = s.marginTop;
    p.marginRight = s.marginRight;
    p.marginBottom = s.marginBottom;
    result_.pages.push_back(std::move(p));
    numbers_.page = static_cast<int>(result_.pages.size());
    y_ = s.marginTop;
    bottom_ = s.heightMm - s.marginBottom - (footer_ ? footer_->height : 0);
    headerOnPage_ = false;
  }

  // Page header (and a running data heading) below the title; the page counts as empty until a body
  // band lands on it, so a band taller than the page is still placed rather than looping forever.
  void AfterPageTop() {
    if (header_) Place(*header_);
    if (dataHeader_) PlaceDataHeader();
    fresh_ = true;
  }

  // Sets headerOnPage_, so LayData does not place the heading a second time after NextPage already
  // did.
  void PlaceDataHeader() {
    Place(*dataHeader_);
    headerOnPage_ = true;
  }

  // The footer goes on the old page first, so its "[page#]" still prints that page's number.
  void NextPage() {
    FinishPage();
    NewPage();
    AfterPageTop();
  }

  // The footer sits on the bottom margin whatever the page holds, at the height bottom_ reserved.
  // y_ is restored because Place moves it down.
  void FinishPage() {
    if (!footer_) return;
    const double keep = y_;
    y_ = section_->heightMm - section_->marginBottom - footer_->height;
    Place(*footer_);
    y_ = keep;
  }

  // Items are offset from the left margin and the band's current top. Texts are expanded now, so
  // "[page#]" prints the page the band lands on. y_ always advances by the band's own height, even
  // when an item reaches below it.
  void Place(const Band& band) {
    const double left = section_->marginLeft;
    for (const TextItem& t : band.texts) {
      TextRun r;
      r.x = left + t.x;
      r.y = y_ + t.y;
      r.width = t.width;
      r.height = t.height;
      r.font = t.font;
      r.align = t.align;
      r.text = Expand(t.text, bindings_, &numbers_);
      page().texts.push_back(std::move(r));
    }
    for (const LineItem& l : band.lines)
      page().lines.push_back({left + l.x1, y_ + l.y1, left + l.x2, y_ + l.y2, l.penMm, 0});
    for (const ChartItem& c : band.charts) {
      auto it = bindings_.charts.find(c.name);
      if (it == bindings_.charts.end() || !it->second)
        throw ReportError(template_.name + " line " + std::to_string(c.line) + ": chart '" + c.name +
                          "' is not bound");
      ChartRun run = LayOutChart(*it->second, left + c.x, y_ + c.y, c.width, c.height, c.fontPt);
      // A chart with nothing to draw is left off the page.
      if (!run.bars.empty() || !run.lines.empty() || !run.labels.empty()) page().charts.push_back(std::move(run));
    }
    y_ += band.height;
  }

  // These are references, so a Layout must not outlive the template or bindings it was built from;
  // Prepare keeps it within one expression.
  const Template& template_;
  const Bindings& bindings_;
  PreparedReport result_;
  const PageSection* section_ = nullptr;
  const Band* header_ = nullptr;
  const Band* footer_ = nullptr;
  const Band* dataHeader_ = nullptr;
  PageNumbers numbers_;
  double y_ = 0, bottom_ = 0;
  // True from AfterPageTop until the first body band lands on the page.
  bool fresh_ = true;
  bool headerOnPage_ = false;
};

}  // namespace

// Reads "fieldK" as column K counted from 1. Example: "field3" gives the current row's third cell,
// while "field", "field0", "fieldA" and columns past the row's end give empty. The check stops a
// long run of digits once the number passes 100000, before it can overflow.
std::string GridDataSet::GetValue(const std::string& field) const {
  if (cursor_ >= rows_.size() || !field.starts_with("field") || field.size() == 5) return {};
  std::size_t column = 0;
  for (std::size_t i = 5; i < field.size(); ++i) {
    if (field[i] < '0' || field[i] > '9' || column > 100000) return {};
    column = column * 10 + static_cast<std::size_t>(field[i] - '0');
  }
  const auto& row = rows_[cursor_];
  return column >= 1 && column <= row.size() ? row[column - 1] : std::string();
}

// tm_year counts from 1900 and tm_mon from 0, hence the adjustments.
std::chrono::year_month_day Bindings::Today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  return std::chrono::year_month_day{std::chrono::year{local.tm_year + 1900},
                                     std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                                     std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
}

// Month and day are not padded; the year is zero-padded to four digits.
std::string ShortDate(std::chrono::year_month_day date) {
  std::string year = std::to_string(static_cast<int>(date.year()));
  if (year.size() < 4) year.insert(0, 4 - year.size(), '0');
  return std::to_string(static_cast<unsigned>(date.month())) + "/" +
         std::to_string(static_cast<unsigned>(date.day())) + "/" + year;
}

// Names are lowered once here and again on each lookup. If two names differ only in case, emplace
// keeps the first in the map's byte order, where capitals sort first, so "Name" wins over "name".
ValueHandler ValueTable(std::map<std::string, std::string> values) {
  std::map<std::string, std::string> lowered;
  for (auto& [name, value] : values) lowered.emplace(Lower(name), std::move(value));
  return [table = std::move(lowered)](const std::string& name) -> std::optional<std::string> {
    auto it = table.find(Lower(name));
    if (it == table.end()) return std::nullopt;
    return it->second;
  };
}

// With no page counter, "[page#]" and "[totalpages#]" go to the value handler like any other name.
std::string ExpandPlaceholders(std::string_view text, const Bindings& bindings) {
  return Expand(text, bindings, nullptr);
}

PreparedReport Prepare(const Template& report, const Bindings& bindings) {
  return Layout(report, bindings).Run();
}

}  // namespace arvale::report
