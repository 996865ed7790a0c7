#pragma once
// The conversion-table editor (`TFKonv`, "Konverzijska tabela"): one tab per kind of pair, the
// pairs of the chosen kind in a grid, two fields on the current pair with a line describing
// each partner code under them, the partner choice "?", adding, saving and deleting a pair,
// a navigator, and the export of the shown pairs to a spreadsheet.
//
// The window owns its ConversionEditor (which opens the conversion table when it is closed and
// closes it again). The session and the client's partner table, when given, must outlive it.

#include <QDialog>
#include <QUrl>
#include <functional>
#include <vector>

#include "kvo/store/conversion_editor.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTableWidget;
class QTableWidgetItem;

namespace kvo::gui {

struct GuiSession;

class TFKonv : public QDialog {
    Q_OBJECT
  public:
    // `clientPartners`: the client's partner list POPAS while a package is read, else null.
    TFKonv(GuiSession& session, xbase::IndexedTable* clientPartners, QWidget* parent = nullptr);
    ~TFKonv() override;

    // Opens the exported file; the desktop's default program unless a test replaces it.
    std::function<bool(const QUrl&)> openUrl;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    enum class Mode { Browse, Edit, Insert };

    void tabChanged(int index);
    void reload(std::uint32_t select);
    void rowChanged();
    // A code changed in the grid itself: the pair is saved at once.
    void cellEdited(QTableWidgetItem* item);
    void showRecord();
    void fieldEdited();
    void fieldChanged();
    void updateButtons();
    void updateInfoLines();
    void addPair();
    void savePair();
    void deletePair();
    void choosePartner();
    void exportRows();
    void moveTo(int row);
    void insertRecord();
    void cancelChanges();
    int currentRow() const;
    std::uint32_t currentRecno() const;
    // Runs a write; an engine failure is shown and the grid is read again.
    void guarded(const std::function<void()>& action);

    GuiSession& session_;
    xbase::IndexedTable* clientPartners_;
    ConversionEditor editor_;
    std::vector<ConversionRow> rows_;
    Mode mode_ = Mode::Browse;
    bool loading_ = false;

    QTabBar* tabs_;
    QTableWidget* grid_;
    QLineEdit* source_;
    QLineEdit* dest_;
    QLabel* sourceInfo_;
    QLabel* destInfo_;
    QPushButton* choose_;
    QPushButton* add_;
    QPushButton* save_;
    QPushButton* delete_;
    QPushButton* export_;
};

}  // namespace kvo::gui
