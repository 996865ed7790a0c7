#pragma once
// The wizard window `TfKVO`: step 1 chooses the data area and the company, step 2 reads and
// transfers the client's package. The program entry creates it over the one GuiSession.

#include <QDialog>

namespace kvo::gui {

struct GuiSession;

class TfKVO : public QDialog {
    Q_OBJECT
  public:
    explicit TfKVO(GuiSession& session, QWidget* parent = nullptr);

  private:
    GuiSession& session_;
};

}  // namespace kvo::gui
