#include "gui/amounts.h"

#include <QTableWidgetItem>

#include "kvo/store/control_totals.h"

namespace kvo::gui {

// The windows show amounts as the run log's control totals do.
QString amountText(double value) {
    return QString::fromStdString(kvo::amountText(value));
}

QTableWidgetItem* amountItem(double value) {
    auto* item = new QTableWidgetItem(amountText(value));
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

QTableWidgetItem* amountItem(const QString& text) {
    bool number = false;
    const double value = text.trimmed().toDouble(&number);  // the core writes a decimal point
    auto* item = number ? amountItem(value) : new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

}  // namespace kvo::gui
