#pragma once
// A table held in memory: typed columns, rows that are appended, edited and deleted, and any
// number of indexes that keep the rows sorted on one or more columns (ascending, equal keys
// in insertion order). Used for conversion caches (thousands of rows, many lookups) and for
// the lists behind dialogs.
//
// Rows are named by RowId, handed out in insertion order and never reused until clear().
// Values are checked against the column types; a wrong type, an unknown column or row, or a
// NaN number throws xbase::Error naming the table.
//
// Ranges from rows(), ordered(), from() and matching() stay valid while rows are only read;
// appending, deleting, or setting a column an index uses invalidates the ranges of that index
// (and rows() ranges on append). Not thread-safe. Movable, not copyable.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/mem/mem_cell.h"

namespace xbase {

class MemTable {
  public:
    using RowId = std::uint32_t;
    using IndexId = std::size_t;
    using Key = std::vector<Cell>;

  private:
    struct Storage {
        std::vector<std::vector<Cell>> rows;
        std::vector<bool> alive;
        std::size_t live = 0;
    };
    // Orders row ids by the index's columns, then by id; compares a Key with the leading
    // columns of a row.
    struct RowLess {
        using is_transparent = void;
        const Storage* data;
        const std::vector<std::size_t>* columns;
        bool operator()(RowId a, RowId b) const;
        bool operator()(RowId a, const Key& k) const;
        bool operator()(const Key& k, RowId a) const;
        int compareKey(RowId row, const Key& key) const;
    };
    using OrderSet = std::set<RowId, RowLess>;

  public:
    // A range of row ids in an index's order.
    class OrderRange {
      public:
        using iterator = OrderSet::const_iterator;
        OrderRange(iterator b, iterator e) : begin_(b), end_(e) {}
        iterator begin() const { return begin_; }
        iterator end() const { return end_; }
        bool empty() const { return begin_ == end_; }

      private:
        iterator begin_, end_;
    };

    // The live row ids in insertion order.
    class RowRange {
      public:
        class iterator {
          public:
            using value_type = RowId;
            using difference_type = std::ptrdiff_t;
            iterator(const Storage* data, RowId at) : data_(data), at_(at) { skipDead(); }
            RowId operator*() const { return at_; }
            iterator& operator++() {
                ++at_;
                skipDead();
                return *this;
            }
            iterator operator++(int) {
                iterator old = *this;
                ++*this;
                return old;
            }
            friend bool operator==(const iterator& a, const iterator& b) { return a.at_ == b.at_; }

          private:
            void skipDead() {
                while (at_ < data_->alive.size() && !data_->alive[at_])
                    ++at_;
            }
            const Storage* data_;
            RowId at_;
        };
        explicit RowRange(const Storage* data) : data_(data) {}
        iterator begin() const { return iterator(data_, 0); }
        iterator end() const { return iterator(data_, static_cast<RowId>(data_->alive.size())); }

      private:
        const Storage* data_;
    };

    // Throws xbase::Error when a column name is empty or repeated (names compare case-blind).
    MemTable(std::string name, std::vector<Column> columns);

    const std::string& name() const { return name_; }
    const std::vector<Column>& columns() const { return columns_; }
    // The position of a column, found case-blind; throws xbase::Error when there is none.
    std::size_t column(std::string_view name) const;
    std::optional<std::size_t> findColumn(std::string_view name) const;

    // Appends a row of blank values, or of `values` (one per column, matching types; text cut
    // to the column width). Returns its id.
    RowId append();
    RowId append(std::vector<Cell> values);
    void erase(RowId row);
    bool contains(RowId row) const;
    std::size_t size() const { return data_->live; }
    bool empty() const { return size() == 0; }
    // Removes every row; columns and indexes stay.
    void clear();

    const Cell& get(RowId row, std::size_t column) const;
    void set(RowId row, std::size_t column, Cell value);
    // Typed reads; throw xbase::Error when the column has another type.
    const std::string& text(RowId row, std::size_t column) const;
    double number(RowId row, std::size_t column) const;
    std::int64_t integer(RowId row, std::size_t column) const;
    Date date(RowId row, std::size_t column) const;
    bool logical(RowId row, std::size_t column) const;

    // Adds an index over `columns` (at least one), built over the rows already there.
    IndexId addIndex(std::vector<std::size_t> columns);
    // Keys hold values for the first k columns of the index (1 <= k <= its column count) and
    // match rows whose first k columns are equal.
    // The first row, in index order, whose key matches; nothing when none does.
    std::optional<RowId> find(IndexId index, const Key& key) const;
    // The first row whose key is not less than `key`; nothing past the end.
    std::optional<RowId> seek(IndexId index, const Key& key) const;
    OrderRange ordered(IndexId index) const;
    // From seek(index, key) to the end.
    OrderRange from(IndexId index, const Key& key) const;
    // The rows whose key matches.
    OrderRange matching(IndexId index, const Key& key) const;

    RowRange rows() const { return RowRange(data_.get()); }

  private:
    struct Index {
        std::vector<std::size_t> columns;
        OrderSet order;
    };

    void checkRow(RowId row) const;
    void checkColumn(std::size_t column) const;
    Cell checked(std::size_t column, Cell value) const;
    const Index& index(IndexId id) const;
    void checkKey(const Index& index, const Key& key) const;
    [[noreturn]] void fail(const std::string& what) const;

    std::string name_;
    std::vector<Column> columns_;
    std::unique_ptr<Storage> data_;  // on the heap so that index comparators survive a move
    std::vector<std::unique_ptr<Index>> indexes_;
};

}  // namespace xbase
