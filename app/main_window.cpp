/*
 * Builds the program's main frame: a multiple-document area that paints the product artwork behind
 * its children, a menu bar and a set of windows opened from the registry. The menu bar switches
 * between two states. When no child is active it shows the subject menus built from MainMenu().
 * When a child is active it shows that child's model menus, followed by a shared Calculators menu
 * and the Window menu. The switch is driven by the area's subWindowActivated signal and by each
 * view's formClosed signal. `views_` tracks every window opened here, and `activeView_` tracks the
 * child whose menus are shown. Case files are opened from the frame's File menu, the recent-file
 * list or the command line; each goes into a window of the calculator the file belongs to. Closing
 * the frame or ending the desktop session asks every window first, and a single refusal keeps
 * everything open.
 */
#include "app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QSessionManager>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>

#include "app/main_menu.h"
#include "app/rate_server_setting.h"
#include "rates/learnt_rates.h"
#include "rates/rate_client.h"
#include "shell/form/calculator.h"
#include "shell/form/casefile.h"
#include "shell/form/registry.h"
#include "shell/qt/form_view.h"
#include "shell/qt/qt_services.h"
#include "shell/qt/user_settings.h"

namespace arvale::app {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Case-insensitive equality, compared byte by byte, so "Life1" and "LIFE1" match; strings of
// different lengths never match. It is used for class names and case-file extensions.
bool SameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The cast to unsigned char keeps std::tolower defined for bytes above 127.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Falls back to the primary screen when the widget has none yet; with no screen at all the widget
// stays where it is.
void CentreOnScreen(QWidget* w) {
    QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    // The frame geometry includes the title bar, so the whole decorated window is centred, not
    // just its client area.
    QRect frame = w->frameGeometry();
    frame.moveCenter(available.center());
    w->move(frame.topLeft());
}

}  // namespace

// ---- artwork ----

QPixmap ProductArtwork(const QSize& size) {
    // A transparent fill lets the area outside the rounded card show whatever lies beneath the
    // pixmap.
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0.5, 0.5, size.width() - 1.0, size.height() - 1.0);

    QLinearGradient sky(r.topLeft(), r.bottomLeft());
    sky.setColorAt(0, QColor(20, 52, 104));
    sky.setColorAt(1, QColor(52, 112, 168));
    QPainterPath card;
    card.addRoundedRect(r, 14, 14);
    p.fillPath(card, sky);
    p.setPen(QPen(QColor(236, 214, 150), 2));
    p.drawPath(card);

    // A row of columns on steps: the house that estate planning protects.
    const double w = r.width();
    // Vertical offsets are written in units of a 257-high drawing. For the 64 x 46 icon,
    // r.height() is 45, so u is about 0.175 and the roof peak sits about 19.6 px above baseY,
    // which is 27.9.
    const double u = r.height() / 257.0;  // drawn at 361 x 257, scaled to the size asked for
    const double baseY = r.height() * 0.62;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(236, 214, 150));
    QPolygonF roof;
    roof << QPointF(w * 0.30, baseY - 78 * u) << QPointF(w * 0.50, baseY - 112 * u) << QPointF(w * 0.70, baseY - 78 * u);
    p.drawPolygon(roof);
    p.drawRect(QRectF(w * 0.29, baseY - 80 * u, w * 0.42, 6 * u));
    for (int i = 0; i < 5; ++i) {
        // Five columns are spaced evenly from 0.315w to 0.685w, with a step of 0.37w / 4; at w =
        // 63 the step is about 5.8 px.
        const double x = w * 0.315 + i * (w * 0.37 / 4.0);
        p.drawRect(QRectF(x - 5 * u, baseY - 72 * u, 10 * u, 62 * u));
    }
    p.drawRect(QRectF(w * 0.27, baseY - 10 * u, w * 0.46, 6 * u));
    p.drawRect(QRectF(w * 0.25, baseY - 4 * u, w * 0.50, 6 * u));

    QFont title(QStringLiteral("Arial"));
    title.setBold(true);
    // The title is 19% of the height, truncated to whole pixels: 46 gives 8 px and 86 gives 16 px.
    title.setPixelSize(static_cast<int>(size.height() * 0.19));
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, baseY + 4 * u, w, size.height() * 0.22), Qt::AlignCenter, QStringLiteral("Arvale"));

    // Only pictures at least 150 px tall get the tagline, so neither the 46-high icon nor the
    // 86-high About picture carries it.
    if (size.height() >= 150) {  // too small to read on an icon
        QFont tag(QStringLiteral("Arial"));
        tag.setPixelSize(static_cast<int>(size.height() * 0.056));
        p.setFont(tag);
        p.setPen(QColor(236, 214, 150));
        p.drawText(QRectF(0, baseY + size.height() * 0.24, w, size.height() * 0.1), Qt::AlignCenter,
                   QStringLiteral("Estate, Gift and Charitable Planning  \u2022  2016"));
    }
    return pixmap;
}

// The artwork is drawn once, at ProductArtwork's default size, and the same pixmap is reused on
// every paint.
FrameArea::FrameArea(QWidget* parent) : QMdiArea(parent), artwork_(ProductArtwork()) {
    setBackground(qt::ShownColour(form::colour::SkyBlue));
    // With both scroll bars off, the background and its centred artwork never scroll.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// The base class paints first, so the artwork lies on top of the sky-blue background. The artwork
// is then moved by the difference between the viewport centre and its own centre.
void FrameArea::paintEvent(QPaintEvent* event) {
    QMdiArea::paintEvent(event);
    QPainter p(viewport());
    const QRect target(QPoint(0, 0), artwork_.size());
    p.drawPixmap(target.translated(viewport()->rect().center() - target.center()), artwork_);
}

// ---- main window ----

MainWindow::MainWindow(form::Services* services) {
    // Without services from the caller, the frame owns a QtServices whose callbacks lead back into
    // this window. The callbacks capture this, and they are destroyed together with it as a
    // member.
    if (!services) {
        ownServices_ = std::make_unique<qt::QtServices>();
        ownServices_->onOpenWindow = [this](const std::string& c) { openWindow(c); };
        ownServices_->onCloseWindows = [this](const std::string& c) { closeWindows(c); };
        ownServices_->onExit = [this] { exitProgram(); };
        ownServices_->onOpenCase = [this](const std::string& path) { return openCaseFile(QString::fromStdString(path)); };
        services = ownServices_.get();
    }
    // Services passed in by the caller are used but not owned.
    services_ = services;

    setObjectName(QStringLiteral("Main"));
    setWindowTitle(QString::fromUtf8(kMainCaption));
    // The frame and its windows use the application font: the desktop's size and DPI.
    setWindowIcon(QIcon(ProductArtwork(QSize(64, 46))));

    area_ = new FrameArea(this);
    setCentralWidget(area_);
    // This signal is what swaps the menu bar between the subject menus and the active child's
    // menus.
    connect(area_, &QMdiArea::subWindowActivated, this, &MainWindow::onSubWindowActivated);

    // The order matters: showSubjectMenus appends windowMenu_'s action, so the Window menu must
    // already exist.
    buildSubjectMenus();
    buildWindowMenu();
    showSubjectMenus();
#ifndef QT_NO_SESSIONMANAGER
    // The desktop session ending asks about unsaved cases as closing the frame does.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        // A session that cannot interact with the user cannot ask, so nothing is checked and the
        // data request is not released here.
        if (!manager.allowsInteraction()) return;
        // The list is copied because answering a window's question can run events that change
        // views_.
        const QList<QPointer<qt::FormView>> asked = views_;
        for (const QPointer<qt::FormView>& v : asked) {
            if (!v || v->confirmClose()) continue;
            // After one refusal, forgetCloseAnswer is called on every window still alive, and the
            // session's shutdown is cancelled.
            for (const QPointer<qt::FormView>& w : asked)
                if (w) w->forgetCloseAnswer();
            manager.cancel();
            break;
        }
        // Reached both after a cancellation and after every window agreed.
        manager.release();
    });
#endif
    // Sized so that the client area below the menu bar is 1171 x 524.
    resize(1171, 524 + menuBar()->sizeHint().height());
}

MainWindow::~MainWindow() {
    // Set first so that activation signals and openWindow calls arriving during teardown do
    // nothing.
    exiting_ = true;
    // The windows hold pointers to the services: take them down while the services still exist,
    // and before the frame's own members go.
    disconnect(area_, nullptr, this, nullptr);
    const QList<QPointer<qt::FormView>> views = views_;
    // Only windows parented directly to the frame (the non-MDI ones) are deleted here; the MDI
    // children go with area_.
    for (const QPointer<qt::FormView>& v : views)
        if (v && v->parentWidget() == this) delete v.data();
    delete area_;
    area_ = nullptr;
}

// Every caption in an entry's path except the last names a menu, keyed by the captions joined with
// '\x1f'. For example, {"Gifts","Life","Life1"} uses the keys "Gifts\x1f" and "Gifts\x1fLife\x1f".
// Entries that share a prefix therefore share menus, and each menu is created only once.
void MainWindow::buildSubjectMenus() {
    QList<QAction*> frameCommands;  // the website and the About box: not calculators
    std::map<std::string, QMenu*> menus;  // by the joined path of captions
    for (const MainMenuEntry& entry : MainMenu()) {
        QMenu* parentMenu = nullptr;
        std::string key;
        for (std::size_t i = 0; i + 1 < entry.path.size(); ++i) {
            key += entry.path[i] + '\x1f';
            // A reference into the map, so that a newly created menu is stored under its key.
            QMenu*& menu = menus[key];
            if (!menu) {
                menu = new QMenu(Q(entry.path[i]), this);
                if (parentMenu)
                    parentMenu->addMenu(menu);
                else
                    subjectActions_ << menu->menuAction();
            }
            parentMenu = menu;
        }
        auto* action = new QAction(Q(entry.path.back()), this);
        action->setObjectName(Q(entry.itemName));
        if (parentMenu)
            parentMenu->addAction(action);
        else
            subjectActions_ << action;
        // Keyed by item name; a repeated name keeps the action created last.
        itemActions_[entry.itemName] = action;

        switch (entry.command) {
        case MenuCommand::Exit:
            action->setShortcut(QKeySequence::Quit);
            connect(action, &QAction::triggered, this, [this] { close(); });
            // Exit and its menu are remembered so that Open and the recent files can be inserted
            // before it.
            subjectExit_ = action;
            subjectFileMenu_ = parentMenu;
            break;
        case MenuCommand::Website:
            connect(action, &QAction::triggered, this, [this] { services_->openUrl(rates::HomePageUrl()); });
            frameCommands << action;
            break;
        case MenuCommand::About:
            connect(action, &QAction::triggered, this, [this] { showAbout(); });
            frameCommands << action;
            break;
        case MenuCommand::OpenWindow: {
            // Windows not built into this program stay visible but disabled.
            action->setEnabled(form::Registry::instance().find(entry.className) != nullptr);
            const std::string className = entry.className;
            connect(action, &QAction::triggered, this, [this, className] { openWindow(className); });
            break;
        }
        }
    }

    // The frame's File menu: Open finds the calculator from the file; the recent case files come
    // before E&xit when it opens.
    if (subjectFileMenu_) {
        subjectFileMenu_->setObjectName(QStringLiteral("frameFileMenu"));
        auto* open = new QAction(tr("&Open..."), subjectFileMenu_);
        open->setObjectName(QStringLiteral("frameOpen"));
        open->setShortcut(QKeySequence::Open);
        connect(open, &QAction::triggered, this, [this] { chooseAndOpenCaseFile(); });
        // Open goes directly above Exit; the recent files are later inserted above Exit too, which
        // places them after Open.
        subjectFileMenu_->insertAction(subjectExit_, open);
        // The recent-file items are rebuilt each time the menu is about to open, so the list is
        // always current.
        connect(subjectFileMenu_, &QMenu::aboutToShow, this, [this] { frameFileMenu(); });
    }

    // The same menus in one, for the menu bar of a child: the child's File menu has E&xit.
    calculatorsMenu_ = new QMenu(tr("Calc&ulators"), this);
    calculatorsMenu_->setObjectName(QStringLiteral("calculatorsMenu"));
    bool separated = false;
    for (QAction* a : subjectActions_) {
        if (subjectFileMenu_ && a == subjectFileMenu_->menuAction()) continue;
        if (frameCommands.contains(a) && !separated) {
            calculatorsMenu_->addSeparator();
            separated = true;
        }
        calculatorsMenu_->addAction(a);
    }
}

void MainWindow::buildWindowMenu() {
    windowMenu_ = new QMenu(tr("&Window"), this);
    windowMenu_->setObjectName(QStringLiteral("windowMenu"));
    // Cascade and Tile are enabled or disabled in updateWindowMenu, according to whether the area
    // has any children.
    cascadeAction_ = windowMenu_->addAction(tr("&Cascade"), this, [this] { area_->cascadeSubWindows(); });
    cascadeAction_->setObjectName(QStringLiteral("cascade"));
    tileAction_ = windowMenu_->addAction(tr("&Tile"), this, [this] { area_->tileSubWindows(); });
    tileAction_->setObjectName(QStringLiteral("tile"));
    // The classic sky-blue colours whatever the desktop's theme; the look is chosen at start.
    QAction* classic = windowMenu_->addAction(tr("C&lassic Colours"));
    classic->setObjectName(QStringLiteral("classicColours"));
    classic->setCheckable(true);
    // The saved choice is only read here and written on toggle; the look itself changes only at
    // the next start.
    classic->setChecked(QSettings(QStringLiteral("Arvale"), QStringLiteral("Arvale"))
                            .value(QStringLiteral("appearance/colours"))
                            .toString() == QLatin1String("classic"));
    connect(classic, &QAction::toggled, this, [this](bool on) {
        QSettings(QStringLiteral("Arvale"), QStringLiteral("Arvale"))
            .setValue(QStringLiteral("appearance/colours"), on ? QStringLiteral("classic") : QStringLiteral("desktop"));
        services_->message(form::MessageKind::Information,
                           on ? "Arvale shows its classic colours from the next time it starts."
                              : "Arvale follows the desktop's colours from the next time it starts.");
    });
    windowMenu_->addSeparator();
    // The list of open windows is rebuilt every time the menu opens.
    connect(windowMenu_, &QMenu::aboutToShow, this, &MainWindow::updateWindowMenu);
    updateWindowMenu();
}

QMenu* MainWindow::windowMenu() {
    updateWindowMenu();
    return windowMenu_;
}

// The window items from the last opening are removed and deleted later, since one of them may be
// the action still being handled.
void MainWindow::updateWindowMenu() {
    for (QAction* a : windowActions_) {
        windowMenu_->removeAction(a);
        a->deleteLater();
    }
    windowActions_.clear();
    const bool children = !area_->subWindowList().isEmpty();
    cascadeAction_->setEnabled(children);
    tileAction_->setEnabled(children);
    int n = 0;
    for (qt::FormView* view : openViews()) {
        ++n;
        QString title = view->windowTitle();
        // The "[*]" placeholder becomes "*" for a modified window and vanishes otherwise. A
        // literal '&' is doubled so it is not taken as a mnemonic.
        title.replace(QLatin1String("[*]"), view->isWindowModified() ? QStringLiteral("*") : QString());
        title.replace(u'&', QLatin1String("&&"));
        // Only the first nine windows get a numbered accelerator: a modified "Trust [*]" in first
        // place becomes "&1 Trust *", and the tenth window shows its bare title.
        const QString caption = n < 10 ? QStringLiteral("&%1 %2").arg(n).arg(title) : title;
        QAction* a = windowMenu_->addAction(caption);
        a->setCheckable(true);
        auto* sub = qobject_cast<QMdiSubWindow*>(view->parentWidget());
        // An MDI child is checked when its sub-window is the area's active one; a window of its
        // own is checked when it is the active window.
        a->setChecked(sub ? sub == area_->activeSubWindow() : view->isActiveWindow());
        // The guard lets the action do nothing if its window has closed since the menu was built.
        QPointer<qt::FormView> guard = view;
        connect(a, &QAction::triggered, this, [this, guard] {
            if (!guard) return;
            if (auto* s = qobject_cast<QMdiSubWindow*>(guard->parentWidget())) {
                if (s->isMinimized()) s->showNormal();
                area_->setActiveSubWindow(s);
            } else {
                guard->raise();
                guard->activateWindow();
            }
        });
        windowActions_ << a;
    }
}

// Returns the active child's File menu with fresh recent files, or nullptr when the child has no
// File menu.
QMenu* MainWindow::fileMenu() {
    updateRecentFiles();
    return fileMenu_;
}

QMenu* MainWindow::frameFileMenu() {
    if (subjectFileMenu_) fillRecentFiles(subjectFileMenu_, subjectRecent_, subjectExit_);
    return subjectFileMenu_;
}

// The last action that is not a recent-file item is taken as Exit, and the list is inserted above
// it. With no such action, nothing is added.
void MainWindow::updateRecentFiles() {
    if (!fileMenu_) return;
    const QList<QAction*> items = fileMenu_->actions();
    QAction* exit = nullptr;  // E&xit stays last
    for (QAction* a : items)
        if (!recentActions_.contains(a)) exit = a;
    fillRecentFiles(fileMenu_, recentActions_, exit);
}

// Replaces the previous recent-file actions with a separator, one numbered item per file and a
// closing separator, all inserted above before. Nothing is added when the list is empty or there
// is no anchor.
void MainWindow::fillRecentFiles(QMenu* menu, QList<QAction*>& actions, QAction* before) {
    for (QAction* a : actions) {
        menu->removeAction(a);
        a->deleteLater();
    }
    actions.clear();
    const QStringList files = qt::RecentCaseFiles();
    if (files.isEmpty() || !before) return;
    auto* separator = new QAction(menu);
    separator->setSeparator(true);
    menu->insertAction(before, separator);
    actions << separator;
    int n = 0;
    for (const QString& file : files) {
        ++n;
        QString name = QFileInfo(file).fileName();
        name.replace(u'&', QLatin1String("&&"));
        // Unlike the Window menu, every recent file gets a number as its accelerator.
        auto* a = new QAction(QStringLiteral("&%1 %2").arg(n).arg(name), menu);
        a->setObjectName(QStringLiteral("recentFile%1").arg(n));
        a->setToolTip(file);
        a->setStatusTip(file);
        connect(a, &QAction::triggered, this, [this, file] { openRecentCaseFile(file); });
        menu->insertAction(before, a);
        actions << a;
    }
    auto* after = new QAction(menu);
    after->setSeparator(true);
    menu->insertAction(before, after);
    actions << after;
}

void MainWindow::chooseAndOpenCaseFile() {
    form::FileDialog d;
    // The dialog is used for opening, so it must not ask about overwriting.
    d.confirmOverwrite = false;
    const std::optional<std::string> path = services_->chooseOpenFile(d);
    if (path) openCaseFile(QString::fromStdString(*path));
}

// Returns false when the file is missing, its calculator cannot be determined, the window cannot
// be opened, or the form is not a calculator; otherwise it returns what the calculator's
// OpenCaseFile returned. An untouched window of the same class is reused by openWindow.
bool MainWindow::openCaseFile(const QString& path) {
    if (!QFileInfo(path).isFile()) {
        services_->message(form::MessageKind::Error, "There is no case file " + path.toStdString() + ".");
        return false;
    }
    const std::string file = path.toStdString();
    const std::optional<std::string> className = form::ClassForCaseFile(file);
    if (!className) {
        services_->message(form::MessageKind::Error,
                           "Arvale cannot tell which calculator " + QFileInfo(path).fileName().toStdString() +
                               " belongs to.");
        return false;
    }
    qt::FormView* view = openWindow(*className);
    if (!view) return false;
    bool opened = false;
    if (auto* calc = dynamic_cast<form::CalculatorForm*>(&view->form()))
        view->run([&] { opened = calc->OpenCaseFile(file); });
    return opened;
}

// A recent file that has disappeared is dropped from the list before the error is shown.
void MainWindow::openRecentCaseFile(const QString& path) {
    if (!QFileInfo(path).isFile()) {
        qt::RemoveRecentCaseFile(path);
        services_->message(form::MessageKind::Error, "The case file " + path.toStdString() + " is no longer there.");
        return;
    }
    const std::string file = path.toStdString();
    const std::string extension = QFileInfo(path).suffix().toStdString();
    // When the active child is a calculator whose case-file extension matches the file's suffix,
    // compared case-insensitively, the file opens in that window instead of a new one. For
    // example, a "gft" calculator takes "x.GFT".
    if (activeView_) {
        auto* calc = dynamic_cast<form::CalculatorForm*>(&activeView_->form());
        if (calc && !calc->caseFile.extension.empty() && SameText(calc->caseFile.extension, extension)) {
            activeView_->run([calc, file] { calc->OpenCaseFile(file); });
            return;
        }
    }
    const std::optional<std::string> className = form::ClassForCaseFile(file);
    if (!className) {
        services_->message(form::MessageKind::Error,
                           "Arvale cannot tell which calculator " + QFileInfo(path).fileName().toStdString() +
                               " belongs to.");
        return;
    }
    qt::FormView* view = openWindow(*className);
    if (!view) return;
    if (auto* calc = dynamic_cast<form::CalculatorForm*>(&view->form()))
        view->run([calc, file] { calc->OpenCaseFile(file); });
}

// The holder's deletion also removes the child's menus, which are tied to its destroyed signal.
// Clearing activeView_ makes the next activation rebuild the child menus.
void MainWindow::showSubjectMenus() {
    if (childMenuHolder_) childMenuHolder_->deleteLater();
    childActions_.clear();
    fileMenu_ = nullptr;
    recentActions_.clear();
    activeView_ = nullptr;
    // The shared actions are only detached from the bar, not deleted, so they can be added back
    // here.
    menuBar()->clear();
    for (QAction* a : subjectActions_) menuBar()->addAction(a);
    menuBar()->addAction(windowMenu_->menuAction());
}

// Recurses into submenus. A submenu's action is recorded under the item's name as well, so
// updateChildMenus can disable or hide the whole submenu.
void MainWindow::addChildMenuItems(QMenu* menu, const std::vector<form::MenuItem>& items) {
    for (const form::MenuItem& item : items) {
        if (item.caption == "-") {
            menu->addSeparator();
            continue;
        }
        if (!item.items.empty()) {
            QMenu* sub = menu->addMenu(Q(item.caption));
            addChildMenuItems(sub, item.items);
            childActions_[item.name] = sub->menuAction();
            continue;
        }
        QAction* action = menu->addAction(Q(item.caption));
        action->setObjectName(Q(item.name));
        if (!item.shortcut.empty()) action->setShortcut(QKeySequence(Q(item.shortcut)));
        childActions_[item.name] = action;
        // The view is captured as a guard, so an action outliving its window does nothing when
        // triggered.
        QPointer<qt::FormView> view = activeView_;
        const std::string name = item.name;
        connect(action, &QAction::triggered, this, [view, name] {
            if (view) view->chooseMenu(name);
        });
    }
}

// Top-level actions belong to a fresh holder object, and parentless submenus are deleted when the
// holder is destroyed. Deleting the previous holder therefore clears the last child's menus.
void MainWindow::showChildMenus(qt::FormView* view) {
    if (childMenuHolder_) childMenuHolder_->deleteLater();
    childActions_.clear();
    menuBar()->clear();
    activeView_ = view;
    auto* holder = new QObject(this);
    childMenuHolder_ = holder;
    QPointer<qt::FormView> guard = view;
    fileMenu_ = nullptr;
    bool frameMenusAdded = false;
    for (const form::MenuItem& item : view->form().menu) {
        if (item.caption.empty()) continue;  // items that only reserve a menu group
        // The calculators and the Window menu follow the child's File menu (its group 0).
        if (item.group != 0 && !frameMenusAdded) {
            menuBar()->addAction(calculatorsMenu_->menuAction());
            menuBar()->addAction(windowMenu_->menuAction());
            frameMenusAdded = true;
        }
        QAction* top = nullptr;
        if (item.items.empty()) {
            top = new QAction(Q(item.caption), holder);
            if (!item.shortcut.empty()) top->setShortcut(QKeySequence(Q(item.shortcut)));
            const std::string name = item.name;
            connect(top, &QAction::triggered, this, [guard, name] {
                if (guard) guard->chooseMenu(name);
            });
        } else {
            auto* menu = new QMenu(Q(item.caption));
            // The menu has no parent, so its lifetime is tied to the holder.
            connect(holder, &QObject::destroyed, menu, &QObject::deleteLater);
            addChildMenuItems(menu, item.items);
            top = menu->menuAction();
            // The first group-0 submenu is taken as the child's File menu, which receives the
            // recent files.
            if (!fileMenu_ && item.group == 0) {
                fileMenu_ = menu;
                recentActions_.clear();  // they went with the last child's File menu
                connect(menu, &QMenu::aboutToShow, this, &MainWindow::updateRecentFiles);
            }
        }
        top->setObjectName(Q(item.name));
        childActions_[item.name] = top;
        menuBar()->addAction(top);
    }
    if (!frameMenusAdded) {
        menuBar()->addAction(calculatorsMenu_->menuAction());
        menuBar()->addAction(windowMenu_->menuAction());
    }
    // Recent files and enabled, visible and caption states are applied right away, not only on the
    // first change.
    updateRecentFiles();
    updateChildMenus();
}

// Walks the model's menu tree depth first and copies each item's enabled, visible and caption
// state onto the action of the same name. Items with no action, such as top-level entries with
// blank captions, are skipped, and separators keep their text.
void MainWindow::updateChildMenus() {
    if (!activeView_) return;
    std::vector<const form::MenuItem*> stack;
    for (const auto& item : activeView_->form().menu) stack.push_back(&item);
    while (!stack.empty()) {
        const form::MenuItem* item = stack.back();
        stack.pop_back();
        for (const auto& sub : item->items) stack.push_back(&sub);
        auto it = childActions_.find(item->name);
        if (it == childActions_.end()) continue;
        it->second->setEnabled(item->enabled);
        it->second->setVisible(item->visible);
        if (item->caption != "-") it->second->setText(Q(item->caption));
    }
}

void MainWindow::onSubWindowActivated(QMdiSubWindow* sub) {
    if (exiting_) return;
    // A null or non-form sub-window means the frame itself lost activation.
    auto* view = sub ? qobject_cast<qt::FormView*>(sub->widget()) : nullptr;
    if (!view) {
        // The frame itself losing activation (a message box, a calendar window) keeps the
        // current child and its menus; only a frame without children gets the subject menus back.
        QMdiSubWindow* current = area_->currentSubWindow();
        auto* still = current ? qobject_cast<qt::FormView*>(current->widget()) : nullptr;
        if (!still || still->form().closed()) showSubjectMenus();
        return;
    }
    // Re-activating the current child, or one already closed, would rebuild identical menus or
    // menus of a dead model.
    if (view == activeView_ || view->form().closed()) return;
    showChildMenus(view);
    view->activate();
}

void MainWindow::onViewClosed(qt::FormView* view) {
    // The closed view is removed from views_ whether or not its menus are the ones shown.
    views_.removeAll(QPointer<qt::FormView>(view));
    if (view != activeView_) return;
    showSubjectMenus();
    // Another child may take over once the closing one is gone.
    QTimer::singleShot(0, this, [this] {
        // Deferred so that the closing window has left the area; the check on activeView_ skips
        // the work if something else has already taken over.
        if (!activeView_ && !exiting_) onSubWindowActivated(area_->activeSubWindow());
    });
}

// Raises a child or a window of its own and gives it focus, then repeats once after the current
// event.
void MainWindow::bringToFront(qt::FormView* view) {
    auto raiseIt = [this, view] {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(view->parentWidget())) {
            // A minimised child is restored maximised, since MDI children are shown maximised when
            // they open.
            if (sub->isMinimized()) sub->showMaximized();
            area_->setActiveSubWindow(sub);
            raise();
            activateWindow();
        } else {
            view->show();
            view->raise();
            view->activateWindow();
        }
        view->showFocus();
    };
    raiseIt();
    // Once more when the event that asked for it is over: a menu closing hands the focus back to
    // the window it came from, which would bring that one forward again.
    QPointer<qt::FormView> guard = view;
    QTimer::singleShot(0, this, [guard, raiseIt] {
        if (guard && !guard->form().closed()) raiseIt();
    });
}

// Returns an existing window instead of opening a copy when a window of the same class, compared
// case-insensitively, is still open and untouched. For a calculator this means no last case file
// and no case changes; any other form must be unmodified. Otherwise it returns nullptr after
// showing a message when the frame is exiting or creation throws or fails.
qt::FormView* MainWindow::openWindow(const std::string& className) {
    if (exiting_) return nullptr;
    // A window of the calculator already open without a case and untouched comes forward instead
    // of another copy of it.
    for (const QPointer<qt::FormView>& v : views_) {
        if (!v || v->form().closed() || !SameText(v->form().className(), className)) continue;
        auto* calc = dynamic_cast<form::CalculatorForm*>(&v->form());
        if (calc ? calc->lastCaseFile.empty() && !calc->caseModified() : !v->form().modified()) {
            bringToFront(v);
            return v;
        }
    }
    std::unique_ptr<form::Form> form;
    try {
        form = form::CreateWindow(className, *services_);
    } catch (const std::exception& e) {
        services_->message(form::MessageKind::Error, e.what());
        return nullptr;
    }
    if (!form) {
        services_->message(form::MessageKind::Error, "The window " + className + " is not part of this program.");
        return nullptr;
    }
    const bool mdi = form->mdiChild;
    // The frame's menus answer Alt+U (Calc&ulators) and Alt+W (&Window) beside the window's own.
    auto* view = new qt::FormView(std::move(form), nullptr, mdi ? QStringLiteral("uw") : QString());
    views_ << view;
    connect(view, &qt::FormView::formClosed, this, [this, view] { onViewClosed(view); });
    // Model changes refresh the menu bar only for the child whose menus are shown.
    connect(view, &qt::FormView::modelChanged, this, [this, view] {
        if (view == activeView_) updateChildMenus();
    });
    if (mdi) {
        QMdiSubWindow* sub = area_->addSubWindow(view);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->setWindowIcon(windowIcon());
        // Ctrl+W is the window's "&Menu" item (which asks before work is lost, as the close box
        // does): the child's own system menu gives the key up.
        if (QMenu* system = sub->systemMenu())
            for (QAction* a : system->actions()) {
                // Ctrl+W is removed from every action of the sub-window's system menu, and any
                // other keys on those actions are kept.
                QList<QKeySequence> keys = a->shortcuts();
                if (keys.removeAll(QKeySequence(Qt::CTRL | Qt::Key_W)) > 0) a->setShortcuts(keys);
            }
        sub->showMaximized();
        area_->setActiveSubWindow(sub);
        // Adding and activating the sub-window may already have emitted the activation signal; the
        // direct call covers the case where it did not.
        if (activeView_ != view) onSubWindowActivated(sub);
        bringToFront(view);
    } else {
        // A window of its own that stays above the frame while it is open (a dialog's place for
        // the window manager), without holding up the frame.
        view->setParent(this, Qt::Dialog);
        view->setAttribute(Qt::WA_DeleteOnClose);
        // Layouts settle only once the window is shown; size it to its controls after that.
        view->show();
        // Sized only after show(), once the layouts have settled, and then fixed at that size.
        view->adjustSize();
        view->setFixedSize(view->size());  // a single, non-sizeable border
        CentreOnScreen(view);
        view->activate();
        bringToFront(view);
    }
    return view;
}

// Closes every window of the class, compared case-insensitively. The list is copied because each
// close can remove entries from views_ through onViewClosed.
void MainWindow::closeWindows(const std::string& className) {
    const QList<QPointer<qt::FormView>> views = views_;
    for (const QPointer<qt::FormView>& v : views) {
        if (!v || !SameText(v->form().className(), className)) continue;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(v->parentWidget()))
            sub->close();
        else
            v->close();
    }
}

// Leaves out destroyed views and views whose model has closed.
QList<qt::FormView*> MainWindow::openViews() const {
    QList<qt::FormView*> out;
    for (const QPointer<qt::FormView>& v : views_)
        if (v && !v->form().closed()) out << v.data();
    return out;
}

// Lists visible top-level menu-bar items only, skipping separators.
QStringList MainWindow::menuBarCaptions() const {
    QStringList out;
    for (QAction* a : menuBar()->actions())
        if (a->isVisible() && !a->isSeparator()) out << a->text();
    return out;
}

// Returns nullptr for an item name MainMenu() never listed.
QAction* MainWindow::subjectAction(const std::string& itemName) const {
    auto it = itemActions_.find(itemName);
    return it == itemActions_.end() ? nullptr : it->second;
}

// The box is centred after show(), once its frame geometry is known. It deletes itself on close.
void MainWindow::showAbout() {
    auto* box = new AboutBox(this, [this](const QString& url) { openUrl(url); });
    box->show();
    CentreOnScreen(box);
}

// Links are opened through the services, never directly by Qt.
void MainWindow::openUrl(const QString& url) { services_->openUrl(url.toStdString()); }

void MainWindow::exitProgram() {
    // Called from inside a window's handler: let the handler finish before the windows go.
    QTimer::singleShot(0, this, [this] { close(); });
}

// The windows are asked in turn, and after the first refusal the rest are not asked. Once all
// agree, every window is closed and the application quits.
void MainWindow::closeEvent(QCloseEvent* event) {
    // Every window holding a changed case asks first; one Cancel keeps the program, and every
    // window, open.
    const QList<QPointer<qt::FormView>> asked = views_;
    for (const QPointer<qt::FormView>& v : asked) {
        if (!v || v->confirmClose()) continue;
        for (const QPointer<qt::FormView>& w : asked)
            if (w) w->forgetCloseAnswer();
        event->ignore();
        return;
    }
    // Set before the views close, so activation signals raised by their closing are ignored.
    exiting_ = true;
    const QList<QPointer<qt::FormView>> views = views_;
    for (const QPointer<qt::FormView>& v : views)
        if (v) v->close();  // each model runs its FormClose
    event->accept();
    // Quitting is posted, so the close event finishes first.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

// ---- About ----

AboutBox::AboutBox(QWidget* parent, std::function<void(const QString&)> openLink) : QWidget(parent, Qt::Dialog) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("About"));

    auto* layout = new QVBoxLayout(this);
    // A fixed-size constraint makes the window match its contents and stops the user from resizing
    // it.
    layout->setSizeConstraint(QLayout::SetFixedSize);  // a dialog border: not sizeable
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(ProductArtwork(QSize(120, 86)));
    row->addWidget(icon, 0, Qt::AlignTop);

    // No address of anyone's in particular: the rate server this copy uses, which is also where the
    // rate pages the windows open come from.
    const QString serverAddress = QString::fromStdString(rates::RateServerBase());
    auto* text = new QLabel(this);
    text->setObjectName(QStringLiteral("aboutText"));
    text->setTextFormat(Qt::RichText);
    text->setText(QStringLiteral("<p style='font-size:large'><b>Arvale 2016</b></p>"
                                 "<p>Estate, gift and charitable planning calculators.</p>"
                                 "<p>Section 7520 rates from the rate server at<br><a href=\"%1\">%2</a></p><p>%3.</p>")
                      .arg(QString::fromStdString(rates::HomePageUrl()).toHtmlEscaped(), serverAddress.toHtmlEscaped(),
                           QString::fromStdString(rates::RateCoverageText()).toHtmlEscaped()));
    // With a callback, links go through it (the frame sends them to services_->openUrl); without
    // one, Qt opens them itself.
    if (openLink)
        connect(text, &QLabel::linkActivated, this, [openLink](const QString& link) { openLink(link); });
    else
        text->setOpenExternalLinks(true);
    row->addWidget(text, 1);
    layout->addLayout(row);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKButton"));
    // Where the rates come from: a setting of the program, reached from here.
    QPushButton* server = buttons->addButton(tr("Rate &Server..."), QDialogButtonBox::ActionRole);
    server->setObjectName(QStringLiteral("rateServerButton"));
    // Each click creates a new dialog parented to the About box, shown without blocking.
    connect(server, &QPushButton::clicked, this, [this] { (new RateServerDialog(this))->show(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QWidget::close);
    layout->addWidget(buttons);
}

}  // namespace arvale::app
