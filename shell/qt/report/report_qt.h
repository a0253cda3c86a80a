// Rendering of prepared reports with Qt: PDF, RTF and CSV files, printing and the preview window.
//
// Every function reports a failure as arvale::report::ReportError carrying the system's message
// (for example "Permission denied"); the preview window turns those into message boxes.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <string_view>

#include "shell/report/report.h"

class QPainter;
class QPrinter;
class QScrollArea;
class QPushButton;

namespace arvale::report {

// Draws one page with the painter's origin at the sheet's top-left corner, `dotsPerMm` device pixels
// to the millimetre (fonts are sized so that a 12 pt item is 12 pt on paper at that scale).
void PaintPage(QPainter& painter, const PreparedPage& page, double dotsPerMm);

// Files, all written through the program's one writer of user files (core/user_file.h): `path` is
// replaced only when the whole file is on disk, so a failed export (a full disk) leaves the old file
// as it was; a read-only file, a device or a named pipe is refused.
void WritePdf(const PreparedReport& report, const QString& path);
void WriteRtf(const PreparedReport& report, const QString& path);
void WriteCsv(const PreparedReport& report, const QString& path);  // fails when there is no schedule
// Picks the format by the file's suffix: .pdf, .rtf or .csv.
void ExportReport(const PreparedReport& report, const QString& path);

// For the command line: parses the template, prepares it with the bindings and writes the PDF. Starts
// an off-screen QGuiApplication when the program has none (PDF fonts need one).
void WritePdfReport(std::string_view templateText, const Bindings& bindings, const QString& path,
                    std::string_view templateName = "report");

// Prints every page on an already configured printer.
void PrintReport(const PreparedReport& report, QPrinter& printer);

// The preview: the pages at 100 % zoom one below the other, scrollable, with only a "Print" button
// (the system print dialog) and an "Export" button (save dialog offering PDF and RTF, and CSV when the
// report has a schedule). Failures show a message box and leave the preview open.
class ReportPreview : public QDialog {
 public:
  explicit ReportPreview(PreparedReport report, QWidget* parent = nullptr);

  const PreparedReport& report() const { return report_; }
  // The save-dialog filters offered by Export, in order.
  QStringList exportFilters() const;
  // What Export does once a file is chosen; true when the file was written, else a message box
  // was shown. `filter` (one of exportFilters()) supplies the suffix when the path has none.
  bool exportTo(QString path, const QString& filter = {});

  // Where Export's dialog starts: a folder, or a path whose name it proposes.
  void setExportStart(const QString& path) { exportStart_ = path; }
  // Told the path of every file Export wrote.
  std::function<void(const QString& path)> onExported;

 private:
  void print();
  void exportReport();
  void showError(const QString& what);

  PreparedReport report_;
  QScrollArea* scroll_ = nullptr;
  QString exportStart_;
};

// Opens the preview modally; the calculator window stays open behind it. Escape closes it.
void ShowPreview(const PreparedReport& report, QWidget* parent = nullptr, const QString& exportStart = {},
                 std::function<void(const QString& path)> onExported = {});

}  // namespace arvale::report
