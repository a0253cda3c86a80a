#pragma once
// String grids: a table model over the control's own cells, so the view asks only for the cells it
// paints (a schedule of 10,000 rows costs what its visible rows cost), and redraws only when the
// control's `revision` moved. Rows 0 .. fixedRows-1 are the column headings; columns
// 0 .. fixedCols-1 are heading columns that stay in place while the others scroll sideways.

#include <QAbstractTableModel>
#include <QTableView>

#include <cstdint>
#include <functional>
#include <string>

#include "shell/qt/control_view.h"

namespace arvale::form {
struct Control;
}

namespace arvale::qt {

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(const form::Control& grid, QObject* parent = nullptr);

    enum class Change { None, Cells, Shape };
    // Catches up with the control. Nothing happens while its revision and shape are unchanged; a
    // new shape (rows, columns, heading rows or columns) resets the model; new cells in the same
    // shape are one dataChanged over the range (the views repaint what they show).
    Change sync();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Model rows are the control's rows below the headings.
    int fixedRows() const { return fixedRows_; }
    int fixedCols() const { return fixedCols_; }
    // The heading text of a column: its heading rows, one line each.
    QString heading(int column) const;

    // How many cell texts were read (display and edit roles): what painting and editing cost.
    std::uint64_t cellReads() const { return reads_; }

    // The user typed `text` into a cell (control coordinates: column, row counting the headings).
    std::function<void(int column, int row, const std::string& text)> onEdit;

private:
    const form::Control& c_;
    int rows_ = 0;
    int cols_ = 0;
    int fixedRows_ = 1;
    int fixedCols_ = 0;
    bool editable_ = false;
    std::uint64_t revision_ = 0;
    bool synced_ = false;
    mutable std::uint64_t reads_ = 0;
};

// A table view whose first columns stay in place (the heading columns of a string grid): a second
// view over the same model and selection lies over them and scrolls only up and down with the
// main one.
class GridTable : public QTableView {
    Q_OBJECT
public:
    explicit GridTable(QWidget* parent = nullptr);
    void setModel(QAbstractItemModel* model) override;
    void setFrozenColumns(int count);
    int frozenColumns() const { return frozen_; }
    QTableView* frozenView() const { return frozenView_; }
    // Rows the grid shows without scrolling, for its size hint.
    void setVisibleRows(int rows);
    bool editing() const { return state() == EditingState; }  // a cell editor is open

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void updateGeometries() override;

private:
    void updateFrozenColumns();
    void updateFrozenGeometry();
    int frozenWidth() const;

    QTableView* frozenView_ = nullptr;
    int frozen_ = 0;
    int visibleRows_ = 12;
};

// The grid control's view (ControlKind::Grid).
std::unique_ptr<ControlView> MakeGridView(ViewHost& host, form::Control& control);

}  // namespace arvale::qt
