#pragma once
// One small class per control kind shows a model control (arvale::form::Control) as widgets:
//
//   create   makes the widget (and the label beside a field),
//   place    puts it in the window (by default: the next cell of its parent's layout),
//   wire     turns what the user does in it into the model's user actions (through the host's
//            dispatch, which brings the window up to date once when the action ends),
//   refresh  shows the model's state, touching a widget only where that state changed.
//
// Events every kind shares (focus coming in, Tab, Enter, typed keys reaching the model's KeyPress
// handlers) are handled here once; a kind changes what differs. A new control kind is one new
// class and one line in MakeControlView (control_views.cpp).

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QEvent;
class QGridLayout;
class QKeyEvent;
class QLabel;
class QObject;
class QWidget;

namespace arvale::form {
class Form;
struct Control;
}  // namespace arvale::form

namespace arvale::qt {

class ControlView;

// How a control sits in its parent's grid of rows.
enum class Placement {
    Field,   // caption label in one column, the editor in the next
    Inline,  // buttons, radios, check boxes, labels: controls marked sameRow share one cell
    Block,   // boxes, panels, notebooks, grids: a cell of their own, aligned to the top
};

// What a control's view sees of its window.
class ViewHost {
public:
    virtual form::Form& model() = 0;
    // Runs a user action on the model. The window is brought up to date once, when the outermost
    // action ends; nothing happens while the view itself is writing to the widgets.
    virtual void dispatch(const std::function<void()>& action) = 0;
    // True while the view writes model state into the widgets: signals then are echoes.
    virtual bool updating() const = 0;
    // The window's widget: parent of new widgets, source of the font.
    virtual QWidget* hostWidget() = 0;
    virtual QWidget* toolbar() = 0;
    // Puts a view's widgets into the layout of its parent container (the window body when the
    // parent is not a container).
    virtual void layOut(ControlView& view, Placement placement) = 0;
    // Registers a container (group box, panel, page) whose children are laid out in `grid`.
    virtual void addContainer(const std::string& name, QWidget* widget, QGridLayout* grid) = 0;
    virtual ControlView* viewOf(const std::string& controlName) = 0;
    // Sends the events of `object` to view.filterEvent (focus, keys, clicks).
    virtual void watch(QObject* object, ControlView& view) = 0;
    // The caption a control shows with its mnemonic ("&Weekly" may show as "W&eekly"): no two
    // controls the user can reach at once answer one Alt+letter, the frame's menus keep theirs, and a
    // control keeps its letter when its caption changes ("&Calculate", then "Re&calculate").
    virtual QString mnemonicCaption(const form::Control& control, const std::string& caption) = 0;

protected:
    ~ViewHost() = default;
};

class ControlView {
public:
    ControlView(ViewHost& host, form::Control& control);
    virtual ~ControlView();
    ControlView(const ControlView&) = delete;
    ControlView& operator=(const ControlView&) = delete;

    form::Control& control() const { return control_; }
    const std::string& name() const;
    QWidget* widget() const { return widget_; }  // the editor, button, box...
    QLabel* label() const { return label_; }     // the caption beside a field, when it has one

    // Makes the widget (and label); called once, before place and wire.
    virtual void create() = 0;
    // Puts the widgets into the window.
    virtual void place();
    // Connects the widget's signals to the model's user actions.
    virtual void wire();
    // Shows the model's state: the common part (enabled, visible, tooltip, label), then the kind's.
    void refresh();

    // Events of the watched widgets. Returns true when the event was handled and must go no further.
    virtual bool filterEvent(QObject* watched, QEvent* event);

    // Whether the control takes part in the window's Tab order.
    virtual bool inTabOrder() const;

protected:
    virtual Placement placement() const { return Placement::Inline; }
    virtual void refreshKind() = 0;
    // Visibility of the control itself; pages show as tabs of their notebook instead.
    virtual void refreshVisible();

    // ---- helpers for the kinds ----
    void setWidget(QWidget* w);
    void addLabel();  // the caption label beside a field
    void dispatch(const std::function<void()>& action) { host_.dispatch(action); }
    bool updating() const { return host_.updating(); }
    form::Form& model() { return host_.model(); }

    // Typed keys: a printable character (or Backspace) pressed in an editor goes first to the
    // model's KeyPress handling; swallowed, it never reaches the editor; changed, the editor gets
    // the changed character. Kinds that take typed text turn this on.
    bool routesTypedKeys_ = false;
    // A mouse click on the widget is itself the user action (buttons): the focus change it causes
    // is not reported separately.
    bool clickIsAction_ = false;
    // Enter in this control: the model's Enter key (by default), or a click for buttons.
    virtual void onEnter();
    // A pending edit the model has not seen yet (a date typed in part); sent before the control is
    // left with Tab or Enter.
    virtual void commitPending() {}

    ViewHost& host_;
    form::Control& control_;
    QWidget* widget_ = nullptr;
    QLabel* label_ = nullptr;

private:
    bool routeTypedKey(QObject* watched, QKeyEvent* key);

    // What the widgets show of the common state, so an unchanged control costs a few compares.
    std::string shownHint_;
    std::string shownLabel_;
    bool hintShown_ = false;
    bool labelShown_ = false;
    bool reposting_ = false;  // sending a typed key on to the editor
};

// The view for a control, by its kind.
std::unique_ptr<ControlView> MakeControlView(ViewHost& host, form::Control& control);

QString ToQString(const std::string& s);
// "&Calculate" keeps its mnemonic in buttons; plain labels show the text without the marker.
QString WithoutMnemonic(const std::string& caption);

}  // namespace arvale::qt
