#pragma once
// The partner search window (`TfIsciPopa`, "Poslovni partnerji"): the service's partners in name
// order with a live search above them. A complete existing code typed in closes the window with
// that partner; other text moves the list to the nearest partner. The caller owns the partner
// table and keeps it open while the window lives; the window only moves its cursor.

#include <QDialog>
#include <string>
#include <vector>

#include "kvo/register/partner_finder.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace kvo::gui {

class TfIsciPopa : public QDialog {
    Q_OBJECT
  public:
    explicit TfIsciPopa(xbase::IndexedTable& popa, QWidget* parent = nullptr);

    // The text describing the partner being resolved, and the help text under it.
    void setPartnerText(const QString& text);
    void setHelpText(const QString& text);
    // The cancel button's caption ("Preklic" unless the caller names what cancelling does).
    void setCancelCaption(const QString& caption);
    // Starts the search field with `text` and moves the list to it; nothing is chosen by it.
    void presetSearch(const QString& text);

    // The chosen partner's code; empty unless the window was confirmed with a partner.
    std::string cPOPACTRL;

    void done(int result) override;

  private:
    void searchChanged(const QString& text);
    void showCurrent();
    void fillGrid();

    PartnerFinder finder_;
    std::vector<PartnerListRow> rows_;
    QLineEdit* search_;
    QPlainTextEdit* partner_;
    QLabel* help_;
    QTableWidget* grid_;
    QPushButton* ok_;
    QPushButton* cancel_;
    bool presetting_ = false;
};

}  // namespace kvo::gui
