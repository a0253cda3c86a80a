// Every registered window in the real frame, as a user meets it: it opens in front with the focus in
// a field, untouched (closing it asks nothing), with no two controls or menu items a keyboard user
// reaches at once answering one Alt+letter, and each group of radio buttons a single Tab stop.

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "app/main_window.h"
#include "shell/form/calculator.h"
#include "shell/form/registry.h"
#include "shell/qt/form_view.h"

namespace arvale::app {
namespace {

// The letter after a single "&", lower case; null when the text has none.
QChar Mnemonic(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&') continue;
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        return text[i + 1].toLower();
    }
    return {};
}

// Each menu level: no two visible items answer one letter.
void CheckMenu(QMenu* menu, const QString& path, std::set<QMenu*>& seen) {
    if (!menu || !seen.insert(menu).second) return;
    emit menu->aboutToShow();  // the recent files and the open windows are filled in here
    std::map<QChar, QString> used;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() || !a->isVisible()) continue;
        if (const QChar m = Mnemonic(a->text()); !m.isNull()) {
            const auto [it, fresh] = used.emplace(m, a->text());
            EXPECT_TRUE(fresh) << qPrintable(path) << ": '" << qPrintable(it->second) << "' and '"
                               << qPrintable(a->text()) << "' both answer " << qPrintable(QString(m));
        }
        CheckMenu(a->menu(), path + " > " + a->text(), seen);
    }
}

void CheckMenuBar(QMenuBar* bar, const QString& where) {
    std::map<QChar, QString> used;
    std::set<QMenu*> seen;
    for (QAction* a : bar->actions()) {
        if (a->isSeparator() || !a->isVisible()) continue;
        if (const QChar m = Mnemonic(a->text()); !m.isNull()) {
            const auto [it, fresh] = used.emplace(m, a->text());
            EXPECT_TRUE(fresh) << qPrintable(where) << ": '" << qPrintable(it->second) << "' and '"
                               << qPrintable(a->text()) << "' both answer " << qPrintable(QString(m));
        }
        CheckMenu(a->menu(), where + " > " + a->text(), seen);
    }
}

// The notebook page a widget is on (nullptr: the window body).
const QWidget* PageOf(const QWidget* w) {
    for (const QWidget* p = w; p; p = p->parentWidget())
        if (p->parentWidget() && qobject_cast<const QStackedWidget*>(p->parentWidget()) &&
            qobject_cast<const QTabWidget*>(p->parentWidget()->parentWidget()))
            return p;
    return nullptr;
}

struct Answer {
    QChar letter;
    const QWidget* page;
    QString text;
};

// What answers an Alt+letter in the window: buttons, labels of fields, group boxes, tabs.
std::vector<Answer> WindowMnemonics(const qt::FormView& view) {
    std::vector<Answer> out;
    auto add = [&](const QString& text, const QWidget* at) {
        if (const QChar m = Mnemonic(text); !m.isNull()) out.push_back({m, PageOf(at), text});
    };
    for (const QWidget* w : view.findChildren<QWidget*>()) {
        if (const auto* b = qobject_cast<const QAbstractButton*>(w); b && !qobject_cast<const QToolButton*>(w))
            add(b->text(), w);
        else if (const auto* l = qobject_cast<const QLabel*>(w); l && l->buddy())
            add(l->text(), w);
        else if (const auto* g = qobject_cast<const QGroupBox*>(w))
            add(g->title(), w);
        else if (const auto* t = qobject_cast<const QTabWidget*>(w))
            for (int i = 0; i < t->count(); ++i) add(t->tabText(i), w);
    }
    return out;
}

TEST(DesktopWindows, EveryWindowOpensInFrontUntouchedAndAnswersEachKeyOnce) {
    form::RecordingServices services;
    MainWindow frame(&services);
    frame.resize(1280, 800);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    CheckMenuBar(frame.menuBar(), QStringLiteral("frame"));

    for (const auto& wc : form::Registry::instance().all()) {
        SCOPED_TRACE(wc.className);
        qt::FormView* view = frame.openWindow(wc.className);
        ASSERT_TRUE(view);
        QTest::qWait(20);
        QCoreApplication::processEvents();
        auto* sub = qobject_cast<QMdiSubWindow*>(view->parentWidget());
        if (sub) EXPECT_EQ(frame.area()->activeSubWindow(), sub);
        // The focus is where the window says, in one of its own fields.
        QWidget* focus = QApplication::focusWidget();
        const std::string& target = view->form().focused();
        EXPECT_FALSE(target.empty());
        QWidget* expected = view->widgetFor(target);
        EXPECT_TRUE(focus && expected && (focus == expected || expected->isAncestorOf(focus)))
            << "focus on " << (focus ? qPrintable(focus->objectName()) : "nothing") << ", model " << target;
        // Opened and shown, nothing is the user's work yet.
        EXPECT_FALSE(view->form().modified());

        // One answer per letter: the menu bar's, then the window body's against everything, and a
        // page's against its own page.
        std::map<QChar, QString> bar;
        for (QAction* a : frame.menuBar()->actions())
            if (const QChar m = Mnemonic(a->text()); !m.isNull() && a->isVisible()) bar[m] = a->text();
        const std::vector<Answer> answers = WindowMnemonics(*view);
        for (std::size_t i = 0; i < answers.size(); ++i) {
            const Answer& a = answers[i];
            if (sub) EXPECT_FALSE(bar.count(a.letter)) << qPrintable(a.text) << " against the menu " << qPrintable(bar[a.letter]);
            for (std::size_t j = i + 1; j < answers.size(); ++j) {
                const Answer& b = answers[j];
                if (a.letter == b.letter && (a.page == b.page || !a.page || !b.page))
                    ADD_FAILURE() << wc.className << ": '" << qPrintable(a.text) << "' and '" << qPrintable(b.text)
                                  << "' both answer Alt+" << qPrintable(QString(a.letter));
            }
        }
        CheckMenuBar(frame.menuBar(), QString::fromStdString(wc.className));

        // A group of radio buttons with a button checked is one Tab stop.
        std::map<std::string, int> stops;
        std::set<std::string> checkedGroups;
        const form::Form& model = view->form();
        for (const auto& c : model.controls())
            if (c->kind == form::ControlKind::RadioButton && c->checked && model.isUsable(*c))
                checkedGroups.insert(c->radioGroup);
        for (const auto& c : model.controls()) {
            if (c->kind != form::ControlKind::RadioButton || !checkedGroups.count(c->radioGroup) || !model.isUsable(*c))
                continue;
            const QWidget* w = view->widgetFor(c->name);
            if (w && (w->focusPolicy() & Qt::TabFocus)) ++stops[c->radioGroup];
        }
        for (const auto& [group, n] : stops) EXPECT_EQ(n, 1) << "radio group " << group;

        if (sub) sub->close();
        else view->close();
        QCoreApplication::processEvents();
        EXPECT_TRUE(services.questions.empty());
        services.questions.clear();
    }
    QTRY_COMPARE(frame.openViews().size(), 0);
}

}  // namespace
}  // namespace arvale::app
