// The generic view against a small window declared here: what the user does in the widgets must
// reach the model as its actions, and what the model decides (stale results, a field check that
// keeps the focus) must show in the widgets. The main window's menu merging is checked with the
// same window opened as MDI children.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "app/main_window.h"
#include "shell/form/calculator.h"
#include "shell/form/registry.h"
#include "shell/qt/form_view.h"
#include "shell/qt/qt_services.h"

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
    }
};
ARVALE_REGISTER_WINDOW(TViewTestForm, "");

template <typename W>
W* Widget(qt::FormView& view, const char* name) {
    auto* w = qobject_cast<W*>(view.widgetFor(name));
    if (!w) qFatal("no widget %s", name);
    return w;
}

QColor BaseOf(QWidget* w) { return w->palette().color(QPalette::Active, QPalette::Base); }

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

private slots:
    void init() { services = form::RecordingServices{}; }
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
        QCOMPARE(calc->text(), QString("&Recalculate"));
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
        QCOMPARE(subject.first(), QString("E&xit"));
        QCOMPARE(subject.last(), QString("&About"));
        QVERIFY(subject.contains("Life + Term"));
        // Windows not built into this program are offered but disabled.
        QVERIFY(frame.subjectAction("Life1") && !frame.subjectAction("Life1")->isEnabled());

        qt::FormView* first = frame.openWindow("TViewTestForm");
        QVERIFY(first);
        QCOMPARE(frame.menuBarCaptions(), (QStringList{"&File", "&Menu", "&Help"}));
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
        QTRY_COMPARE(frame.menuBarCaptions(), (QStringList{"&File", "&Menu", "&Help"}));
        QTRY_VERIFY(saveAction() && saveAction()->isEnabled());

        // The close box closes the last one: the subject menus come back.
        qobject_cast<QMdiSubWindow*>(first->parentWidget())->close();
        QTRY_COMPARE(frame.openViews().size(), 0);
        QTRY_COMPARE(frame.menuBarCaptions(), subject);
    }

    void closeWindowsClosesEveryWindowOfTheClass() {
        app::MainWindow frame(&services);
        frame.show();
        QVERIFY(frame.openWindow("TViewTestForm") && frame.openWindow("TViewTestForm"));
        QVERIFY(!frame.openWindow("TNoSuchWindow"));
        QCOMPARE(services.takeMessages(), std::vector<std::string>{"The window TNoSuchWindow is not part of this program."});
        frame.closeWindows("tviewtestform");  // class names match without regard to case
        QTRY_COMPARE(frame.openViews().size(), 0);
        QTRY_COMPARE(frame.menuBarCaptions().first(), QString("E&xit"));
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

    void f1AsksForTheFocusedFieldsTopic() {
        qt::FormView& v = open();
        QTest::keyClick(Widget<QLineEdit>(v, "agestring1"), Qt::Key_F1);
        QCOMPARE(services.helpShown.size(), std::size_t{1});
        QCOMPARE(services.helpShown.front().second, 20);
    }
};

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    ViewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "view_test.moc"
