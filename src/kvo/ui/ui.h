#pragma once
// The port through which the core talks to the user. The Qt program implements it with modal
// dialogs and the wizard's run-log view; ScriptedUi implements it for tests and kvo-batch.
// Every call happens on the one user-interface thread, and every call may block until the user
// answers. Texts are UTF-8; "\r" and "\n" inside a text are line breaks as the user sees them.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "xbase/date.h"

namespace kvo {

// The icon of a message box. Plain is the program's ordinary message without an icon.
enum class MessageKind { Plain, Information, Warning, Error };

// What the archive file dialog starts with.
struct ArchiveChoice {
    std::filesystem::path startFolder;  // the folder the dialog opens in
    std::string proposedName;           // the file name filled in
    std::string filter;                 // "ZIP datoteka|*.ZIP": description and pattern
    std::string defaultExtension;       // "*.ZIP"
};

// A date range of the selection window; an empty date means no limit on that side.
struct DateRange {
    xbase::Date from;
    xbase::Date to;
};

// The client's documents that the selection window's "Podatki stranke" lists: a read-only grid
// over the client's table in number order. Values are texts ("dd.mm.yyyy" dates; amounts with
// two decimals after a point, which the window shows in its own way).
struct ClientDocumentList {
    struct Column {
        std::string field;
        std::string title;
        bool amount = false;  // a sum of money
    };
    std::string caption;
    std::vector<Column> columns;
    std::vector<std::vector<std::string>> rows;  // one value per column
};

// The additional selection window (`Tfdodatno`) as an importer fills it; the window edits the
// ranges in place. `vrsta`: 1 issued invoices, 2 received invoices, 0 other kinds.
struct SelectionWindow {
    std::string caption = "Dodatna selekcija dokumentov";
    int vrsta = 0;
    bool clientDocumentsButton = false;  // "Podatki stranke"
    bool receiptPanel = true;
    bool postingPanel = false;  // posting and VAT dates
    bool durPanel = true;
    std::string lastNumber;  // z_stev: the last document transferred
    xbase::Date lastDate;    // z_datu
    DateRange document;
    DateRange receipt;
    DateRange posting;
    DateRange vat;
    DateRange dur;
    std::string fromNumber;  // "LLnnnn"; empty: no limit
    std::string toNumber;
    // What "Podatki stranke" shows, read when the user asks; empty when the button is hidden.
    std::function<ClientDocumentList()> clientDocuments;
};

// The partner search (`TfIsciPopa`) as partner insertion opens it: a help text and a line
// describing the client's partner; the window lists the service's partners.
struct PartnerSearch {
    std::string help;
    std::string partner;
};

// One row of the transaction-type conversion dialog (`vprok2`): a client type, the service type
// proposed or chosen, their descriptions and the four accounts of each side.
struct TransactionTypeRow {
    std::string vproiz;
    std::string vprov;
    std::string izopis;
    std::string vopis;
    bool obstaja = false;  // used in the package or already converted
    bool novo = true;      // no conversion stored yet
    std::string sfpro, smpro, sfppr, smppr;
    std::string vfpro, vmpro, vfppr, vmppr;
};

// One row of the bank-statement selection (`ziro`): a client account, or the cash desk "B".
struct StatementAccount {
    bool sel = true;    // chosen: its lines are transferred
    std::string ozna;   // the client's mark ("0" shown as "Z")
    std::string banka;  // the bank's name
    std::string trr;    // the account number
    std::string trr2;   // prefix and account digits in groups of four, as the grid shows it
};

// The bank-statement selection (`TfDodKnzr`, "Dodatna selekcija"): the accounts to transfer and
// the statement dates; an empty date means no limit on that side.
struct StatementSelection {
    std::vector<StatementAccount> accounts;
    DateRange dates;
};

class Ui {
  public:
    virtual ~Ui() = default;

    // A modal message. An empty caption means the program's own title.
    virtual void message(const std::string& caption, const std::string& text, MessageKind kind) = 0;
    // Modal questions; they answer true for Yes or OK.
    virtual bool askYesNo(const std::string& caption, const std::string& text) = 0;
    virtual bool askOkCancel(const std::string& caption, const std::string& text) = 0;
    // The file-open dialog for the package archive; nullopt when the user cancels.
    virtual std::optional<std::filesystem::path> chooseArchive(const ArchiveChoice& choice) = 0;
    // The source-location choice: `entries` are the stored location entries ("ID,name,diff"),
    // listed as they are, the first one selected. Answers the index of the entry confirmed with
    // "V redu", or nullopt when the window was closed otherwise. A window without a screen
    // answers nullopt, as closing it would.
    virtual std::optional<std::size_t> chooseSourceLocation(
        const std::vector<std::string>& entries) {
        (void)entries;
        return std::nullopt;
    }

    // The run log as the user sees it: brings it into view, adds a line at its end, or replaces
    // its last line (progress counters on one line).
    virtual void showRunLog() = 0;
    virtual void appendLog(const std::string& line) = 0;
    virtual void replaceLastLog(const std::string& line) = 0;

    // The progress bar: hidden or shown, its maximum and its position (byte or record counts).
    virtual void setProgressVisible(bool visible) = 0;
    virtual void setProgressMaximum(std::int64_t maximum) = 0;
    virtual void setProgressPosition(std::int64_t position) = 0;

    // The status label (the name of the table being worked on).
    virtual void setStatusText(const std::string& text) = 0;

    // Lets the window repaint during a long step; never re-enters the core.
    virtual void processEvents() = 0;

    // The additional selection before a kind is transferred; true for "V redu" (the ranges in
    // `window` as the user left them), false for "Preklic". Without a screen: "V redu" with
    // the proposed ranges.
    virtual bool chooseSelection(SelectionWindow& window) {
        (void)window;
        return true;
    }
    // The bank-statement selection; true for "V redu" (the rows and dates as the user left
    // them), false for "Preklic". Without a screen: "V redu" as proposed.
    virtual bool chooseStatements(StatementSelection& selection) {
        (void)selection;
        return true;
    }
    // The partner search; the chosen partner's code, or nullopt for "Dodaj stranko" (add a new
    // partner), which is also the answer without a screen.
    virtual std::optional<std::string> searchPartner(const PartnerSearch& search) {
        (void)search;
        return std::nullopt;
    }
    // The transaction-type conversion window over `rows` (the user may change the service
    // types); true for "Zapiši" (store the rows), false for "Ne zapiši". Without a screen: store
    // what is proposed.
    virtual bool editTransactionTypes(std::vector<TransactionTypeRow>& rows) {
        (void)rows;
        return true;
    }
    // Whether the user pressed "Vrste prometov..." while the run was adding documents; the
    // answer takes the request. The run asks at its pause points between groups of documents,
    // where it may show the transaction-type window itself. Without a screen: never.
    virtual bool transactionTypesRequested() { return false; }
    // The settings window, opened after the first reading of a company's package. Without a
    // screen the settings stay as they are.
    virtual void editSettings() {}
    // The error window ("Napake pri uvozu podatkov") over the lines of the error list.
    virtual void showErrors(const std::vector<std::string>& lines) { (void)lines; }
    // The summary at the end of a run.
    virtual void showSummary(const std::string& text) { message("", text, MessageKind::Plain); }
};

}  // namespace kvo
