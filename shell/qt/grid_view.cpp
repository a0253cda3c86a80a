/*
 * Shows a form grid control as a Qt table and passes the user's edits and cell moves back to the
 * form. GridModel adapts the control's cells to a table model: each sync compares the control's
 * revision, shape and editability with what it last reported, then resets the model, signals that
 * every cell changed, or does nothing. The control's fixed rows become the horizontal header text
 * and its fixed columns become heading cells. GridTable lays a second, unfocusable table over its
 * own left edge that shows only the heading columns, and keeps it in step on column resize,
 * vertical scroll and geometry changes. GridView creates both, sends edits and current-cell
 * changes to the form through dispatch, and in refreshKind pulls the form's state back while a
 * flag stops its own changes from being reported as the user's.
 */
#include "shell/qt/grid_view.h"

#include <QApplication>
#include <QBrush>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPalette>
#include <QScrollBar>

#include <algorithm>
#include <vector>

#include "shell/form/form.h"
#include "shell/qt/style.h"

namespace arvale::qt {

using form::Control;

// ---- model ----

GridModel::GridModel(const Control& grid, QObject* parent) : QAbstractTableModel(parent), c_(grid) {}

// The result is Shape when the row, column or fixed counts differ (or on the first call), and the
// model is reset. It is Cells when only the revision or editability moved, and None when nothing
// did.
GridModel::Change GridModel::sync() {
    const int fixedRows = std::max(0, c_.fixedRows);
    const int fixedCols = std::max(0, c_.fixedCols);
    // Fixed rows are not table rows; they become header text. For example, 12 control rows with 2
    // fixed give 10 table rows.
    const int rows = std::max(0, c_.rowCount() - fixedRows);
    const int cols = c_.colCount();
    if (synced_ && c_.revision == revision_ && rows == rows_ && cols == cols_ && fixedRows == fixedRows_ &&
        fixedCols == fixedCols_ && c_.editableCells == editable_)
        return Change::None;
    // Every cached field is written between beginResetModel and endResetModel, so views that query
    // after the reset see the new shape.
    if (!synced_ || rows != rows_ || cols != cols_ || fixedRows != fixedRows_ || fixedCols != fixedCols_) {
        beginResetModel();
        rows_ = rows;
        cols_ = cols;
        fixedRows_ = fixedRows;
        fixedCols_ = fixedCols;
        editable_ = c_.editableCells;
        revision_ = c_.revision;
        synced_ = true;
        endResetModel();
        return Change::Shape;
    }
    editable_ = c_.editableCells;
    revision_ = c_.revision;
    // One signal for the whole grid: a view repaints the cells it shows and asks for nothing else.
    if (rows_ > 0 && cols_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, cols_ - 1));
    // Header texts come from the fixed rows, which may have changed with the revision.
    if (cols_ > 0) emit headerDataChanged(Qt::Horizontal, 0, cols_ - 1);
    return Change::Cells;
}

// A flat table: no index has children.
int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int GridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cols_; }

namespace {

// Amounts, factors, percentages and years line up on the right; words on the left.
bool LooksNumeric(const std::string& text) {
    // Only the first non-space character decides: "  $1,200" and "(5)" align right, "Total" aligns
    // left, and an empty or all-blank text aligns left.
    for (char ch : text) {
        if (ch == ' ') continue;
        return (ch >= '0' && ch <= '9') || ch == '$' || ch == '-' || ch == '(' || ch == '.' || ch == '+';
    }
    return false;
}

}  // namespace

// A table row maps to a control row by adding fixedRows_, and cell() takes the column first. With
// 2 fixed rows, table row 0 reads control row 2.
QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_ || index.column() >= cols_) return {};
    const int column = index.column();
    const int row = index.row() + fixedRows_;
    const bool heading = column < fixedCols_;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // reads_ counts each fetch of cell text.
        ++reads_;
        return QString::fromStdString(c_.cell(column, row));
    case Qt::TextAlignmentRole:
        if (heading) return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        return QVariant::fromValue(Qt::Alignment((LooksNumeric(c_.cell(column, row)) ? Qt::AlignRight : Qt::AlignLeft) |
                                                 Qt::AlignVCenter));
    case Qt::ForegroundRole:
        return QBrush(ShownColour(c_.fontColour));
    case Qt::BackgroundRole:
        // Heading columns look like the headings above them.
        if (heading) return QApplication::palette().brush(QPalette::Button);
        return QBrush(ShownColour(c_.colour));
    default:
        return {};
    }
}

// Joins a column's fixed rows with line breaks, top row first; with no fixed rows the heading is
// empty.
QString GridModel::heading(int column) const {
    QString text;
    for (int row = 0; row < fixedRows_; ++row) {
        if (row > 0) text += u'\n';
        text += QString::fromStdString(c_.cell(column, row));
    }
    return text;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only the horizontal header has data; GridView hides the vertical one.
    if (orientation != Qt::Horizontal || section < 0 || section >= cols_) return {};
    switch (role) {
    case Qt::DisplayRole:
        return heading(section);
    case Qt::ForegroundRole:
        return QBrush(ShownColour(c_.fontColour));
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    default:
        return {};
    }
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Heading cells are enabled but neither selectable nor editable.
    if (index.column() < fixedCols_) return Qt::ItemIsEnabled;  // a heading cell is never current
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editable_) f |= Qt::ItemIsEditable;
    return f;
}

// Returns true without changing any cell: what the cell shows comes from the control at the next
// sync. The row passed on is the control row, that is, the table row plus fixedRows_.
bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || !(flags(index) & Qt::ItemIsEditable)) return false;
    // The model decides: the edit goes to the window as the user's action, and the cell shows what
    // the window made of it at the next sync.
    if (onEdit) onEdit(index.column(), index.row() + fixedRows_, value.toString().toStdString());
    return true;
}

// ---- table with frozen heading columns ----

GridTable::GridTable(QWidget* parent) : QTableView(parent) {
    // The overlay is a child of this table and shows the same model, so the heading columns stay
    // in place while the rest scrolls sideways.
    frozenView_ = new QTableView(this);
    frozenView_->setObjectName(QStringLiteral("frozenColumns"));
    // The overlay never takes focus, so the keyboard stays with the main table.
    frozenView_->setFocusPolicy(Qt::NoFocus);
    frozenView_->verticalHeader()->hide();
    frozenView_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    frozenView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozenView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozenView_->setFrameShape(QFrame::NoFrame);
    frozenView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    frozenView_->hide();
    // Puts the scrolling viewport beneath the overlay so the overlay paints on top of the first
    // columns.
    viewport()->stackUnder(frozenView_);

    // When the user resizes a heading column, the overlay's copy of that column takes the same
    // width and the overlay's width follows.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (logical < frozen_) {
            frozenView_->setColumnWidth(logical, size);
            updateFrozenGeometry();
        }
    });
    // Vertical scrolling is mirrored both ways; setting a slider to the value it already has emits
    // nothing, so the pair does not loop.
    connect(frozenView_->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, frozenView_->verticalScrollBar(),
            &QAbstractSlider::setValue);
}

void GridTable::setModel(QAbstractItemModel* m) {
    QTableView::setModel(m);
    frozenView_->setModel(m);
    // Sharing one selection model makes the current cell and the selection show in both tables.
    frozenView_->setSelectionModel(selectionModel());
    if (m) {
        // A reset (a Shape change from sync) or new columns lay the heading columns out again.
        connect(m, &QAbstractItemModel::modelReset, this, &GridTable::updateFrozenColumns);
        connect(m, &QAbstractItemModel::columnsInserted, this, &GridTable::updateFrozenColumns);
    }
    updateFrozenColumns();
}

// The count may exceed the number of columns; updateFrozenColumns clamps it.
void GridTable::setFrozenColumns(int count) {
    frozen_ = count;
    updateFrozenColumns();  // also after the header was shown or hidden
}

// Only changes the height that sizeHint reports; updateGeometry asks the layout to read it again.
void GridTable::setVisibleRows(int rows) {
    if (rows == visibleRows_) return;
    visibleRows_ = rows;
    updateGeometry();
}

void GridTable::updateFrozenColumns() {
    QAbstractItemModel* m = model();
    const int columns = m ? m->columnCount() : 0;
    const int frozen = std::min(frozen_, columns);
    // For example, 2 frozen columns out of 2 hides the overlay: every column is a heading and
    // nothing scrolls past them.
    if (frozen <= 0 || frozen >= columns) {
        // Nothing to keep in place (or nothing else to scroll): one plain table.
        frozenView_->hide();
        return;
    }
    // The overlay's rows and header take the main table's heights so its rows line up with the
    // rows beside them.
    frozenView_->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    frozenView_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    frozenView_->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    // The header's own flag: isVisible() is also false while the grid's page is not showing, and
    // a heading column laid out then would sit a row too high once the page is shown.
    frozenView_->horizontalHeader()->setVisible(!horizontalHeader()->isHidden());
    // The overlay holds every column but hides those past the frozen ones and copies the widths of
    // the rest.
    for (int col = 0; col < columns; ++col) {
        frozenView_->setColumnHidden(col, col >= frozen);
        if (col < frozen) frozenView_->setColumnWidth(col, columnWidth(col));
    }
    frozenView_->show();
    updateFrozenGeometry();
}

int GridTable::frozenWidth() const {
    int width = 0;
    // Sums the widths of the first frozen_ columns, stopping at the model's column count; 0 when
    // there is no model.
    for (int col = 0; col < frozen_ && model() && col < model()->columnCount(); ++col) width += columnWidth(col);
    return width;
}

void GridTable::updateFrozenGeometry() {
    if (frozenView_->isHidden()) return;
    const int headerHeight = horizontalHeader()->isHidden() ? 0 : horizontalHeader()->height();
    frozenView_->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    // Placed past the frame and the vertical header, and tall enough for the header and the
    // viewport but not the horizontal scroll bar, which stays visible beneath it.
    frozenView_->setGeometry(frameWidth() + (verticalHeader()->isHidden() ? 0 : verticalHeader()->width()),
                             frameWidth(), frozenWidth(), viewport()->height() + headerHeight);
    // After a move or resize, the overlay's scroll position is set to match the main table's
    // again.
    frozenView_->verticalScrollBar()->setValue(verticalScrollBar()->value());
}

void GridTable::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    updateFrozenGeometry();
}

// Called when the table lays out its headers and scroll bars, so the overlay follows every such
// change.
void GridTable::updateGeometries() {
    QTableView::updateGeometries();
    updateFrozenGeometry();
}

QModelIndex GridTable::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    QModelIndex current = QTableView::moveCursor(action, modifiers);
    // Moving left must not leave the current cell hidden under the heading columns.
    if (frozen_ > 0 && !frozenView_->isHidden() && action == MoveLeft && current.column() >= frozen_ &&
        visualRect(current).left() < frozenWidth())
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + visualRect(current).left() - frozenWidth());
    return current;
}

void GridTable::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (frozen_ > 0 && !frozenView_->isHidden() && index.column() < frozen_) {
        // A heading column is always in view: scroll up or down only.
        QTableView::scrollTo(model()->index(index.row(), std::min(frozen_, model()->columnCount() - 1)), hint);
        return;
    }
    QTableView::scrollTo(index, hint);
}

QSize GridTable::sizeHint() const {
    // Width is the frames, the vertical scroll bar and every column; an empty model counts as five
    // default columns.
    int width = 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    const int columns = model() ? model()->columnCount() : 0;
    for (int col = 0; col < columns; ++col) width += columnWidth(col);
    if (columns == 0) width += 5 * horizontalHeader()->defaultSectionSize();
    // A very wide grid scrolls sideways instead of stretching the window past a screen; a loan's
    // six schedule columns still fit side by side.
    width = std::min(width, fontMetrics().averageCharWidth() * 170);
    const int header = horizontalHeader()->isVisible() ? horizontalHeader()->sizeHint().height() : 0;
    // Height is the frames, the header when shown, visibleRows_ rows and the horizontal scroll
    // bar.
    const int height = 2 * frameWidth() + header + visibleRows_ * verticalHeader()->defaultSectionSize() +
                       horizontalScrollBar()->sizeHint().height();
    return {width, height};
}

QSize GridTable::minimumSizeHint() const {
    const QSize hint = sizeHint();
    // The minimum is at most 30 average characters wide and 5 rows high, and never more than the
    // preferred size.
    return {std::min(hint.width(), fontMetrics().averageCharWidth() * 30),
            std::min(hint.height(), 5 * verticalHeader()->defaultSectionSize())};
}

// ---- the grid control ----

namespace {

class GridView final : public ControlView {
public:
    using ControlView::ControlView;

    void create() override {
        table_ = new GridTable(host_.hostWidget());
        // The model is a child of the table and is deleted with it.
        model_ = new GridModel(control_, table_);
        table_->setModel(model_);
        table_->verticalHeader()->hide();
        table_->setSelectionMode(QAbstractItemView::SingleSelection);
        table_->setSelectionBehavior(QAbstractItemView::SelectItems);
        table_->setTabKeyNavigation(false);  // Tab leaves the grid, as it leaves any field
        table_->setWordWrap(false);
        table_->setCornerButtonEnabled(false);
        table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        // Rows of one height, set from the font: the table never measures a row's contents.
        const QFontMetrics fm(table_->font());
        // A 15-pixel font gives rows of 15 + max(4, 5) = 20 pixels; a 9-pixel font gives 9 + 4 =
        // 13.
        const int rowHeight = fm.height() + std::max(4, fm.height() / 3);
        table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        table_->verticalHeader()->setDefaultSectionSize(rowHeight);
        table_->verticalHeader()->setMinimumSectionSize(rowHeight);
        table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        table_->horizontalHeader()->setHighlightSections(false);
        table_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
        // Column widths in the model are the classic window's pixels at its 8-point font; they
        // grow and shrink with this font.
        digitScale_ = fm.horizontalAdvance(QLatin1Char('0')) / 6.0;
        table_->horizontalHeader()->setDefaultSectionSize(static_cast<int>(64 * digitScale_));
        setWidget(table_);
    }

    void wire() override {
        // The control's name is copied before dispatch, and the edit reaches the form as a user
        // action.
        model_->onEdit = [this](int column, int row, const std::string& text) {
            const std::string grid = name();
            dispatch([&] { model().editCell(grid, column, row, text); });
        };
        QObject::connect(table_->selectionModel(), &QItemSelectionModel::currentChanged, table_,
                         [this](const QModelIndex& current) {
                             // Changes made while the view writes the form's state (updating or
                             // syncing_) are not the user's and are not sent back.
                             if (updating() || syncing_ || !current.isValid()) return;
                             if (current.column() < model_->fixedCols()) return;  // a heading is never current
                             const std::string grid = name();
                             const int column = current.column();
                             const int row = current.row() + model_->fixedRows();
                             // Moving onto the cell the form already has as current sends nothing.
                             if (control_.col == column && control_.row == row) return;
                             dispatch([&] { model().selectCell(grid, column, row); });
                         });
        ControlView::wire();
    }

    bool filterEvent(QObject* watched, QEvent* event) override {
        // While a cell is being edited its editor has the keys; Enter there commits the cell.
        if (event->type() == QEvent::KeyPress && table_->editing()) return false;
        return ControlView::filterEvent(watched, event);
    }

protected:
    Placement placement() const override { return Placement::Block; }

    void refreshKind() override {
        syncing_ = true;
        // Widths are set for a new shape or new colWidths; a column the user widened stays so
        // through recalculations.
        const GridModel::Change change = model_->sync();
        // Sync runs first, so the column and row counts used below are current. shownWidths_
        // starts as {-1}, but the first sync reports Shape, so the first refresh always applies
        // the shape.
        if (change == GridModel::Change::Shape || control_.colWidths != shownWidths_)
            applyShape();
        else if (change == GridModel::Change::Cells)
            fitHeadings();  // new heading texts may need more room
        if (control_.editableCells != shownEditable_) {
            shownEditable_ = control_.editableCells;
            // Edit triggers only open an editor where flags() allows it; setting them here
            // switches editing on or off for the whole grid.
            table_->setEditTriggers(shownEditable_ ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                                         QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked
                                                   : QAbstractItemView::NoEditTriggers);
        }
        // The colours are read in data() and headerData(), so a change needs only a repaint of the
        // cells and the header.
        if (control_.colour != shownColour_ || control_.fontColour != shownFontColour_) {
            shownColour_ = control_.colour;
            shownFontColour_ = control_.fontColour;
            table_->viewport()->update();
            table_->horizontalHeader()->viewport()->update();
        }
        // The current cell follows the model's; a heading cell cannot be current.
        const int row = control_.row - model_->fixedRows();
        const QModelIndex current = table_->currentIndex();
        if (row >= 0 && row < model_->rowCount() && control_.col >= model_->fixedCols() &&
            control_.col < model_->columnCount()) {
            // The current index is set only when it differs, so a refresh does not move the
            // table's cursor needlessly.
            if (current.row() != row || current.column() != control_.col)
                table_->setCurrentIndex(model_->index(row, control_.col));
        }
        syncing_ = false;
    }

private:
    void applyShape() {
        shownWidths_ = control_.colWidths;
        const int columns = model_->columnCount();
        const QFontMetrics fm(table_->horizontalHeader()->font());
        for (int col = 0; col < columns; ++col) {
            const auto i = static_cast<std::size_t>(col);
            // A width from colWidths, scaled by digitScale_, is used when it is positive; a
            // missing or non-positive entry falls back to the default section size.
            int width = i < shownWidths_.size() && shownWidths_[i] > 0 ? static_cast<int>(shownWidths_[i] * digitScale_)
                                                                       : table_->horizontalHeader()->defaultSectionSize();
            // A column is never narrower than its heading needs.
            width = std::max(width, headingWidth(col, fm));
            if (table_->columnWidth(col) != width) table_->setColumnWidth(col, width);
        }
        // The header shows only when there are fixed rows to show in it.
        table_->horizontalHeader()->setVisible(model_->fixedRows() > 0);
        table_->setFrozenColumns(model_->fixedCols());
        const int rows = model_->rowCount();
        const int shown = std::max(control_.rowsShown, 3);
        // With rowsShown of 10: no rows or 25 rows show 10, 5 rows show 5, and 2 rows show 3.
        table_->setVisibleRows(rows == 0 || rows > shown ? shown : std::max(rows, 3));
        table_->updateGeometry();
    }

    // A heading is never cut: a column is at least as wide as its longest heading line.
    int headingWidth(int col, const QFontMetrics& fm) const {
        int width = 0;
        for (const QString& line : model_->heading(col).split(u'\n'))
            width = std::max(width, fm.horizontalAdvance(line) + fm.averageCharWidth() * 2);
        return width;
    }

    // Only widens columns, so a column the user made wider keeps its width.
    void fitHeadings() {
        if (model_->fixedRows() == 0) return;
        const QFontMetrics fm(table_->horizontalHeader()->font());
        for (int col = 0; col < model_->columnCount(); ++col) {
            const int needed = headingWidth(col, fm);
            if (table_->columnWidth(col) < needed) table_->setColumnWidth(col, needed);
        }
    }

    GridTable* table_ = nullptr;
    GridModel* model_ = nullptr;
    double digitScale_ = 1.0;
    // The column widths last applied by applyShape; a change in colWidths triggers applyShape
    // again.
    std::vector<int> shownWidths_{-1};
    bool shownEditable_ = false;
    std::uint32_t shownColour_ = 0xFFFFFFFF;
    std::uint32_t shownFontColour_ = 0xFFFFFFFF;
    // True throughout refreshKind, so the current-cell handler ignores the setCurrentIndex call it
    // makes.
    bool syncing_ = false;
};

}  // namespace

// Each call makes a new grid view for the given control on the given host.
std::unique_ptr<ControlView> MakeGridView(ViewHost& host, Control& control) {
    return std::make_unique<GridView>(host, control);
}

}  // namespace arvale::qt
