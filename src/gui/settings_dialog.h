#pragma once
// The settings dialog `TFNast` ("Nastavitve") of the loaded company: a navigation tree and one
// page per node. Opening re-reads the company file into the loaded settings (kvo/store/
// settings_dialog.h); the controls edit a copy, and "&V redu" hands the copy to the core, which
// writes the file and, while it is open, the conversion table. The three conversion grids edit
// the data module's caches directly.
//
// Created for one display; the GuiSession it edits must outlive it.

#include <QDialog>
#include <QString>
#include <string>
#include <utility>
#include <vector>

#include "kvo/settings/company_settings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QStackedWidget;
class QTableView;
class QTreeWidget;
class QVBoxLayout;
class QWidget;

namespace kvo::gui {

struct GuiSession;
class MemTableModel;

class TFNast : public QDialog {
    Q_OBJECT
  public:
    // The page captions, which are also the tree's nodes, in order.
    static const std::vector<QString>& pageCaptions();

    explicit TFNast(GuiSession& session, QWidget* parent = nullptr);

    // Shows the page of node `index` (as selecting the node does).
    void showPage(int index);
    int pageCount() const;

    // "&V redu": posts the grids' rows in editing, collects, checks the business year, stores;
    // closes only when stored.
    void accept() override;
    // "&Preklic" and the close box: the grids' rows in editing are posted (an untouched new row
    // goes), the settings file stays as it is.
    void reject() override;

  private:
    struct CheckBinding {
        QCheckBox* box;
        std::string key;
    };
    struct TextBinding {
        QLineEdit* edit;
        std::string key;
    };
    struct ModeBinding {
        std::string key;
        std::vector<QRadioButton*> buttons;  // mode 0, 1, ...
    };
    struct Chooser {
        std::string key;
        QComboBox* combo;
        QLabel* label;
    };

    // Page builders, one per node.
    QWidget* buildTransferPage();
    QWidget* buildFilesPage();
    QWidget* buildVatPage();
    QWidget* buildIssuedPage();
    QWidget* buildReceivedPage();
    QWidget* buildSimpleKindPage(const char* prefix, const char* modeKey, const char* dateKey,
                                 const char* numberKey, const char* askName, bool deliveryNotes);
    QWidget* buildTravelOrdersPage();
    QWidget* buildStatementsPage();
    QWidget* buildTransactionTypesPage();
    QWidget* buildDocumentTypesPage();
    QWidget* buildChoosers();
    QWidget* gridWithNavigator(QTableView* view, MemTableModel* model);

    QCheckBox* addCheck(QVBoxLayout* layout, const char* name, const QString& text,
                        const std::string& key);
    QLineEdit* addEdit(const char* name, const std::string& key, int maxLength = 0);
    QLineEdit* addDate(const char* name, const std::string& key);
    // One mode of a kind: its radio button and the field holding the mode's value, if any.
    struct ModeRow {
        const char* name;
        QString text;
        QWidget* field;
    };
    // The radio buttons for modes 0, 1, ... of `modeKey`, each with its field beside it, and
    // the kind's (always checked) ask box `askName`, as one line of `layout`.
    void addModeChoice(QVBoxLayout* layout, const char* modeKey, const std::vector<ModeRow>& rows,
                       const char* askName);

    void showValues();
    // The controls into `values`; a date that cannot be read gives its control's message.
    bool collect(CompanySettings& values, QString& problem) const;
    void chooserChanged(const Chooser& chooser);
    void vatChoice(int row);
    void completeConversion();
    void showMessage(const QString& text);
    // Hands an open editor's text to its row and posts the row (an untouched new row goes).
    void postGrid(QTableView* view, MemTableModel* model);
    void postGrids();

    GuiSession& session_;
    QTreeWidget* tree_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QLineEdit* folder_ = nullptr;
    QComboBox* year_ = nullptr;
    QCheckBox* nivp_ = nullptr;
    QWidget* choosersPanel_ = nullptr;
    QListWidget* files_ = nullptr;  // n_dato: the eight kinds
    std::vector<CheckBinding> checks_;
    std::vector<TextBinding> texts_;
    std::vector<TextBinding> dates_;
    std::vector<ModeBinding> modes_;
    std::vector<Chooser> choosers_;
    std::vector<QCheckBox*> askBoxes_;
    MemTableModel* vproModel_ = nullptr;
    QTableView* vproView_ = nullptr;
    // The conversion grids, each with its model.
    struct Grid {
        QTableView* view;
        MemTableModel* model;
    };
    std::vector<Grid> grids_;
};

}  // namespace kvo::gui
