#pragma once
// A date entry that may be left empty: the import dialogs' range fields, where an empty field
// means no limit on that side. The text is "dd.mm.yyyy"; anything that is neither empty nor a
// valid date is not acceptable input, and the dialog refuses to close on it.

#include <QLineEdit>
#include <optional>

#include "xbase/date.h"

namespace kvo::gui {

class DateField : public QLineEdit {
    Q_OBJECT
  public:
    explicit DateField(QWidget* parent = nullptr);

    // The date shown; the empty date when the field is empty, nullopt when the text is not a
    // date.
    std::optional<xbase::Date> date() const;
    void setDate(xbase::Date date);
};

}  // namespace kvo::gui

namespace kvo::gui {

// Before a dialog closes with OK: true when every date field in `dialog` holds a date or
// nothing; otherwise tells the user which field is wrong, puts the cursor there and answers
// false.
bool datesAreValid(QWidget* dialog);

}  // namespace kvo::gui
