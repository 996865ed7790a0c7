#pragma once
// The VAT tariff dialog `Tfddv` ("Konverzija tarife DDV"): shows one client tariff and lists the
// service's tariffs with their three tariff materials; the user picks the one the client's
// tariff converts to. Created for one display by the settings dialog.

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "kvo/import/settings_lookups.h"

class QTableWidget;

namespace kvo::gui {

class Tfddv : public QDialog {
    Q_OBJECT
  public:
    // `current`: the service tariff the row converts to now (selected when listed).
    Tfddv(const TariffInfo& client, std::vector<ServiceTariff> tariffs, const std::string& current,
          QWidget* parent = nullptr);

    // The tariff of the selected row; nothing when the list is empty.
    std::optional<ServiceTariff> chosen() const;

  private:
    std::vector<ServiceTariff> tariffs_;
    QTableWidget* grid_ = nullptr;
};

// A rate as the dialog shows it: "22,00 %", "1.250,00 %", "-5,00 %".
QString formatRate(double rate);

// Shows the dialog modally; the confirmed tariff, or nothing.
std::optional<ServiceTariff> chooseVatTariff(QWidget* parent, const TariffInfo& client,
                                             std::vector<ServiceTariff> tariffs,
                                             const std::string& current);

}  // namespace kvo::gui
