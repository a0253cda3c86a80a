// The Qt side: PDF text that other tools can read, file errors reported and no partial files, and
// the preview's buttons and export choices.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "report_fixtures.h"
#include "shell/qt/report/report_qt.h"

namespace arvale::report {
namespace {

// Returns one QApplication, created on the first call and never deleted. The argument count and
// vector are static because QApplication needs them to stay valid for as long as it lives.
QApplication& App() {
  static int argc = 1;
  static char name[] = "report_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// The one-page life-factors report: the embedded "sample" template bound to the fixed today and
// the life-factor values.
PreparedReport LifeFactors() {
  Bindings b;
  b.today = testing::kToday;
  b.values = testing::LifeFactorValues();
  return Prepare(testing::Embedded("sample"), b);
}

// The caller owns `grid` and must keep it alive while the report is used, since the bindings store
// only its address under the data set name the template reads.
PreparedReport Schedule(int rows, GridDataSet& grid) {
  grid = GridDataSet(testing::ScheduleGrid(rows));
  Bindings b;
  b.today = testing::kToday;
  b.values = ValueTable({{"pageheader", "Amortization Schedule"}});
  b.dataSets["frxUserDataSet1"] = &grid;
  return Prepare(testing::Embedded("schedule"), b);
}

// Runs pdftotext on the file and returns what it writes to standard output, read 4096 bytes at a
// time. The path is single-quoted so names with spaces reach the command whole. If the pipe cannot
// be opened, the result is empty.
std::string PdfText(const QString& pdf) {
  const std::string command = "pdftotext -layout '" + pdf.toStdString() + "' -";
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    pclose(pipe);
  }
  return text;
}

class ReportQt : public ::testing::Test {
 protected:
  // The QApplication must exist before any widget is built, so it comes first. A temporary
  // directory that could not be created stops the test.
  void SetUp() override {
    App();
    ASSERT_TRUE(dir_.isValid());
  }
  QString Path(const QString& name) const { return dir_.filePath(name); }
  // Each test gets its own directory, which QTemporaryDir removes when the fixture is destroyed.
  QTemporaryDir dir_;
};

// The expected strings include the formatted rate "6.2 %" and "3/7/2024", which comes from the
// fixed today of 2024-03-07.
TEST_F(ReportQt, PdfCarriesTheTextOfThePage) {
  if (std::system("pdftotext -v > /dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext is not installed";
  const QString pdf = Path("life.pdf");
  WritePdf(LifeFactors(), pdf);
  const std::string text = PdfText(pdf);
  for (const char* expected : {"Factors for a Life or Lives", "Assumptions", "Results", "Interest rate:",
                               "6.2 %", "Quarterly", "Ages:", "65", "62", "Adjusted Annuity:", "8.6441",
                               "3/7/2024"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

TEST_F(ReportQt, CommandLineWritesAPdfInOneCall) {
  // The space in the name checks that paths are not split.
  const QString pdf = Path("one call.pdf");
  Bindings b;
  b.today = testing::kToday;
  WritePdfReport(TemplateText("sample"), b, pdf, "sample");
  QFile file(pdf);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // A PDF file begins with the bytes "%PDF-".
  EXPECT_TRUE(file.read(5) == "%PDF-");
  // A template that fails to parse must throw before any file is created.
  EXPECT_THROW(WritePdfReport("page\nbogus\n", b, Path("bad.pdf")), ReportError);
  EXPECT_FALSE(QFile::exists(Path("bad.pdf")));
}

TEST_F(ReportQt, FailedWritesReportTheSystemErrorAndLeaveNoFile) {
  const PreparedReport report = LifeFactors();
  // The folder does not exist, so every write into it must fail.
  const QString missing = Path("no such dir/report");
  for (const QString& suffix : {QStringLiteral(".pdf"), QStringLiteral(".rtf")}) {
    try {
      ExportReport(report, missing + suffix);
      ADD_FAILURE() << "wrote " << (missing + suffix).toStdString();
    } catch (const ReportError& e) {
      EXPECT_NE(std::string(e.what()).find("Could not write"), std::string::npos) << e.what();
    }
  }
  // The life-factors report has no data set, so a CSV cannot be built from it.
  EXPECT_THROW(WriteCsv(report, Path("life.csv")), ReportError);  // nothing tabular to write
  EXPECT_THROW(ExportReport(report, Path("life.doc")), ReportError);
  // No attempt, whether failed or refused, may leave even a partial file.
  EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(ReportQt, PreviewOffersPrintAndExportOnly) {
  GridDataSet grid({});
  ReportPreview withSchedule(Schedule(120, grid));
  QStringList captions;
  for (QPushButton* b : withSchedule.findChildren<QPushButton*>()) captions << b->text();
  // Exactly these two buttons, in this order.
  EXPECT_EQ(captions, (QStringList{"Print", "Export"}));
  // With a schedule, CSV is offered as a third export choice, and it comes last.
  EXPECT_EQ(withSchedule.exportFilters().size(), 3);
  EXPECT_TRUE(withSchedule.exportFilters().last().contains("*.csv"));

  ReportPreview onePage(LifeFactors());
  EXPECT_EQ(onePage.exportFilters().size(), 2);  // no schedule, no CSV
}

TEST_F(ReportQt, PreviewIsTitledByTheWindowAndClosesWithEscape) {
  Bindings b;
  b.title = "Factors for a Life or Lives";
  ReportPreview preview(Prepare(testing::Embedded("sample"), b));
  EXPECT_EQ(preview.windowTitle(), QString("Factors for a Life or Lives"));
  EXPECT_EQ(LifeFactors().name, "sample");  // without a title, the template's name as before
  QString exported;
  preview.onExported = [&](const QString& path) { exported = path; };
  ASSERT_TRUE(preview.exportTo(Path("life.pdf")));
  EXPECT_EQ(exported, Path("life.pdf"));

  // The window is shown and made active so the key press reaches it the way a user's would.
  preview.show();
  QApplication::setActiveWindow(&preview);
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(preview.focusWidget() ? preview.focusWidget() : &preview, &escape);
  EXPECT_FALSE(preview.isVisible());
}

TEST_F(ReportQt, PreviewExportWritesTheChosenFormatAndShowsErrors) {
  GridDataSet grid({});
  ReportPreview preview(Schedule(3, grid));
  // The chosen CSV filter supplies the suffix, so a path without one is written as "rows.csv".
  ASSERT_TRUE(preview.exportTo(Path("rows"), preview.exportFilters().last()));
  QFile csv(Path("rows.csv"));
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  // The heading row comes first, and each line ends in CR LF.
  EXPECT_EQ(csv.readAll(), QByteArray("Number,Payment\r\n1,$599.55\r\n2,$599.55\r\n3,$599.55\r\n"));
  EXPECT_TRUE(preview.exportTo(Path("rows.rtf")));
  EXPECT_TRUE(QFile::exists(Path("rows.rtf")));

  // A failed export returns false and leaves its message in a QMessageBox named "reportError".
  EXPECT_FALSE(preview.exportTo(Path("missing/rows.pdf")));
  auto* box = preview.findChild<QMessageBox*>("reportError");
  ASSERT_TRUE(box);
  EXPECT_TRUE(box->text().contains("Could not write")) << box->text().toStdString();
}

}  // namespace
}  // namespace arvale::report
