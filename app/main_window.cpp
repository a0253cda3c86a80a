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

bool SameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

void CentreOnScreen(QWidget* w) {
    QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    QRect frame = w->frameGeometry();
    frame.moveCenter(available.center());
    w->move(frame.topLeft());
}

}  // namespace

// ---- artwork ----

QPixmap ProductArtwork(const QSize& size) {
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
    const double u = r.height() / 257.0;  // drawn at 361 x 257, scaled to the size asked for
    const double baseY = r.height() * 0.62;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(236, 214, 150));
    QPolygonF roof;
    roof << QPointF(w * 0.30, baseY - 78 * u) << QPointF(w * 0.50, baseY - 112 * u) << QPointF(w * 0.70, baseY - 78 * u);
    p.drawPolygon(roof);
    p.drawRect(QRectF(w * 0.29, baseY - 80 * u, w * 0.42, 6 * u));
    for (int i = 0; i < 5; ++i) {
        const double x = w * 0.315 + i * (w * 0.37 / 4.0);
        p.drawRect(QRectF(x - 5 * u, baseY - 72 * u, 10 * u, 62 * u));
    }
    p.drawRect(QRectF(w * 0.27, baseY - 10 * u, w * 0.46, 6 * u));
    p.drawRect(QRectF(w * 0.25, baseY - 4 * u, w * 0.50, 6 * u));

    QFont title(QStringLiteral("Arial"));
    title.setBold(true);
    title.setPixelSize(static_cast<int>(size.height() * 0.19));
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, baseY + 4 * u, w, size.height() * 0.22), Qt::AlignCenter, QStringLiteral("Arvale"));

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

FrameArea::FrameArea(QWidget* parent) : QMdiArea(parent), artwork_(ProductArtwork()) {
    setBackground(qt::ToQColor(form::colour::SkyBlue));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void FrameArea::paintEvent(QPaintEvent* event) {
    QMdiArea::paintEvent(event);
    QPainter p(viewport());
    const QRect target(QPoint(0, 0), artwork_.size());
    p.drawPixmap(target.translated(viewport()->rect().center() - target.center()), artwork_);
}

// ---- main window ----

MainWindow::MainWindow(form::Services* services) {
    if (!services) {
        ownServices_ = std::make_unique<qt::QtServices>();
        ownServices_->onOpenWindow = [this](const std::string& c) { openWindow(c); };
        ownServices_->onCloseWindows = [this](const std::string& c) { closeWindows(c); };
        ownServices_->onExit = [this] { exitProgram(); };
        services = ownServices_.get();
    }
    services_ = services;

    setObjectName(QStringLiteral("Main"));
    setWindowTitle(QString::fromUtf8(kMainCaption));
    // The frame and its windows use the application font: the desktop's size and DPI.
    setWindowIcon(QIcon(ProductArtwork(QSize(64, 46))));

    area_ = new FrameArea(this);
    setCentralWidget(area_);
    connect(area_, &QMdiArea::subWindowActivated, this, &MainWindow::onSubWindowActivated);

    buildSubjectMenus();
    buildWindowMenu();
    showSubjectMenus();
    resize(1171, 524 + menuBar()->sizeHint().height());
}

MainWindow::~MainWindow() {
    exiting_ = true;
    // The windows hold pointers to the services: take them down while the services still exist,
    // and before the frame's own members go.
    disconnect(area_, nullptr, this, nullptr);
    const QList<QPointer<qt::FormView>> views = views_;
    for (const QPointer<qt::FormView>& v : views)
        if (v && v->parentWidget() == this) delete v.data();
    delete area_;
    area_ = nullptr;
}

void MainWindow::buildSubjectMenus() {
    QList<QAction*> frameCommands;  // the website and the About box: not calculators
    std::map<std::string, QMenu*> menus;  // by the joined path of captions
    for (const MainMenuEntry& entry : MainMenu()) {
        QMenu* parentMenu = nullptr;
        std::string key;
        for (std::size_t i = 0; i + 1 < entry.path.size(); ++i) {
            key += entry.path[i] + '\x1f';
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
        itemActions_[entry.itemName] = action;

        switch (entry.command) {
        case MenuCommand::Exit:
            connect(action, &QAction::triggered, this, [this] { close(); });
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

    // The same menus in one, for the menu bar of a child: the child's File menu has E&xit.
    calculatorsMenu_ = new QMenu(tr("Calc&ulators"), this);
    calculatorsMenu_->setObjectName(QStringLiteral("calculatorsMenu"));
    bool separated = false;
    for (QAction* a : subjectActions_) {
        if (a == itemActions_["Exit1"]) continue;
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
    cascadeAction_ = windowMenu_->addAction(tr("&Cascade"), this, [this] { area_->cascadeSubWindows(); });
    cascadeAction_->setObjectName(QStringLiteral("cascade"));
    tileAction_ = windowMenu_->addAction(tr("&Tile"), this, [this] { area_->tileSubWindows(); });
    tileAction_->setObjectName(QStringLiteral("tile"));
    windowMenu_->addSeparator();
    connect(windowMenu_, &QMenu::aboutToShow, this, &MainWindow::updateWindowMenu);
    updateWindowMenu();
}

QMenu* MainWindow::windowMenu() {
    updateWindowMenu();
    return windowMenu_;
}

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
        title.replace(QLatin1String("[*]"), view->isWindowModified() ? QStringLiteral("*") : QString());
        title.replace(u'&', QLatin1String("&&"));
        const QString caption = n < 10 ? QStringLiteral("&%1 %2").arg(n).arg(title) : title;
        QAction* a = windowMenu_->addAction(caption);
        a->setCheckable(true);
        auto* sub = qobject_cast<QMdiSubWindow*>(view->parentWidget());
        a->setChecked(sub ? sub == area_->activeSubWindow() : view->isActiveWindow());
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

QMenu* MainWindow::fileMenu() {
    updateRecentFiles();
    return fileMenu_;
}

void MainWindow::updateRecentFiles() {
    if (!fileMenu_) return;
    for (QAction* a : recentActions_) {
        fileMenu_->removeAction(a);
        a->deleteLater();
    }
    recentActions_.clear();
    const QStringList files = qt::RecentCaseFiles();
    const QList<QAction*> items = fileMenu_->actions();
    if (files.isEmpty() || items.isEmpty()) return;
    QAction* before = items.back();  // E&xit stays last
    auto* separator = new QAction(fileMenu_);
    separator->setSeparator(true);
    fileMenu_->insertAction(before, separator);
    recentActions_ << separator;
    int n = 0;
    for (const QString& file : files) {
        ++n;
        QString name = QFileInfo(file).fileName();
        name.replace(u'&', QLatin1String("&&"));
        auto* a = new QAction(QStringLiteral("&%1 %2").arg(n).arg(name), fileMenu_);
        a->setObjectName(QStringLiteral("recentFile%1").arg(n));
        a->setToolTip(file);
        a->setStatusTip(file);
        connect(a, &QAction::triggered, this, [this, file] { openRecentCaseFile(file); });
        fileMenu_->insertAction(before, a);
        recentActions_ << a;
    }
    auto* after = new QAction(fileMenu_);
    after->setSeparator(true);
    fileMenu_->insertAction(before, after);
    recentActions_ << after;
}

void MainWindow::openRecentCaseFile(const QString& path) {
    if (!QFileInfo(path).isFile()) {
        qt::RemoveRecentCaseFile(path);
        services_->message(form::MessageKind::Error, "The case file " + path.toStdString() + " is no longer there.");
        return;
    }
    const std::string file = path.toStdString();
    const std::string extension = QFileInfo(path).suffix().toStdString();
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

void MainWindow::showSubjectMenus() {
    if (childMenuHolder_) childMenuHolder_->deleteLater();
    childActions_.clear();
    fileMenu_ = nullptr;
    recentActions_.clear();
    activeView_ = nullptr;
    menuBar()->clear();
    for (QAction* a : subjectActions_) menuBar()->addAction(a);
    menuBar()->addAction(windowMenu_->menuAction());
}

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
        childActions_[item.name] = action;
        QPointer<qt::FormView> view = activeView_;
        const std::string name = item.name;
        connect(action, &QAction::triggered, this, [view, name] {
            if (view) view->chooseMenu(name);
        });
    }
}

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
            const std::string name = item.name;
            connect(top, &QAction::triggered, this, [guard, name] {
                if (guard) guard->chooseMenu(name);
            });
        } else {
            auto* menu = new QMenu(Q(item.caption));
            connect(holder, &QObject::destroyed, menu, &QObject::deleteLater);
            addChildMenuItems(menu, item.items);
            top = menu->menuAction();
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
    updateRecentFiles();
    updateChildMenus();
}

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
    auto* view = sub ? qobject_cast<qt::FormView*>(sub->widget()) : nullptr;
    if (!view) {
        // The frame itself losing activation (a message box, a calendar window) keeps the
        // current child and its menus; only a frame without children gets the subject menus back.
        QMdiSubWindow* current = area_->currentSubWindow();
        auto* still = current ? qobject_cast<qt::FormView*>(current->widget()) : nullptr;
        if (!still || still->form().closed()) showSubjectMenus();
        return;
    }
    if (view == activeView_ || view->form().closed()) return;
    showChildMenus(view);
    view->activate();
}

void MainWindow::onViewClosed(qt::FormView* view) {
    views_.removeAll(QPointer<qt::FormView>(view));
    if (view != activeView_) return;
    showSubjectMenus();
    // Another child may take over once the closing one is gone.
    QTimer::singleShot(0, this, [this] {
        if (!activeView_ && !exiting_) onSubWindowActivated(area_->activeSubWindow());
    });
}

qt::FormView* MainWindow::openWindow(const std::string& className) {
    if (exiting_) return nullptr;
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
    auto* view = new qt::FormView(std::move(form));
    views_ << view;
    connect(view, &qt::FormView::formClosed, this, [this, view] { onViewClosed(view); });
    connect(view, &qt::FormView::modelChanged, this, [this, view] {
        if (view == activeView_) updateChildMenus();
    });
    if (mdi) {
        QMdiSubWindow* sub = area_->addSubWindow(view);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->setWindowIcon(windowIcon());
        sub->showMaximized();
        area_->setActiveSubWindow(sub);
        if (activeView_ != view) onSubWindowActivated(sub);
    } else {
        // A window of its own that stays above the frame while it is open (a dialog's place for
        // the window manager), without holding up the frame.
        view->setParent(this, Qt::Dialog);
        view->setAttribute(Qt::WA_DeleteOnClose);
        // Layouts settle only once the window is shown; size it to its controls after that.
        view->show();
        view->adjustSize();
        view->setFixedSize(view->size());  // a single, non-sizeable border
        CentreOnScreen(view);
        view->activate();
    }
    return view;
}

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

QList<qt::FormView*> MainWindow::openViews() const {
    QList<qt::FormView*> out;
    for (const QPointer<qt::FormView>& v : views_)
        if (v && !v->form().closed()) out << v.data();
    return out;
}

QStringList MainWindow::menuBarCaptions() const {
    QStringList out;
    for (QAction* a : menuBar()->actions())
        if (a->isVisible() && !a->isSeparator()) out << a->text();
    return out;
}

QAction* MainWindow::subjectAction(const std::string& itemName) const {
    auto it = itemActions_.find(itemName);
    return it == itemActions_.end() ? nullptr : it->second;
}

void MainWindow::showAbout() {
    auto* box = new AboutBox(this, [this](const QString& url) { openUrl(url); });
    box->show();
    CentreOnScreen(box);
}

void MainWindow::openUrl(const QString& url) { services_->openUrl(url.toStdString()); }

void MainWindow::exitProgram() {
    // Called from inside a window's handler: let the handler finish before the windows go.
    QTimer::singleShot(0, this, [this] { close(); });
}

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
    exiting_ = true;
    const QList<QPointer<qt::FormView>> views = views_;
    for (const QPointer<qt::FormView>& v : views)
        if (v) v->close();  // each model runs its FormClose
    event->accept();
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

// ---- About ----

AboutBox::AboutBox(QWidget* parent, std::function<void(const QString&)> openLink) : QWidget(parent, Qt::Dialog) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("About"));

    auto* layout = new QVBoxLayout(this);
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
    connect(server, &QPushButton::clicked, this, [this] { (new RateServerDialog(this))->show(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QWidget::close);
    layout->addWidget(buttons);
}

}  // namespace arvale::app
