// The view of each control kind (see control_view.h), and the shared event handling.

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>

#include "shell/form/form.h"
#include "shell/qt/control_view.h"
#include "shell/qt/chart_view.h"
#include "shell/qt/date_field.h"
#include "shell/qt/grid_view.h"
#include "shell/qt/style.h"

namespace arvale::qt {

using form::Control;
using form::ControlKind;

// QString::fromStdString reads the bytes as UTF-8.
QString ToQString(const std::string& s) { return QString::fromStdString(s); }

// Each single '&' is dropped and each "&&" becomes one literal '&': "Save && &Exit" shows as "Save
// & Exit", and a trailing lone '&' disappears.
QString WithoutMnemonic(const std::string& caption) {
    QString text = QString::fromStdString(caption);
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&') {
                out += u'&';
                ++i;
            }
            continue;
        }
        out += text[i];
    }
    return out;
}

// ---- what every kind shares ----

ControlView::ControlView(ViewHost& host, Control& control) : host_(host), control_(control) {}

ControlView::~ControlView() = default;

const std::string& ControlView::name() const { return control_.name; }

namespace {
// A field, button, label or chart the window hides and shows again keeps its place meanwhile:
// nothing below or beside it moves under the pointer (boxes and grids give theirs up).
void KeepPlaceWhenHidden(QWidget* w) {
    // With retainSizeWhenHidden set, the layout keeps the widget's space while it is hidden.
    QSizePolicy policy = w->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    w->setSizePolicy(policy);
}
bool KeepsPlace(const Control& c) {
    switch (c.kind) {
    case ControlKind::Edit:
    case ControlKind::ComboBox:
    case ControlKind::DropDownList:
    case ControlKind::DatePicker:
    case ControlKind::Label:
    case ControlKind::RadioButton:
    case ControlKind::CheckBox:
    case ControlKind::Chart: return true;  // a chart shown for some cases only would widen its page
    // Toolbar buttons sit in the toolbar's own layout and give up their space when hidden.
    case ControlKind::Button: return !c.toolbar;
    default: return false;
    }
}
}  // namespace

// Every kind calls this from create before addLabel, because the label's buddy is widget_, and
// refresh dereferences widget_ without a check.
void ControlView::setWidget(QWidget* w) {
    widget_ = w;
    w->setObjectName(ToQString(control_.name));
    if (KeepsPlace(control_)) KeepPlaceWhenHidden(w);
}

void ControlView::addLabel() {
    // With no caption there is no label, and the field kinds then choose Placement::Inline instead
    // of Field.
    if (control_.caption.empty()) return;
    label_ = new QLabel(host_.hostWidget());
    // The buddy makes the label's mnemonic move the focus into the widget; the label's text is set
    // on the first refresh.
    label_->setBuddy(widget_);
    KeepPlaceWhenHidden(label_);
}

void ControlView::place() { host_.layOut(*this, placement()); }

void ControlView::wire() {
    // Controls that take the focus report focus and keys; a container never does (a key a child
    // leaves unhandled travels up to it, and is no action of the container's).
    if (control_.focusable()) host_.watch(widget_, *this);
}

// Containers never take part in the Tab order, because they are not focusable; a focusable control
// also needs its tabStop flag.
bool ControlView::inTabOrder() const { return control_.focusable() && control_.tabStop; }

void ControlView::refresh() {
    QWidget* w = widget_;
    // The control's own flag: a disabled container greys its children by itself.
    if (w->testAttribute(Qt::WA_Disabled) == control_.enabled) w->setEnabled(control_.enabled);
    // hintShown_ makes the first refresh write the tooltip even when the hint is empty.
    if (!hintShown_ || shownHint_ != control_.hint) {
        shownHint_ = control_.hint;
        hintShown_ = true;
        w->setToolTip(ToQString(control_.hint));
    }
    // This is virtual so that pages can show their visibility as the state of a notebook tab.
    refreshVisible();
    if (label_) {
        if (!labelShown_ || shownLabel_ != control_.caption) {
            shownLabel_ = control_.caption;
            labelShown_ = true;
            label_->setText(host_.mnemonicCaption(control_, control_.caption));
        }
        // The label follows the control's visibility, using the same mismatch test as the widget.
        if (label_->isHidden() == control_.visible) label_->setVisible(control_.visible);
    }
    // The kind's part runs last, after the common state has been applied.
    refreshKind();
}

void ControlView::refreshVisible() {
    // A hidden window is not a hidden control: only follow the control's own flag.
    if (widget_->isHidden() == control_.visible) widget_->setVisible(control_.visible);
}

void ControlView::onEnter() {
    const std::string n = name();
    // '\r' is how Enter reaches the model; the name is copied into n because the lambda captures
    // by reference.
    dispatch([&] { model().pressKey(n, '\r'); });
}

bool ControlView::routeTypedKey(QObject* watched, QKeyEvent* key) {
    // The copy of a key this view sends on must reach the editor untouched, so it is let through
    // here.
    if (reposting_) return false;  // the key on its way to the editor
    // Shift and the keypad flag are ignored, so capitals and keypad digits still count as typing;
    // Ctrl, Alt or Meta make it a shortcut.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (mods != Qt::NoModifier) return false;  // shortcuts are not typing
    char typed = 0;
    if (key->key() == Qt::Key_Backspace) {
        typed = '\b';
    } else {
        const QString text = key->text();
        // Only one printable ASCII character, from space to '~', is routed; other text such as
        // accented letters reaches the editor directly.
        if (text.size() != 1 || !text.front().isPrint() || text.front().unicode() > 0x7E) return false;
        typed = static_cast<char>(text.front().unicode());
    }
    const std::string n = name();
    dispatch([&] {
        // filterKey returns 0 to swallow the key, the same character to let it through, or another
        // character to put in its place.
        const char result = model().filterKey(n, typed);
        if (result == 0) return;  // swallowed (or the focus could not come here)
        // A handler that let the key through may have changed the text: the key goes on top of it.
        refresh();
        // The editor types the key (or the key a handler put in its place) where its cursor is,
        // and reports the new text as the user's change: within this same action.
        reposting_ = true;
        if (result == typed) {
            // An exact copy, native details included, so the editor handles it just like the key
            // the user pressed.
            QKeyEvent same(key->type(), key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                           key->nativeModifiers(), key->text(), key->isAutoRepeat(), key->count());
            QCoreApplication::sendEvent(watched, &same);
        } else {
            // A replacement carries its character as text; only Backspace also needs a key code,
            // since the editor acts on that key and not on its text.
            const int code = result == '\b' ? Qt::Key_Backspace : 0;
            QKeyEvent changed(QEvent::KeyPress, code, Qt::NoModifier, QString(QChar(result)));
            QCoreApplication::sendEvent(watched, &changed);
        }
        reposting_ = false;
    });
    // The original key stops here even when the model swallowed it; the editor only ever sees the
    // copy sent above.
    return true;
}

bool ControlView::filterEvent(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::FocusIn: {
        // Focus changes made while the view writes into the widgets are echoes, not user actions.
        if (updating()) break;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason && reason != Qt::MouseFocusReason &&
            reason != Qt::ShortcutFocusReason)
            break;  // window activation, popups, the view's own focus changes
        // Nothing is reported when the model already has the focus on this control.
        if (model().focused() == name()) break;
        if (clickIsAction_ && reason == Qt::MouseFocusReason) break;  // the click itself moves the focus
        const std::string n = name();
        dispatch([&] { model().focusByUser(n); });
        break;
    }
    case QEvent::KeyPress: {
        if (reposting_) break;
        auto* key = static_cast<QKeyEvent*>(event);
        // Shift is not cleared here, so Shift+Tab does not match and goes on to Qt's usual
        // backward Tab handling.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_Tab && mods == Qt::NoModifier) {
            // A half-typed edit is sent first, so the model holds it before the control is left.
            commitPending();
            const std::string n = name();
            dispatch([&] { model().leave(n); });
            // Returning true keeps Qt's own Tab focus move from running as well.
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
            commitPending();
            onEnter();
            return true;
        }
        // Only kinds that set routesTypedKeys_ in create pass typed keys to the model.
        if (routesTypedKeys_ && routeTypedKey(watched, key)) return true;
        break;
    }
    default:
        break;
    }
    return false;
}

namespace {

// ---- edits ----

class EditView final : public ControlView {
public:
    using ControlView::ControlView;

    void create() override {
        edit_ = new QLineEdit(host_.hostWidget());
        const QFontMetrics fm(edit_->font());
        const int digit = fm.horizontalAdvance(QLatin1Char('0'));
        // The width is counted in digit widths: maxLength + 2 digits, capped at 20, plus one line
        // height, and never less than 4 digits. With maxLength 6, an 8-pixel digit and a 16-pixel
        // line, that is max(32, 64 + 16) = 80 pixels.
        if (control_.maxLength > 0)
            edit_->setFixedWidth(std::max(4 * digit, digit * std::min(control_.maxLength + 2, 20) + fm.height()));
        else
            edit_->setMinimumWidth(digit * (control_.result ? 15 : 13));
        if (control_.result) edit_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setWidget(edit_);
        addLabel();
        // Typed characters first pass through the model's KeyPress handling (see routeTypedKey).
        routesTypedKeys_ = true;
    }

    void wire() override {
        // textEdited only fires for the user's edits, not for setText, so what refresh writes is
        // never sent back to the model.
        QObject::connect(edit_, &QLineEdit::textEdited, edit_, [this](const QString& text) {
            userEdited_ = true;  // the next refresh compares with what the editor now holds
            const std::string n = name();
            dispatch([&] { model().type(n, text.toStdString()); });
        });
        ControlView::wire();
    }

    bool filterEvent(QObject* watched, QEvent* event) override {
        // A double click becomes the model's double click and goes no further, so the editor does
        // not react to it as well.
        if (event->type() == QEvent::MouseButtonDblClick) {
            const std::string n = name();
            dispatch([&] { model().dblClick(n); });
            return true;
        }
        return ControlView::filterEvent(watched, event);
    }

protected:
    Placement placement() const override { return label_ ? Placement::Field : Placement::Inline; }

    void refreshKind() override {
        const Control& c = control_;
        // shownMask_ starts empty, so an empty mask is never set on the first refresh.
        if (c.editMask != shownMask_) {
            shownMask_ = c.editMask;
            edit_->setInputMask(ToQString(c.editMask));
            userEdited_ = true;  // a mask reformats the text
        }
        // The length limit is for typing: a figure the window writes (a solved rate of 123.456 in a
        // six-character field) is shown whole, which QLineEdit would otherwise cut.
        const int limit = c.maxLength > 0 ? std::max(c.maxLength, static_cast<int>(ToQString(c.text).size())) : 0;
        if (limit > 0 && edit_->maxLength() != limit) edit_->setMaxLength(limit);
        // The text is written when the user has typed, because a handler may have given the model
        // different text, on the first refresh, and whenever the model's text changes.
        if (userEdited_ || !textShown_ || shownText_ != c.text) {
            const QString text = ToQString(c.text);
            // Matching text is left alone, so the cursor stays where the user put it.
            if (edit_->text() != text) edit_->setText(text);
            shownText_ = c.text;
            textShown_ = true;
            userEdited_ = false;
        }
        // selectRequests works as a counter: each change of its value asks once for the whole text
        // to be selected.
        if (c.selectRequests != shownSelect_) {
            shownSelect_ = c.selectRequests;
            edit_->selectAll();
        }
        if (edit_->isReadOnly() != c.readOnly) edit_->setReadOnly(c.readOnly);
        // A field without a Tab stop can still be clicked into.
        if (!c.tabStop && edit_->focusPolicy() != Qt::ClickFocus) edit_->setFocusPolicy(Qt::ClickFocus);
        if (c.colour != shownColour_ || c.fontColour != shownFontColour_) {
            shownColour_ = c.colour;
            shownFontColour_ = c.fontColour;
            SetFieldColours(edit_, c.colour, c.fontColour);
        }
    }

private:
    QLineEdit* edit_ = nullptr;
    std::string shownText_;
    std::string shownMask_;
    std::uint64_t shownSelect_ = 0;
    bool textShown_ = false;
    bool userEdited_ = false;
    std::uint32_t shownColour_ = 0xFFFFFFFF;
    std::uint32_t shownFontColour_ = 0xFFFFFFFF;
};

// ---- combo boxes and drop-down lists ----

class ComboView final : public ControlView {
public:
    using ControlView::ControlView;

    void create() override {
        box_ = new QComboBox(host_.hostWidget());
        // Only a ComboBox is editable; a DropDownList only offers its items.
        box_->setEditable(control_.kind == ControlKind::ComboBox);
        // Enter in an editable box does not add the typed text to the list; the model owns the
        // items.
        box_->setInsertPolicy(QComboBox::NoInsert);
        box_->setMinimumWidth(QFontMetrics(box_->font()).horizontalAdvance(QLatin1Char('0')) * 10);
        setWidget(box_);
        addLabel();
        routesTypedKeys_ = true;
    }

    void wire() override {
        // activated reports the user's choice; updating() also drops anything that arrives while
        // the view writes into the box.
        QObject::connect(box_, &QComboBox::activated, box_, [this](int index) {
            if (updating()) return;
            const std::string n = name();
            dispatch([&] { model().select(n, index); });
        });
        // Only an editable box has a line edit. Keys go to it rather than to the box, so it is
        // watched as well.
        if (QLineEdit* e = box_->lineEdit()) {
            QObject::connect(e, &QLineEdit::textEdited, box_, [this](const QString& text) {
                userEdited_ = true;
                const std::string n = name();
                dispatch([&] { model().type(n, text.toStdString()); });
            });
            host_.watch(e, *this);
        }
        ControlView::wire();
    }

    bool filterEvent(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Enter picks the item of an open drop-down list.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && box_->view() &&
                box_->view()->isVisible())
                return false;
        }
        if (event->type() == QEvent::MouseButtonDblClick && box_->isEditable()) {
            const std::string n = name();
            dispatch([&] { model().dblClick(n); });
            return true;
        }
        return ControlView::filterEvent(watched, event);
    }

protected:
    Placement placement() const override { return label_ ? Placement::Field : Placement::Inline; }

    void refreshKind() override {
        const Control& c = control_;
        bool indexMoved = false;
        if (!itemsShown_ || c.items != shownItems_) {
            QStringList items;
            items.reserve(static_cast<qsizetype>(c.items.size()));
            for (const auto& item : c.items) items << ToQString(item);
            // The whole list is replaced. The box may select an item of its own, so the index and
            // text are checked again below.
            box_->clear();
            box_->addItems(items);
            shownItems_ = c.items;
            itemsShown_ = true;
            indexMoved = true;  // the box picked an item of its own
        }
        if (box_->currentIndex() != c.itemIndex) {
            // An itemIndex of -1 leaves no item selected.
            box_->setCurrentIndex(c.itemIndex);  // an editable box then shows the item's text
            indexMoved = true;
        }
        // After the index moves, an editable box shows the item's text, so the model's text is
        // written again over it.
        if (box_->isEditable() && (indexMoved || userEdited_ || !textShown_ || shownText_ != c.text)) {
            const QString text = ToQString(c.text);
            if (box_->currentText() != text) box_->setEditText(text);
            shownText_ = c.text;
            textShown_ = true;
            userEdited_ = false;
        }
        if (c.selectRequests != shownSelect_) {
            shownSelect_ = c.selectRequests;
            if (QLineEdit* e = box_->lineEdit()) e->selectAll();
        }
        // At least one item is always visible when the list opens.
        if (box_->maxVisibleItems() != std::max(1, c.dropDownCount)) box_->setMaxVisibleItems(std::max(1, c.dropDownCount));
        // Only an editable box gets field colours.
        if (box_->isEditable() && (c.colour != shownColour_ || c.fontColour != shownFontColour_)) {
            shownColour_ = c.colour;
            shownFontColour_ = c.fontColour;
            SetFieldColours(box_, c.colour, c.fontColour);
        }
    }

private:
    QComboBox* box_ = nullptr;
    std::uint64_t shownSelect_ = 0;
    std::vector<std::string> shownItems_;
    bool itemsShown_ = false;
    std::string shownText_;
    bool textShown_ = false;
    bool userEdited_ = false;
    std::uint32_t shownColour_ = 0xFFFFFFFF;
    std::uint32_t shownFontColour_ = 0xFFFFFFFF;
};

// ---- radio buttons and check boxes: the model decides what is checked ----

class ToggleView : public ControlView {
public:
    using ControlView::ControlView;

    void wire() override {
        // The button toggles itself when clicked, but the model decides what is checked;
        // refreshKind then sets the button to the model's state.
        QObject::connect(button_, &QAbstractButton::clicked, button_, [this] {
            const std::string n = name();
            dispatch([&] { model().click(n); });
        });
        ControlView::wire();
    }

protected:
    void refreshKind() override {
        if (!captionShown_ || shownCaption_ != control_.caption) {
            button_->setText(host_.mnemonicCaption(control_, control_.caption));
            shownCaption_ = control_.caption;
            captionShown_ = true;
        }
        // This undoes the button's own toggle whenever the model did not change the checked state.
        if (button_->isChecked() != control_.checked) button_->setChecked(control_.checked);
        // A hook that only RadioView overrides.
        refreshTabStop();
        if (control_.fontColour != shownFontColour_) {
            shownFontColour_ = control_.fontColour;
            SetTextColour(button_, control_.fontColour);
        }
    }

    virtual void refreshTabStop() {}

    void setButton(QAbstractButton* b) {
        button_ = b;
        // A click on a toggle is the action itself, so the focus that the click brings is not
        // reported on its own.
        clickIsAction_ = true;
        setWidget(b);
    }
    QAbstractButton* button_ = nullptr;
    std::string shownCaption_;
    bool captionShown_ = false;
    std::uint32_t shownFontColour_ = 0xFFFFFFFF;
};

class RadioView final : public ToggleView {
public:
    using ToggleView::ToggleView;
    void create() override {
        auto* r = new QRadioButton(host_.hostWidget());
        r->setAutoExclusive(false);  // the model keeps the group exclusive
        setButton(r);
    }

    // The arrow keys check the next or previous button of the group, as everywhere on the desktop.
    bool filterEvent(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
            const int k = key->key();
            if (mods == Qt::NoModifier && (k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_Left || k == Qt::Key_Right)) {
                // The group is in the model's control order and holds only usable buttons. The
                // arrows wrap: with 3 buttons, going back from index 0 gives (0 + 2) % 3 = 2.
                const std::vector<const Control*> group = groupMembers();
                const auto at = std::find(group.begin(), group.end(), &control_);
                if (group.size() > 1 && at != group.end()) {
                    const std::size_t i = static_cast<std::size_t>(at - group.begin());
                    const bool forward = k == Qt::Key_Down || k == Qt::Key_Right;
                    const std::string next = group[(i + (forward ? 1 : group.size() - 1)) % group.size()]->name;
                    dispatch([&] { model().click(next); });
                }
                // The arrow is consumed even when the group has one button, so Qt never moves the
                // focus with it.
                return true;
            }
        }
        return ToggleView::filterEvent(watched, event);
    }

protected:
    // One Tab stop per group: the checked button (each, while none is checked).
    void refreshTabStop() override {
        bool other = false;
        // Another checked button in the group takes the Tab stop away from this one.
        for (const Control* c : groupMembers())
            if (c != &control_ && c->checked) other = true;
        // The checked button takes Tab, as does each button while none is checked; the others can
        // still be clicked into.
        const Qt::FocusPolicy policy = control_.tabStop && (control_.checked || !other) ? Qt::StrongFocus : Qt::ClickFocus;
        if (button_->focusPolicy() != policy) button_->setFocusPolicy(policy);
    }

private:
    std::vector<const Control*> groupMembers() {
        std::vector<const Control*> out;
        // Buttons belong together by radioGroup; buttons that are not usable are left out, so
        // neither the arrows nor the Tab stop reach them.
        for (const auto& c : model().controls())
            if (c->kind == ControlKind::RadioButton && c->radioGroup == control_.radioGroup && model().isUsable(*c))
                out.push_back(c.get());
        return out;
    }
};

class CheckView final : public ToggleView {
public:
    using ToggleView::ToggleView;
    void create() override { setButton(new QCheckBox(host_.hostWidget())); }
};

// ---- push buttons ----

class ButtonView final : public ControlView {
public:
    using ControlView::ControlView;

    void create() override {
        button_ = new QPushButton(host_.hostWidget());
        // A click on a push button is the action itself, so the focus the click brings is not
        // reported separately.
        clickIsAction_ = true;
        setWidget(button_);
    }

    void wire() override {
        QObject::connect(button_, &QAbstractButton::clicked, button_, [this] {
            const std::string n = name();
            dispatch([&] { model().click(n); });
        });
        ControlView::wire();
    }

protected:
    // Enter on a push button clicks it instead of sending the model's Enter key.
    void onEnter() override {
        const std::string n = name();
        dispatch([&] { model().click(n); });
    }

    void refreshKind() override {
        if (!captionShown_ || shownCaption_ != control_.caption) {
            button_->setText(host_.mnemonicCaption(control_, control_.caption));
            shownCaption_ = control_.caption;
            captionShown_ = true;
        }
    }

private:
    QPushButton* button_ = nullptr;
    std::string shownCaption_;
    bool captionShown_ = false;
};

// ---- toolbar buttons: a picture for what the button does ----

// Pictures the style has no standard icon for, drawn to the size asked for.
void DrawCalculator(QPainter& p, const QRectF& r) {
    // The picture is drawn on a 16-unit grid scaled to the rect's width; the rect is taken to be
    // square.
    const qreal u = r.width() / 16.0;
    const QRectF body(r.left() + 2.5 * u, r.top() + 0.5 * u, 11 * u, 15 * u);
    p.setPen(QPen(QColor(40, 40, 40), u * 0.8));
    p.setBrush(QColor(90, 96, 104));
    p.drawRoundedRect(body, 1.5 * u, 1.5 * u);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(196, 226, 180));
    p.drawRect(QRectF(body.left() + 1.5 * u, body.top() + 1.5 * u, 8 * u, 3.5 * u));
    p.setBrush(QColor(236, 236, 236));
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            p.drawRect(QRectF(body.left() + (1.5 + col * 2.9) * u, body.top() + (6.5 + row * 2.6) * u, 2.2 * u, 1.8 * u));
}

void DrawCalendar(QPainter& p, const QRectF& r) {
    const qreal u = r.width() / 16.0;
    const QRectF page(r.left() + 1 * u, r.top() + 2 * u, 14 * u, 13 * u);
    p.setPen(QPen(QColor(70, 70, 70), u * 0.8));
    p.setBrush(Qt::white);
    p.drawRect(page);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 40, 40));
    p.drawRect(QRectF(page.left(), page.top(), page.width(), 3.5 * u));
    p.setBrush(QColor(90, 90, 90));
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 3; ++row)
            p.drawRect(QRectF(page.left() + (1.5 + col * 3) * u, page.top() + (5 + row * 2.6) * u, 1.8 * u, 1.6 * u));
    p.setPen(QPen(QColor(50, 50, 50), u));
    p.drawLine(QPointF(page.left() + 4 * u, r.top() + 0.5 * u), QPointF(page.left() + 4 * u, page.top() + 2 * u));
    p.drawLine(QPointF(page.right() - 4 * u, r.top() + 0.5 * u), QPointF(page.right() - 4 * u, page.top() + 2 * u));
}

void DrawGlobe(QPainter& p, const QRectF& r) {
    const qreal u = r.width() / 16.0;
    const QRectF globe = r.adjusted(1.5 * u, 1.5 * u, -1.5 * u, -1.5 * u);
    p.setPen(QPen(QColor(20, 70, 140), u));
    p.setBrush(QColor(120, 180, 235));
    p.drawEllipse(globe);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(globe.adjusted(3.5 * u, 0, -3.5 * u, 0));
    p.drawLine(QPointF(globe.center().x(), globe.top()), QPointF(globe.center().x(), globe.bottom()));
    p.drawLine(QPointF(globe.left(), globe.center().y()), QPointF(globe.right(), globe.center().y()));
    p.drawLine(QPointF(globe.left() + 1.5 * u, globe.top() + 3.5 * u), QPointF(globe.right() - 1.5 * u, globe.top() + 3.5 * u));
    p.drawLine(QPointF(globe.left() + 1.5 * u, globe.bottom() - 3.5 * u),
               QPointF(globe.right() - 1.5 * u, globe.bottom() - 3.5 * u));
}

// Each picture is drawn at 1x and 2x, so the icon has a sharper pixmap to offer on high-density
// screens.
QIcon DrawnIcon(void (*draw)(QPainter&, const QRectF&), int side) {
    QIcon icon;
    for (int scale : {1, 2}) {
        QPixmap picture(side * scale, side * scale);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p, QRectF(0, 0, side * scale, side * scale));
        p.end();
        icon.addPixmap(picture);
    }
    return icon;
}

// A toolbar button's picture, by what the button does (Control::frameAction): the desktop's icon
// theme when it has the picture, the style's standard icon or a drawn one otherwise.
QIcon FrameActionIcon(const Control& c, QStyle* style, int side) {
    auto themed = [&](const char* themeName, QStyle::StandardPixmap fallback) {
        // The desktop's themed icon is used when there is one, and the style's standard icon
        // otherwise.
        return QIcon::fromTheme(QString::fromLatin1(themeName), style->standardIcon(fallback));
    };
    auto drawn = [&](const char* themeName, void (*draw)(QPainter&, const QRectF&)) {
        const QString name = QString::fromLatin1(themeName);
        // Without a theme icon, the picture is drawn at the given size.
        return QIcon::hasThemeIcon(name) ? QIcon::fromTheme(name) : DrawnIcon(draw, side);
    };
    // A button without a frame action shows a plain arrow.
    if (!c.frameAction) return style->standardIcon(QStyle::SP_ArrowRight);
    switch (*c.frameAction) {
    case form::FrameAction::Open: return themed("document-open", QStyle::SP_DialogOpenButton);
    case form::FrameAction::Save: return themed("document-save", QStyle::SP_DialogSaveButton);
    case form::FrameAction::Preview: return themed("document-print-preview", QStyle::SP_FileDialogContentsView);
    case form::FrameAction::RatesPage:
    case form::FrameAction::CgaRates: return drawn("applications-internet", DrawGlobe);
    case form::FrameAction::Calculator: return drawn("accessories-calculator", DrawCalculator);
    case form::FrameAction::NearestAge: return drawn("x-office-calendar", DrawCalendar);
    }
    // Reached only for a value that no case above names.
    return style->standardIcon(QStyle::SP_ArrowRight);
}

class ToolbarButtonView final : public ControlView {
public:
    using ControlView::ControlView;

    void create() override {
        // Toolbar buttons are children of the toolbar, not of the window body.
        button_ = new QToolButton(host_.toolbar());
        // The icon is one and a half line heights: 24 pixels for a 16-pixel line.
        const int side = QFontMetrics(button_->font()).height() * 3 / 2;
        button_->setIcon(FrameActionIcon(control_, button_->style(), side));
        button_->setIconSize(QSize(side, side));
        button_->setAutoRaise(false);
        // A click on a toolbar button leaves the focus on the field where it was.
        button_->setFocusPolicy(Qt::NoFocus);
        clickIsAction_ = true;
        setWidget(button_);
    }

    // The button goes into the toolbar's layout instead of the body's grid.
    void place() override { host_.toolbar()->layout()->addWidget(button_); }

    void wire() override {
        QObject::connect(button_, &QAbstractButton::clicked, button_, [this] {
            const std::string n = name();
            dispatch([&] { model().click(n); });
        });
        ControlView::wire();
    }

    bool inTabOrder() const override { return false; }

protected:
    void refreshKind() override {
        if (!captionShown_ || shownCaption_ != control_.caption) {
            button_->setText(ToQString(control_.caption));
            // A button without a caption shows its icon only; with a caption the text sits beside
            // the icon.
            button_->setToolButtonStyle(control_.caption.empty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
            shownCaption_ = control_.caption;
            captionShown_ = true;
        }
    }

private:
    QToolButton* button_ = nullptr;
    std::string shownCaption_;
    bool captionShown_ = false;
};

// ---- labels ----

class LabelView final : public ControlView {
public:
    using ControlView::ControlView;

    void create() override {
        text_ = new QLabel(host_.hostWidget());
        text_->setWordWrap(false);
        setWidget(text_);
    }

    // A label is watched even though it is not focusable, so its clicks reach filterEvent; the
    // base wire would skip it.
    void wire() override { host_.watch(text_, *this); }  // a click on a label is the label's Click

    bool filterEvent(QObject* watched, QEvent* event) override {
        // A mouse release is the label's click; the event still goes on to the base and is not
        // consumed.
        if (event->type() == QEvent::MouseButtonRelease) {
            const std::string n = name();
            dispatch([&] { model().click(n); });
        }
        return ControlView::filterEvent(watched, event);
    }

protected:
    void refreshKind() override {
        if (!captionShown_ || shownCaption_ != control_.caption) {
            // Plain labels show the text with no mnemonic markers.
            text_->setText(WithoutMnemonic(control_.caption));
            shownCaption_ = control_.caption;
            captionShown_ = true;
        }
        if (control_.fontColour != shownFontColour_) {
            shownFontColour_ = control_.fontColour;
            SetTextColour(text_, control_.fontColour);
        }
    }

private:
    QLabel* text_ = nullptr;
    std::string shownCaption_;
    bool captionShown_ = false;
    std::uint32_t shownFontColour_ = 0xFFFFFFFF;
};

// ---- group boxes and panels: containers laid out in rows ----

class GroupBoxView final : public ControlView {
public:
    using ControlView::ControlView;

    void create() override {
        box_ = new QGroupBox(host_.hostWidget());
        auto* grid = new QGridLayout(box_);
        grid->setHorizontalSpacing(10);
        grid->setVerticalSpacing(6);
        // Registering the grid lets the host place this box's children inside it.
        host_.addContainer(control_.name, box_, grid);
        setWidget(box_);
    }

protected:
    Placement placement() const override { return Placement::Block; }

    void refreshKind() override {
        if (!captionShown_ || shownCaption_ != control_.caption) {
            box_->setTitle(host_.mnemonicCaption(control_, control_.caption));
            const bool untitled = control_.caption.empty();
            if (box_->property("untitled").toBool() != untitled) {
                // "untitled" is a dynamic property for the style sheet; unpolishing and polishing
                // again applies the style rules that depend on it.
                box_->setProperty("untitled", untitled);
                box_->style()->unpolish(box_);
                box_->style()->polish(box_);
            }
            shownCaption_ = control_.caption;
            captionShown_ = true;
        }
    }

private:
    QGroupBox* box_ = nullptr;
    std::string shownCaption_;
    bool captionShown_ = false;
};

class PanelView final : public ControlView {
public:
    using ControlView::ControlView;

    void create() override {
        auto* frame = new QFrame(host_.hostWidget());
        frame->setFrameShape(QFrame::NoFrame);
        auto* grid = new QGridLayout(frame);
        // With no margins, a panel's children line up with the controls around it.
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(10);
        grid->setVerticalSpacing(6);
        host_.addContainer(control_.name, frame, grid);
        setWidget(frame);
    }

protected:
    Placement placement() const override { return Placement::Block; }
    void refreshKind() override {}
};

// ---- tabbed notebooks and their pages ----

class PagesView final : public ControlView {
public:
    using ControlView::ControlView;

    void create() override {
        tabs_ = new QTabWidget(host_.hostWidget());
        tabs_->setDocumentMode(false);
        setWidget(tabs_);
    }

    void wire() override {
        QObject::connect(tabs_, &QTabWidget::currentChanged, tabs_, [this](int index) {
            // Changes made while updating, the -1 of an empty notebook, and the page the model
            // already has are not reported.
            if (updating() || index < 0 || index == control_.pageIndex) return;
            const std::string n = name();
            dispatch([&] { model().switchPage(n, index); });
        });
        ControlView::wire();
    }

    QTabWidget* tabs() const { return tabs_; }

protected:
    Placement placement() const override { return Placement::Block; }

    void refreshKind() override {
        // A pageIndex out of range leaves the current tab where it is.
        if (control_.pageIndex >= 0 && control_.pageIndex < tabs_->count() && tabs_->currentIndex() != control_.pageIndex)
            tabs_->setCurrentIndex(control_.pageIndex);
    }

private:
    QTabWidget* tabs_ = nullptr;
};

class PageView final : public ControlView {
public:
    using ControlView::ControlView;

    void create() override {
        auto* page = new QWidget(host_.hostWidget());
        auto* grid = new QGridLayout(page);
        grid->setHorizontalSpacing(12);
        grid->setVerticalSpacing(8);
        // Stretch in a far-off row and column pushes the page's content to the top left.
        grid->setRowStretch(999, 1);
        grid->setColumnStretch(999, 1);
        host_.addContainer(control_.name, page, grid);
        setWidget(page);
    }

    void place() override {
        // A page is a tab of its notebook; a page outside a notebook is laid out as a panel.
        tabs_ = nullptr;
        // dynamic_cast gives null when the parent is missing or is not a notebook.
        if (auto* notebook = dynamic_cast<PagesView*>(host_.viewOf(control_.parent))) tabs_ = notebook->tabs();
        if (tabs_)
            tabs_->addTab(widget_, host_.mnemonicCaption(control_, control_.caption));
        else
            host_.layOut(*this, Placement::Block);
    }

protected:
    Placement placement() const override { return Placement::Block; }

    void refreshVisible() override {
        if (!tabs_) {
            ControlView::refreshVisible();
            return;
        }
        // On a notebook, visibility and enabling become the state of the page's tab; a page the
        // notebook no longer holds is skipped.
        const int index = tabs_->indexOf(widget_);
        if (index < 0) return;
        if (tabs_->isTabVisible(index) != control_.visible) tabs_->setTabVisible(index, control_.visible);
        if (tabs_->isTabEnabled(index) != control_.enabled) tabs_->setTabEnabled(index, control_.enabled);
    }

    void refreshKind() override {
        // A page outside a notebook has no tab text to set.
        if (!tabs_ || (captionShown_ && shownCaption_ == control_.caption)) return;
        const int index = tabs_->indexOf(widget_);
        if (index >= 0) tabs_->setTabText(index, host_.mnemonicCaption(control_, control_.caption));
        shownCaption_ = control_.caption;
        captionShown_ = true;
    }

private:
    QTabWidget* tabs_ = nullptr;
    std::string shownCaption_;
    bool captionShown_ = false;
};

// ---- date pickers ----

QDate ToQDate(const form::Date& d) { return QDate(d.year, d.month, d.day); }
form::Date FromQDate(const QDate& d) { return form::Date{d.year(), d.month(), d.day()}; }

class DateView final : public ControlView {
public:
    using ControlView::ControlView;

    void create() override {
        field_ = new DateField(host_.hostWidget());
        setWidget(field_);
        addLabel();
        routesTypedKeys_ = true;
    }

    // The line edit is watched directly, in place of the base wire, because it is the part of the
    // field that receives focus and keys.
    void wire() override {
        // The model hears of a typed date once it is complete (month, day, four-digit year) and a
        // real date not before the earliest allowed; anything else waits for the end of editing.
        QObject::connect(field_->lineEdit(), &QLineEdit::textEdited, field_, [this] {
            const QDate typed = field_->typedDate();
            // Dates before the field's minimum are not sent while typing.
            if (typed.isValid() && typed >= field_->minimumDate()) send(typed);
        });
        QObject::connect(field_, &DateField::datePicked, field_, [this](QDate date) { send(date); });
        host_.watch(field_->lineEdit(), *this);
    }

    bool filterEvent(QObject* watched, QEvent* event) override {
        // Leaving the field commits a typed date, unless the focus only went to the field's own
        // calendar popup.
        if (event->type() == QEvent::FocusOut && !updating() &&
            static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            commitPending();
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // F4 or Alt+Down opens the calendar, and the key goes no further.
            if (key->key() == Qt::Key_F4 || (key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier))) {
                field_->showCalendar();
                return true;
            }
        }
        return ControlView::filterEvent(watched, event);
    }

protected:
    Placement placement() const override { return label_ ? Placement::Field : Placement::Inline; }

    void commitPending() override {
        const QDate typed = field_->typedDate();
        if (typed.isValid()) {
            send(typed);  // the model keeps it at the earliest date allowed, if it is before
        } else {
            // The earlier flag is kept and restored so the call can nest; send ignores any date
            // the field reports meanwhile.
            const bool was = updatingField_;
            updatingField_ = true;
            field_->setDate(ToQDate(control_.date));  // half a date: the field shows the model's again
            updatingField_ = was;
        }
    }

    void refreshKind() override {
        const Control& c = control_;
        const QDate min = ToQDate(c.minDate);
        // An invalid minimum date in the model leaves the field's minimum unchanged.
        if (min.isValid() && field_->minimumDate() != min) field_->setMinimumDate(min);
        // Only a date the model chose itself goes into the field: what the user is typing stays.
        if (!dateShown_ || !(c.date == shownDate_)) {
            field_->setDate(ToQDate(c.date));
            shownDate_ = c.date;
            dateShown_ = true;
        }
        if (field_->lineEdit()->isReadOnly() != c.readOnly) field_->lineEdit()->setReadOnly(c.readOnly);
        if (c.colour != shownColour_ || c.fontColour != shownFontColour_) {
            shownColour_ = c.colour;
            shownFontColour_ = c.fontColour;
            SetFieldColours(field_->lineEdit(), c.colour, c.fontColour);
        }
    }

private:
    void send(const QDate& d) {
        // Dates the view itself writes into the field are not sent back to the model.
        if (!d.isValid() || updatingField_) return;
        const form::Date date = FromQDate(d);
        shownDate_ = date;  // the field shows it already; the model may still change it (earliest date)
        dateShown_ = true;
        // An unchanged date is not sent to the model.
        if (date == control_.date) return;
        const std::string n = name();
        dispatch([&] { model().setDate(n, date); });
    }

    DateField* field_ = nullptr;
    form::Date shownDate_{};
    bool dateShown_ = false;
    bool updatingField_ = false;
    std::uint32_t shownColour_ = 0xFFFFFFFF;
    std::uint32_t shownFontColour_ = 0xFFFFFFFF;
};

}  // namespace

// Chooses the view class for each control kind; grids and charts come from their own factories,
// and toolbar buttons get their own class. Null is returned only for a kind no case names.
std::unique_ptr<ControlView> MakeControlView(ViewHost& host, Control& control) {
    switch (control.kind) {
    case ControlKind::Edit: return std::make_unique<EditView>(host, control);
    case ControlKind::ComboBox:
    case ControlKind::DropDownList: return std::make_unique<ComboView>(host, control);
    case ControlKind::RadioButton: return std::make_unique<RadioView>(host, control);
    case ControlKind::CheckBox: return std::make_unique<CheckView>(host, control);
    case ControlKind::Button:
        if (control.toolbar) return std::make_unique<ToolbarButtonView>(host, control);
        return std::make_unique<ButtonView>(host, control);
    case ControlKind::Label: return std::make_unique<LabelView>(host, control);
    case ControlKind::Grid: return MakeGridView(host, control);
    case ControlKind::DatePicker: return std::make_unique<DateView>(host, control);
    case ControlKind::Pages: return std::make_unique<PagesView>(host, control);
    case ControlKind::Page: return std::make_unique<PageView>(host, control);
    case ControlKind::GroupBox: return std::make_unique<GroupBoxView>(host, control);
    case ControlKind::Panel: return std::make_unique<PanelView>(host, control);
    case ControlKind::Chart: return MakeChartView(host, control);
    }
    return nullptr;
}

}  // namespace arvale::qt
