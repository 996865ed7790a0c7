#include "gui/mem_table_model.h"

namespace kvo::gui {

MemTableModel::MemTableModel(xbase::MemTable& table, xbase::MemTable::IndexId order,
                             std::vector<Field> fields, QObject* parent)
    : QAbstractTableModel(parent), table_(table), order_(order), fields_(std::move(fields)) {
    reload();
}

void MemTableModel::reload() {
    beginResetModel();
    rows_.clear();
    for (const auto id : table_.ordered(order_))
        rows_.push_back(id);
    endResetModel();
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

bool MemTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid())
        return false;
    const auto id = rows_[index.row()];
    const std::size_t column = fields_[index.column()].column;
    if (isLogical(index.column())) {
        if (role != Qt::CheckStateRole)
            return false;
        table_.set(id, column, xbase::Cell(value.toInt() == Qt::Checked));
    } else {
        if (role != Qt::EditRole)
            return false;
        table_.set(id, column, xbase::Cell(value.toString().toStdString()));
    }
    // The row is posted: it takes its sorted place.
    reload();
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

int MemTableModel::appendRow() {
    std::vector<xbase::Cell> values;
    for (const xbase::Column& c : table_.columns()) {
        values.push_back(c.type == xbase::ColumnType::Logical ? xbase::Cell(true)
                                                              : xbase::blankCell(c.type));
    }
    const auto id = table_.append(std::move(values));
    reload();
    return gridRowOf(id);
}

void MemTableModel::removeGridRow(int row) {
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        return;
    table_.erase(rows_[row]);
    reload();
}

int MemTableModel::gridRowOf(xbase::MemTable::RowId id) const {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i] == id)
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace kvo::gui
