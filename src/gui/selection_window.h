#pragma once
// `Tfdodatno`: the additional selection before an importer transfers a kind of documents. It
// shows the last document transferred and the ranges the importer proposed, with the panels
// the importer asked for, and writes the edited ranges back into the importer's
// SelectionWindow only on "V redu". The window keeps a reference to that structure, which the
// caller owns and keeps alive while the window is open.

#include <QDialog>
#include <vector>

#include "kvo/ui/ui.h"

class QLineEdit;

namespace kvo::gui {

class DateField;

class Tfdodatno : public QDialog {
    Q_OBJECT
  public:
    explicit Tfdodatno(SelectionWindow& window, QWidget* parent = nullptr);

    // "Briši vse datume": empties every date field and both number fields.
    void brisiVseDatume();

  public slots:
    // "V redu": refused (with a message) while a date field holds something that is no date.
    void accept() override;

  private:
    struct RangeRow;
    struct RangeFields {
        DateField* from;
        DateField* to;
        DateRange* range;
    };

    QWidget* lastTransferredPanel();
    QWidget* rangePanel(const char* name, const std::vector<RangeRow>& rows);
    QWidget* numberPanel();
    QWidget* buttonRow();
    void showClientDocuments();

    SelectionWindow& window_;
    std::vector<RangeFields> ranges_;
    QLineEdit* fromNumber_;
    QLineEdit* toNumber_;
};

}  // namespace kvo::gui
