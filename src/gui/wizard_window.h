#pragma once
// The wizard window `TfKVO`: step 1 chooses the data area and the company, step 2 reads and
// transfers the client's package. The program entry creates it over the one GuiSession.
//
// The window owns the Ui it runs the core through, the run in progress (from the first press of
// "Beri podatke" to its end) and a trial transfer's scratch area; the session keeps the company,
// the run state and the tables. While the core works (company load, a phase of the run, a trial
// transfer, an undo) every control that could start another action is disabled: the core lets
// the window repaint between records, and a click then must not reach it a second time. Only
// "Vrste prometov..." stays live while documents are added: its click is a request that the
// run serves at its next pause.

#include <QDialog>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QAction;

namespace kvo {
class ImportRun;
class DryRunArea;
struct RunOptions;
}  // namespace kvo

namespace kvo::gui {

struct GuiSession;
class WizardUi;

class TfKVO : public QDialog {
    Q_OBJECT
  public:
    explicit TfKVO(GuiSession& session, QWidget* parent = nullptr);
    ~TfKVO() override;

    // The Ui the window shows messages and dialogs through (tests answer them with their own).
    void setUi(std::unique_ptr<WizardUi> ui);
    WizardUi& ui() { return *ui_; }
    // Where the run logs, the run records and the undo logs go: the folder the program was
    // started in, unless set.
    void setLogFolder(std::filesystem::path folder) { logFolder_ = std::move(folder); }
    const std::filesystem::path& logFolder() const { return logFolder_; }
    int currentPage() const;
    // True while the core is working for a button of this window.
    bool busy() const { return busy_; }

    // The window's handlers, by the names their controls' events have.
    void ComboBox1Change();
    void ListBox1Click();
    void ListBox1DblClick();
    void Edit1Change();
    void bNaprejClick();
    void bNazajClick();
    void bZacetekClick();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void Nastavitevbranja1Click();
    void Konverzijskatabela1Click();
    void SpeedButton1Click();
    // The trial transfer and the undo of the company's last transfer, from the same menu.
    void PoskusniPrenosClick();
    void PreklicPrenosaClick();
    // The company load when the user leaves `page`; true lets the wizard go on.
    bool checknext(int page);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    class Busy;

    void buildWidgets();
    void fillAreas();
    void fillCompanyList();
    void placeWindow();
    void showPage(int page);
    void setMainCaption(bool reading);
    RunOptions runOptions(bool trial) const;
    void afterPress(bool wasReading);
    void showFinished();
    // A failure of the books or the file system, shown; the action ends.
    template <typename Action>
    bool guarded(Action&& action);

    GuiSession& session_;
    std::unique_ptr<WizardUi> ui_;
    std::unique_ptr<ImportRun> run_;
    std::filesystem::path logFolder_;
    std::vector<std::string> interruptedNotes_;
    bool busy_ = false;

    QLabel* heading_ = nullptr;
    QLabel* lblKorak_ = nullptr;
    QLineEdit* Edit1_ = nullptr;
    QToolButton* SpeedButton1_ = nullptr;
    QStackedWidget* Notebook1_ = nullptr;
    QListWidget* ListBox1_ = nullptr;
    QComboBox* ComboBox1_ = nullptr;
    QToolButton* BitBtn1_ = nullptr;
    QMenu* BitBtn1Menu_ = nullptr;
    QAction* trialAction_ = nullptr;
    QAction* undoAction_ = nullptr;
    QPlainTextEdit* Memo1_ = nullptr;
    QPushButton* BitBtn2_ = nullptr;
    QPushButton* BitBtn3_ = nullptr;
    QProgressBar* ProgressBar1_ = nullptr;
    QLabel* lblStatus_ = nullptr;
    QPushButton* bZacetek_ = nullptr;
    QPushButton* bNazaj_ = nullptr;
    QPushButton* bNaprej_ = nullptr;
};

}  // namespace kvo::gui
