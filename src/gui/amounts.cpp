#include "gui/amounts.h"

#include <QTableWidgetItem>
#include <cmath>

namespace kvo::gui {

QString amountText(double value, int decimals) {
    // Rounded once to whole units of the last decimal, so 999.999 shows as "1.000,00" and a
    // value that rounds to nothing has no minus sign.
    const double scale = std::pow(10.0, decimals);
    const long long units = std::llround(std::fabs(value) * scale);
    const long long unit = static_cast<long long>(scale);
    QString whole = QString::number(units / unit);
    for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
        whole.insert(at, QChar('.'));
    QString text = (value < 0 && units != 0 ? QStringLiteral("-") : QString()) + whole;
    if (decimals > 0)
        text += QChar(',') + QString::number(units % unit).rightJustified(decimals, QChar('0'));
    return text;
}

QTableWidgetItem* amountItem(double value, int decimals) {
    auto* item = new QTableWidgetItem(amountText(value, decimals));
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
