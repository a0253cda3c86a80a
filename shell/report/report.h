// Arvale's small report engine: templates, value binding and page layout.
//
// Pure C++ on purpose: a calculator (and the command line) prepares its report without Qt, and the
// layout can be checked in tests without a display. Rendering to PDF, printing and the preview window
// live in shell/qt/report.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "shell/report/chart.h"

namespace arvale::report {

// Every fault of the engine (a bad template, an unbound data set, a failed export) is one of these;
// the message names the template line where there is one.
class ReportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---------------------------------------------------------------------------------------------------
// Template

enum class Align { Left, Center, Right };
enum class Orientation { Portrait, Landscape };

struct Font {
  std::string family = "Arial";
  double sizePt = 12.0;
  bool bold = false;
  bool italic = false;
};

// A text item ("memo"): a box in mm relative to its band's top-left corner (x from the left margin).
struct TextItem {
  double x = 0, y = 0, width = 0, height = 0;
  Font font;
  Align align = Align::Left;
  std::string text;  // literal text with [placeholders]
  int line = 0;      // template line, for messages
};

// A straight line in mm relative to its band; horizontal unless x1 == x2.
struct LineItem {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  double penMm = 0.3;
};

// A chart: a box in mm relative to its band, filled from the chart bound under `name`.
struct ChartItem {
  std::string name;
  double x = 0, y = 0, width = 0, height = 0;
  double fontPt = 8;  // its labels
  int line = 0;
};

enum class BandKind {
  Title,       // once, at the top of the first page of its page section
  PageHeader,  // at the top of every page of its section
  Static,      // once, in declaration order
  DataHeader,  // before the first row of the next data band, and again on each page it continues on
  Data,        // once per row of its data set
  PageFooter,  // at the bottom of every page of its section
};

struct Band {
  BandKind kind = BandKind::Static;
  std::string dataSet;  // Data bands only
  int rowsPerPage = 0;  // Data bands: a new page after this many rows (0 = as many as fit)
  double height = 0;    // mm
  std::vector<TextItem> texts;
  std::vector<LineItem> lines;
  std::vector<ChartItem> charts;
  int line = 0;
};

// One "page" section of a template; a new section always starts on a new sheet.
struct PageSection {
  Orientation orientation = Orientation::Portrait;
  double widthMm = 215.9, heightMm = 279.4;  // US Letter, portrait; swapped for landscape
  double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
  std::vector<Band> bands;  // in declaration order
  double ContentWidth() const { return widthMm - marginLeft - marginRight; }
};

struct Template {
  std::string name;  // for messages: the file's base name or whatever the caller passed
  std::vector<PageSection> sections;
};

// Parses the line-based template format described in shell/report/README.md. Throws ReportError
// "<name> line N: <what is wrong>" on the first fault.
Template ParseTemplate(std::string_view text, std::string_view name = "template");

// ---------------------------------------------------------------------------------------------------
// Compiled-in templates (see EmbedReports.cmake). Names are the .rpt files' base names.

// The text of the template registered under `name`, empty when there is none.
std::string_view TemplateText(std::string_view name);
std::vector<std::string> TemplateNames();
// Called by the generated sources; returns true so it can initialise a static.
bool RegisterTemplate(std::string_view name, std::string_view text);

// ---------------------------------------------------------------------------------------------------
// Binding

// The window's value handler: given a placeholder's name (as written, without brackets), the text to
// print, or nullopt when the name is not one of its variables (which then prints empty). Handlers
// compare names without regard to case.
using ValueHandler = std::function<std::optional<std::string>(const std::string& name)>;

// A ready handler over a fixed table of names and values, matched without regard to case.
ValueHandler ValueTable(std::map<std::string, std::string> values);

// A row cursor over a schedule, walked First, then GetValue for each field and Next until CheckEOF.
class DataSet {
 public:
  virtual ~DataSet() = default;
  virtual void First() = 0;
  virtual void Next() = 0;
  virtual bool CheckEOF() const = 0;  // true once the cursor is past the last row
  // The value of a field of the current row; field names are compared exactly.
  virtual std::string GetValue(const std::string& field) const = 0;
};

// A data set over a grid of cells: row 0 is the grid's heading row and prints as the first band row;
// field "fieldK" is column K - 1. Missing cells and unknown fields are empty.
class GridDataSet : public DataSet {
 public:
  explicit GridDataSet(std::vector<std::vector<std::string>> rows) : rows_(std::move(rows)) {}
  void First() override { cursor_ = 0; }
  void Next() override { ++cursor_; }
  bool CheckEOF() const override { return cursor_ >= rows_.size(); }
  std::string GetValue(const std::string& field) const override;

 private:
  std::vector<std::vector<std::string>> rows_;
  std::size_t cursor_ = 0;
};

struct Bindings {
  ValueHandler values;                      // may be empty: every variable prints empty
  std::map<std::string, DataSet*> dataSets;  // by the exact name the template uses; not owned
  std::map<std::string, const Chart*> charts;  // the same for charts
  std::chrono::year_month_day today = Today();
  // The report's title (the preview window's, the PDF's); empty = the template's name.
  std::string title{};

  static std::chrono::year_month_day Today();  // the machine's local date
};

// The short date "[date]" prints: M/d/yyyy.
std::string ShortDate(std::chrono::year_month_day date);

// Resolves the placeholders of one text: "[date]", "[frxUserDataSet1."field1"]" (when that data set
// is bound) and everything else through the value handler. Exposed for the handlers' own tests.
std::string ExpandPlaceholders(std::string_view text, const Bindings& bindings);

// ---------------------------------------------------------------------------------------------------
// Prepared report: what the renderer draws, in mm from the sheet's top-left corner.

struct TextRun {
  double x = 0, y = 0, width = 0, height = 0;
  Font font;
  Align align = Align::Left;
  std::string text;
  int tableRow = -1;  // index into PreparedReport::tables[table].rows for data band rows, else -1
  int table = -1;
};

struct LineRun {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  double penMm = 0.3;
  std::uint32_t rgb = 0;  // 0xRRGGBB
};

struct RectRun {
  double x = 0, y = 0, width = 0, height = 0;
  std::uint32_t rgb = 0;  // filled, no outline
};

// A chart laid out: its bars, lines and labels in mm from the sheet's corner. The text exports leave
// charts out; the schedule beside a chart carries its numbers.
struct ChartRun {
  double x = 0, y = 0, width = 0, height = 0;  // the box it was given
  std::vector<RectRun> bars;   // bars and legend swatches
  std::vector<LineRun> lines;  // grid lines, axes and the segments of line series
  std::vector<TextRun> labels; // title, axis labels and legend
};

struct PreparedPage {
  double widthMm = 215.9, heightMm = 279.4;
  Orientation orientation = Orientation::Portrait;
  double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
  std::vector<TextRun> texts;
  std::vector<LineRun> lines;
  std::vector<ChartRun> charts;
};

// The rows a data band printed, its items' texts from left to right: what CSV export writes.
struct PreparedTable {
  std::string dataSet;
  std::vector<std::vector<std::string>> rows;
};

struct PreparedReport {
  std::string name;
  std::vector<PreparedPage> pages;
  std::vector<PreparedTable> tables;
  bool HasSchedule() const { return !tables.empty(); }
};

// A chart drawn into the box (mm from the sheet's corner) with labels of `fontPt` points: title at the
// top, legend at the foot, the value axis on the left with round ticks, one slot per category with
// the bar series side by side in it and the line series through the slots' middles. An empty chart
// gives an empty run.
ChartRun LayOutChart(const Chart& chart, double x, double y, double width, double height, double fontPt = 8);

// Lays the template out. Throws ReportError for a data band or a chart whose data is not bound, or for a
// data set that does not come to an end within a sane number of rows.
PreparedReport Prepare(const Template& report, const Bindings& bindings);

// Text exports, pure so that the command line and the tests need no Qt.
std::string ToRtf(const PreparedReport& report);
std::string ToCsv(const PreparedReport& report);  // RFC 4180, CRLF line ends

}  // namespace arvale::report
