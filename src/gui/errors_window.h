#pragma once
// `TfPrikazNapak`: the error list of an import run, shown at its end. A read-only text in a
// fixed-pitch font without word wrap, one line per problem, and "&Zapri".

#include <QDialog>
#include <string>
#include <vector>

namespace kvo::gui {

class TfPrikazNapak : public QDialog {
    Q_OBJECT
  public:
    explicit TfPrikazNapak(const std::vector<std::string>& lines, QWidget* parent = nullptr);
};

}  // namespace kvo::gui
