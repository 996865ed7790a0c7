#pragma once
// `TfIzbiraVP`: the choice of one of the service's transaction types for a row of the
// transaction-type conversion window. Lists the types it is given (code, description, four
// accounts); "V redu" answers the current one.

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "kvo/import/transaction_types.h"

class QTableWidget;

namespace kvo::gui {

class TfIzbiraVP : public QDialog {
    Q_OBJECT
  public:
    // `current`: the code to start on (the row's service type), when listed.
    TfIzbiraVP(std::vector<ServiceTransactionType> types, const std::string& current,
               QWidget* parent = nullptr);

    // The type the grid stands on; nullopt when the list is empty.
    std::optional<ServiceTransactionType> chosen() const;

  private:
    std::vector<ServiceTransactionType> types_;
    QTableWidget* grid_;
};

}  // namespace kvo::gui
