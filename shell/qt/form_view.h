#pragma once
// Renders any window model (arvale::form::Form) as a real Qt widget window and keeps the two in
// step: the model is the authority, the widgets only show it and report what the user did.
//
// Each control is shown by the view of its kind (control_view.h: create, place, wire, refresh).
// What the user does goes to the model as its user actions through dispatch; when the outermost
// action ends the window is brought up to date once, and each control's view touches its widget
// only where the model changed (a grid only when its revision moved). Before the model shows a
// message box or a dialog the window is brought up to date and painted, so a warning appears over
// the results it is about. One view serves every calculator: nothing in here knows a window.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shell/qt/control_view.h"
#include "shell/qt/style.h"

class QGridLayout;
class QHBoxLayout;
class QLabel;

namespace arvale::form {
class Form;
struct Control;
}  // namespace arvale::form

namespace arvale::qt {

class FormView : public QWidget, private ViewHost {
    Q_OBJECT
public:
    // Takes the form over; the form must already have its services and have been created.
    // `frameMnemonics`: the letters the frame's own menus answer beside the window's ("uw" for
    // "Calc&ulators" and "&Window"); no control of the window takes them.
    explicit FormView(std::unique_ptr<form::Form> form, QWidget* parent = nullptr, const QString& frameMnemonics = {});
    ~FormView() override;

    form::Form& form() { return *form_; }
    const form::Form& form() const { return *form_; }

    // The widget that shows a control (the editor, button, box...); nullptr when unknown.
    QWidget* widgetFor(const std::string& controlName) const;
    // The label shown beside a field, when it has one.
    QLabel* labelFor(const std::string& controlName) const;

    // The size that shows every control without scrolling (top-level windows open at it).
    QSize sizeHint() const override;

    // Brings every widget up to date with the model. Runs once after each user action; a change
    // the model makes on its own (outside any action of this view) is shown at the next turn of
    // the event loop.
    void refresh();
    // How many times the window was brought up to date (for tests and benchmarks).
    int refreshCount() const { return refreshes_; }

    // Frame commands, run as user actions: a menu item of the window's own menu, and the
    // window becoming the active child (FormActivate).
    void chooseMenu(const std::string& itemName);
    void activate();
    // Any other command of the frame's on this window (a recent case file), run as a user action.
    void run(const std::function<void()>& action) { dispatch(action); }

    // Asks the model whether the window may close (a changed case: save, discard or cancel). The
    // answer holds for the close that follows; forgetCloseAnswer drops it when that close did not
    // come (another window of a closing program said Cancel).
    bool confirmClose();
    // Puts the keyboard focus where the model has it, once the event loop turns (the window coming
    // to the front).
    void showFocus() { queueFocusSync(); }
    void forgetCloseAnswer() { closeConfirmed_ = false; }

signals:
    // The model closed itself ("&Menu", FormClose); the frame removes the window.
    void formClosed();
    // The model changed (menus of the frame follow the enabled state of its items).
    void modelChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class ViewServices;

    // ---- ViewHost ----
    form::Form& model() override { return *form_; }
    void dispatch(const std::function<void()>& action) override;
    bool updating() const override { return updating_; }
    QWidget* hostWidget() override { return this; }
    QWidget* toolbar() override { return toolbar_; }
    void layOut(ControlView& view, Placement placement) override;
    void addContainer(const std::string& name, QWidget* widget, QGridLayout* grid) override;
    ControlView* viewOf(const std::string& controlName) override;
    void watch(QObject* object, ControlView& view) override;
    QString mnemonicCaption(const form::Control& control, const std::string& caption) override;

    // The notebook page a control sits on ("" for the window body): controls on different pages
    // are never shown together, so they may share a mnemonic.
    std::string pageOf(const form::Control& control) const;

    void build();
    void syncFocus();
    void queueFocusSync();
    void modelChangedSlot();
    // Before a modal box or dialog: the widgets show the model and are painted.
    void bringUpToDate();

    // Declared before the form: the form may still use its services while it goes.
    std::unique_ptr<ViewServices> services_;
    std::unique_ptr<form::Form> form_;
    std::vector<std::unique_ptr<ControlView>> views_;
    std::map<std::string, ControlView*> byName_;
    std::map<const QObject*, ControlView*> watched_;
    struct ContainerState {
        QWidget* widget = nullptr;
        QGridLayout* grid = nullptr;
        int row = -1;
        int column = 0;
        QHBoxLayout* strip = nullptr;  // buttons, radios and labels that share the current cell
        bool radioStartsRow = false;   // the strip is a lone radio button at the start of its row
    };
    std::map<std::string, ContainerState> containers_;  // "" = window body
    struct Cell {
        std::string container;
        int row = 0, column = 0, span = 1;
    };
    std::map<std::string, Cell> placed_;  // where each box went, for a box laid over it
    QString reservedMnemonics_;                 // lower case: the menu bar's letters
    std::map<std::string, QChar> mnemonics_;    // the letter each control answers, lower case
    QLabel* heading_ = nullptr;
    QWidget* toolbar_ = nullptr;
    std::string shownHeading_;
    std::string shownTitle_;
    bool shownModified_ = false;
    bool closeConfirmed_ = false;
    bool headingShown_ = false;
    bool updating_ = false;   // writing model state into the widgets
    int dispatching_ = 0;     // inside a model action started from here
    bool refreshQueued_ = false;
    bool focusSyncQueued_ = false;
    bool closing_ = false;
    int refreshes_ = 0;
};

}  // namespace arvale::qt
