#pragma once
// Renders any window model (arvale::form::Form) as a real Qt widget window and keeps the two in
// step: the model is the authority, the widgets only show it and report what the user did.
//
// After every model action the view refreshes every widget (text, checked, enabled, visible,
// colours, captions, items, focus) without echoing events back; user edits, clicks, key presses,
// focus changes, selections, dates and tab switches go to the model as its user actions. One view
// serves every calculator: nothing in here knows a particular window.

#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <vector>

class QAbstractButton;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QTabWidget;

namespace arvale::form {
class Form;
struct Control;
}  // namespace arvale::form

namespace arvale::qt {

// Colours of the window model are BGR values of the classic desktop palette.
QColor ToQColor(std::uint32_t bgr);

// "&Calculate" keeps its mnemonic in buttons; plain labels show the text without the marker.
QString WithoutMnemonic(const std::string& caption);

class FormView : public QWidget {
    Q_OBJECT
public:
    // Takes the form over; the form must already have its services and have been created.
    explicit FormView(std::unique_ptr<form::Form> form, QWidget* parent = nullptr);
    ~FormView() override;

    form::Form& form() { return *form_; }
    const form::Form& form() const { return *form_; }

    // The widget that shows a control (the editor, button, box...); nullptr when unknown.
    QWidget* widgetFor(const std::string& controlName) const;
    // The label shown beside a field, when it has one.
    QLabel* labelFor(const std::string& controlName) const;

    // The size that shows every control without scrolling (top-level windows open at it).
    QSize sizeHint() const override;

    // Brings every widget up to date with the model. Called after each model action.
    void refresh();

    // Frame commands, run as user actions: a menu item of the window's own menu, and the
    // window becoming the active child (FormActivate).
    void chooseMenu(const std::string& itemName);
    void activate();

signals:
    // The model closed itself ("&Menu", FormClose); the frame removes the window.
    void formClosed();
    // The model changed (menus of the frame follow the enabled state of its items).
    void modelChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct Bound {
        form::Control* control = nullptr;
        QWidget* widget = nullptr;   // editor or button
        QLabel* label = nullptr;     // caption beside a field
        QWidget* outer = nullptr;    // what to hide (group box frame, etc.)
    };

    void build();
    QWidget* makeWidget(form::Control& c);
    QWidget* containerFor(const std::string& parentName);
    void placeInContainer(const std::string& parentName, Bound& b);
    void wire(Bound& b);
    void refreshControl(Bound& b);
    void syncFocus();
    void modelChangedSlot();
    // Runs a user action unless the view is itself writing to the widgets.
    template <typename F>
    void dispatch(F&& action);

    std::unique_ptr<form::Form> form_;
    std::vector<Bound> bound_;
    std::map<std::string, std::size_t> byName_;
    std::map<const QObject*, std::string> nameOf_;
    struct ContainerState {
        QGridLayout* grid = nullptr;
        int row = -1;
        int column = 0;
        QHBoxLayout* strip = nullptr;  // buttons, radios and labels that share the current cell
    };
    std::map<std::string, ContainerState> containers_;  // "" = window body
    std::map<std::string, QWidget*> containerWidgets_;
    QLabel* heading_ = nullptr;
    QWidget* toolbar_ = nullptr;
    QWidget* helpPanel_ = nullptr;
    bool updating_ = false;   // writing model state into the widgets
    int dispatching_ = 0;     // inside a model action started from here
    bool focusSyncQueued_ = false;
    bool closing_ = false;
};

}  // namespace arvale::qt
