#pragma once
// The reading-settings dialog `TFNastBranja` ("Nastavitev branja podatkov"): download over FTP,
// or a folder with a named ZIP file, and the client's source locations. "V redu" hands the
// values to the core (kvo/acquisition/reading_settings_dialog.h), which takes them at once and
// writes them to the company file. Created for one display.

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QWidget;

namespace kvo::gui {

struct GuiSession;

class TFNastBranja : public QDialog {
    Q_OBJECT
  public:
    explicit TFNastBranja(GuiSession& session, QWidget* parent = nullptr);
    void accept() override;

  private:
    GuiSession& session_;
    QLineEdit* folder_ = nullptr;
    QLineEdit* zipName_ = nullptr;
    QLineEdit* locations_ = nullptr;
    QCheckBox* ftp_ = nullptr;
    QWidget* folderPanel_ = nullptr;
};

}  // namespace kvo::gui
