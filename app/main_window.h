#pragma once
// The main window: an MDI frame whose menu bar lists every calculator by subject. A calculator
// opens as a maximized child (the two calendar utilities as windows of their own); while a child
// is active its own menus ("&File", "&Menu", "&Help") take the place of the subject menus, which
// stay at hand in one "Calc&ulators" menu beside them, with the "&Window" menu (cascade, tile and
// the open windows). The child's File menu lists the recent case files.

#include <QMainWindow>
#include <QMdiArea>
#include <QPixmap>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <string>

class QAction;
class QMdiSubWindow;
class QMenu;

namespace arvale::form {
class Services;
struct MenuItem;
}  // namespace arvale::form

namespace arvale::qt {
class FormView;
class QtServices;
}  // namespace arvale::qt

namespace arvale::app {

inline constexpr const char* kMainCaption = "Arvale";

// The product picture, drawn rather than carried as a bitmap.
QPixmap ProductArtwork(const QSize& size = QSize(361, 257));

// The frame's client area: sky blue, with the product picture in the middle.
class FrameArea : public QMdiArea {
public:
    explicit FrameArea(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap artwork_;
};

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Windows get `services`; without one the frame uses the desktop services wired to itself.
    explicit MainWindow(form::Services* services = nullptr);
    ~MainWindow() override;

    // Opens a new window of a registered class; nullptr (after a message) when it cannot.
    qt::FormView* openWindow(const std::string& className);
    // Closes every open window of the class (the model's FormClose runs first).
    void closeWindows(const std::string& className);
    QList<qt::FormView*> openViews() const;

    // The captions now on the menu bar, in order (what the user sees, merged or not).
    QStringList menuBarCaptions() const;
    QMenu* calculatorsMenu() const { return calculatorsMenu_; }
    // The Window menu, brought up to date (its list of open windows).
    QMenu* windowMenu();
    // The active child's File menu with its recent case files brought up to date; nullptr without one.
    QMenu* fileMenu();
    // Opens a recent case file: in the active window when it is of the file's calculator, else in
    // a new window of the calculator the file belongs to.
    void openRecentCaseFile(const QString& path);
    // Opens a case file in a window of the calculator it belongs to (one of that calculator already
    // open without a case and untouched, else a new one). False, after a message, when it cannot.
    bool openCaseFile(const QString& path);
    // The frame's File menu (while no calculator is active): Open, the recent case files, Exit.
    QMenu* frameFileMenu();
    // Opens the dialog of every case type and the file chosen in its calculator's window.
    void chooseAndOpenCaseFile();
    // Brings an open window to the front with the focus where its model has it.
    void bringToFront(qt::FormView* view);
    // The subject menu action of a menu item name ("Life1"), for its enabled state.
    QAction* subjectAction(const std::string& itemName) const;
    FrameArea* area() const { return area_; }
    void showAbout();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildSubjectMenus();
    void showSubjectMenus();
    void showChildMenus(qt::FormView* view);
    void updateChildMenus();
    void addChildMenuItems(QMenu* menu, const std::vector<form::MenuItem>& items);
    void onSubWindowActivated(QMdiSubWindow* sub);
    void onViewClosed(qt::FormView* view);
    void exitProgram();
    void buildWindowMenu();
    void updateWindowMenu();
    void updateRecentFiles();
    void fillRecentFiles(QMenu* menu, QList<QAction*>& actions, QAction* before);
    void openUrl(const QString& url);

    std::unique_ptr<qt::QtServices> ownServices_;
    form::Services* services_ = nullptr;
    FrameArea* area_ = nullptr;
    QList<QAction*> subjectActions_;        // top level of the subject menu bar
    std::map<std::string, QAction*> itemActions_;  // subject items by item name
    QPointer<qt::FormView> activeView_;     // whose menus the bar shows
    QPointer<QObject> childMenuHolder_;     // owns the merged menus of activeView_
    std::map<std::string, QAction*> childActions_;
    QList<QPointer<qt::FormView>> views_;
    QMenu* calculatorsMenu_ = nullptr;  // the subject menus, while a child's menus are on the bar
    QMenu* windowMenu_ = nullptr;
    QAction* cascadeAction_ = nullptr;
    QAction* tileAction_ = nullptr;
    QList<QAction*> windowActions_;     // the open windows, in the Window menu
    QPointer<QMenu> fileMenu_;          // the active child's File menu
    QList<QAction*> recentActions_;     // the recent case files in it
    QMenu* subjectFileMenu_ = nullptr;  // the frame's own File menu
    QAction* subjectExit_ = nullptr;
    QList<QAction*> subjectRecent_;     // the recent case files in it
    bool exiting_ = false;
};

// The About box: modeless, centred on the screen.
class AboutBox : public QWidget {
    Q_OBJECT
public:
    // `openLink` opens the web address and the rate server's page (with a message when nothing can).
    explicit AboutBox(QWidget* parent = nullptr, std::function<void(const QString&)> openLink = {});
};

}  // namespace arvale::app
