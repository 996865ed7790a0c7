#pragma once
// The source-location choice `TfIzbiraID` ("Izbira lokacije izvora podatkov"): the client's
// stored location entries in a combo box, the first one selected. "V redu" accepts only an
// entry of the list. Created for one display by the import run's location choice.

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

class QComboBox;

namespace kvo::gui {

class TfIzbiraID : public QDialog {
    Q_OBJECT
  public:
    explicit TfIzbiraID(const std::vector<std::string>& entries, QWidget* parent = nullptr);

    // The entry "V redu" accepted (set only then).
    std::optional<std::size_t> chosen() const { return chosen_; }
    void accept() override;

  private:
    std::vector<std::string> entries_;
    QComboBox* combo_ = nullptr;
    std::optional<std::size_t> chosen_;
};

}  // namespace kvo::gui
