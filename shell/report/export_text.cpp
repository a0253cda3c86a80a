// RTF and CSV exports of a prepared report.
//
// RTF keeps the reading order of the page (top to bottom, left to right), puts the items of one line on
// tab stops where they stood, and writes schedule rows as table rows so that a word processor keeps
// the columns. CSV carries only the schedules, which is what a spreadsheet user wants of them.
#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "shell/report/report.h"

namespace arvale::report {
namespace {

long Twips(double mm) { return std::lround(mm / 25.4 * 1440.0); }

// RTF is 7-bit: anything beyond ASCII goes out as \uN? (a signed 16-bit value, surrogate pairs for
// characters beyond the basic plane).
void AppendRtfText(std::string& out, std::string_view utf8) {
  auto unicode = [&out](long cp) {
    out += "\\u" + std::to_string(cp > 32767 ? cp - 65536 : cp) + "?";
  };
  for (std::size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      if (c == '\\' || c == '{' || c == '}') out += '\\', out += static_cast<char>(c);
      else if (c == '\t') out += "\\tab ";
      else if (c >= 0x20) out += static_cast<char>(c);
      ++i;
      continue;
    }
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    long cp = extra == 3 ? c & 0x07 : extra == 2 ? c & 0x0F : c & 0x1F;
    bool ok = extra > 0;
    for (int k = 1; ok && k <= extra; ++k) {
      if (i + k >= utf8.size()) { ok = false; break; }
      unsigned char cc = static_cast<unsigned char>(utf8[i + k]);
      if ((cc & 0xC0) != 0x80) { ok = false; break; }
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok) {  // not UTF-8: show a replacement character rather than garbage
      unicode(0xFFFD);
      ++i;
      continue;
    }
    if (cp > 0xFFFF) {
      cp -= 0x10000;
      unicode(0xD800 + (cp >> 10));
      unicode(0xDC00 + (cp & 0x3FF));
    } else {
      unicode(cp);
    }
    i += static_cast<std::size_t>(extra) + 1;
  }
}

struct Element {  // one text line or one ruled line of a page, in reading order
  double y = 0, bottom = 0;
  std::vector<const TextRun*> runs;  // empty for a ruled line
};

class RtfWriter {
 public:
  explicit RtfWriter(const PreparedReport& r) : report_(r) {
    for (const PreparedPage& p : r.pages)
      for (const TextRun& t : p.texts) FontIndex(t.font.family);
    if (fonts_.empty()) FontIndex("Arial");
  }

  std::string Run() {
    std::string body;
    for (std::size_t i = 0; i < report_.pages.size(); ++i) {
      if (i > 0) body += "\\sect";
      Page(report_.pages[i], body);
    }
    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
    for (const auto& [family, index] : fonts_) {
      out += "{\\f" + std::to_string(index) + "\\fswiss ";
      AppendRtfText(out, family);
      out += ";}";
    }
    out += "}\n";
    if (!report_.pages.empty()) {
      const PreparedPage& p = report_.pages.front();
      out += "\\paperw" + std::to_string(Twips(p.widthMm)) + "\\paperh" +
             std::to_string(Twips(p.heightMm)) + "\n";
    }
    out += body;
    out += "}\n";
    return out;
  }

 private:
  int FontIndex(const std::string& family) {
    auto [it, added] = fonts_.emplace(family, static_cast<int>(fonts_.size()));
    return it->second;
  }

  void Page(const PreparedPage& p, std::string& out) {
    out += "\\sectd\\sbkpage";
    if (p.orientation == Orientation::Landscape) out += "\\lndscpsxn";
    out += "\\pgwsxn" + std::to_string(Twips(p.widthMm)) + "\\pghsxn" +
           std::to_string(Twips(p.heightMm)) + "\\marglsxn" + std::to_string(Twips(p.marginLeft)) +
           "\\margrsxn" + std::to_string(Twips(p.marginRight)) + "\\margtsxn" +
           std::to_string(Twips(p.marginTop)) + "\\margbsxn" + std::to_string(Twips(p.marginBottom)) +
           "\n";

    // Group the runs into lines: a run belongs to the line whose top lies within half its height.
    std::vector<const TextRun*> runs;
    for (const TextRun& t : p.texts)
      if (!t.text.empty()) runs.push_back(&t);
    std::stable_sort(runs.begin(), runs.end(), [](const TextRun* a, const TextRun* b) {
      return a->y != b->y ? a->y < b->y : a->x < b->x;
    });
    std::vector<Element> elements;
    for (const TextRun* r : runs) {
      if (!elements.empty() && r->y - elements.back().y < std::max(1.0, r->height / 2) &&
          (elements.back().runs.front()->tableRow == r->tableRow)) {
        elements.back().runs.push_back(r);
        elements.back().bottom = std::max(elements.back().bottom, r->y + r->height);
      } else {
        elements.push_back({r->y, r->y + r->height, {r}});
      }
    }
    // Ruled lines side by side (under two column headings) make one rule across the page.
    std::vector<double> rules;
    for (const LineRun& l : p.lines)
      if (l.y1 == l.y2) rules.push_back(l.y1);
    std::sort(rules.begin(), rules.end());
    for (std::size_t i = 0; i < rules.size(); ++i)
      if (i == 0 || rules[i] - rules[i - 1] > 0.5) elements.push_back({rules[i], rules[i], {}});
    std::stable_sort(elements.begin(), elements.end(),
                     [](const Element& a, const Element& b) { return a.y < b.y; });

    double previousBottom = p.marginTop;
    for (Element& e : elements) {
      std::sort(e.runs.begin(), e.runs.end(),
                [](const TextRun* a, const TextRun* b) { return a->x < b->x; });
      const long spaceBefore = std::max(0L, Twips(e.y - previousBottom));
      if (e.runs.empty())
        Rule(spaceBefore, out);
      else if (e.runs.front()->tableRow >= 0)
        TableRow(e, p, out);
      else
        Paragraph(e, p, spaceBefore, out);
      previousBottom = std::max(previousBottom, e.bottom);
    }
  }

  void Rule(long spaceBefore, std::string& out) {
    out += "\\pard\\plain\\sb" + std::to_string(spaceBefore) +
           "\\brdrb\\brdrs\\brdrw10\\brsp20\\fs4\\par\n";
  }

  void RunText(const TextRun& r, std::string& out) {
    out += "{\\f" + std::to_string(FontIndex(r.font.family)) + "\\fs" +
           std::to_string(std::lround(r.font.sizePt * 2));
    if (r.font.bold) out += "\\b";
    if (r.font.italic) out += "\\i";
    out += " ";
    AppendRtfText(out, r.text);
    out += "}";
  }

  void Paragraph(const Element& e, const PreparedPage& p, long spaceBefore, std::string& out) {
    out += "\\pard\\plain\\sb" + std::to_string(spaceBefore);
    const TextRun& first = *e.runs.front();
    if (e.runs.size() == 1 && first.align != Align::Left) {
      // A lone centred or right-aligned item (the title, the date) aligns within its own box,
      // which is the usual full width; indents give it that box.
      out += first.align == Align::Center ? "\\qc" : "\\qr";
      out += "\\li" + std::to_string(Twips(first.x - p.marginLeft));
      const double right = p.widthMm - p.marginRight - (first.x + first.width);
      out += "\\ri" + std::to_string(std::max(0L, Twips(right))) + " ";
      RunText(first, out);
      out += "\\par\n";
      return;
    }
    std::string tabs, text;
    for (const TextRun* r : e.runs) {
      const double at = r->align == Align::Left     ? r->x
                        : r->align == Align::Right  ? r->x + r->width
                                                    : r->x + r->width / 2;
      const long stop = Twips(at - p.marginLeft);
      if (r->align == Align::Left && stop == 0 && r == e.runs.front()) {
        RunText(*r, text);  // starts at the margin: no tab needed
        continue;
      }
      tabs += r->align == Align::Left ? "" : r->align == Align::Right ? "\\tqr" : "\\tqc";
      tabs += "\\tx" + std::to_string(std::max(0L, stop));
      text += "\\tab ";
      RunText(*r, text);
    }
    out += tabs + " " + text + "\\par\n";
  }

  void TableRow(const Element& e, const PreparedPage& p, std::string& out) {
    out += "\\trowd\\trgaph57";
    long last = 0;
    for (const TextRun* r : e.runs) {
      last = std::max(last + 1, Twips(r->x + r->width - p.marginLeft));
      out += "\\cellx" + std::to_string(last);
    }
    out += "\n";
    for (const TextRun* r : e.runs) {
      out += "\\pard\\plain\\intbl";
      out += r->align == Align::Left ? "\\ql " : r->align == Align::Right ? "\\qr " : "\\qc ";
      RunText(*r, out);
      out += "\\cell\n";
    }
    out += "\\row\n";
  }

  const PreparedReport& report_;
  std::map<std::string, int> fonts_;
};

void AppendCsvField(std::string& out, const std::string& field) {
  if (field.find_first_of(",\"\r\n") == std::string::npos) {
    out += field;
    return;
  }
  out += '"';
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

std::string ToRtf(const PreparedReport& report) { return RtfWriter(report).Run(); }

std::string ToCsv(const PreparedReport& report) {
  std::string out;
  for (std::size_t t = 0; t < report.tables.size(); ++t) {
    if (t > 0) out += "\r\n";  // a blank line between two schedules
    for (const auto& row : report.tables[t].rows) {
      for (std::size_t i = 0; i < row.size(); ++i) {
        if (i > 0) out += ',';
        AppendCsvField(out, row[i]);
      }
      out += "\r\n";
    }
  }
  return out;
}

}  // namespace arvale::report
