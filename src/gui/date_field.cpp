/*
 * Builds a line edit for dates and a check run before a dialog closes. The validator lets only
 * digits, dots and spaces in, up to ten characters, and marks the text Acceptable only when it
 * parses as a date. datesAreValid goes through every DateField under the dialog and stops at the
 * first whose trimmed text does not parse.
 */
#include "gui/date_field.h"

#include <QMessageBox>
#include <QValidator>

namespace kvo::gui {

namespace {

// Lets the user type freely (digits and dots, at most ten characters); whether the text is a
// date is decided when the dialog closes.
class DateTextValidator : public QValidator {
  public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        if (input.size() > 10)
            return Invalid;
        for (const QChar c : input) {
            // Spaces are let through because both the validator and date() trim the text before
            // parsing.
            if (!c.isDigit() && c != QChar('.') && c != QChar(' '))
                return Invalid;
        }
        // Intermediate rather than Invalid keeps half-typed text such as "12.0" editable.
        return xbase::Date::parse(input.trimmed().toStdString()) ? Acceptable : Intermediate;
    }
};

}  // namespace

DateField::DateField(QWidget* parent) : QLineEdit(parent) {
    setValidator(new DateTextValidator(this));
    setPlaceholderText(QStringLiteral("dd.mm.llll"));
    setMaxLength(10);
}

std::optional<xbase::Date> DateField::date() const {
    return xbase::Date::parse(text().trimmed().toStdString());
}

void DateField::setDate(xbase::Date date) {
    setText(QString::fromStdString(date.toString()));
}

bool datesAreValid(QWidget* dialog) {
    for (DateField* field : dialog->findChildren<DateField*>()) {
        if (field->date())
            continue;
        // The field's accessible name is what the message calls it, so each field needs one set.
        QMessageBox::warning(dialog, dialog->windowTitle(),
                             QStringLiteral("Datum v polju \"%1\" ni pravilen: %2")
                                 .arg(field->accessibleName(), field->text()));
        field->setFocus();
        field->selectAll();
        return false;
    }
    return true;
}

}  // namespace kvo::gui
