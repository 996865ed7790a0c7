/*
 * A modal dialog that edits the reading settings: whether FTP download is used, the data folder
 * and ZIP file name, and the location IDs. The fields start from the values read for the session's
 * company. OK hands them to acceptReadingSettings with the company's settings file. If that
 * throws, the error is shown and the dialog stays open; otherwise it closes as accepted. The
 * folder panel hides while FTP is checked, and the location text is forced to capitals as it is
 * typed.
 */
#include "gui/reading_settings_window.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "gui/dialog_parts.h"
#include "gui/gui_session.h"
#include "gui/povecava_okna.h"
#include "gui/qt_ui.h"
#include "kvo/acquisition/reading_settings_dialog.h"

namespace kvo::gui {

namespace {
QString q(const std::string& s) {
    // Interprets the text as UTF-8, as QString::fromStdString does.
    return QString::fromStdString(s);
}

// Characters the text fields show at once: a folder a few levels deep, or three source
// locations with their names and differences.
constexpr int kFieldCharacters = 50;
}  // namespace

TFNastBranja::TFNastBranja(GuiSession& session, QWidget* parent)
    : QDialog(parent), session_(session) {
    setObjectName("FNastBranja");
    setWindowTitle(QStringLiteral("Nastavitev branja podatkov"));

    ftp_ = new QCheckBox(QStringLiteral("uporabi FTP prenos podatkov"));
    ftp_->setObjectName("cbFTP");

    folderPanel_ = new QWidget;
    folderPanel_->setObjectName("Panel1");
    folder_ = new QLineEdit;
    folder_->setObjectName("n_poda");
    // The same width whether the folder panel shows or not, so the location list keeps its
    // room when the download is chosen; measured in capitals, as the list is kept in them.
    const int fieldWidth = fontMetrics().horizontalAdvance(QLatin1Char('N')) * kFieldCharacters;
    // With 50 characters, the field is 50 times the advance of 'N' in the dialog's font.
    folder_->setMinimumWidth(fieldWidth);
    auto* browse = folderBrowseButton(this, folder_);
    zipName_ = new QLineEdit;
    zipName_->setObjectName("n_imezipa");
    auto* panel = new QGridLayout(folderPanel_);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addWidget(new QLabel(QStringLiteral("Mapa s podatki")), 0, 0);
    panel->addWidget(folder_, 0, 1);
    panel->addWidget(browse, 0, 2);
    panel->addWidget(new QLabel(QStringLiteral("Ime ZIP datoteke s podatki")), 1, 0);
    panel->addWidget(zipName_, 1, 1);

    locations_ = new QLineEdit;
    locations_->setObjectName("n_id");
    locations_->setMinimumWidth(fieldWidth);
    // The list is kept in capitals, as the location IDs are compared in them.
    connect(locations_, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            // setText moves the cursor to the end, so the position is saved and put back.
            const int at = locations_->cursorPosition();
            locations_->setText(upper);
            locations_->setCursorPosition(at);
        }
    });
    auto* idLine = new QHBoxLayout;
    idLine->addWidget(new QLabel(QStringLiteral("ID lokacije")));
    idLine->addWidget(locations_, 1);

    auto* buttons = new QHBoxLayout;
    addConfirmButtons(this, buttons, QStringLiteral("V redu"), QStringLiteral("Preklic"),
                      QStringLiteral("Button1"), QStringLiteral("Button2"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ftp_);
    layout->addWidget(folderPanel_);
    layout->addLayout(idLine);
    layout->addStretch();
    layout->addLayout(buttons);

    const ReadingSettings values = readingDialogValues(session_.core.company);
    folder_->setText(q(values.izvor));
    zipName_->setText(q(values.imezipa));
    locations_->setText(q(values.cId));
    ftp_->setChecked(values.ftpPrenos);
    // Set from the loaded value because the toggled signal is connected only afterwards and does
    // not fire for this first state.
    folderPanel_->setVisible(!values.ftpPrenos);
    connect(ftp_, &QCheckBox::toggled, folderPanel_,
            [this](bool on) { folderPanel_->setVisible(!on); });
    // Comes last, once the layout exists; the dialog is not shown yet, so the stored percentage
    // under the default name is applied at its first show.
    TPovecavaOkna::DodajPovecavo(this);
}

void TFNastBranja::accept() {
    ReadingSettings values;
    values.izvor = folder_->text().toStdString();
    values.imezipa = zipName_->text().toStdString();
    values.ftpPrenos = ftp_->isChecked();
    values.cId = locations_->text().toStdString();
    try {
        // The settings file lies in the company's folder.
        IniFile file(std::filesystem::path(session_.core.company.companyDir) /
                     std::string(kCompanySettingsFile));
        acceptReadingSettings(values, session_.core.company, file);
    } catch (const std::exception& e) {
        // An empty caption shows the application name; returning before QDialog::accept keeps the
        // dialog open with what the user typed.
        QtUi ui(this);
        ui.message("", e.what(), MessageKind::Plain);
        return;
    }
    // Reached only when the settings were accepted without an exception.
    QDialog::accept();
}

}  // namespace kvo::gui
