#pragma once
// A Qt table model over an in-memory table (xbase::MemTable) for the editable conversion grids:
// one grid row per table row in the order of one of the table's indexes, chosen columns with
// their captions, text cells edited in place and logical cells as check boxes.
//
// Rows are edited as a grid over a table edits them: a change goes into the table at once (the
// row takes its sorted place, and the views' current row follows it), but the row stays "in
// editing" until it is posted (post(), or leaving it for another row). Until then cancel()
// gives it back the values it had, or drops it when insertRow() added it. A row insertRow()
// added and nobody filled in is dropped when posted, so no blank pair is ever kept.
//
// The model does not own the table; the table must outlive it.

#include <QAbstractTableModel>
#include <QStringList>
#include <optional>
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

    // Posts the row in editing, then appends a blank row (logical cells true), which is in
    // editing from now on; answers its grid row.
    int insertRow();
    // Deletes the table row shown in grid row `row` (a row in editing there is dropped, not
    // posted).
    void removeGridRow(int row);
    // Ends the editing of the row in editing, keeping its values (an untouched inserted row is
    // dropped). Nothing when no row is in editing.
    void post();
    // Gives the row in editing its values from before the editing, or drops it when it was
    // inserted; the views' open editors are closed then without storing what they hold (with no
    // row in editing an open editor is the view's to drop). Answers the grid row to show
    // afterwards (the row given back, or the one in the dropped row's place), -1 when there is
    // none or no row was in editing.
    int cancel();
    // The grid row of the row in editing, -1 when none.
    int editingGridRow() const;
    // The grid row that shows table row `id`, -1 when none.
    int gridRowOf(xbase::MemTable::RowId id) const;
    // Re-reads the table after it was changed elsewhere; the editing ends with the table as it
    // is (post first to keep the rules above).
    void reload();

  private:
    struct Editing {
        xbase::MemTable::RowId id;
        bool inserted;
        std::vector<xbase::Cell> before;  // every column, as at the start of the editing
    };

    bool isLogical(int column) const;
    std::vector<xbase::Cell> cellsOf(xbase::MemTable::RowId id) const;
    void beginEditing(xbase::MemTable::RowId id, bool inserted);
    // Takes table row `id` out of the table and the views.
    void erase(xbase::MemTable::RowId id);
    // Reads the rows again in their order; the views' current rows and selections follow their
    // table rows.
    void resort();
    std::vector<xbase::MemTable::RowId> orderedRows() const;
    void readRows();

    xbase::MemTable& table_;
    xbase::MemTable::IndexId order_;
    std::vector<Field> fields_;
    std::vector<xbase::MemTable::RowId> rows_;
    std::optional<Editing> editing_;
};

}  // namespace kvo::gui
