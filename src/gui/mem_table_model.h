#pragma once
// A Qt table model over an in-memory table (xbase::MemTable) for the editable conversion grids:
// one grid row per table row in the order of one of the table's indexes, chosen columns with
// their captions, text cells edited in place and logical cells as check boxes. A change is
// written to the table at once ("posted"); the rows then take their sorted places again.
//
// The model does not own the table; the table must outlive it.

#include <QAbstractTableModel>
#include <QStringList>
#include <vector>

#include "xbase/mem/mem_table.h"

namespace kvo::gui {

class MemTableModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    struct Field {
        std::size_t column;  // the table's column
        QString caption;
    };
    MemTableModel(xbase::MemTable& table, xbase::MemTable::IndexId order, std::vector<Field> fields,
                  QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Appends a blank row (logical cells true) and answers its grid row.
    int appendRow();
    // Deletes the table row shown in grid row `row`.
    void removeGridRow(int row);
    // The grid row that shows table row `id`, -1 when none.
    int gridRowOf(xbase::MemTable::RowId id) const;
    // Re-reads the table (after it was changed elsewhere).
    void reload();

  private:
    bool isLogical(int column) const;
    xbase::MemTable& table_;
    xbase::MemTable::IndexId order_;
    std::vector<Field> fields_;
    std::vector<xbase::MemTable::RowId> rows_;
};

}  // namespace kvo::gui
