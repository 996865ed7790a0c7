/*
 * Keeps rows as vectors of cells, indexed by RowId, in one heap Storage, with an alive flag per
 * slot so that erased ids stay reserved. Every write goes through checked() for type, NaN and
 * width, and only then touches storage. Each index is a std::set of row ids whose comparator reads
 * the cells in Storage. A row is therefore taken out of an index before its cells change or
 * vanish, and put back after.
 */
#include "xbase/mem/mem_table.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "xbase/error.h"

namespace xbase {

namespace {

// Folds only ASCII A–Z, so bytes outside that range, including every byte of a multi-byte UTF-8
// letter, must match exactly.
bool sameName(std::string_view a, std::string_view b) {
    const auto lower = [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

const char* typeName(ColumnType t) {
    switch (t) {
        case ColumnType::Text:
            return "text";
        case ColumnType::Number:
            return "number";
        case ColumnType::Integer:
            return "integer";
        case ColumnType::Date:
            return "date";
        case ColumnType::Logical:
            break;
    }
    return "logical";
}

}  // namespace

// Compares only the key.size() leading index columns, so a short key returns 0 for every row
// sharing that prefix.
int MemTable::RowLess::compareKey(RowId row, const Key& key) const {
    const std::vector<Cell>& cells = data->rows[row];
    for (std::size_t i = 0; i < key.size(); ++i) {
        const int c = compareCells(cells[(*columns)[i]], key[i]);
        if (c != 0)
            return c;
    }
    return 0;
}

bool MemTable::RowLess::operator()(RowId a, RowId b) const {
    const std::vector<Cell>& ra = data->rows[a];
    const std::vector<Cell>& rb = data->rows[b];
    for (std::size_t col : *columns) {
        const int c = compareCells(ra[col], rb[col]);
        if (c != 0)
            return c < 0;
    }
    // Ties on all columns fall back to the id, which makes the order strict and total; since ids
    // grow with insertion, equal keys keep insertion order.
    return a < b;
}

// These two overloads serve lower_bound and equal_range with a Key. Because every row with a
// matching prefix compares equal to the key, equal_range returns all of them.
bool MemTable::RowLess::operator()(RowId a, const Key& k) const {
    return compareKey(a, k) < 0;
}

bool MemTable::RowLess::operator()(const Key& k, RowId a) const {
    return compareKey(a, k) > 0;
}

// Each name is checked against all earlier ones, case-blind. The error counts columns from 1.
MemTable::MemTable(std::string name, std::vector<Column> columns)
    : name_(std::move(name)), columns_(std::move(columns)), data_(std::make_unique<Storage>()) {
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i].name.empty())
            fail("column " + std::to_string(i + 1) + " has no name");
        for (std::size_t j = 0; j < i; ++j) {
            if (sameName(columns_[i].name, columns_[j].name))
                fail("column '" + columns_[i].name + "' is defined twice");
        }
    }
}

void MemTable::fail(const std::string& what) const {
    throw Error(name_, what);
}

std::optional<std::size_t> MemTable::findColumn(std::string_view name) const {
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (sameName(columns_[i].name, name))
            return i;
    }
    return std::nullopt;
}

std::size_t MemTable::column(std::string_view name) const {
    const auto at = findColumn(name);
    if (!at)
        fail("no column '" + std::string(name) + "'");
    return *at;
}

void MemTable::checkRow(RowId row) const {
    if (!contains(row))
        fail("no row " + std::to_string(row));
}

void MemTable::checkColumn(std::size_t column) const {
    if (column >= columns_.size())
        fail("no column " + std::to_string(column));
}

// Runs the column check first, then type, then NaN. Text is cut last: width 3 turns "abcdef" into
// "abc".
Cell MemTable::checked(std::size_t column, Cell value) const {
    checkColumn(column);
    const Column& c = columns_[column];
    if (cellType(value) != c.type) {
        fail("column '" + c.name + "' holds " + typeName(c.type) + " values, not " +
             typeName(cellType(value)));
    }
    if (c.type == ColumnType::Number && std::isnan(std::get<double>(value)))
        fail("column '" + c.name + "' cannot hold NaN");
    if (c.type == ColumnType::Text)
        return cutToWidth(std::move(std::get<std::string>(value)), c.width);
    return value;
}

// Erased slots and ids past the end are both reported as absent.
bool MemTable::contains(RowId row) const {
    return row < data_->alive.size() && data_->alive[row];
}

MemTable::RowId MemTable::append() {
    std::vector<Cell> values;
    values.reserve(columns_.size());
    for (const Column& c : columns_)
        values.push_back(blankCell(c.type));
    return append(std::move(values));
}

MemTable::RowId MemTable::append(std::vector<Cell> values) {
    if (values.size() != columns_.size())
        fail("a row needs " + std::to_string(columns_.size()) + " values, not " +
             std::to_string(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = checked(i, std::move(values[i]));
    // Refusing the maximum id keeps alive.size() representable as a RowId, which RowRange::end()
    // relies on.
    const auto row = static_cast<RowId>(data_->rows.size());
    if (row == std::numeric_limits<RowId>::max())
        fail("too many rows");
    // All values are already checked, so a failure above leaves the table unchanged. The row must
    // be stored before the index inserts, because the comparator reads its cells.
    data_->rows.push_back(std::move(values));
    data_->alive.push_back(true);
    ++data_->live;
    for (auto& index : indexes_)
        index->order.insert(row);
    return row;
}

// Each index must drop the row while its cells still hold the key that places it in the set. The
// slot itself stays, so the id is not reused.
void MemTable::erase(RowId row) {
    checkRow(row);
    for (auto& index : indexes_)
        index->order.erase(row);
    data_->alive[row] = false;
    data_->rows[row].clear();
    data_->rows[row].shrink_to_fit();
    --data_->live;
}

// Indexes are emptied before the storage whose rows their comparators would read. Ids start again
// at 0 afterwards.
void MemTable::clear() {
    for (auto& index : indexes_)
        index->order.clear();
    data_->rows.clear();
    data_->alive.clear();
    data_->live = 0;
}

const Cell& MemTable::get(RowId row, std::size_t column) const {
    checkRow(row);
    checkColumn(column);
    return data_->rows[row][column];
}

// Only indexes that use this column re-sort the row. The value is checked before any index is
// touched, so a bad value throws with the indexes intact.
void MemTable::set(RowId row, std::size_t column, Cell value) {
    checkRow(row);
    value = checked(column, std::move(value));
    // Indexes over this column lose the row while its key changes.
    std::vector<Index*> touched;
    for (auto& index : indexes_) {
        const auto& cols = index->columns;
        if (std::find(cols.begin(), cols.end(), column) != cols.end()) {
            index->order.erase(row);
            touched.push_back(index.get());
        }
    }
    data_->rows[row][column] = std::move(value);
    for (Index* index : touched)
        index->order.insert(row);
}

namespace {
template <typename T>
const T& typed(const MemTable& t, MemTable::RowId row, std::size_t column) {
    const Cell& c = t.get(row, column);
    if (const T* v = std::get_if<T>(&c))
        return *v;
    throw Error(t.name(), "column '" + t.columns()[column].name + "' holds " +
                              typeName(cellType(c)) + " values");
}
}  // namespace

const std::string& MemTable::text(RowId row, std::size_t column) const {
    return typed<std::string>(*this, row, column);
}
double MemTable::number(RowId row, std::size_t column) const {
    return typed<double>(*this, row, column);
}
std::int64_t MemTable::integer(RowId row, std::size_t column) const {
    return typed<std::int64_t>(*this, row, column);
}
Date MemTable::date(RowId row, std::size_t column) const {
    return typed<Date>(*this, row, column);
}
bool MemTable::logical(RowId row, std::size_t column) const {
    return typed<bool>(*this, row, column);
}

// Each Index lives behind a unique_ptr, so the comparator's pointer to index->columns stays valid
// as indexes_ grows. The returned id is the index's position in indexes_.
MemTable::IndexId MemTable::addIndex(std::vector<std::size_t> columns) {
    if (columns.empty())
        fail("an index needs at least one column");
    for (std::size_t c : columns)
        checkColumn(c);
    auto index = std::make_unique<Index>();
    index->columns = std::move(columns);
    index->order = OrderSet(RowLess{data_.get(), &index->columns});
    for (RowId row : rows())
        index->order.insert(row);
    indexes_.push_back(std::move(index));
    return indexes_.size() - 1;
}

const MemTable::Index& MemTable::index(IndexId id) const {
    if (id >= indexes_.size())
        fail("no index " + std::to_string(id));
    return *indexes_[id];
}

// Checking each key value's type here keeps compareCells' same-type precondition for every
// comparison the set makes.
void MemTable::checkKey(const Index& index, const Key& key) const {
    if (key.empty() || key.size() > index.columns.size())
        fail("a key of " + std::to_string(key.size()) + " values does not fit an index of " +
             std::to_string(index.columns.size()) + " columns");
    for (std::size_t i = 0; i < key.size(); ++i) {
        const Column& c = columns_[index.columns[i]];
        if (cellType(key[i]) != c.type)
            fail("key value " + std::to_string(i + 1) + " for column '" + c.name + "' is " +
                 typeName(cellType(key[i])) + ", not " + typeName(c.type));
    }
}

// With an index on (name) holding "b" and "d", the key "c" yields the row of "d", and "e" yields
// nothing.
std::optional<MemTable::RowId> MemTable::seek(IndexId id, const Key& key) const {
    const Index& ix = index(id);
    checkKey(ix, key);
    const auto it = ix.order.lower_bound(key);
    if (it == ix.order.end())
        return std::nullopt;
    return *it;
}

// The first row not below the key matches only if its prefix compares equal. Otherwise no row
// matches, since every later row is greater.
std::optional<MemTable::RowId> MemTable::find(IndexId id, const Key& key) const {
    const auto row = seek(id, key);
    if (!row || RowLess{data_.get(), &index(id).columns}.compareKey(*row, key) != 0)
        return std::nullopt;
    return row;
}

MemTable::OrderRange MemTable::ordered(IndexId id) const {
    const Index& ix = index(id);
    return {ix.order.begin(), ix.order.end()};
}

MemTable::OrderRange MemTable::from(IndexId id, const Key& key) const {
    const Index& ix = index(id);
    checkKey(ix, key);
    return {ix.order.lower_bound(key), ix.order.end()};
}

// Rows whose leading columns equal the key, in index order and therefore in insertion order among
// equals.
MemTable::OrderRange MemTable::matching(IndexId id, const Key& key) const {
    const Index& ix = index(id);
    checkKey(ix, key);
    const auto [b, e] = ix.order.equal_range(key);
    return {b, e};
}

}  // namespace xbase
