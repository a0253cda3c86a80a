#include "shell/qt/form_view.h"

#include <algorithm>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "shell/form/form.h"

namespace arvale::qt {

using form::Control;
using form::ControlKind;

QColor ToQColor(std::uint32_t bgr) {
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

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

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

bool HasFieldLabel(const Control& c) {
    switch (c.kind) {
    case ControlKind::Edit:
    case ControlKind::ComboBox:
    case ControlKind::DropDownList:
    case ControlKind::DatePicker:
        return !c.caption.empty();
    default:
        return false;
    }
}

// Toolbar pictures: the standard icons of the style, chosen by what the button does.
QStyle::StandardPixmap ToolbarIcon(const Control& c) {
    const QString hint = Q(c.hint).toLower();
    if (hint.contains("open")) return QStyle::SP_DialogOpenButton;
    if (hint.contains("save")) return QStyle::SP_DialogSaveButton;
    if (hint.contains("print") || hint.contains("preview")) return QStyle::SP_FileDialogContentsView;
    if (hint.contains("nearest age")) return QStyle::SP_FileDialogInfoView;
    if (hint.contains("calculator")) return QStyle::SP_ComputerIcon;
    if (hint.contains("rate")) return QStyle::SP_DriveNetIcon;
    return QStyle::SP_ArrowRight;
}

QDate ToQDate(const form::Date& d) { return QDate(d.year, d.month, d.day); }

void SetColours(QWidget* w, std::uint32_t background, std::uint32_t text) {
    QPalette pal = w->palette();
    const QColor bg = ToQColor(background);
    const QColor fg = ToQColor(text);
    bool changedSomething = false;
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        if (pal.color(group, QPalette::Base) != bg) {
            pal.setColor(group, QPalette::Base, bg);
            changedSomething = true;
        }
        // Disabled fields keep a dimmed text so the state still shows on a white ground.
        const QColor wanted = group == QPalette::Disabled ? QColor(128, 128, 128) : fg;
        if (pal.color(group, QPalette::Text) != wanted) {
            pal.setColor(group, QPalette::Text, wanted);
            changedSomething = true;
        }
    }
    if (changedSomething) w->setPalette(pal);
}

}  // namespace

FormView::FormView(std::unique_ptr<form::Form> f, QWidget* parent) : QWidget(parent), form_(std::move(f)) {
    setObjectName(Q(form_->className()));
    setWindowTitle(Q(form_->caption));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ToQColor(form::colour::SkyBlue));
    setPalette(pal);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    setFont(font);

    build();

    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setContext(Qt::WidgetWithChildrenShortcut);
    connect(help, &QShortcut::activated, this, [this] { dispatch([this] { form_->pressF1(); }); });

    form_->changed = [this] { modelChangedSlot(); };
    refresh();
    focusSyncQueued_ = true;
    QTimer::singleShot(0, this, [this] { syncFocus(); });
}

FormView::~FormView() {
    closing_ = true;
    if (form_) form_->changed = nullptr;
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
    return it == byName_.end() ? nullptr : bound_[it->second].widget;
}

QLabel* FormView::labelFor(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : bound_[it->second].label;
}

template <typename F>
void FormView::dispatch(F&& action) {
    if (updating_ || closing_ || form_->closed()) return;
    ++dispatching_;
    action();
    --dispatching_;
    if (form_->closed() || closing_) return;
    refresh();
    if (!focusSyncQueued_) {
        focusSyncQueued_ = true;
        QTimer::singleShot(0, this, [this] { syncFocus(); });
    }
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
    outer->setContentsMargins(8, 6, 8, 8);
    outer->setSpacing(6);

    heading_ = new QLabel(this);
    QFont headingFont = heading_->font();
    headingFont.setBold(true);
    headingFont.setPixelSize(18);
    heading_->setFont(headingFont);
    heading_->setAlignment(Qt::AlignCenter);
    heading_->setObjectName(QStringLiteral("heading"));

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
        panel->setMargin(4);
        helpPanel_ = panel;
        top->addWidget(panel, 0, Qt::AlignRight | Qt::AlignVCenter);
    }
    outer->addLayout(top);
    outer->addWidget(heading_);

    auto* bodyRow = new QHBoxLayout;
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("body"));
    auto* bodyGrid = new QGridLayout(body);
    bodyGrid->setContentsMargins(0, 0, 0, 0);
    bodyGrid->setHorizontalSpacing(12);
    bodyGrid->setVerticalSpacing(8);
    containers_[""] = ContainerState{bodyGrid, -1, 0};
    containerWidgets_[""] = body;
    bodyRow->addStretch(1);
    bodyRow->addWidget(body, 0, Qt::AlignTop);
    bodyRow->addStretch(1);
    // Layouts replace rescaling: on a screen smaller than the window's controls the body scrolls
    // instead of being cut off.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("bodyScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto* page = new QWidget(scroll);
    page->setAutoFillBackground(false);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addLayout(bodyRow);
    pageLayout->addStretch(1);
    outer->addWidget(scroll, 1);

    bound_.reserve(form_->controls().size());
    for (const auto& owned : form_->controls()) {
        Control& c = *owned;
        Bound b;
        b.control = &c;
        b.widget = makeWidget(c);
        b.outer = b.widget;
        if (!b.widget) continue;
        b.widget->setObjectName(Q(c.name));
        if (HasFieldLabel(c)) {
            b.label = new QLabel(this);
            b.label->setBuddy(b.widget);
        }
        bound_.push_back(b);
        byName_[c.name] = bound_.size() - 1;
        nameOf_[b.widget] = c.name;
        placeInContainer(c.parent, bound_.back());
        wire(bound_.back());
    }

    // Handed over only now: the scroll area measures its page once, when it receives it.
    scroll->setWidget(page);

    // Tab order follows the declaration order, as the model's does.
    QWidget* previous = nullptr;
    for (Bound& b : bound_) {
        if (!b.control->focusable() || !b.control->tabStop) continue;
        if (previous) QWidget::setTabOrder(previous, b.widget);
        previous = b.widget;
    }
}

QWidget* FormView::makeWidget(Control& c) {
    const QFontMetrics fm(font());
    switch (c.kind) {
    case ControlKind::Edit: {
        auto* e = new QLineEdit(this);
        if (c.maxLength > 0) {
            e->setMaxLength(c.maxLength);
            e->setFixedWidth(std::max(48, fm.horizontalAdvance(QLatin1Char('0')) * std::min(c.maxLength + 2, 20) + 12));
        } else {
            e->setMinimumWidth(c.result ? 110 : 100);
        }
        if (c.result) e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return e;
    }
    case ControlKind::ComboBox:
    case ControlKind::DropDownList: {
        auto* box = new QComboBox(this);
        box->setEditable(c.kind == ControlKind::ComboBox);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setMaxVisibleItems(std::max(1, c.dropDownCount));
        box->setMinimumWidth(90);
        return box;
    }
    case ControlKind::RadioButton: {
        auto* r = new QRadioButton(this);
        r->setAutoExclusive(false);  // the model keeps the group exclusive
        return r;
    }
    case ControlKind::CheckBox:
        return new QCheckBox(this);
    case ControlKind::Button: {
        if (c.toolbar) {
            auto* t = new QToolButton(toolbar_);
            t->setIcon(style()->standardIcon(ToolbarIcon(c)));
            t->setIconSize(QSize(20, 20));
            t->setAutoRaise(false);
            t->setFocusPolicy(Qt::NoFocus);
            return t;
        }
        return new QPushButton(this);
    }
    case ControlKind::Label: {
        auto* l = new QLabel(this);
        l->setWordWrap(false);
        return l;
    }
    case ControlKind::Grid: {
        auto* g = new QTableWidget(this);
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        g->verticalHeader()->setVisible(false);
        g->setAlternatingRowColors(true);
        g->setMinimumSize(420, 220);
        return g;
    }
    case ControlKind::DatePicker: {
        auto* d = new QDateEdit(this);
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("M/d/yyyy"));
        return d;
    }
    case ControlKind::Pages:
        return new QTabWidget(this);
    case ControlKind::Page: {
        auto* page = new QWidget(this);
        auto* grid = new QGridLayout(page);
        grid->setHorizontalSpacing(12);
        grid->setVerticalSpacing(8);
        grid->setRowStretch(999, 1);
        grid->setColumnStretch(999, 1);
        containers_[c.name] = ContainerState{grid, -1, 0};
        containerWidgets_[c.name] = page;
        return page;
    }
    case ControlKind::GroupBox:
    case ControlKind::Panel: {
        QWidget* box = nullptr;
        if (c.kind == ControlKind::GroupBox) {
            box = new QGroupBox(this);
            // Fusion puts the caption above the frame; the calculators' boxes carry it in the top
            // line of the frame, which also keeps a box visibly apart from the one above it.
            box->setStyleSheet(QStringLiteral(
                "QGroupBox { border: 1px solid #808080; border-radius: 2px; margin-top: 8px; padding-top: 6px; }"
                "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 8px;"
                " padding: 0 3px; }"));
        } else {
            auto* frame = new QFrame(this);
            frame->setFrameShape(QFrame::NoFrame);
            box = frame;
        }
        auto* grid = new QGridLayout(box);
        if (c.kind == ControlKind::Panel) grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(10);
        grid->setVerticalSpacing(6);
        containers_[c.name] = ContainerState{grid, -1, 0};
        containerWidgets_[c.name] = box;
        return box;
    }
    }
    return nullptr;
}

QWidget* FormView::containerFor(const std::string& parentName) {
    auto it = containerWidgets_.find(parentName);
    return it == containerWidgets_.end() ? containerWidgets_[""] : it->second;
}

void FormView::placeInContainer(const std::string& parentName, Bound& b) {
    Control& c = *b.control;
    if (c.toolbar) {
        static_cast<QHBoxLayout*>(toolbar_->layout())->addWidget(b.widget);
        return;
    }
    if (c.kind == ControlKind::Page) {
        // A page goes into its notebook as a tab; a page outside a notebook is laid out as a panel.
        auto pit = byName_.find(parentName);
        if (pit != byName_.end()) {
            if (auto* tabs = qobject_cast<QTabWidget*>(bound_[pit->second].widget)) {
                tabs->addTab(b.widget, Q(c.caption));
                return;
            }
        }
    }
    const std::string key = containers_.count(parentName) ? parentName : std::string();
    ContainerState& st = containers_[key];
    QWidget* host = containerFor(key);
    if (b.widget->parentWidget() != host) b.widget->setParent(host);
    if (b.label && b.label->parentWidget() != host) b.label->setParent(host);

    const bool simple = !b.label && c.kind != ControlKind::GroupBox && c.kind != ControlKind::Panel &&
                        c.kind != ControlKind::Pages && c.kind != ControlKind::Grid && c.kind != ControlKind::Page;
    if (simple && c.sameRow && st.strip && st.row >= 0) {
        // Buttons (and radios, labels) in one row sit side by side in the same cell.
        st.strip->insertWidget(st.strip->count() - 1, b.widget);
        return;
    }
    if (!c.sameRow || st.row < 0) {
        ++st.row;
        st.column = 0;
    }
    st.strip = nullptr;
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    if (b.label) {
        st.grid->addWidget(b.label, st.row, st.column, left);
        st.grid->addWidget(b.widget, st.row, st.column + 1, left);
        st.column += 2;
        return;
    }
    // Unlabelled controls take the label and field columns together when they start a row.
    const int span = st.column == 0 ? 2 : 1;
    if (simple) {
        st.strip = new QHBoxLayout;
        st.strip->setSpacing(10);
        st.strip->addWidget(b.widget);
        st.strip->addStretch(1);
        st.grid->addLayout(st.strip, st.row, st.column, 1, span);
    } else {
        st.grid->addWidget(b.widget, st.row, st.column, 1, span, Qt::AlignTop);
    }
    st.column += span;
}

void FormView::wire(Bound& b) {
    Control& c = *b.control;
    const std::string name = c.name;
    QWidget* w = b.widget;
    switch (c.kind) {
    case ControlKind::Edit: {
        auto* e = static_cast<QLineEdit*>(w);
        connect(e, &QLineEdit::textEdited, this, [this, name](const QString& text) {
            dispatch([&] { form_->type(name, text.toStdString()); });
        });
        w->installEventFilter(this);
        break;
    }
    case ControlKind::ComboBox:
    case ControlKind::DropDownList: {
        auto* box = static_cast<QComboBox*>(w);
        connect(box, &QComboBox::activated, this, [this, name](int index) {
            dispatch([&] { form_->select(name, index); });
        });
        if (QLineEdit* e = box->lineEdit()) {
            connect(e, &QLineEdit::textEdited, this, [this, name](const QString& text) {
                dispatch([&] { form_->type(name, text.toStdString()); });
            });
            e->installEventFilter(this);
            nameOf_[e] = name;
        }
        w->installEventFilter(this);
        break;
    }
    case ControlKind::RadioButton:
    case ControlKind::CheckBox:
    case ControlKind::Button:
        connect(static_cast<QAbstractButton*>(w), &QAbstractButton::clicked, this,
                [this, name] { dispatch([&] { form_->click(name); }); });
        w->installEventFilter(this);
        break;
    case ControlKind::Label:
        w->installEventFilter(this);
        break;
    case ControlKind::DatePicker:
        connect(static_cast<QDateEdit*>(w), &QDateEdit::dateChanged, this, [this, name](QDate d) {
            if (updating_ || !d.isValid()) return;
            dispatch([&] { form_->setDate(name, form::Date{d.year(), d.month(), d.day()}); });
        });
        w->installEventFilter(this);
        break;
    case ControlKind::Pages:
        connect(static_cast<QTabWidget*>(w), &QTabWidget::currentChanged, this, [this, name](int index) {
            if (updating_ || index < 0) return;
            dispatch([&] { form_->switchPage(name, index); });
        });
        break;
    case ControlKind::Grid:
        w->installEventFilter(this);
        break;
    default:
        break;
    }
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
    refresh();
    emit modelChanged();
}

void FormView::refresh() {
    if (closing_) return;
    const bool wasUpdating = updating_;
    updating_ = true;
    setWindowTitle(Q(form_->caption));
    heading_->setText(Q(form_->heading).toUpper());
    heading_->setVisible(!form_->heading.empty());
    for (Bound& b : bound_) refreshControl(b);
    toolbar_->setVisible(!toolbar_->findChildren<QToolButton*>().isEmpty());
    updating_ = wasUpdating;
}

void FormView::refreshControl(Bound& b) {
    const Control& c = *b.control;
    QWidget* w = b.widget;
    if (w->isEnabled() != c.enabled) w->setEnabled(c.enabled);
    const QString tip = Q(c.hint);
    if (w->toolTip() != tip) w->setToolTip(tip);

    if (c.kind == ControlKind::Page) {
        if (auto* tabs = qobject_cast<QTabWidget*>(byName_.count(c.parent) ? bound_[byName_[c.parent]].widget : nullptr)) {
            const int index = tabs->indexOf(w);
            if (index >= 0) {
                tabs->setTabText(index, Q(c.caption));
                tabs->setTabVisible(index, c.visible);
                tabs->setTabEnabled(index, c.enabled);
            }
            return;
        }
    }
    // A hidden window is not a hidden control: only follow the control's own flag.
    if (w->isHidden() == c.visible) w->setVisible(c.visible);
    if (b.label) {
        const QString caption = Q(c.caption);
        if (b.label->text() != caption) b.label->setText(caption);
        if (b.label->isHidden() == c.visible) b.label->setVisible(c.visible);
    }

    switch (c.kind) {
    case ControlKind::Edit: {
        auto* e = static_cast<QLineEdit*>(w);
        const QString text = Q(c.text);
        if (e->text() != text) e->setText(text);
        if (e->isReadOnly() != c.readOnly) e->setReadOnly(c.readOnly);
        if (c.maxLength > 0 && e->maxLength() != c.maxLength) e->setMaxLength(c.maxLength);
        if (!c.tabStop && e->focusPolicy() != Qt::ClickFocus) e->setFocusPolicy(Qt::ClickFocus);
        SetColours(e, c.colour, c.fontColour);
        break;
    }
    case ControlKind::ComboBox:
    case ControlKind::DropDownList: {
        auto* box = static_cast<QComboBox*>(w);
        QStringList items;
        items.reserve(static_cast<qsizetype>(c.items.size()));
        for (const auto& item : c.items) items << Q(item);
        bool same = box->count() == items.size();
        for (int i = 0; same && i < box->count(); ++i) same = box->itemText(i) == items[i];
        if (!same) {
            box->clear();
            box->addItems(items);
        }
        if (box->currentIndex() != c.itemIndex) box->setCurrentIndex(c.itemIndex);
        if (box->isEditable() && box->currentText() != Q(c.text)) box->setEditText(Q(c.text));
        box->setMaxVisibleItems(std::max(1, c.dropDownCount));
        if (box->isEditable()) SetColours(box, c.colour, c.fontColour);
        break;
    }
    case ControlKind::RadioButton:
    case ControlKind::CheckBox: {
        auto* button = static_cast<QAbstractButton*>(w);
        if (button->text() != Q(c.caption)) button->setText(Q(c.caption));
        if (button->isChecked() != c.checked) button->setChecked(c.checked);
        break;
    }
    case ControlKind::Button: {
        if (auto* tool = qobject_cast<QToolButton*>(w)) {
            tool->setText(Q(c.caption));
            tool->setToolButtonStyle(c.caption.empty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
        } else {
            auto* push = static_cast<QPushButton*>(w);
            if (push->text() != Q(c.caption)) push->setText(Q(c.caption));
        }
        break;
    }
    case ControlKind::Label: {
        auto* l = static_cast<QLabel*>(w);
        const QString caption = WithoutMnemonic(c.caption);
        if (l->text() != caption) l->setText(caption);
        QPalette pal = l->palette();
        const QColor fg = ToQColor(c.fontColour);
        if (pal.color(QPalette::WindowText) != fg) {
            pal.setColor(QPalette::WindowText, fg);
            l->setPalette(pal);
        }
        break;
    }
    case ControlKind::GroupBox: {
        auto* g = static_cast<QGroupBox*>(w);
        if (g->title() != Q(c.caption)) g->setTitle(Q(c.caption));
        break;
    }
    case ControlKind::Grid: {
        auto* g = static_cast<QTableWidget*>(w);
        const int rows = std::max(0, c.rowCount() - 1);
        const int cols = c.colCount();
        if (g->columnCount() != cols) g->setColumnCount(cols);
        if (g->rowCount() != rows) g->setRowCount(rows);
        for (int col = 0; col < cols; ++col) {
            const QString head = Q(c.cells[0][static_cast<std::size_t>(col)]);
            QTableWidgetItem* h = g->horizontalHeaderItem(col);
            if (!h) g->setHorizontalHeaderItem(col, new QTableWidgetItem(head));
            else if (h->text() != head) h->setText(head);
            if (col < static_cast<int>(c.colWidths.size()) && c.colWidths[static_cast<std::size_t>(col)] > 0 &&
                g->columnWidth(col) != c.colWidths[static_cast<std::size_t>(col)])
                g->setColumnWidth(col, c.colWidths[static_cast<std::size_t>(col)]);
        }
        for (int row = 0; row < rows; ++row)
            for (int col = 0; col < cols; ++col) {
                const QString text = Q(c.cells[static_cast<std::size_t>(row) + 1][static_cast<std::size_t>(col)]);
                QTableWidgetItem* item = g->item(row, col);
                if (!item) {
                    item = new QTableWidgetItem(text);
                    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                    g->setItem(row, col, item);
                } else if (item->text() != text) {
                    item->setText(text);
                }
            }
        break;
    }
    case ControlKind::DatePicker: {
        auto* d = static_cast<QDateEdit*>(w);
        const QDate min = ToQDate(c.minDate);
        if (min.isValid() && d->minimumDate() != min) d->setMinimumDate(min);
        const QDate date = ToQDate(c.date);
        if (date.isValid() && d->date() != date) d->setDate(date);
        break;
    }
    case ControlKind::Pages: {
        auto* tabs = static_cast<QTabWidget*>(w);
        if (c.pageIndex >= 0 && c.pageIndex < tabs->count() && tabs->currentIndex() != c.pageIndex)
            tabs->setCurrentIndex(c.pageIndex);
        break;
    }
    default:
        break;
    }
}

void FormView::syncFocus() {
    focusSyncQueued_ = false;
    if (closing_ || form_->closed()) return;
    // Leave a message box or a popup alone; the next action brings the focus back.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return;
    const std::string& target = form_->focused();
    if (target.empty()) return;
    QWidget* w = widgetFor(target);
    if (!w || !w->isEnabled() || !w->isVisibleTo(this)) return;
    QWidget* current = QApplication::focusWidget();
    if (current == w || (current && w->isAncestorOf(current))) return;  // incl. the editor of a combo box
    const bool was = updating_;
    updating_ = true;
    w->setFocus(Qt::OtherFocusReason);
    updating_ = was;
}

// ---- widgets -> model ----

bool FormView::eventFilter(QObject* watched, QEvent* event) {
    auto it = nameOf_.find(watched);
    if (it == nameOf_.end() || closing_ || form_->closed()) return QWidget::eventFilter(watched, event);
    const std::string name = it->second;
    Control* c = form_->find(name);
    if (!c) return QWidget::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::FocusIn: {
        if (updating_ || dispatching_ > 0) break;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason && reason != Qt::MouseFocusReason &&
            reason != Qt::ShortcutFocusReason)
            break;  // window activation, popups, our own focus changes
        if (form_->focused() == name) break;
        const bool clickable = c->kind == ControlKind::Button || c->kind == ControlKind::RadioButton ||
                               c->kind == ControlKind::CheckBox;
        if (clickable && reason == Qt::MouseFocusReason) break;  // the click itself moves the focus
        dispatch([&] { form_->focusByUser(name); });
        break;
    }
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (c->kind == ControlKind::Grid) break;
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_Tab && mods == Qt::NoModifier) {
            dispatch([&] { form_->leave(name); });
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
            if (auto* box = qobject_cast<QComboBox*>(watched); box && box->view() && box->view()->isVisible())
                break;  // Enter picks the item of an open drop-down list
            if (c->kind == ControlKind::Button)
                dispatch([&] { form_->click(name); });
            else
                dispatch([&] { form_->pressKey(name, '\r'); });
            return true;
        }
        break;
    }
    case QEvent::MouseButtonDblClick:
        if (c->kind == ControlKind::Edit || c->kind == ControlKind::ComboBox) {
            dispatch([&] { form_->dblClick(name); });
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (c->kind == ControlKind::Label) dispatch([&] { form_->click(name); });
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void FormView::closeEvent(QCloseEvent* event) {
    // The close box: the model closes (FormClose) and the window goes with it.
    if (!closing_) {
        closing_ = true;
        if (!form_->closed()) form_->close();
        emit formClosed();
    }
    event->accept();
}

}  // namespace arvale::qt
