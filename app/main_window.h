#pragma once
// The main window: an MDI frame whose menu bar lists every calculator by subject. A calculator
// opens as a maximized child (the two calendar utilities as windows of their own); while a child
// is active its own menus ("&File", "&Menu", "&Help") replace the subject menus.

#include <QMainWindow>
#include <QMdiArea>
#include <QPixmap>
#include <QPointer>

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

    std::unique_ptr<qt::QtServices> ownServices_;
    form::Services* services_ = nullptr;
    FrameArea* area_ = nullptr;
    QList<QAction*> subjectActions_;        // top level of the subject menu bar
    std::map<std::string, QAction*> itemActions_;  // subject items by item name
    QPointer<qt::FormView> activeView_;     // whose menus the bar shows
    QPointer<QObject> childMenuHolder_;     // owns the merged menus of activeView_
    std::map<std::string, QAction*> childActions_;
    QList<QPointer<qt::FormView>> views_;
    bool exiting_ = false;
};

// The About box: modeless, centred on the screen.
class AboutBox : public QWidget {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent = nullptr);
};

}  // namespace arvale::app
