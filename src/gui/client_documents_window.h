#pragma once
// The read-only list of the client's documents behind "Podatki stranke" of the selection
// window: the client's issued or received invoices as the core read them, in a grid with a
// navigator (first, previous, next, last row). Modal; the list belongs to the caller.

#include <QDialog>

#include "kvo/ui/ui.h"

class QTableWidget;

namespace kvo::gui {

class ClientDocumentsWindow : public QDialog {
    Q_OBJECT
  public:
    explicit ClientDocumentsWindow(const ClientDocumentList& list, QWidget* parent = nullptr);

  private:
    QTableWidget* grid_;
};

}  // namespace kvo::gui
