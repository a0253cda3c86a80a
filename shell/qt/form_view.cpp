#include "shell/qt/form_view.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

#include "shell/form/calculator.h"
#include "shell/form/form.h"
#include "shell/form/services.h"

namespace arvale::qt {

using form::Control;

// The window's services as the model sees them: the host's, except that before anything modal
// (a message box, a file dialog, the report preview) the window is brought up to date and painted.
// A calculation writes its results and then warns; the warning appears over those results.
class FormView::ViewServices final : public form::Services {
public:
    ViewServices(FormView& view, form::Services& inner) : view_(view), inner_(inner) {}

    void message(form::MessageKind kind, const std::string& text) override {
        view_.bringUpToDate();
        inner_.message(kind, text);
    }
    form::SaveChanges askSaveChanges(const std::string& question) override {
        view_.bringUpToDate();
        return inner_.askSaveChanges(question);
    }
    void caseFileUsed(const std::string& path) override { inner_.caseFileUsed(path); }
    std::string clipboardText() override { return inner_.clipboardText(); }
    void setClipboardText(const std::string& text) override { inner_.setClipboardText(text); }
    std::optional<std::string> chooseOpenFile(const form::FileDialog& dialog) override {
        view_.bringUpToDate();
        return inner_.chooseOpenFile(dialog);
    }
    std::optional<std::string> chooseSaveFile(const form::FileDialog& dialog) override {
        view_.bringUpToDate();
        return inner_.chooseSaveFile(dialog);
    }
    void openUrl(const std::string& url) override { inner_.openUrl(url); }
    void startCalculator() override { inner_.startCalculator(); }
    void showHelp(const std::string& helpFile, int context) override { inner_.showHelp(helpFile, context); }
    void previewReport(const form::ReportJob& job) override {
        view_.bringUpToDate();
        inner_.previewReport(job);
    }
    std::optional<std::string> choosePopupItem(const std::vector<form::MenuItem>& items, int x, int y) override {
        view_.bringUpToDate();
        QMenu menu(&view_);
        std::map<QAction*, std::string> names;
        for (const form::MenuItem& item : items) {
            if (!item.visible) continue;
            if (item.caption == "-") {
                menu.addSeparator();
                continue;
            }
            QAction* action = menu.addAction(QString::fromStdString(item.caption));
            action->setEnabled(item.enabled);
            names[action] = item.name;
        }
        QAction* chosen = menu.exec(view_.mapToGlobal(QPoint(x, y)));
        if (!chosen) return std::nullopt;
        return names[chosen];
    }
    std::chrono::system_clock::time_point now() override { return inner_.now(); }
    bool isOnline() override { return inner_.isOnline(); }
    form::HttpResult httpGet(const std::string& url) override { return inner_.httpGet(url); }
    std::vector<form::HttpResult> httpGetAll(const std::vector<std::string>& urls) override {
        view_.bringUpToDate();
        return inner_.httpGetAll(urls);
    }
    bool openCaseElsewhere(const std::string& path) override { return inner_.openCaseElsewhere(path); }
    void openWindow(const std::string& className) override { inner_.openWindow(className); }
    void closeWindows(const std::string& className) override { inner_.closeWindows(className); }
    void exitProgram() override { inner_.exitProgram(); }

private:
    FormView& view_;
    form::Services& inner_;
};

namespace {

// The letter after a single "&" of a caption, lower case; null when it has none.
QChar MnemonicLetter(const QString& caption) {
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&') continue;
        if (caption[i + 1] == u'&') {
            ++i;
            continue;
        }
        return caption[i + 1].toLower();
    }
    return {};
}

}  // namespace

FormView::FormView(std::unique_ptr<form::Form> f, QWidget* parent, const QString& frameMnemonics)
    : QWidget(parent), form_(std::move(f)) {
    setObjectName(QString::fromStdString(form_->className()));
    // The menu bar's letters: the window's own menus and the frame's beside them.
    reservedMnemonics_ = frameMnemonics.toLower();
    for (const form::MenuItem& item : form_->menu)
        if (const QChar letter = MnemonicLetter(QString::fromStdString(item.caption)); !letter.isNull())
            reservedMnemonics_ += letter;
    // The application style sheet paints the window's sky-blue background.
    setAttribute(Qt::WA_StyledBackground, true);
    if (form_->hasServices()) {
        services_ = std::make_unique<ViewServices>(*this, form_->services());
        form_->setServices(services_.get());
    }

    build();

    if (!form_->mdiChild) {
        // A window of its own closes with Ctrl+W, as the calculators do.
        auto* closeKey = new QShortcut(QKeySequence(QKeySequence::Close), this);
        closeKey->setContext(Qt::WindowShortcut);
        connect(closeKey, &QShortcut::activated, this, &QWidget::close);
    }

    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setContext(Qt::WidgetWithChildrenShortcut);
    connect(help, &QShortcut::activated, this, [this] { dispatch([this] { form_->pressF1(); }); });

    form_->changed = [this] { modelChangedSlot(); };
    refresh();
    queueFocusSync();
}

FormView::~FormView() {
    closing_ = true;
    if (form_) form_->changed = nullptr;
    // The widgets go first, while the control views and the model they show still exist: a
    // widget's last signals find a closing window and do nothing.
    const QObjectList kids = children();
    for (QObject* child : kids) delete child;
}

QSize FormView::sizeHint() const {
    // The body sits in a scroll area so a small screen can still reach every control; the
    // window's natural size is the body's, not the scroll area's modest default.
    QSize hint = QWidget::sizeHint();
    if (auto* scroll = findChild<QScrollArea*>(QStringLiteral("bodyScroll")); scroll && scroll->widget()) {
        const QSize content = scroll->widget()->sizeHint();
        const QSize area = scroll->sizeHint();
        hint.rwidth() += std::max(0, content.width() - area.width());
        hint.rheight() += std::max(0, content.height() - area.height());
    }
    return hint;
}

QWidget* FormView::widgetFor(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second->widget();
}

QLabel* FormView::labelFor(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second->label();
}

ControlView* FormView::viewOf(const std::string& name) {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

void FormView::watch(QObject* object, ControlView& view) {
    watched_[object] = &view;
    object->installEventFilter(this);
}

// ---- user actions ----

void FormView::dispatch(const std::function<void()>& action) {
    if (updating_ || closing_ || form_->closed()) return;
    const QPointer<FormView> alive(this);
    ++dispatching_;
    try {
        action();
    } catch (...) {
        if (alive) --dispatching_;
        throw;
    }
    if (!alive) return;
    --dispatching_;
    // Only the outermost action brings the window up to date: a key that types a character and
    // changes the text is one refresh, not two.
    if (dispatching_ > 0 || closing_ || form_->closed()) return;
    refresh();
    emit modelChanged();
    queueFocusSync();
}

void FormView::chooseMenu(const std::string& itemName) {
    dispatch([&] { form_->chooseMenu(itemName); });
}

void FormView::activate() {
    dispatch([&] { form_->activate(); });
}

// ---- building ----

void FormView::build() {
    auto* outer = new QVBoxLayout(this);
    const int em = fontMetrics().height();
    outer->setContentsMargins(em / 2, em / 3, em / 2, em / 2);
    outer->setSpacing(em / 3);

    heading_ = new QLabel(this);
    heading_->setAlignment(Qt::AlignCenter);
    heading_->setObjectName(QStringLiteral("heading"));  // bold and larger: the application style sheet

    auto* top = new QHBoxLayout;
    toolbar_ = new QWidget(this);
    toolbar_->setObjectName(QStringLiteral("toolbar"));
    auto* toolbarLayout = new QHBoxLayout(toolbar_);
    toolbarLayout->setContentsMargins(0, 0, 0, 0);
    toolbarLayout->setSpacing(2);
    top->addWidget(toolbar_, 0, Qt::AlignLeft | Qt::AlignVCenter);
    top->addStretch(1);
    if (form_->fieldHelpPanel) {
        auto* panel = new QLabel(tr("Field Help = F1"), this);
        panel->setObjectName(QStringLiteral("fieldHelpPanel"));
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Raised);
        top->addWidget(panel, 0, Qt::AlignRight | Qt::AlignVCenter);
    }
    outer->addLayout(top);
    outer->addWidget(heading_);

    auto* bodyRow = new QHBoxLayout;
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("body"));
    auto* bodyGrid = new QGridLayout(body);
    bodyGrid->setContentsMargins(0, 0, 0, 0);
    bodyGrid->setHorizontalSpacing(em);
    bodyGrid->setVerticalSpacing(em * 2 / 3);
    addContainer(std::string(), body, bodyGrid);
    bodyRow->addStretch(1);
    bodyRow->addWidget(body, 0, Qt::AlignTop);
    bodyRow->addStretch(1);
    // Layouts replace rescaling: on a screen smaller than the window's controls the body scrolls
    // instead of being cut off.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("bodyScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto* page = new QWidget(scroll);
    page->setAutoFillBackground(false);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addLayout(bodyRow);
    pageLayout->addStretch(1);
    outer->addWidget(scroll, 1);

    // Calculate chooses its mnemonic first (it keeps Alt+C against a Clear or a radio button declared
    // before it), then the other push buttons, then every other control in declaration order; what the
    // window shows at first before what it keeps hidden for later (a month panel's OK and Cancel).
    const auto* calculator = dynamic_cast<const form::CalculatorForm*>(form_.get());
    const std::string calcButton = calculator ? calculator->calcButton : std::string();
    for (int pass = 0; pass < 5; ++pass)
        for (const auto& owned : form_->controls()) {
            const Control& c = *owned;
            using K = form::ControlKind;
            const bool button = c.kind == K::Button && !c.toolbar;
            const bool shows = button || c.kind == K::RadioButton || c.kind == K::CheckBox || c.kind == K::GroupBox ||
                               c.kind == K::Page || c.kind == K::Edit || c.kind == K::ComboBox ||
                               c.kind == K::DropDownList || c.kind == K::DatePicker;
            const int passOf = c.name == calcButton ? 0 : (button ? 1 : 2) + (form_->isShowing(c) ? 0 : 2);
            if (shows && passOf == pass) mnemonicCaption(c, c.caption);
        }

    views_.reserve(form_->controls().size());
    bool anyToolbarButton = false;
    for (const auto& owned : form_->controls()) {
        Control& c = *owned;
        std::unique_ptr<ControlView> view = MakeControlView(*this, c);
        if (!view) continue;
        view->create();
        byName_[c.name] = view.get();
        view->place();
        view->wire();
        anyToolbarButton |= c.toolbar;
        views_.push_back(std::move(view));
    }
    toolbar_->setVisible(anyToolbarButton);

    // Grids use the height the window gives them: the row of each grid, and the row of every box,
    // page and notebook around it, take what is left over, so a schedule shows as many rows as fit
    // and grows with the window (it never shows fewer than it asks for while the window has room).
    bool growing = false;
    for (const auto& view : views_) {
        if (view->control().kind != form::ControlKind::Grid) continue;
        growing = true;
        std::string name = view->control().name;
        for (int depth = 0; depth < 32 && !name.empty(); ++depth) {
            auto cell = placed_.find(name);
            if (cell == placed_.end()) {
                // A page is a tab of its notebook: the notebook's row grows.
                const Control* c = form_->find(name);
                if (!c || c->kind != form::ControlKind::Page) break;
                name = c->parent;
                continue;
            }
            ContainerState& st = containers_[cell->second.container];
            st.grid->setRowStretch(cell->second.row, 1);
            if (st.grid->rowCount() > 999) st.grid->setRowStretch(999, 0);  // a page's filler row
            if (QWidget* w = widgetFor(name)) st.grid->setAlignment(w, Qt::Alignment());
            name = cell->second.container;
        }
    }
    if (growing) {
        bodyRow->setAlignment(body, Qt::Alignment());
        pageLayout->setStretch(0, 1);
        pageLayout->setStretch(1, 0);
    }

    // Handed over only now: the scroll area measures its page once, when it receives it.
    scroll->setWidget(page);
    page->setAutoFillBackground(false);  // setWidget fills it; the window's sky blue shows through

    // Tab order follows the declaration order, as the model's does.
    QWidget* previous = nullptr;
    for (const auto& view : views_) {
        if (!view->inTabOrder()) continue;
        if (previous) QWidget::setTabOrder(previous, view->widget());
        previous = view->widget();
    }
}

std::string FormView::pageOf(const Control& control) const {
    const Control* c = control.kind == form::ControlKind::Page ? form_->find(control.parent) : &control;
    for (int depth = 0; c && depth < 32; ++depth) {
        if (c->kind == form::ControlKind::Page && c != &control) return c->name;
        c = c->parent.empty() ? nullptr : form_->find(c->parent);
    }
    return {};
}

QString FormView::mnemonicCaption(const Control& c, const std::string& caption) {
    const QString text = QString::fromStdString(caption);
    const QString plain = WithoutMnemonic(caption);
    QString escaped = plain;
    escaped.replace(u'&', QLatin1String("&&"));
    if (plain.isEmpty()) return escaped;
    const std::string page = pageOf(c);
    auto taken = [&](QChar letter) {
        if (reservedMnemonics_.contains(letter)) return true;
        for (const auto& [name, used] : mnemonics_) {
            if (used != letter || name == c.name) continue;
            const Control* other = form_->find(name);
            if (!other) continue;
            const std::string otherPage = pageOf(*other);
            if (otherPage == page || otherPage.empty() || page.empty()) return true;
        }
        return false;
    };
    const QString lower = plain.toLower();
    const QChar wanted = MnemonicLetter(text);
    QChar letter;
    const auto kept = mnemonics_.find(c.name);
    if (kept != mnemonics_.end() && lower.contains(kept->second) && !taken(kept->second)) {
        letter = kept->second;
    } else if (!wanted.isNull() && !taken(wanted)) {
        letter = wanted;
    } else if (!wanted.isNull() || (c.kind == form::ControlKind::Button && !c.toolbar)) {
        // Another letter of the caption: the start of a word first, then any letter or digit.
        for (int round = 0; round < 2 && letter.isNull(); ++round)
            for (qsizetype i = 0; i < lower.size(); ++i) {
                const QChar ch = lower[i];
                const bool wordStart = i == 0 || !lower[i - 1].isLetterOrNumber();
                if (ch.isLetterOrNumber() && (round == 1 || wordStart) && !taken(ch)) {
                    letter = ch;
                    break;
                }
            }
    }
    if (letter.isNull()) {
        mnemonics_.erase(c.name);
        return escaped;
    }
    mnemonics_[c.name] = letter;
    // Where the marker goes: where the caption had it when that is the letter, else the letter's
    // first place at the start of a word, else its first place.
    qsizetype at = -1;
    if (letter == wanted) {
        qsizetype plainIndex = 0;
        for (qsizetype i = 0; i + 1 < text.size(); ++i) {
            if (text[i] == u'&' && text[i + 1] == u'&') {
                ++i;
                ++plainIndex;
                continue;
            }
            if (text[i] == u'&') {
                at = plainIndex;
                break;
            }
            ++plainIndex;
        }
    }
    for (qsizetype i = 0; at < 0 && i < lower.size(); ++i)
        if (lower[i] == letter && (i == 0 || !lower[i - 1].isLetterOrNumber())) at = i;
    if (at < 0) at = lower.indexOf(letter);
    QString out;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        if (i == at) out += u'&';
        out += plain[i];
        if (plain[i] == u'&') out += u'&';
    }
    return out;
}

void FormView::addContainer(const std::string& name, QWidget* widget, QGridLayout* grid) {
    containers_[name] = ContainerState{widget, grid, -1, 0, nullptr};
}

void FormView::layOut(ControlView& view, Placement placement) {
    const Control& c = view.control();
    const std::string key = containers_.count(c.parent) ? c.parent : std::string();
    ContainerState& st = containers_[key];
    QWidget* w = view.widget();
    QLabel* label = view.label();
    if (w->parentWidget() != st.widget) w->setParent(st.widget);
    if (label && label->parentWidget() != st.widget) label->setParent(st.widget);

    if (!c.over.empty()) {
        // In the very cell of the box it lies over, filling it: drawn on top (made later), and
        // the rows below stay where they are.
        auto under = placed_.find(c.over);
        if (under != placed_.end() && under->second.container == key) {
            const Cell& cell = under->second;
            if (label) label->hide();
            st.grid->addWidget(w, cell.row, cell.column, 1, cell.span);
            w->setProperty("overlay", true);
            return;
        }
    }
    const bool inline_ = placement == Placement::Inline;
    const bool field = c.kind == form::ControlKind::Edit || c.kind == form::ControlKind::ComboBox ||
                       c.kind == form::ControlKind::DropDownList;
    if (inline_ && field && c.sameRow && st.strip && st.radioStartsRow) {
        // A radio button that marks the field beside it (the unknown of a loan) stands in the label
        // column and the field in the field column, so such rows line up like labelled fields.
        // What follows the field in its row (a "%") stays beside it.
        st.grid->removeItem(st.strip);
        st.grid->addLayout(st.strip, st.row, 0, 1, 1);
        st.strip = new QHBoxLayout;
        st.strip->setSpacing(fontMetrics().height() / 3);
        st.strip->addWidget(w);
        st.strip->addStretch(1);
        st.grid->addLayout(st.strip, st.row, 1, 1, 1);
        st.column = 2;
        st.radioStartsRow = false;
        return;
    }
    if (inline_ && c.sameRow && st.strip && st.row >= 0) {
        st.radioStartsRow = false;
        // Buttons (and radios, labels) in one row sit side by side in the same cell.
        st.strip->insertWidget(st.strip->count() - 1, w);
        return;
    }
    if (!c.sameRow || st.row < 0) {
        ++st.row;
        st.column = 0;
    }
    st.strip = nullptr;
    st.radioStartsRow = false;
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    if (placement == Placement::Field && label) {
        st.grid->addWidget(label, st.row, st.column, left);
        st.grid->addWidget(w, st.row, st.column + 1, left);
        st.column += 2;
        return;
    }
    // Unlabelled controls take the label and field columns together when they start a row.
    const int span = st.column == 0 ? 2 : 1;
    if (inline_) {
        st.strip = new QHBoxLayout;
        st.strip->setSpacing(fontMetrics().height() * 2 / 3);
        st.strip->addWidget(w);
        st.strip->addStretch(1);
        st.grid->addLayout(st.strip, st.row, st.column, 1, span);
        st.radioStartsRow = st.column == 0 && c.kind == form::ControlKind::RadioButton;
    } else {
        st.grid->addWidget(w, st.row, st.column, 1, span, Qt::AlignTop);
        placed_[c.name] = Cell{key, st.row, st.column, span};
    }
    st.column += span;
}

// ---- model -> widgets ----

void FormView::modelChangedSlot() {
    if (closing_) return;
    if (form_->closed()) {
        closing_ = true;
        emit formClosed();
        // The model may still be inside the handler that closed it: take the window down later.
        QTimer::singleShot(0, this, [this] {
            if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
                sub->close();
            else
                close();
        });
        return;
    }
    // Inside an action the action's end brings the window up to date, once.
    if (dispatching_ > 0 || updating_ || refreshQueued_) return;
    refreshQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        if (!refreshQueued_ || closing_) return;  // an action has brought the window up to date since
        refresh();
        emit modelChanged();
    });
}

void FormView::refresh() {
    if (closing_) return;
    refreshQueued_ = false;
    ++refreshes_;
    const bool wasUpdating = updating_;
    updating_ = true;
    // The title names the open case; "[*]" is where the desktop marks it changed.
    if (const std::string title = form_->title(); shownTitle_ != title) {
        shownTitle_ = title;
        setWindowTitle(QString::fromStdString(title) + QStringLiteral("[*]"));
    }
    if (const bool modified = form_->modified(); modified != shownModified_) {
        shownModified_ = modified;
        setWindowModified(modified);
    }
    if (!headingShown_ || shownHeading_ != form_->heading) {
        shownHeading_ = form_->heading;
        headingShown_ = true;
        heading_->setText(QString::fromStdString(form_->heading).toUpper());
        heading_->setVisible(!form_->heading.empty());
    }
    for (const auto& view : views_) view->refresh();
    updating_ = wasUpdating;
}

void FormView::bringUpToDate() {
    if (closing_ || form_->closed()) return;
    refresh();
    if (!isVisible()) return;
    // Laid out (a result may have grown) and painted now: the box's own event loop comes later.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    repaint();
}

void FormView::queueFocusSync() {
    if (focusSyncQueued_) return;
    focusSyncQueued_ = true;
    QTimer::singleShot(0, this, [this] { syncFocus(); });
}

void FormView::syncFocus() {
    focusSyncQueued_ = false;
    if (closing_ || form_->closed()) return;
    // Leave a message box or a popup alone; the next action brings the focus back.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return;
    // A child that is not the active one leaves the focus alone: setting it would bring the child
    // to the front over the one the user is in (or has just opened).
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        if (sub->mdiArea() && sub->mdiArea()->activeSubWindow() != sub) return;
    const std::string& target = form_->focused();
    if (target.empty()) return;
    QWidget* w = widgetFor(target);
    if (!w || !w->isEnabled() || !w->isVisibleTo(this)) return;
    QWidget* current = QApplication::focusWidget();
    if (current == w || (current && w->isAncestorOf(current))) return;  // incl. the editor of a combo box
    const bool was = updating_;
    updating_ = true;
    w->setFocus(Qt::OtherFocusReason);
    // A field the window moves the focus into has its text selected, as one reached with Tab: what
    // the user types next replaces it (a "$0.00" is not typed after).
    if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->selectAll();
    updating_ = was;
}

// ---- widgets -> model ----

bool FormView::eventFilter(QObject* watched, QEvent* event) {
    auto it = watched_.find(watched);
    if (it == watched_.end() || closing_ || form_->closed()) return QWidget::eventFilter(watched, event);
    // Focus arriving while an action runs (a message box closing) is not the user's doing.
    if (event->type() == QEvent::FocusIn && dispatching_ > 0) return QWidget::eventFilter(watched, event);
    if (it->second->filterEvent(watched, event)) return true;
    return QWidget::eventFilter(watched, event);
}

bool FormView::confirmClose() {
    if (closing_ || form_->closed() || closeConfirmed_) return true;
    bool mayClose = true;
    dispatch([&] { mayClose = form_->closeQuery(); });
    closeConfirmed_ = mayClose && !closing_;
    return mayClose;
}

void FormView::keyPressEvent(QKeyEvent* event) {
    // A window of its own (the calendar utilities) closes with Escape, as a dialog does; the key
    // comes here when the control with the focus had no use for it.
    if (!form_->mdiChild && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FormView::closeEvent(QCloseEvent* event) {
    // The close box: the model closes (FormClose) and the window goes with it, unless it holds a
    // changed case the user wants to keep.
    if (!confirmClose()) {
        event->ignore();
        return;
    }
    if (!closing_) {
        closing_ = true;
        if (!form_->closed()) form_->close();
        emit formClosed();
    }
    event->accept();
}

}  // namespace arvale::qt
