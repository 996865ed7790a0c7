#pragma once
// Amounts as every window shows them: two decimals after a decimal comma, thousands grouped
// with a point ("1.464,00"), standing right in grids, whatever the machine's locale says.

#include <QString>

class QTableWidgetItem;

namespace kvo::gui {

QString amountText(double value);

// A new grid cell (the caller owns it) holding `value` as amountText shows it, aligned right.
QTableWidgetItem* amountItem(double value);

// A grid cell for an amount the core gave as text ("1464.00"): shown as an amount when it
// reads as a number, else as it is; aligned right either way.
QTableWidgetItem* amountItem(const QString& text);

}  // namespace kvo::gui
