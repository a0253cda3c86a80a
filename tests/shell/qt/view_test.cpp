// The generic view against a small window declared here: what the user does in the widgets must
// reach the model as its actions, and what the model decides (stale results, a field check that
// keeps the focus) must show in the widgets. The main window's menu merging is checked with the
// same window opened as MDI children.

#include <QAction>
#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QCheckBox>
#include <QComboBox>
#include <QCalendarWidget>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/main_window.h"
#include "shell/form/calculator.h"
#include "shell/form/casefile.h"
#include "shell/form/rate_group.h"
#include "shell/form/registry.h"
#include "shell/qt/date_field.h"
#include "shell/qt/form_view.h"
#include "shell/qt/grid_view.h"
#include "shell/qt/qt_services.h"
#include "shell/qt/style.h"
#include "shell/qt/user_settings.h"

#include <QDir>
#include <QElapsedTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QFile>
#include <QWindow>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace arvale;
using form::CalculatorForm;

namespace {

class TViewTestForm : public CalculatorForm {
public:
    TViewTestForm() : CalculatorForm("TViewTestForm", "View Test", 11) {
        addFrame("View test");
        add(form::Group("assumptions", "Assumptions"));
        add(form::Edit("agestring1", "Age", "assumptions", 3, 20));
        add(form::Edit("termlength", "Term", "assumptions", 3));
        add(form::Radio("annualbutton", "&Annual", "assumptions"));
        add(form::Radio("monthlybutton", "&Monthly", "assumptions")).sameRow = true;
        add(form::Combo("interestrate", "Rate", "assumptions", {"1.0", "1.2", "2.2"}));
        add(form::Group("results", "Results")).sameRow = true;
        add(form::Result("answer", "Answer", "results"));
        add(form::Button("calcbutton", form::kCalculateCaption));
        firstInput = "agestring1";

        on("FormCreate", [this] {
            setText("agestring1", "0");
            setText("termlength", "10");
            setChecked("annualbutton");
            setFocus("agestring1");
        });
        on("agestring1Exit", [this] {
            if (intOf("agestring1") >= 110) {
                error("Maximum Age = 109!");
                setFocus("agestring1");
            }
        });
        for (const char* input : {"agestring1Change", "termlengthChange", "annualbuttonClick", "monthlybuttonClick"})
            on(input, [this] { MarkResultsStale(); });
        on("calcbuttonClick", [this] {
            setText("answer", std::to_string(intOf("agestring1") + intOf("termlength")));
            MarkResultsCurrent();
            setFocus(firstInput);
        });

        caseFile.extension = "qvt";
        caseFile.filter = "View Test|*.qvt";
        caseFile.code = 77;
        caseFile.fields = {form::TextField(*this, "agestring1"), form::TextField(*this, "termlength")};
    }
};
ARVALE_REGISTER_WINDOW(TViewTestForm, "");

// A window of its own beside the frame, as the calendar utilities are.
class TViewOwnWindow : public form::Form {
public:
    TViewOwnWindow() : Form("TViewOwnWindow", "Own Window") {
        mdiChild = false;
        add(form::Edit("answer", "Answer", {}));
    }
};
ARVALE_REGISTER_WINDOW(TViewOwnWindow, "");

// The three-month rate election and a field below it, to see that the election does not move it.
class TViewRateForm : public CalculatorForm {
public:
    form::RateGroup rates{*this};
    TViewRateForm() : CalculatorForm("TViewRateForm", "Rate Test", 11) {
        addFrame("Rate test");
        add(form::Group("assumptions", "Assumptions"));
        rates.add({.variant = form::RateVariant::ThreeMonth, .parent = "assumptions", .firstInputAfterRate = "agestring1"});
        add(form::Edit("agestring1", "Age", "assumptions", 3));
        add(form::Button("calcbutton", form::kCalculateCaption));
        on("FormCreate", [this] { rates.create(); });
        on("calcbuttonClick", [this] { MarkResultsCurrent(); });
    }
};
ARVALE_REGISTER_WINDOW(TViewRateForm, "");

// The controls the coming windows need, each with what a user does to it: a notebook whose second
// page holds a schedule and an editable grid, a date picker as the nearest-age window has it, a
// field that takes digits only, a check box, a masked edit, and a calculation that warns after
// writing its result.
class TViewControlsForm : public CalculatorForm {
public:
    static constexpr int kScheduleRows = 10000;
    std::vector<form::Date> datesSeen;
    int pageChanges = 0;
    std::vector<std::pair<int, int>> cellsSelected;
    std::vector<std::string> cellsEdited;

    TViewControlsForm() : CalculatorForm("TViewControlsForm", "View Controls", 12) {
        std::vector<form::ToolButton> toolbar{{"BitBtn1", form::FrameAction::Open, "Open File"},
                                              {"BitBtn2", form::FrameAction::Save, "Open File"}};  // a misleading hint
        addFrame("Controls", toolbar);
        form::Control pages;
        pages.name = "pages";
        pages.kind = form::ControlKind::Pages;
        add(pages);
        for (const char* name : {"inputpage", "schedulepage"}) {
            form::Control page;
            page.name = name;
            page.kind = form::ControlKind::Page;
            page.caption = name == std::string("inputpage") ? "Inputs" : "Schedule";
            page.parent = "pages";
            add(page);
        }
        form::Control birth = form::DatePicker("birthdate", "Birth Date", "inputpage");
        birth.date = form::Date{1900, 1, 1};
        birth.minDate = form::Date{1900, 1, 1};
        add(std::move(birth));
        add(form::Edit("digits", "Digits", "inputpage", 8));
        add(form::Edit("decimal", "Decimal", "inputpage"));
        form::Control phone = form::Edit("phone", "Phone", "inputpage");
        phone.editMask = "999-9999";
        add(std::move(phone));
        add(form::Check("married", "Married", "inputpage"));
        add(form::Result("answer", "Answer", "inputpage"));
        add(form::Button("calcbutton", form::kCalculateCaption, "inputpage"));
        form::Control schedule = form::Grid("schedule", "schedulepage");
        schedule.fixedRows = 2;
        schedule.fixedCols = 1;
        schedule.colWidths = {40, 90, 90, 90, 180};
        schedule.fontColour = 0x800000;  // navy
        schedule.setGridSize(5, 2);
        for (int col = 0; col < 5; ++col) {
            schedule.setCell(col, 0, "Column " + std::to_string(col));
            schedule.setCell(col, 1, col == 0 ? "Year" : "Amount");
        }
        add(std::move(schedule));
        add(form::Button("fillbutton", "&Fill", "schedulepage"));
        add(form::Button("changeonebutton", "Change &One", "schedulepage")).sameRow = true;
        form::Control entries = form::Grid("entries", "schedulepage");
        entries.editableCells = true;
        entries.setGridSize(3, 4);
        entries.setCell(0, 0, "A");
        entries.setCell(1, 0, "B");
        entries.setCell(2, 0, "C");
        add(std::move(entries));
        add(form::Chart("chart", "schedulepage"));
        firstInput = "digits";

        onKey("birthdate", [this](char& key) {
            if (key != '\r') return;
            key = 0;
            setFocus(nextInTabOrder("birthdate"));
        });
        on("birthdateChange", [this] { datesSeen.push_back((*this)["birthdate"].date); });
        onKey("digits", [](char& key) {
            if ((key < '0' || key > '9') && key != '\b') key = 0;
        });
        onKey("decimal", [](char& key) {
            if (key == ',') key = '.';
        });
        on("pagesChange", [this] { ++pageChanges; });
        on("calcbuttonClick", [this] {
            setText("answer", "1,234.56");
            MarkResultsCurrent();
            message(form::MessageKind::Warning, "Flunks the test!");
        });
        on("fillbuttonClick", [this] {
            form::Control& g = (*this)["schedule"];
            g.setGridSize(5, 2 + kScheduleRows);
            for (int row = 0; row < kScheduleRows; ++row)
                for (int col = 0; col < 5; ++col)
                    g.setCell(col, row + 2, col == 0 ? std::to_string(row + 1) : std::to_string((row + 1) * 100 + col));
        });
        on("changeonebuttonClick", [this] { (*this)["schedule"].setCell(2, 2, "changed"); });
        on("entriesSelectCell", [this] { cellsSelected.emplace_back((*this)["entries"].col, (*this)["entries"].row); });
        on("entriesSetEditText", [this] {
            const form::Control& g = (*this)["entries"];
            cellsEdited.push_back(g.cell(g.col, g.row));
        });
    }
};
ARVALE_REGISTER_WINDOW(TViewControlsForm, "");

// Fields each beside the radio button that marks it, as the windows solved for an unknown have them.
class TViewUnknownsForm : public CalculatorForm {
public:
    TViewUnknownsForm() : CalculatorForm("TViewUnknownsForm", "View Unknowns", 13) {
        addFrame("Unknowns");
        add(form::Radio("shortbutton", "Rate", {}));
        add(form::Edit("ratefield", "", {}, 6)).sameRow = true;
        add(form::Label("percentlabel", "%", {})).sameRow = true;
        add(form::Radio("longbutton", "Principal Amount of the Loan", {}));
        add(form::Edit("principalfield", "", {})).sameRow = true;
        add(form::Edit("labelled", "Payment Frequency", {}));
        firstInput = "ratefield";
    }
};
ARVALE_REGISTER_WINDOW(TViewUnknownsForm, "");

// The menu bar while a calculator is active: its own menus, with the calculators and the Window
// menu after its File menu.
const QStringList kChildBar{"&File", "Calc&ulators", "&Window", "&Menu", "&Help"};

// Services that let a test look at the window at the moment a message box would open.
class WatchingServices : public form::RecordingServices {
public:
    std::function<void()> onMessage;
    void message(form::MessageKind kind, const std::string& text) override {
        if (onMessage) onMessage();
        RecordingServices::message(kind, text);
    }
};

template <typename W>
W* Widget(qt::FormView& view, const char* name) {
    auto* w = qobject_cast<W*>(view.widgetFor(name));
    if (!w) qFatal("no widget %s", name);
    return w;
}

QColor BaseOf(QWidget* w) { return w->palette().color(QPalette::Active, QPalette::Base); }

// The colour a widget shows at a point inside its frame, as painted.
QColor PaintedAt(QWidget* w, QPoint p) { return w->grab().toImage().pixelColor(p); }

// Records what a widget showed each time it was painted.
class PaintWatcher : public QObject {
public:
    explicit PaintWatcher(QLineEdit* edit) : edit_(edit) { edit->installEventFilter(this); }
    QStringList painted;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == edit_ && event->type() == QEvent::Paint) painted << edit_->text();
        return false;
    }

private:
    QLineEdit* edit_;
};

}  // namespace

class ViewTest : public QObject {
    Q_OBJECT
    form::RecordingServices services;
    std::unique_ptr<qt::FormView> view;

    qt::FormView& open() {
        view = std::make_unique<qt::FormView>(form::CreateWindow("TViewTestForm", services));
        view->resize(700, 400);
        view->show();
        if (!QTest::qWaitForWindowActive(view.get())) qFatal("window not active");
        QCoreApplication::processEvents();
        return *view;
    }
    QString focusedName() const {
        QWidget* w = QApplication::focusWidget();
        return w ? w->objectName() : QString();
    }

    WatchingServices watching;

    qt::FormView& openControls() {
        view = std::make_unique<qt::FormView>(form::CreateWindow("TViewControlsForm", watching));
        view->resize(900, 700);
        view->show();
        if (!QTest::qWaitForWindowActive(view.get())) qFatal("window not active");
        QCoreApplication::processEvents();
        return *view;
    }
    TViewControlsForm& controls() { return static_cast<TViewControlsForm&>(view->form()); }
    void showPage(int index) {
        view->form().switchPage("pages", index);
        view->refresh();
        QCoreApplication::processEvents();
    }

private slots:
    void init() {
        services = form::RecordingServices{};
        watching.messages.clear();
        watching.onMessage = nullptr;
    }
    void cleanup() { view.reset(); }

    void typingMarksResultsStaleAndCalculateMakesThemCurrent() {
        qt::FormView& v = open();
        auto* age = Widget<QLineEdit>(v, "agestring1");
        auto* calc = Widget<QPushButton>(v, "calcbutton");
        auto* answer = Widget<QLineEdit>(v, "answer");
        QCOMPARE(age->text(), QString("0"));
        QCOMPARE(BaseOf(answer), qt::ToQColor(form::colour::Silver));

        age->selectAll();
        QTest::keyClicks(age, "65");
        QCOMPARE(v.form()["agestring1"].text, std::string("65"));
        QTest::mouseClick(calc, Qt::LeftButton);
        QCOMPARE(answer->text(), QString("75"));
        QCOMPARE(BaseOf(answer), qt::ToQColor(form::colour::White));
        QCOMPARE(calc->text(), QString("&Calculate"));

        auto* term = Widget<QLineEdit>(v, "termlength");
        QTest::mouseClick(term, Qt::LeftButton);
        QTest::keyClick(term, Qt::Key_5);
        QCOMPARE(v.form()["termlength"].text, std::string("105"));
        QCOMPARE(BaseOf(answer), qt::ToQColor(form::colour::Silver));
        QCOMPARE(v.form()["calcbutton"].caption, std::string("&Recalculate"));
        QCOMPARE(calc->text(), QString("Re&calculate"));  // Alt+C calculates whatever the caption
        QCOMPARE(answer->text(), QString("75"));  // the old answer stays, greyed
        QVERIFY(!v.form()["BitBtn2"].enabled);
        QVERIFY(!v.widgetFor("BitBtn2")->isEnabled());
    }

    void radioButtonsFollowTheModelsGroup() {
        qt::FormView& v = open();
        auto* annual = Widget<QRadioButton>(v, "annualbutton");
        auto* monthly = Widget<QRadioButton>(v, "monthlybutton");
        QVERIFY(annual->isChecked());
        QTest::mouseClick(monthly, Qt::LeftButton);
        QVERIFY(monthly->isChecked());
        QVERIFY(!annual->isChecked());
        QTest::mouseClick(monthly, Qt::LeftButton);  // clicking the checked one leaves it checked
        QVERIFY(monthly->isChecked());
        QCOMPARE(v.form().checkedIn("assumptions"), std::string("monthlybutton"));
    }

    void comboTypingAndPickingReachTheModel() {
        qt::FormView& v = open();
        auto* box = Widget<QComboBox>(v, "interestrate");
        QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
        QTest::keyClicks(box->lineEdit(), "3.4");
        QCOMPARE(v.form()["interestrate"].text, std::string("3.4"));
        QCOMPARE(v.form()["interestrate"].itemIndex, -1);
        emit box->activated(2);  // what the drop-down list reports when the user picks an item
        QCOMPARE(v.form()["interestrate"].text, std::string("2.2"));
        QCOMPARE(box->currentText(), QString("2.2"));
        QCOMPARE(box->currentIndex(), 2);
    }

    void failedFieldCheckKeepsTheFocus_data() {
        QTest::addColumn<bool>("byMouse");
        QTest::newRow("Tab") << false;
        QTest::newRow("click into the next field") << true;
    }
    void failedFieldCheckKeepsTheFocus() {
        QFETCH(bool, byMouse);
        qt::FormView& v = open();
        auto* age = Widget<QLineEdit>(v, "agestring1");
        auto* term = Widget<QLineEdit>(v, "termlength");
        QCOMPARE(focusedName(), QString("agestring1"));
        age->selectAll();
        QTest::keyClicks(age, "120");
        if (byMouse)
            QTest::mouseClick(term, Qt::LeftButton);
        else
            QTest::keyClick(age, Qt::Key_Tab);
        QCoreApplication::processEvents();
        QCOMPARE(services.takeMessages(), std::vector<std::string>{"Maximum Age = 109!"});
        QCOMPARE(v.form().focused(), std::string("agestring1"));
        QTRY_COMPARE(focusedName(), QString("agestring1"));
        // Brought back into the field, its text is selected: typing the correction replaces it.
        if (byMouse) QCOMPARE(age->selectedText(), QString("120"));

        // Fixed, the field lets the focus go.
        age->selectAll();
        QTest::keyClicks(age, "65");
        QTest::keyClick(age, Qt::Key_Tab);
        QTRY_COMPARE(focusedName(), QString("termlength"));
        QVERIFY(services.messages.empty());
    }

    void enterMovesToTheNextControl() {
        qt::FormView& v = open();
        auto* age = Widget<QLineEdit>(v, "agestring1");
        QTest::keyClick(age, Qt::Key_Return);
        QCOMPARE(v.form().focused(), std::string("termlength"));
        QTRY_COMPARE(focusedName(), QString("termlength"));
        QCOMPARE(age->text(), QString("0"));  // swallowed, not typed
    }

    void menusMergeWhileAChildIsActive() {
        app::MainWindow frame(&services);
        frame.show();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        const QStringList subject = frame.menuBarCaptions();
        QCOMPARE(subject.first(), QString("&File"));
        QCOMPARE(subject.mid(subject.size() - 2), (QStringList{"A&bout", "&Window"}));
        QVERIFY(subject.contains("L&ife + Term"));
        // Windows not built into this program are offered but disabled.
        QVERIFY(frame.subjectAction("Life1") && !frame.subjectAction("Life1")->isEnabled());

        qt::FormView* first = frame.openWindow("TViewTestForm");
        QVERIFY(first);
        QCOMPARE(frame.menuBarCaptions(), kChildBar);
        QVERIFY(qobject_cast<QMdiSubWindow*>(first->parentWidget())->isMaximized());

        // The merged File menu follows the model: Save only after a calculation.
        QMenu* file = frame.menuBar()->actions().first()->menu();
        auto saveAction = [&] {
            for (QAction* a : frame.menuBar()->actions().first()->menu()->actions())
                if (a->objectName() == "Save1") return a;
            return static_cast<QAction*>(nullptr);
        };
        QVERIFY(file && saveAction() && !saveAction()->isEnabled());
        QTest::mouseClick(Widget<QPushButton>(*first, "calcbutton"), Qt::LeftButton);
        QVERIFY(saveAction()->isEnabled());

        // A second window of the same class is independent of the first.
        qt::FormView* second = frame.openWindow("TViewTestForm");
        QVERIFY(second && second != first);
        QCOMPARE(frame.openViews().size(), 2);
        auto* secondAge = Widget<QLineEdit>(*second, "agestring1");
        secondAge->selectAll();
        QTest::keyClicks(secondAge, "70");
        QCOMPARE(second->form()["agestring1"].text, std::string("70"));
        QCOMPARE(first->form()["agestring1"].text, std::string("0"));
        QVERIFY(!saveAction()->isEnabled());  // the second window's File menu now

        // "&Menu" closes only the newer window; the older one keeps working and its menus return.
        for (QAction* a : frame.menuBar()->actions())
            if (a->text() == "&Menu") a->trigger();
        QTRY_COMPARE(frame.openViews().size(), 1);
        QCOMPARE(frame.openViews().first(), first);
        QTRY_COMPARE(frame.menuBarCaptions(), kChildBar);
        QTRY_VERIFY(saveAction() && saveAction()->isEnabled());

        // The close box closes the last one: the subject menus come back.
        qobject_cast<QMdiSubWindow*>(first->parentWidget())->close();
        QTRY_COMPARE(frame.openViews().size(), 0);
        QTRY_COMPARE(frame.menuBarCaptions(), subject);
    }

    void anotherCalculatorOpensFromAnyChildAndTheWindowMenuListsThem() {
        app::MainWindow frame(&services);
        frame.resize(1200, 800);
        frame.show();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        qt::FormView* first = frame.openWindow("TViewTestForm");
        QCOMPARE(frame.menuBarCaptions(), kChildBar);
        // Every calculator is in the Calculators menu; E&xit is the child's File menu's.
        const QList<QAction*> calculators = frame.calculatorsMenu()->actions();
        QVERIFY(calculators.contains(frame.subjectAction("Life1")));
        QVERIFY(calculators.contains(frame.subjectAction("About1")));
        QVERIFY(!calculators.contains(frame.subjectAction("Exit1")));

        // Work in it, so the next request makes a second window rather than bringing this one back.
        QTest::mouseClick(Widget<QPushButton>(*first, "calcbutton"), Qt::LeftButton);
        // Minimised, the child keeps the way to the other calculators on the bar.
        auto* firstSub = qobject_cast<QMdiSubWindow*>(first->parentWidget());
        firstSub->showMinimized();
        QCoreApplication::processEvents();
        QVERIFY(frame.menuBarCaptions().contains("Calc&ulators"));

        qt::FormView* second = frame.openWindow("TViewTestForm");
        auto windowEntries = [&] {
            QStringList out;
            for (QAction* a : frame.windowMenu()->actions())
                if (!a->isSeparator() && a->isCheckable() && a->objectName() != "classicColours")
                    out << a->text() + (a->isChecked() ? " *" : "");
            return out;
        };
        // The first holds a calculation never saved: the list marks it changed.
        QCOMPARE(windowEntries(), (QStringList{"&1 View Test*", "&2 View Test *"}));
        // Choosing a window from the list brings it back, also from minimised.
        for (QAction* a : frame.windowMenu()->actions())
            if (a->text() == "&1 View Test*") a->trigger();
        QTRY_COMPARE(frame.area()->activeSubWindow(), firstSub);
        QVERIFY(!firstSub->isMinimized());
        QCOMPARE(windowEntries(), (QStringList{"&1 View Test* *", "&2 View Test"}));

        // Tile shows both side by side; Cascade overlaps them.
        auto* secondSub = qobject_cast<QMdiSubWindow*>(second->parentWidget());
        for (QAction* a : frame.windowMenu()->actions())
            if (a->objectName() == "tile") a->trigger();
        QCoreApplication::processEvents();
        QVERIFY(firstSub->isVisible() && secondSub->isVisible());
        QVERIFY(!firstSub->geometry().intersects(secondSub->geometry()));
        for (QAction* a : frame.windowMenu()->actions())
            if (a->objectName() == "cascade") a->trigger();
        QCoreApplication::processEvents();
        QVERIFY(firstSub->geometry().intersects(secondSub->geometry()));
    }

    void anOpenedCaseIsNamedRememberedAndNotLostUnasked() {
        QTemporaryDir dir;
        const QString path = dir.filePath("smith.qvt");
        app::MainWindow frame(&services);
        frame.show();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        qt::FormView* caseView = frame.openWindow("TViewTestForm");
        auto& calc = static_cast<CalculatorForm&>(caseView->form());
        auto* sub = qobject_cast<QMdiSubWindow*>(caseView->parentWidget());

        // Save offers a name made from the caption, and the title then names the file.
        QTest::mouseClick(Widget<QPushButton>(*caseView, "calcbutton"), Qt::LeftButton);
        services.saveAnswers = {path.toStdString()};
        caseView->chooseMenu("Save1");
        QCOMPARE(services.dialogs.back().proposedName, std::string("View Test.qvt"));
        QCOMPARE(services.caseFilesUsed, std::vector<std::string>{path.toStdString()});
        QTRY_COMPARE(caseView->windowTitle(), QString("View Test - smith.qvt[*]"));
        QVERIFY(!caseView->isWindowModified());
        // The next Save writes the case's own file without asking; Save As asks, offering it.
        const std::size_t dialogsBefore = services.dialogs.size();
        services.saveAnswers = {};
        caseView->chooseMenu("Save1");
        QCOMPARE(services.dialogs.size(), dialogsBefore);
        QCOMPARE(services.caseFilesUsed.size(), std::size_t{2});
        caseView->chooseMenu("SaveAs1");
        QCOMPARE(services.dialogs.size(), dialogsBefore + 1);
        QCOMPARE(services.dialogs.back().proposedName, path.toStdString());

        // A change marks the window; closing asks, and Cancel keeps it open with the change.
        auto* age = Widget<QLineEdit>(*caseView, "agestring1");
        age->selectAll();
        QTest::keyClicks(age, "44");
        QVERIFY(caseView->isWindowModified());
        services.saveChangesAnswers = {form::SaveChanges::Cancel};
        sub->close();
        QCoreApplication::processEvents();
        QCOMPARE(services.questions, std::vector<std::string>{"Save the changes to smith.qvt?"});
        QCOMPARE(frame.openViews().size(), 1);
        QCOMPARE(calc["agestring1"].text, std::string("44"));
        // Typed back as it was, the case is unchanged: nothing to ask.
        age->selectAll();
        QTest::keyClicks(age, "0");
        QVERIFY(!caseView->isWindowModified());

        // The recent files open in the window of their calculator; a changed case asks first, and
        // Save calculates and writes it before the other file comes in.
        const QString other = dir.filePath("jones.qvt");
        QVERIFY(QFile::copy(path, other));
        qt::AddRecentCaseFile(other);
        qt::AddRecentCaseFile(path);
        QMenu* file = frame.fileMenu();
        QVERIFY(file);
        QStringList recent;
        for (QAction* a : file->actions())
            if (a->objectName().startsWith("recentFile")) recent << a->text();
        QCOMPARE(recent, (QStringList{"&1 smith.qvt", "&2 jones.qvt"}));
        QCOMPARE(file->actions().last()->objectName(), QString("Exit1"));
        age->selectAll();
        QTest::keyClicks(age, "50");
        services.saveChangesAnswers = {form::SaveChanges::Save};
        frame.openRecentCaseFile(other);
        QTRY_COMPARE(caseView->windowTitle(), QString("View Test - jones.qvt[*]"));
        QCOMPARE(calc["agestring1"].text, std::string("0"));
        QCOMPARE(frame.openViews().size(), 1);
        // smith.qvt now holds the 50 that was saved on the way.
        QVERIFY(calc.OpenCaseFile(path.toStdString()));
        QCOMPARE(calc["agestring1"].text, std::string("50"));
        // A file that has gone is said so, and leaves the list.
        QFile::remove(other);
        frame.openRecentCaseFile(other);
        QCOMPARE(services.takeMessages(), std::vector<std::string>{"The case file " + other.toStdString() + " is no longer there."});
        QVERIFY(!qt::RecentCaseFiles().contains(QFileInfo(other).absoluteFilePath()));

        // Discard lets the window go.
        age->selectAll();
        QTest::keyClicks(age, "51");
        services.saveChangesAnswers = {form::SaveChanges::Discard};
        sub->close();
        QTRY_COMPARE(frame.openViews().size(), 0);
    }

    void everyWindowOpenedComesToTheFrontAndAnUntouchedOneIsNotCopied() {
        app::MainWindow frame(&services);
        frame.resize(1200, 800);
        frame.show();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        qt::FormView* first = frame.openWindow("TViewTestForm");
        auto* age = Widget<QLineEdit>(*first, "agestring1");
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(age));
        age->selectAll();
        QTest::keyClicks(age, "44");  // the first window holds work now
        // The first window's focus still settling must not take the front back from the new one.
        first->showFocus();
        qt::FormView* second = frame.openWindow("TViewControlsForm");
        QVERIFY(second && second != first);
        QCoreApplication::processEvents();
        QTRY_COMPARE(frame.area()->activeSubWindow(), qobject_cast<QMdiSubWindow*>(second->parentWidget()));
        QTRY_COMPARE(QApplication::focusWidget(), second->widgetFor("digits"));

        // Asked again, an untouched window comes forward instead of a copy; one holding work does not.
        QCOMPARE(frame.openWindow("TViewTestForm") == first, false);
        QCOMPARE(frame.openViews().size(), 3);
        QCOMPARE(frame.openWindow("TViewControlsForm"), second);
        QCOMPARE(frame.openViews().size(), 3);
        QTRY_COMPARE(frame.area()->activeSubWindow(), qobject_cast<QMdiSubWindow*>(second->parentWidget()));
        // Brought back from minimised too.
        qobject_cast<QMdiSubWindow*>(second->parentWidget())->showMinimized();
        frame.area()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(first->parentWidget()));
        QCOMPARE(frame.openWindow("TViewControlsForm"), second);
        QTRY_COMPARE(frame.area()->activeSubWindow(), qobject_cast<QMdiSubWindow*>(second->parentWidget()));
        QVERIFY(!second->parentWidget()->isMinimized());
    }

    void everyWayOfClosingAsksBeforeWorkNeverSavedIsLost() {
        QTemporaryDir dir;
        app::MainWindow frame(&services);
        frame.show();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        qt::FormView* v = frame.openWindow("TViewTestForm");
        auto* sub = qobject_cast<QMdiSubWindow*>(v->parentWidget());
        // Untouched, it is no work: not marked.
        QVERIFY(!v->isWindowModified());
        // Calculated and never saved, it is.
        QTest::mouseClick(Widget<QPushButton>(*v, "calcbutton"), Qt::LeftButton);
        QTRY_VERIFY(v->isWindowModified());
        const std::vector<std::string> asked{"Save the changes to View Test?"};
        auto menuAction = [&](const QString& name) {
            for (QAction* a : frame.menuBar()->actions()) {
                if (a->objectName() == name) return a;
                if (a->menu())
                    for (QAction* b : a->menu()->actions())
                        if (b->objectName() == name) return b;
            }
            return static_cast<QAction*>(nullptr);
        };
        // The close box, Ctrl+W, "&Menu" and ending the program: each asks, Cancel keeps the window.
        const std::vector<std::pair<const char*, std::function<void()>>> ways{
            {"close box", [&] { sub->close(); }},
            {"Ctrl+W", [&] { QTest::keySequence(&frame, QKeySequence(QStringLiteral("Ctrl+W"))); }},
            {"Menu", [&] { menuAction("Menu1")->trigger(); }},
            {"program end", [&] { frame.close(); }},
        };
        for (const auto& [way, close] : ways) {
            services.questions.clear();
            services.saveChangesAnswers = {form::SaveChanges::Cancel};
            close();
            QTest::qWait(20);
            QVERIFY2(services.questions == asked, way);
            QVERIFY2(frame.openViews().size() == 1, way);
            QVERIFY2(frame.isVisible(), way);
        }
        QCOMPARE(menuAction("Exit1")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
        QCOMPARE(menuAction("Open1")->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
        QCOMPARE(menuAction("Save1")->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
        QCOMPARE(menuAction("Print1")->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
        // Save asks where (the case has no file yet), writes it, and the window goes.
        const QString path = dir.filePath("new.qvt");
        services.questions.clear();
        services.saveChangesAnswers = {form::SaveChanges::Save};
        services.saveAnswers = {path.toStdString()};
        sub->close();
        QTRY_COMPARE(frame.openViews().size(), 0);
        QVERIFY(QFileInfo(path).isFile());
        QCOMPARE(services.questions, asked);

        // A typed change alone is work too; Discard lets it go.
        qt::FormView* w = frame.openWindow("TViewTestForm");
        auto* age = Widget<QLineEdit>(*w, "agestring1");
        age->selectAll();
        QTest::keyClicks(age, "5");
        QVERIFY(w->isWindowModified());
        services.saveChangesAnswers = {form::SaveChanges::Discard};
        qobject_cast<QMdiSubWindow*>(w->parentWidget())->close();
        QTRY_COMPARE(frame.openViews().size(), 0);
    }

    void aRadioGroupIsOneTabStopAndTheArrowsCheckWithinIt() {
        qt::FormView& v = open();
        auto* annual = Widget<QRadioButton>(v, "annualbutton");
        auto* monthly = Widget<QRadioButton>(v, "monthlybutton");
        auto* term = Widget<QLineEdit>(v, "termlength");
        QVERIFY(annual->isChecked());
        QCOMPARE(monthly->focusPolicy() & Qt::TabFocus, 0);
        // Tab from the term goes to the checked button, and on past the group.
        term->setFocus();
        v.form().focusByUser("termlength");
        QTest::keyClick(term, Qt::Key_Tab);
        QTRY_COMPARE(focusedName(), QString("annualbutton"));
        QTest::keyClick(annual, Qt::Key_Right);
        QVERIFY(v.form()["monthlybutton"].checked);
        QTRY_COMPARE(focusedName(), QString("monthlybutton"));
        QVERIFY(monthly->isChecked() && !annual->isChecked());
        QVERIFY(monthly->focusPolicy() & Qt::TabFocus);
        QCOMPARE(annual->focusPolicy() & Qt::TabFocus, 0);
        QCOMPARE(Widget<QPushButton>(v, "calcbutton")->text(), QString("Re&calculate"));  // the same Alt+C
        QTest::keyClick(monthly, Qt::Key_Down);  // round to the first again
        QVERIFY(v.form()["annualbutton"].checked);
        QTest::keyClick(annual, Qt::Key_Tab);
        QTRY_COMPARE(focusedName(), QString("interestrate"));
    }

    void mnemonicsTheMenusTakeMoveToAnotherLetter() {
        app::MainWindow frame(&services);
        frame.show();
        qt::FormView* v = frame.openWindow("TViewTestForm");
        // "&Monthly" would answer the Menu menu's Alt+M; "&Calculate" keeps Alt+C.
        QCOMPARE(Widget<QRadioButton>(*v, "monthlybutton")->text(), QString("M&onthly"));
        QCOMPARE(Widget<QRadioButton>(*v, "annualbutton")->text(), QString("&Annual"));
        QCOMPARE(Widget<QPushButton>(*v, "calcbutton")->text(), QString("&Calculate"));
    }

    void aSilentRateServerNeitherFreezesTheProgramNorHoldsItUp() {
        // A server that takes connections and never answers: the three requests wait together, off
        // the window's thread; the window keeps turning its event loop; Cancel ends the wait at once.
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(listener >= 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QVERIFY(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
        QVERIFY(::listen(listener, 8) == 0);
        socklen_t length = sizeof address;
        QVERIFY(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0);
        const std::string base = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/7520Rates/";
        const std::vector<std::string> urls{base + "12016.rate", base + "112015.rate", base + "102015.rate"};

        qt::QtServices desktop;
        int turns = 0;
        QTimer ticking;
        connect(&ticking, &QTimer::timeout, [&] { ++turns; });
        ticking.start(50);
        bool boxSeen = false;
        QTimer::singleShot(900, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "rateProgress" && w->isVisible())
                    if (auto* cancel = w->findChild<QPushButton*>()) {
                        boxSeen = true;
                        QVERIFY(QApplication::overrideCursor());  // busy meanwhile
                        cancel->click();
                    }
        });
        QElapsedTimer clock;
        clock.start();
        const std::vector<form::HttpResult> replies = desktop.httpGetAll(urls);
        const qint64 waited = clock.elapsed();
        ::close(listener);
        QVERIFY(boxSeen);
        QVERIFY2(waited < 3000, qPrintable(QString::number(waited)));  // the read time-out alone is 5 s
        QVERIFY2(turns >= 10, qPrintable(QString::number(turns)));
        QCOMPARE(replies.size(), std::size_t{3});
        for (const form::HttpResult& r : replies) QVERIFY(r.cancelled && !r.ok);
        QVERIFY(!QApplication::overrideCursor());
    }

    void aFieldOrChartTheWindowHidesKeepsItsPlace() {
        // Nothing moves under the pointer when the window hides and shows a field or a chart.
        qt::FormView& v = openControls();
        QWidget* below = v.widgetFor("phone");
        const QPoint at = below->mapTo(&v, QPoint(0, 0));
        v.form()["decimal"].visible = false;
        v.refresh();
        QCoreApplication::processEvents();
        QVERIFY(!v.widgetFor("decimal")->isVisible());
        QCOMPARE(below->mapTo(&v, QPoint(0, 0)), at);
        showPage(1);
        QWidget* chart = v.widgetFor("chart");
        const QRect tabs = v.widgetFor("pages")->geometry();
        v.form()["chart"].visible = false;
        v.refresh();
        QCoreApplication::processEvents();
        QVERIFY(!chart->isVisible());
        QCOMPARE(v.widgetFor("pages")->geometry(), tabs);
    }

    void aFieldThatCannotBeReadGetsTheFocusWithItsTextSelected() {
        qt::FormView& v = open();
        auto* term = Widget<QLineEdit>(v, "termlength");
        term->selectAll();
        QTest::keyClicks(term, "1x");
        QTest::mouseClick(Widget<QPushButton>(v, "calcbutton"), Qt::LeftButton);
        QCOMPARE(services.takeMessages(), std::vector<std::string>{"'1x' is not a valid integer value (term)"});
        QTRY_COMPARE(focusedName(), QString("termlength"));
        QCOMPARE(term->selectedText(), QString("1x"));
        // Emptied, the field is named.
        term->selectAll();
        QTest::keyClick(term, Qt::Key_Delete);
        QTest::mouseClick(Widget<QPushButton>(v, "calcbutton"), Qt::LeftButton);
        QCOMPARE(services.takeMessages(), std::vector<std::string>{"Enter the term."});
        QTRY_COMPARE(focusedName(), QString("termlength"));
    }

    void theThreeMonthElectionLiesOverTheRateBox() {
        services.http = [](const std::string&) { return form::HttpResult{true, 200, "2.2", {}}; };
        view = std::make_unique<qt::FormView>(form::CreateWindow("TViewRateForm", services));
        view->resize(900, 700);
        view->show();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        QWidget* rateBox = view->widgetFor("findratebox");
        QWidget* age = view->widgetFor("agestring1");
        const QPoint ageAt = age->mapTo(view.get(), QPoint(0, 0));
        const int rateBoxHeight = rateBox->height();
        QTest::mouseClick(Widget<QPushButton>(*view, "choosecurrent"), Qt::LeftButton);
        QWidget* election = view->widgetFor("Rate_box");
        QTRY_VERIFY(election->isVisible());
        QCoreApplication::processEvents();
        QCOMPARE(election->geometry().topLeft(), rateBox->geometry().topLeft());
        QCOMPARE(election->width(), rateBox->width());
        // Drawn over the rate box, not beside or below it: nothing of the rate box shows past it.
        QVERIFY(election->geometry().contains(rateBox->geometry()) || election->height() < rateBox->height());
        // The field below moved at most by what the election is taller than the rate box was.
        const int grew = std::max(0, election->height() - rateBoxHeight);
        QVERIFY(age->mapTo(view.get(), QPoint(0, 0)).y() - ageAt.y() <= grew);
    }

    void aWindowOfItsOwnStaysAboveTheFrameAndClosesWithEscape() {
        app::MainWindow frame(&services);
        frame.show();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        qt::FormView* own = frame.openWindow("TViewOwnWindow");
        QVERIFY(own && own->isWindow());
        QCOMPARE(own->windowType(), Qt::Dialog);
        QVERIFY(own->windowHandle() && own->windowHandle()->transientParent() == frame.windowHandle());
        QVERIFY(QTest::qWaitForWindowActive(own));
        QTest::keyClick(Widget<QLineEdit>(*own, "answer"), Qt::Key_Escape);
        QTRY_COMPARE(frame.openViews().size(), 0);
    }

    void closeWindowsClosesEveryWindowOfTheClass() {
        app::MainWindow frame(&services);
        frame.show();
        qt::FormView* first = frame.openWindow("TViewTestForm");
        QVERIFY(first);
        QTest::mouseClick(Widget<QPushButton>(*first, "calcbutton"), Qt::LeftButton);  // work: no longer reused
        QVERIFY(frame.openWindow("TViewTestForm") != first);
        QCOMPARE(frame.openViews().size(), 2);
        QVERIFY(!frame.openWindow("TNoSuchWindow"));
        QCOMPARE(services.takeMessages(), std::vector<std::string>{"The window TNoSuchWindow is not part of this program."});
        frame.closeWindows("tviewtestform");  // class names match without regard to case
        QTRY_COMPARE(frame.openViews().size(), 0);
        QTRY_COMPARE(frame.menuBarCaptions().first(), QString("&File"));
    }

    void fileFiltersTurnIntoQtFilters_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one") << "Life Factors|*.qv2" << "Life Factors (*.qv2)";
        QTest::newRow("two") << "Term|*.tv2|All files|*.*" << "Term (*.tv2);;All files (*.*)";
        QTest::newRow("several patterns") << "Cases|*.qv2;*.qv3" << "Cases (*.qv2 *.qv3)";
        QTest::newRow("empty") << "" << "";
    }
    void fileFiltersTurnIntoQtFilters() {
        QFETCH(QString, filter);
        QFETCH(QString, expected);
        QCOMPARE(qt::ToQtFilter(filter.toStdString()), expected);
    }

    // ---- what the coming windows need ----

    void aDateTypedInFullIsKept_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("kept");
        QTest::newRow("6/15/1950") << "6/15/1950" << QDate(1950, 6, 15);
        QTest::newRow("leading zero") << "06/15/1950" << QDate(1950, 6, 15);
        QTest::newRow("two-digit month") << "12/5/1950" << QDate(1950, 12, 5);
        QTest::newRow("leap day") << "2/29/1944" << QDate(1944, 2, 29);
    }
    void aDateTypedInFullIsKept() {
        // The nearest-age window turned 6/15/1950 into 6/1/1950 and 2/29/1944 into 2/28/1944: the
        // date was edited section by section and checked against the year it still showed.
        QFETCH(QString, typed);
        QFETCH(QDate, kept);
        qt::FormView& v = openControls();
        auto* field = Widget<qt::DateField>(v, "birthdate");
        QLineEdit* text = field->lineEdit();
        QCOMPARE(field->minimumDate(), QDate(1900, 1, 1));
        QCOMPARE(text->text(), QString("1/1/1900"));
        text->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(text->hasFocus());
        text->selectAll();
        QTest::keyClicks(text, typed);
        QCOMPARE(text->text(), typed);
        QTest::keyClick(text, Qt::Key_Return);  // the window's Enter: on to the next field
        QCOMPARE(v.form()["birthdate"].date, (form::Date{kept.year(), kept.month(), kept.day()}));
        QCOMPARE(field->typedDate(), kept);
        QCOMPARE(v.form().focused(), std::string("digits"));
        // The model heard of the complete date only, once.
        QCOMPARE(controls().datesSeen.size(), std::size_t{1});
    }

    void aDateFieldKeepsToTheModel() {
        qt::FormView& v = openControls();
        auto* field = Widget<qt::DateField>(v, "birthdate");
        QLineEdit* text = field->lineEdit();
        // A date the model sets shows in the field.
        v.form()["birthdate"].date = form::Date{1944, 2, 29};
        v.refresh();
        QCOMPARE(text->text(), QString("2/29/1944"));
        // Half a date is not a date: leaving, the field shows the model's date again.
        text->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(text->hasFocus());
        text->selectAll();
        QTest::keyClicks(text, "6/15/19");
        QTest::keyClick(text, Qt::Key_Tab);
        QCOMPARE(v.form()["birthdate"].date, (form::Date{1944, 2, 29}));
        QCOMPARE(text->text(), QString("2/29/1944"));
        QVERIFY(controls().datesSeen.empty());
        // A date before the earliest allowed becomes the earliest.
        text->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(text->hasFocus());
        text->selectAll();
        QTest::keyClicks(text, "5/5/1850");
        QTest::keyClick(text, Qt::Key_Tab);
        QCOMPARE(v.form()["birthdate"].date, (form::Date{1900, 1, 1}));
        QCOMPARE(text->text(), QString("1/1/1900"));
        // Letters and a fifth digit of the year do not go in.
        text->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(text->hasFocus());
        text->selectAll();
        QTest::keyClicks(text, "7x/4/19761");
        QCOMPARE(text->text(), QString("7/4/1976"));
        // A date picked in the calendar.
        field->showCalendar();
        QVERIFY(field->calendar() && field->calendar()->isVisible());
        QCOMPARE(field->calendar()->minimumDate(), QDate(1900, 1, 1));
        emit field->calendar()->clicked(QDate(1960, 3, 3));
        QCOMPARE(v.form()["birthdate"].date, (form::Date{1960, 3, 3}));
        QCOMPARE(text->text(), QString("3/3/1960"));
        QVERIFY(!field->calendar()->isVisible());
    }

    void aKeySwallowedByTheKeyPressHandlerNeverReachesTheField() {
        qt::FormView& v = openControls();
        auto* digits = Widget<QLineEdit>(v, "digits");
        QTest::mouseClick(digits, Qt::LeftButton);
        QTest::keyClicks(digits, "a1b2-");
        QCOMPARE(digits->text(), QString("12"));
        QCOMPARE(v.form()["digits"].text, std::string("12"));
        // Let through, a key lands where the cursor is, as in any editor.
        digits->setCursorPosition(1);
        QTest::keyClick(digits, Qt::Key_9);
        QCOMPARE(digits->text(), QString("192"));
        QCOMPARE(v.form()["digits"].text, std::string("192"));
        QTest::keyClick(digits, Qt::Key_Backspace);
        QCOMPARE(v.form()["digits"].text, std::string("12"));

        // A key the handler changes arrives changed.
        auto* decimal = Widget<QLineEdit>(v, "decimal");
        QTest::mouseClick(decimal, Qt::LeftButton);
        QTest::keyClicks(decimal, "3,5");
        QCOMPARE(decimal->text(), QString("3.5"));
        QCOMPARE(v.form()["decimal"].text, std::string("3.5"));
    }

    void oneRefreshPerUserAction() {
        qt::FormView& v = openControls();
        auto* digits = Widget<QLineEdit>(v, "digits");
        QTest::mouseClick(digits, Qt::LeftButton);
        int before = v.refreshCount();
        QTest::keyClick(digits, Qt::Key_7);  // KeyPress handler, the editor's change, Change: one action
        QCOMPARE(v.refreshCount(), before + 1);
        before = v.refreshCount();
        QTest::keyClick(digits, Qt::Key_Tab);
        QCOMPARE(v.refreshCount(), before + 1);
        before = v.refreshCount();
        QTest::mouseClick(Widget<QCheckBox>(v, "married"), Qt::LeftButton);
        QCOMPARE(v.refreshCount(), before + 1);
        QVERIFY(v.form()["married"].checked);
        QVERIFY(Widget<QCheckBox>(v, "married")->isChecked());
    }

    void aWarningSeesTheResultsAlreadyShown() {
        qt::FormView& v = openControls();
        auto* answer = Widget<QLineEdit>(v, "answer");
        PaintWatcher watcher(answer);
        QString shown;
        QColor colour;
        watching.onMessage = [&] {
            shown = answer->text();
            colour = BaseOf(answer);
        };
        QTest::mouseClick(Widget<QPushButton>(v, "calcbutton"), Qt::LeftButton);
        QCOMPARE(watching.takeMessages(), std::vector<std::string>{"Flunks the test!"});
        QCOMPARE(shown, QString("1,234.56"));
        QCOMPARE(colour, qt::ToQColor(form::colour::White));
        // ... and painted before the box opened.
        QVERIFY(!watcher.painted.isEmpty());
        QCOMPARE(watcher.painted.first(), QString("1,234.56"));
    }

    void tabsSwitchBothWays() {
        qt::FormView& v = openControls();
        auto* tabs = Widget<QTabWidget>(v, "pages");
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(1), QString("Schedule"));
        QCOMPARE(tabs->currentIndex(), 0);
        // The model switches: the tab follows (at the next turn of the event loop).
        v.form().switchPage("pages", 1);
        QTRY_COMPARE(tabs->currentIndex(), 1);
        QCOMPARE(controls().pageChanges, 1);
        // The user switches: the model follows and hears its Change once.
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(0).center());
        QCOMPARE(v.form()["pages"].pageIndex, 0);
        QCOMPARE(controls().pageChanges, 2);
        QCOMPARE(tabs->currentIndex(), 0);
        QVERIFY(Widget<QLineEdit>(v, "digits")->isVisible());
    }

    void aGridShowsItsModelCellsWithoutWalkingThem() {
        qt::FormView& v = openControls();
        showPage(1);
        auto* table = Widget<qt::GridTable>(v, "schedule");
        auto* model = qobject_cast<qt::GridModel*>(table->model());
        QVERIFY(model);
        // Two heading rows make a two-line header; the heading column stays put.
        QCOMPARE(model->rowCount(), 0);
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QString("Column 1\nAmount"));
        QCOMPARE(table->frozenColumns(), 1);

        QTest::mouseClick(Widget<QPushButton>(v, "fillbutton"), Qt::LeftButton);
        QCOMPARE(model->rowCount(), TViewControlsForm::kScheduleRows);
        QCOMPARE(model->data(model->index(9999, 4)).toString(), QString("1000004"));
        QCOMPARE(model->data(model->index(0, 1), Qt::ForegroundRole).value<QBrush>().color(), QColor(0, 0, 128));
        QVERIFY(table->frozenView()->isVisible());
        QCOMPARE(table->frozenView()->columnWidth(0), table->columnWidth(0));
        // Widths follow colWidths (in proportion), and no heading is cut.
        QVERIFY(table->columnWidth(4) > table->columnWidth(1));
        QVERIFY(table->columnWidth(0) >= table->horizontalHeader()->fontMetrics().horizontalAdvance("Column 0"));

        // Painting asks for the cells on screen only.
        QTest::qWait(150);  // the window settles: layout, scroll bars, painting
        const std::uint64_t afterFill = model->cellReads();
        QVERIFY2(afterFill > 0 && afterFill < 2000, qPrintable(QString::number(afterFill)));
        // Nothing changed: a refresh reads nothing and repaints nothing.
        v.refresh();
        QTest::qWait(50);
        QCOMPARE(model->cellReads(), afterFill);
        // One cell changed: the grid shows it.
        QTest::mouseClick(Widget<QPushButton>(v, "changeonebutton"), Qt::LeftButton);
        QCOMPARE(model->data(model->index(0, 2)).toString(), QString("changed"));
        table->repaint();
        QVERIFY(model->cellReads() - afterFill < 2000);
        // Scrolling to the end shows the last rows.
        table->scrollToBottom();
        QCoreApplication::processEvents();
        QCOMPARE(table->rowAt(table->viewport()->height() - 2), TViewControlsForm::kScheduleRows - 1);
    }

    void aChartDrawsItsSeriesAndRedrawsOnlyWhenTheyChange() {
        qt::FormView& v = openControls();
        showPage(1);
        auto* chartView = Widget<QChartView>(v, "chart");
        QVERIFY(chartView->chart()->series().isEmpty());
        report::Chart data;
        data.currency = true;
        data.categories = {"1", "2", "3"};
        data.series = {{"Paid", report::SeriesStyle::Bars, 0xE0882B, {100, 100, 100}},
                       {"Balance", report::SeriesStyle::Line, 0x1F4E9A, {900, 800, -50}}};
        v.form()["chart"].setChart(data);
        v.refresh();
        const QList<QAbstractSeries*> series = chartView->chart()->series();
        QCOMPARE(series.size(), 2);
        auto* line = qobject_cast<QLineSeries*>(series[0]);
        QVERIFY(line);
        QCOMPARE(line->count(), 3);
        QCOMPARE(line->at(2).y(), -50.0);
        // The value axis has the printed chart's round ticks and dollar labels.
        auto* y = qobject_cast<QCategoryAxis*>(chartView->chart()->axes(Qt::Vertical).front());
        QVERIFY(y);
        QCOMPARE(y->categoriesLabels().front(), QString("-$200"));
        QCOMPARE(y->categoriesLabels().back(), QString("$1,000"));
        // Unchanged, the chart is left as drawn.
        v.refresh();
        QCOMPARE(chartView->chart()->series().front(), series.front());
        // Forty years do not fit a label each: every 2nd, 5th or 10th is shown, the last among
        // them, and none is cut short.
        data.categories.clear();
        for (int year = 1; year <= 40; ++year) data.categories.push_back(std::to_string(year));
        data.series = {{"Paid", report::SeriesStyle::Bars, 0xE0882B, std::vector<double>(40, 100)}};
        v.form()["chart"].setChart(data);
        v.refresh();
        auto* x = qobject_cast<QCategoryAxis*>(chartView->chart()->axes(Qt::Horizontal).front());
        QVERIFY(x);
        const QStringList labels = x->categoriesLabels();
        QVERIFY2(labels.size() > 1 && labels.size() < 40, qPrintable(labels.join(' ')));
        QCOMPARE(labels.back(), QString("40"));
        // Emptied, nothing is drawn.
        v.form()["chart"].setChart({});
        v.refresh();
        QVERIFY(chartView->chart()->series().isEmpty());
    }

    void headingColumnsLineUpWithTheirRowsWhenFilledOnAHiddenPage() {
        qt::FormView& v = openControls();
        auto* table = Widget<qt::GridTable>(v, "schedule");
        // Filled while its page is not showing, as a calculation fills the schedule of another page.
        v.form().fire("fillbuttonClick");
        v.refresh();
        showPage(1);
        QTest::qWait(50);
        QTableView* frozen = table->frozenView();
        QVERIFY(frozen->isVisible());
        QVERIFY(frozen->horizontalHeader()->isVisible());
        QCOMPARE(frozen->viewport()->mapTo(table, QPoint(0, 0)).y(), table->viewport()->mapTo(table, QPoint(0, 0)).y());
    }

    void editableGridCellsReachTheModel() {
        qt::FormView& v = openControls();
        showPage(1);
        auto* table = Widget<qt::GridTable>(v, "entries");
        auto* model = qobject_cast<qt::GridModel*>(table->model());
        QCOMPARE(model->rowCount(), 3);
        QVERIFY(model->flags(model->index(1, 1)) & Qt::ItemIsEditable);
        // Selecting a cell is the model's SelectCell; typing into it, its SetEditText.
        table->setFocus(Qt::MouseFocusReason);
        table->setCurrentIndex(model->index(1, 2));
        QCOMPARE(controls().cellsSelected.back(), (std::pair<int, int>{2, 2}));
        QTest::keyClick(table, Qt::Key_4);  // typing opens the cell's editor
        QTRY_VERIFY(table->editing());
        QWidget* editor = QApplication::focusWidget();
        QVERIFY(editor && editor != table);
        QTest::keyClicks(editor, "2");
        QTest::keyClick(editor, Qt::Key_Return);  // the cell is committed at the next turn of the event loop
        QTRY_COMPARE(controls().cellsEdited, std::vector<std::string>{"42"});
        QCOMPARE(v.form()["entries"].cell(2, 2), std::string("42"));
        QCOMPARE(model->data(model->index(1, 2)).toString(), QString("42"));
        // The model moves the current cell: the grid follows.
        v.form()["entries"].col = 1;
        v.form()["entries"].row = 3;
        v.refresh();
        QCOMPARE(table->currentIndex(), model->index(2, 1));
    }

    void checkBoxesAndMaskedEdits() {
        qt::FormView& v = openControls();
        auto* married = Widget<QCheckBox>(v, "married");
        QCOMPARE(married->text(), QString("Married"));
        v.form().setChecked("married", true);
        v.refresh();
        QVERIFY(married->isChecked());
        QTest::mouseClick(married, Qt::LeftButton);
        QVERIFY(!v.form()["married"].checked);
        QVERIFY(!married->isChecked());

        auto* phone = Widget<QLineEdit>(v, "phone");
        QCOMPARE(phone->inputMask(), QString("999-9999"));
        QTest::mouseClick(phone, Qt::LeftButton);
        phone->home(false);
        QTest::keyClicks(phone, "5551234");
        QCOMPARE(v.form()["phone"].text, std::string("555-1234"));
    }

    void toolbarPicturesFollowTheFrameAction() {
        qt::FormView& v = openControls();
        // Both buttons say "Open File"; the pictures follow what they do.
        const QImage open = Widget<QToolButton>(v, "BitBtn1")->icon().pixmap(16).toImage();
        const QImage save = Widget<QToolButton>(v, "BitBtn2")->icon().pixmap(16).toImage();
        QVERIFY(!open.isNull() && !save.isNull());
        QVERIFY(open != save);
    }

    void fontsFollowTheDesktop() {
        qt::FormView& v = openControls();
        const QFont base = QApplication::font();
        QVERIFY(base.pointSizeF() > 0);  // points: the desktop's DPI applies
        auto* heading = v.findChild<QLabel*>("heading");
        QVERIFY(heading);
        QVERIFY(heading->font().bold());
        QVERIFY(heading->font().pointSizeF() > base.pointSizeF() * 1.3);
        QCOMPARE(Widget<QLineEdit>(v, "digits")->font().pointSizeF(), base.pointSizeF());
        // The window is sky blue, the stale result silver, as painted.
        QCOMPARE(PaintedAt(&v, QPoint(2, v.height() - 3)), qt::ToQColor(form::colour::SkyBlue));
        auto* answer = Widget<QLineEdit>(v, "answer");
        QCOMPARE(PaintedAt(answer, QPoint(answer->width() / 2, answer->height() / 2)), qt::ToQColor(form::colour::Silver));
    }

    void aDarkDesktopGivesDarkWindowsUnlessClassicColoursAreAskedFor() {
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
        dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
        dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
        dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
        dark.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
        dark.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
        auto restyle = [&](bool classic, const QPalette& desktop) {
            qt::SetDesktopLook(classic, desktop);
            qobject_cast<QApplication*>(QCoreApplication::instance())->setStyleSheet(qt::ApplicationStyleSheet(QApplication::font()));
        };
        const QPalette light = QApplication::palette();
        restyle(false, dark);
        qt::FormView& v = openControls();
        QTest::qWait(20);
        const QColor window = PaintedAt(&v, QPoint(2, v.height() - 3));
        QVERIFY2(window.lightness() < 100, qPrintable(window.name()));
        auto* answer = Widget<QLineEdit>(v, "answer");
        const QColor stale = PaintedAt(answer, QPoint(answer->width() / 2, answer->height() / 2));
        QVERIFY2(stale.lightness() < 128 && stale != qt::ToQColor(form::colour::Silver), qPrintable(stale.name()));
        view.reset();
        // Classic colours asked for: sky blue on any desktop.
        restyle(true, dark);
        qt::FormView& c = openControls();
        QCOMPARE(PaintedAt(&c, QPoint(2, c.height() - 3)), qt::ToQColor(form::colour::SkyBlue));
        view.reset();
        restyle(true, light);
    }

    void f1AsksForTheFocusedFieldsTopic() {
        qt::FormView& v = open();
        QTest::keyClick(Widget<QLineEdit>(v, "agestring1"), Qt::Key_F1);
        QCOMPARE(services.helpShown.size(), std::size_t{1});
        QCOMPARE(services.helpShown.front().second, 20);
    }

    void aFigureTheWindowWritesIsShownWholeWhateverTheFieldsLimit() {
        qt::FormView& v = open();
        auto* term = Widget<QLineEdit>(v, "termlength");  // takes three characters
        v.form().setText("termlength", "123.456");
        v.refresh();
        QCOMPARE(term->text(), QString("123.456"));
        // Typed, the field keeps to its limit again.
        term->setFocus();
        term->selectAll();
        QTest::keyClicks(term, "98765");
        QCOMPARE(v.form()["termlength"].text, std::string("987"));
    }

    void fieldsBesideTheirRadioButtonsLineUpWithLabelledFields() {
        view = std::make_unique<qt::FormView>(form::CreateWindow("TViewUnknownsForm", services));
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        auto x = [&](const char* name) { return view->widgetFor(name)->mapTo(view.get(), QPoint()).x(); };
        QCOMPARE(x("ratefield"), x("principalfield"));
        QCOMPARE(x("ratefield"), x("labelled"));
        // The "%" stays beside its field, not past the widest field of the column.
        const int afterRate = x("ratefield") + view->widgetFor("ratefield")->width();
        QVERIFY(x("percentlabel") > afterRate);
        QVERIFY(x("percentlabel") < afterRate + view->fontMetrics().height());
    }

    void aPopupMenuOpensBesideTheToolbarAndGivesTheItemChosen() {
        qt::FormView& v = open();
        const std::vector<form::MenuItem> items = {{"first", "&First", false, true, 0, {}},
                                                   {"second", "&Second", true, true, 0, {}}};
        QPoint shownAt;
        QStringList captions;
        bool firstEnabled = true;
        // The menu is modal: it is looked at and answered from inside its own event loop.
        QTimer::singleShot(100, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            shownAt = menu->pos();
            for (QAction* a : menu->actions()) captions << a->text();
            firstEnabled = menu->actions().front()->isEnabled();
            menu->setActiveAction(menu->actions().back());
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QCOMPARE(v.form().services().choosePopupItem(items, 10, 40), std::optional<std::string>("second"));
        QCOMPARE(captions, (QStringList{"&First", "&Second"}));
        QVERIFY(!firstEnabled);
        QCOMPARE(shownAt, v.mapToGlobal(QPoint(10, 40)));

        QTimer::singleShot(100, [] {
            if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
        });
        QCOMPARE(v.form().services().choosePopupItem(items, 10, 40), std::optional<std::string>());
    }
};

int main(int argc, char* argv[]) {
    // The recent files and the last folder go to a scratch folder, never the user's own settings.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QApplication app(argc, argv);
    qt::ApplyApplicationStyle(app);  // the look the program has
    ViewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "view_test.moc"
