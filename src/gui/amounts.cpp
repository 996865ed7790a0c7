#include "gui/amounts.h"

#include <QTableWidgetItem>

namespace kvo::gui {

QString amountText(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

QTableWidgetItem* amountItem(double value, int decimals) {
    return new QTableWidgetItem(amountText(value, decimals));
}

QTableWidgetItem* amountItem(const QString& text) {
    return new QTableWidgetItem(text);
}

}  // namespace kvo::gui
