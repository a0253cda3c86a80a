/*
 * Turns prepared reports into pixels and files with Qt. PaintPage draws one page's lines, chart
 * bars and text at a given scale, and the same routine serves the PDF writer, the printer and the
 * on-screen preview. A PDF is painted into a memory buffer and handed whole to the shared file
 * writer, as are the RTF and CSV outputs, and ExportReport picks among them by suffix.
 * ReportPreview keeps its own copy of the report, shows it through PagesView inside a scroll area,
 * and routes Print and Export through the same functions, turning any thrown error into a
 * non-blocking message box.
 */
#include "shell/qt/report/report_qt.h"

#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPageLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/user_file.h"

namespace arvale::report {
namespace {

// Every failure in this file leaves through this throw, carrying the text the user will see.
[[noreturn]] void Fail(const QString& message) { throw ReportError(message.toStdString()); }

// The explicit length keeps the whole string, including any bytes after an embedded NUL, decoded
// as UTF-8.
QString ToQ(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Fonts (and so PDF text) need a QGuiApplication; a plain QCoreApplication cannot be upgraded.
void RequireGuiApplication() {
  // A QApplication is also a QGuiApplication, so a widget program passes straight through here.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  // Only one application object can exist, so a console-only one already made cannot be replaced.
  if (QCoreApplication::instance())
    Fail(QStringLiteral("Reports can only be drawn in a program with a graphical application object."));
  // With no display, the default platform plugin would fail to start, so use offscreen unless the
  // user chose a platform.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // QGuiApplication keeps references to argc and argv for as long as it lives, so they must
  // outlive this call.
  static int argc = 1;
  static char name[] = "arvale";
  static char* argv[] = {name, nullptr};
  // Lives until the process ends: the command line draws one report and exits.
  new QGuiApplication(argc, argv);
}

// QPageSize matches only portrait sizes, so the shorter side is taken as the width. A 297×210
// landscape page becomes 210×297, matches A4 and is turned by the orientation; an unmatched size
// becomes a custom size.
QPageLayout LayoutOf(const PreparedPage& page) {
  const QSizeF portrait(std::min(page.widthMm, page.heightMm), std::max(page.widthMm, page.heightMm));
  QPageSize::PageSizeId id = QPageSize::id(portrait, QPageSize::Millimeter, QPageSize::FuzzyMatch);
  QPageSize size = id == QPageSize::Custom ? QPageSize(portrait, QPageSize::Millimeter) : QPageSize(id);
  return QPageLayout(size,
                     page.orientation == Orientation::Landscape ? QPageLayout::Landscape
                                                                : QPageLayout::Portrait,
                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// Every export goes through the program's one writer of user files: all or nothing, the old file kept
// byte for byte when the disk is full, no device or pipe replaced, a read-only file refused.
void WriteFile(const QString& path, std::string_view bytes) {
  try {
    ReplaceFile(QFile::encodeName(path).toStdString(), bytes);
  } catch (const UserFileError& e) {
    // The path is put in front of the reason, so the user learns which file failed.
    Fail(QStringLiteral("Could not write %1: %2").arg(path, QString::fromStdString(e.reason())));
  }
}

// Paints all pages on a paged device (PDF writer or printer) whose origin is the sheet's corner.
template <typename Device>
void PaintPages(const PreparedReport& report, Device& device, QPainter& painter) {
  // Device resolution is in dots per inch: at 1200 dpi a millimetre is 1200 / 25.4 ≈ 47.24 dots.
  const double dotsPerMm = device.resolution() / 25.4;
  for (std::size_t i = 0; i < report.pages.size(); ++i) {
    // The caller sets the first page's layout before the painter begins; each later page sets its
    // own before newPage, so sheets may differ in size or orientation.
    if (i > 0) {
      device.setPageLayout(LayoutOf(report.pages[i]));
      if (!device.newPage()) Fail(QStringLiteral("Could not start page %1.").arg(i + 1));
    }
    PaintPage(painter, report.pages[i], dotsPerMm);
  }
}

// The pages one below the other on a grey desk, as they will print.
class PagesView : public QWidget {
 public:
  // Pixels of grey between the sheets and around them.
  static constexpr int kGap = 16;

  PagesView(const PreparedReport& report, QWidget* parent) : QWidget(parent), report_(report) {
    // paintEvent fills every exposed pixel itself, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The height starts with the top gap and adds each sheet plus the gap below it. Two A4 pages
    // at 96 dpi give sheets of 794×1123 px, so the view is 826 wide and 16 + 2×(1123+16) = 2294
    // high.
    int width = 0, height = kGap;
    for (const PreparedPage& p : report_.pages) {
      width = std::max(width, Px(p.widthMm));
      height += Px(p.heightMm) + kGap;
    }
    setFixedSize(width + 2 * kGap, height);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor(128, 128, 128));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    int top = kGap;
    for (const PreparedPage& p : report_.pages) {
      // Each sheet is centred across the widest one.
      const QRect sheet((width() - Px(p.widthMm)) / 2, top, Px(p.widthMm), Px(p.heightMm));
      top += sheet.height() + kGap;
      // The 4-pixel margin takes in the shadow, so a sheet whose shadow alone is exposed still
      // repaints.
      if (!sheet.adjusted(0, 0, 4, 4).intersects(event->rect())) continue;  // long schedules
      painter.fillRect(sheet.translated(3, 3), QColor(64, 64, 64));
      painter.fillRect(sheet, Qt::white);
      painter.save();
      painter.translate(sheet.topLeft());
      // The clip keeps any run that reaches past the sheet from painting onto the desk.
      painter.setClipRect(QRect(QPoint(0, 0), sheet.size()));
      PaintPage(painter, p, DotsPerMm());
      painter.restore();
    }
  }

 private:
  // Logical DPI makes the preview true size on screen.
  double DotsPerMm() const { return logicalDpiX() / 25.4; }  // 100 %: a millimetre is a millimetre
  int Px(double mm) const { return static_cast<int>(std::lround(mm * DotsPerMm())); }

  // Refers to the report held by the preview dialog rather than a copy.
  const PreparedReport& report_;
};

}  // namespace

namespace {

// Packed as 0xRRGGBB: 0x336699 gives red 0x33, green 0x66, blue 0x99.
QColor Rgb(std::uint32_t rgb) { return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>(rgb & 0xFF)); }

void DrawLine(QPainter& painter, const LineRun& l, double dotsPerMm) {
  // At least one device pixel so hairlines stay visible: 0.1 mm is about 4.7 dots at 1200 dpi but
  // only 0.38 at 96 dpi, which is raised to 1. The flat cap ends the line exactly at its
  // endpoints.
  QPen pen(Rgb(l.rgb), std::max(1.0, l.penMm * dotsPerMm), Qt::SolidLine, Qt::FlatCap);
  painter.setPen(pen);
  painter.drawLine(QPointF(l.x1 * dotsPerMm, l.y1 * dotsPerMm), QPointF(l.x2 * dotsPerMm, l.y2 * dotsPerMm));
}

void DrawText(QPainter& painter, const TextRun& t, double dotsPerMm, double deviceDpi) {
  if (t.text.empty()) return;
  QFont font(ToQ(t.font.family));
  // Point sizes are taken at the device's resolution; scale them when we draw at another one.
  font.setPointSizeF(t.font.sizePt * (dotsPerMm * 25.4) / deviceDpi);
  font.setBold(t.font.bold);
  font.setItalic(t.font.italic);
  painter.setFont(font);
  const QRectF box(t.x * dotsPerMm, t.y * dotsPerMm, t.width * dotsPerMm, t.height * dotsPerMm);
  // Any alignment other than left or right is centred.
  const int align = t.align == Align::Left    ? Qt::AlignLeft
                    : t.align == Align::Right ? Qt::AlignRight
                                              : Qt::AlignHCenter;
  // No clipping and no wrapping: a value wider than its box still prints whole.
  painter.drawText(box, align | Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine, ToQ(t.text));
}

}  // namespace

// save and restore leave the caller's pen, font and clip as they were.
void PaintPage(QPainter& painter, const PreparedPage& page, double dotsPerMm) {
  painter.save();
  // Without a device, 72 dpi is assumed for scaling the fonts.
  const double deviceDpi = painter.device() ? painter.device()->logicalDpiY() : 72.0;
  for (const LineRun& l : page.lines) DrawLine(painter, l, dotsPerMm);
  // Each chart draws its bars, then its lines, then its labels, so labels sit on top; the page's
  // own lines come first and its texts last.
  for (const ChartRun& c : page.charts) {
    painter.setPen(Qt::NoPen);
    for (const RectRun& r : c.bars)
      painter.fillRect(QRectF(r.x * dotsPerMm, r.y * dotsPerMm, r.width * dotsPerMm, r.height * dotsPerMm), Rgb(r.rgb));
    for (const LineRun& l : c.lines) DrawLine(painter, l, dotsPerMm);
    // DrawText uses the current pen, so labels and texts are black.
    painter.setPen(Qt::black);
    for (const TextRun& t : c.labels) DrawText(painter, t, dotsPerMm, deviceDpi);
  }
  painter.setPen(Qt::black);
  for (const TextRun& t : page.texts) DrawText(painter, t, dotsPerMm, deviceDpi);
  painter.restore();
}

void WritePdf(const PreparedReport& report, const QString& path) {
  // This must come before the writer is created, since fonts need the GUI application.
  RequireGuiApplication();
  // The first page supplies the initial layout, so there must be one.
  if (report.pages.empty()) Fail(QStringLiteral("The report has no pages."));
  // The whole document is drawn in memory first (a report is a few hundred kilobytes at most), so the
  // file is written in one piece or not at all.
  QByteArray pdf;
  {
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    // The block ends the writer and buffer before the bytes in pdf are read.
    QPdfWriter writer(&buffer);
    writer.setCreator(QStringLiteral("Arvale"));
    writer.setTitle(ToQ(report.name));
    // At 1200 dpi, rounding to whole device dots costs about 0.02 mm.
    writer.setResolution(1200);
    // The first layout must be set before the painter begins; PaintPages sets the later ones.
    writer.setPageLayout(LayoutOf(report.pages.front()));
    QPainter painter;
    if (!painter.begin(&writer)) Fail(QStringLiteral("Could not write %1.").arg(path));
    PaintPages(report, writer, painter);
    painter.end();
  }
  WriteFile(path, std::string_view(pdf.constData(), static_cast<std::size_t>(pdf.size())));
}

// Any report may be written as RTF; only CSV needs a schedule.
void WriteRtf(const PreparedReport& report, const QString& path) { WriteFile(path, ToRtf(report)); }

void WriteCsv(const PreparedReport& report, const QString& path) {
  if (!report.HasSchedule()) Fail(QStringLiteral("This report has no schedule to export as CSV."));
  WriteFile(path, ToCsv(report));
}

void ExportReport(const PreparedReport& report, const QString& path) {
  // Lower-cased, so "Report.PDF" is written as PDF; a path with no or another suffix ends in the
  // error below.
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == QLatin1String("pdf")) return WritePdf(report, path);
  if (suffix == QLatin1String("rtf")) return WriteRtf(report, path);
  if (suffix == QLatin1String("csv")) return WriteCsv(report, path);
  Fail(QStringLiteral("Cannot export to %1: choose a .pdf, .rtf or .csv file.").arg(path));
}

void WritePdfReport(std::string_view templateText, const Bindings& bindings, const QString& path,
                    std::string_view templateName) {
  // Errors from parsing or preparing pass on unchanged to the caller.
  WritePdf(Prepare(ParseTemplate(templateText, templateName), bindings), path);
}

void PrintReport(const PreparedReport& report, QPrinter& printer) {
  if (report.pages.empty()) Fail(QStringLiteral("The report has no pages."));
  printer.setFullPage(true);  // our coordinates start at the sheet's corner, not the printable area
  printer.setDocName(ToQ(report.name));
  // Set before begin; afterwards only newPage can change the layout.
  printer.setPageLayout(LayoutOf(report.pages.front()));
  QPainter painter;
  if (!painter.begin(&printer)) Fail(QStringLiteral("The printer could not be started."));
  PaintPages(report, printer, painter);
  // end reports whether the print job as a whole succeeded.
  if (!painter.end()) Fail(QStringLiteral("Printing failed."));
}

// ---------------------------------------------------------------------------------------------------

ReportPreview::ReportPreview(PreparedReport report, QWidget* parent)
    : QDialog(parent), report_(std::move(report)) {
  // A report without a name is titled "Preview".
  setWindowTitle(report_.name.empty() ? tr("Preview") : ToQ(report_.name));
  auto* layout = new QVBoxLayout(this);
  auto* buttons = new QHBoxLayout;
  auto* printButton = new QPushButton(tr("Print"), this);
  printButton->setObjectName(QStringLiteral("printButton"));
  auto* exportButton = new QPushButton(tr("Export"), this);
  exportButton->setObjectName(QStringLiteral("exportButton"));
  buttons->addWidget(printButton);
  buttons->addWidget(exportButton);
  buttons->addStretch();
  layout->addLayout(buttons);

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("pages"));
  scroll_->setBackgroundRole(QPalette::Dark);
  // When the window is wider than the pages, they stay centred.
  scroll_->setAlignment(Qt::AlignHCenter);
  auto* pages = new PagesView(report_, scroll_);
  scroll_->setWidget(pages);
  layout->addWidget(scroll_);
  // Room beside the pages for the scroll bar and frame; the height is a fixed start.
  resize(pages->width() + 80, 900);

  // With this dialog as context, the connections end when it is destroyed.
  connect(printButton, &QPushButton::clicked, this, [this] { print(); });
  connect(exportButton, &QPushButton::clicked, this, [this] { exportReport(); });
}

QStringList ReportPreview::exportFilters() const {
  QStringList filters{tr("PDF file (*.pdf)"), tr("Rich Text file (*.rtf)")};
  // CSV is offered only when WriteCsv would accept the report.
  if (report_.HasSchedule()) filters << tr("CSV file (*.csv)");
  return filters;
}

bool ReportPreview::exportTo(QString path, const QString& filter) {
  // The chosen filter supplies the suffix: "report" with the Rich Text filter becomes
  // "report.rtf", and an empty or unrecognised filter gives ".pdf". A path that already has a
  // suffix keeps it.
  if (QFileInfo(path).suffix().isEmpty()) {
    const QString suffix = filter.contains(QLatin1String("*.rtf"))   ? QStringLiteral(".rtf")
                           : filter.contains(QLatin1String("*.csv")) ? QStringLiteral(".csv")
                                                                     : QStringLiteral(".pdf");
    path += suffix;
  }
  try {
    ExportReport(report_, path);
    // Told only after the file is fully written.
    if (onExported) onExported(path);
    return true;
  } catch (const std::exception& e) {
    showError(QString::fromUtf8(e.what()));
    return false;
  }
}

void ReportPreview::print() {
  try {
    // High resolution makes PrintReport draw at the printer's own dots per millimetre.
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    // Cancelling the dialog prints nothing and shows no error.
    if (dialog.exec() != QDialog::Accepted) return;
    PrintReport(report_, printer);
  } catch (const std::exception& e) {
    showError(QString::fromUtf8(e.what()));
  }
}

void ReportPreview::exportReport() {
  const QStringList filters = exportFilters();
  // PDF is preselected; the dialog writes the user's choice back here for exportTo.
  QString selected = filters.front();
  const QString path = QFileDialog::getSaveFileName(this, tr("Export"), exportStart_,
                                                    filters.join(QStringLiteral(";;")), &selected);
  // An empty path means the dialog was cancelled.
  if (!path.isEmpty()) exportTo(path, selected);
}

void ReportPreview::showError(const QString& what) {
  // Window-modal and not blocking: the preview stays usable behind it and the caller returns at once.
  auto* box = new QMessageBox(QMessageBox::Critical, windowTitle(), what, QMessageBox::Ok, this);
  box->setObjectName(QStringLiteral("reportError"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  // open shows the box without starting a nested event loop; WA_DeleteOnClose frees it when
  // dismissed.
  box->open();
}

void ShowPreview(const PreparedReport& report, QWidget* parent, const QString& exportStart,
                 std::function<void(const QString& path)> onExported) {
  // The dialog keeps its own copy of the report, and exec blocks until it is closed.
  ReportPreview preview(report, parent);
  preview.setExportStart(exportStart);
  preview.onExported = std::move(onExported);
  preview.exec();
}

}  // namespace arvale::report
