#pragma once
// The about box of the wizard's help button: product name, version, the maker's details and
// "V redu", in a frameless window centred on the screen. Any key closes it; Ctrl+A shows two
// more lines about the maker. Created for one display.

#include <QDialog>

class QLabel;

namespace kvo::gui {

class TfOProgramu : public QDialog {
    Q_OBJECT
  public:
    explicit TfOProgramu(QWidget* parent = nullptr);

    // The version shown after "Verzija".
    static QString version();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QLabel* hidden1_;
    QLabel* hidden2_;
};

}  // namespace kvo::gui
