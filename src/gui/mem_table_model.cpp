/*
 * Keeps rows_, the table's row ids in the order of index order_, as the model's picture of the
 * table, and maps grid rows to table rows through it. Each change from the views goes straight
 * into the table through setData. setData first snapshots the row's cells into editing_ through
 * beginEditing, then re-reads the order with resort so the row moves to its sorted place.
 * insertRow and removeGridRow change the set of rows with Qt's insert and remove notifications;
 * post ends the editing and cancel restores the snapshot. Only one row is in editing at a time,
 * and starting on another row posts the previous one.
 */
#include "gui/mem_table_model.h"

#include <algorithm>

namespace kvo::gui {

MemTableModel::MemTableModel(xbase::MemTable& table, xbase::MemTable::IndexId order,
                             std::vector<Field> fields, QObject* parent)
    : QAbstractTableModel(parent), table_(table), order_(order), fields_(std::move(fields)) {
    readRows();
}

std::vector<xbase::MemTable::RowId> MemTableModel::orderedRows() const {
    std::vector<xbase::MemTable::RowId> rows;
    for (const auto id : table_.ordered(order_))
        rows.push_back(id);
    return rows;
}

void MemTableModel::readRows() {
    rows_ = orderedRows();
}

void MemTableModel::reload() {
    beginResetModel();
    editing_.reset();
    readRows();
    endResetModel();
}

void MemTableModel::resort() {
    emit layoutAboutToBeChanged();
    // The old order is kept so each persistent index can move from its old table row to that row's
    // new grid row; for example, a row at grid row 0 whose key now sorts third maps to row 2.
    const std::vector<xbase::MemTable::RowId> before = rows_;
    readRows();
    QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    for (const QModelIndex& index : from) {
        // An index past the old rows, or whose table row is no longer listed, becomes invalid.
        const int row = index.row() < static_cast<int>(before.size())
                            ? gridRowOf(before[static_cast<std::size_t>(index.row())])
                            : -1;
        to << (row < 0 ? QModelIndex() : this->index(row, index.column()));
    }
    changePersistentIndexList(from, to);
    emit layoutChanged();
}

int MemTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int MemTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(fields_.size());
}

bool MemTableModel::isLogical(int column) const {
    return table_.columns()[fields_[column].column].type == xbase::ColumnType::Logical;
}

std::vector<xbase::Cell> MemTableModel::cellsOf(xbase::MemTable::RowId id) const {
    std::vector<xbase::Cell> cells;
    for (std::size_t c = 0; c < table_.columns().size(); ++c)
        cells.push_back(table_.get(id, c));
    return cells;
}

QVariant MemTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const auto id = rows_[index.row()];
    const std::size_t column = fields_[index.column()].column;
    if (isLogical(index.column())) {
        if (role == Qt::CheckStateRole)
            return table_.logical(id, column) ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return QString::fromStdString(table_.text(id, column));
    return {};
}

void MemTableModel::beginEditing(xbase::MemTable::RowId id, bool inserted) {
    // Editing the same row again keeps the snapshot from its first change, so cancel goes back to
    // before all of the changes.
    if (editing_ && editing_->id == id)
        return;
    post();
    editing_ = Editing{id, inserted, cellsOf(id)};
}

bool MemTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid())
        return false;
    const auto id = rows_[index.row()];
    const std::size_t column = fields_[index.column()].column;
    xbase::Cell cell;
    if (isLogical(index.column())) {
        if (role != Qt::CheckStateRole)
            return false;
        cell = xbase::Cell(value.toInt() == Qt::Checked);
    } else {
        if (role != Qt::EditRole)
            return false;
        cell = xbase::Cell(value.toString().toStdString());
    }
    // The snapshot is taken before the value is set, so before holds the row's earlier cells.
    beginEditing(id, false);
    table_.set(id, column, std::move(cell));
    resort();
    return true;
}

QVariant MemTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < static_cast<int>(fields_.size())) {
        return fields_[section].caption;
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags MemTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    return f | (isLogical(index.column()) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

int MemTableModel::insertRow() {
    post();
    std::vector<xbase::Cell> values;
    for (const xbase::Column& c : table_.columns()) {
        values.push_back(c.type == xbase::ColumnType::Logical ? xbase::Cell(true)
                                                              : xbase::blankCell(c.type));
    }
    const auto id = table_.append(std::move(values));
    // The views see the new row from its insertion on, at its sorted place.
    std::vector<xbase::MemTable::RowId> after = orderedRows();
    // The new id's place in the fresh order is where the views see it inserted; rows_ must still
    // hold the old list when beginInsertRows is called.
    const int row = static_cast<int>(std::find(after.begin(), after.end(), id) - after.begin());
    beginInsertRows(QModelIndex(), row, row);
    rows_ = std::move(after);
    endInsertRows();
    // The snapshot is of the blank row, so post can tell an untouched inserted row by comparing
    // the row against it.
    editing_ = Editing{id, true, cellsOf(id)};
    return row;
}

void MemTableModel::erase(xbase::MemTable::RowId id) {
    const int row = gridRowOf(id);
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    table_.erase(id);
    readRows();
    endRemoveRows();
}

void MemTableModel::removeGridRow(int row) {
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        return;
    const auto id = rows_[static_cast<std::size_t>(row)];
    // A different row in editing is posted first; the row in editing here is erased without being
    // posted.
    if (editing_ && editing_->id != id)
        post();
    editing_.reset();
    erase(id);
}

void MemTableModel::post() {
    if (!editing_)
        return;
    const Editing done = *editing_;
    editing_.reset();
    // Only an inserted row whose cells all still equal its blank snapshot is erased; an edited
    // existing row simply stays as it is in the table.
    if (done.inserted && table_.contains(done.id) && cellsOf(done.id) == done.before)
        erase(done.id);
}

int MemTableModel::cancel() {
    if (!editing_)
        return -1;
    const Editing undone = *editing_;
    // The grid row is taken before the table changes, so the row shown next can be placed where a
    // dropped inserted row was.
    const int at = gridRowOf(undone.id);
    editing_.reset();
    // A reset closes the views' editors without handing their text to the model.
    beginResetModel();
    if (table_.contains(undone.id)) {
        if (undone.inserted) {
            table_.erase(undone.id);
        } else {
            // Every table column is restored from the snapshot, not only the columns shown in the
            // grid.
            for (std::size_t c = 0; c < undone.before.size(); ++c)
                table_.set(undone.id, c, undone.before[c]);
        }
    }
    readRows();
    endResetModel();
    if (!undone.inserted)
        return gridRowOf(undone.id);
    // For example, an inserted row at grid row 3 of 4 is dropped, leaving 3 rows, so min(3, 2)
    // answers 2, the last row.
    return rows_.empty() ? -1 : std::min(at, static_cast<int>(rows_.size()) - 1);
}

int MemTableModel::editingGridRow() const {
    return editing_ ? gridRowOf(editing_->id) : -1;
}

int MemTableModel::gridRowOf(xbase::MemTable::RowId id) const {
    const auto found = std::find(rows_.begin(), rows_.end(), id);
    return found == rows_.end() ? -1 : static_cast<int>(found - rows_.begin());
}

}  // namespace kvo::gui
