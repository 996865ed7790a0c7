// Pictures of the dialogs of an import run, filled as a run over the demo company fills them.

#include <QMessageBox>
#include <memory>

#include "gui/client_documents_window.h"
#include "gui/errors_window.h"
#include "gui/gui_session.h"
#include "gui/qt_ui.h"
#include "gui/screenshots.h"
#include "gui/selection_window.h"
#include "gui/statement_selection_window.h"
#include "gui/transaction_type_choice_window.h"
#include "gui/transaction_types_window.h"
#include "kvo/import/run_logs.h"
#include "kvo/store/data_module.h"

namespace kvo::gui {

namespace {

// Each window is shown before it is saved and closed right after, so the pictures are taken one at
// a time.
void shoot(ScreenshotSink& sink, QWidget& window, const char* name) {
    window.show();
    sink.save(&window, QString::fromLatin1(name));
    window.close();
}

// The company's transaction types: from the open books, else from its VSTR opened for the
// picture; a few typical ones when neither is there.
std::vector<ServiceTransactionType> companyTypes(GuiSession& session) {
    const CompanyContext& company = session.core.company;
    // The open books are tried first; the type code selects which of the company's types are
    // listed.
    std::vector<ServiceTransactionType> types =
        serviceTransactionTypes(session.core.data, company.typeCode);
    // The company's own VSTR is opened only when the books gave nothing and a VSTR folder is
    // known.
    if (types.empty() && !company.vstrDir.empty()) {
        try {
            // The table lives only inside this block, so it is closed again once the types are
            // read.
            auto vstr = openBookTable(xbase::FileSystem::native(),
                                      std::filesystem::path(company.vstrDir) / "vstr.dbf",
                                      "vstrindx", company.indexKind);
            types = serviceTransactionTypes(*vstr, company.typeCode);
        } catch (const std::exception&) {
            // No readable VSTR: the typical types below.
        }
    }
    // This fallback means the result is never empty, which shootTransactionTypes relies on when it
    // calls types.front().
    if (types.empty()) {
        types = {{"01", "Prodaja blaga", "760000", "120000", "", ""},
                 {"02", "Prodaja storitev", "762000", "120000", "", ""},
                 {"10", "Nabava materiala", "400000", "220000", "", ""}};
    }
    return types;
}

void shootSelection(ScreenshotSink& sink) {
    const xbase::Date today = xbase::Date::today();
    SelectionWindow issued;
    issued.caption = "Dodatna selekcija prenosa izdanih faktur";
    issued.vrsta = 1;
    issued.clientDocumentsButton = true;
    issued.receiptPanel = false;
    issued.lastNumber = "240041";
    issued.lastDate = today.addDays(-14);
    // Every range runs from the day after the last transfer to today, e.g. a last date 14 days ago
    // gives the 13 days before today plus today.
    for (DateRange* r :
         {&issued.document, &issued.receipt, &issued.posting, &issued.vat, &issued.dur})
        *r = DateRange{issued.lastDate.addDays(1), today};
    // An empty document list keeps the client-documents button usable without real client data.
    issued.clientDocuments = [] { return ClientDocumentList{}; };
    Tfdodatno first(issued);
    shoot(sink, first, "tfdodatno_izdani");

    // The received-invoice window starts as a copy of the issued one, so only the fields set below
    // differ.
    SelectionWindow received = issued;
    received.caption = "Dodatna selekcija prenosa prejetih faktur";
    received.vrsta = 2;
    received.receiptPanel = true;
    received.postingPanel = true;
    received.durPanel = false;
    received.lastNumber = "240017";
    Tfdodatno second(received);
    shoot(sink, second, "tfdodatno_prejeti");

    const xbase::Date d = issued.lastDate;
    ClientDocumentList list;
    list.caption = "Računi, ki jih je poslala stranka";
    list.columns = {{"RACNCTRL", "Št.rač."}, {"RACNVDOK", "VD"},       {"RACNPOPA", "Popa"},
                    {"RACNNAZI", "Naziv"},   {"RACNDATU", "Dat.rač."}, {"RACNDATK", "Dat.DUR"},
                    {"RACNVRPR", "VP"},      {"RACNVRPS", "VPs"},      {"RACNVRPA", "VPa"},
                    {"RACNVRPQ", "VPq"},     {"RACNZNES", "Znesek"}};
    // The second row leaves the DUR date empty to show an invoice without one.
    list.rows = {{"240042", "IR", "0105", "Kovinar d.o.o.", d.addDays(2).toString(),
                  d.addDays(2).toString(), "01", "", "", "", "1220.00"},
                 {"240043", "IR", "0212", "Mlinotest d.d.", d.addDays(5).toString(), "", "02", "",
                  "", "", "356.90"}};
    ClientDocumentsWindow documents(list);
    shoot(sink, documents, "podatki_stranke");
}

void shootStatements(ScreenshotSink& sink) {
    StatementSelection selection;
    selection.accounts = {
        {true, "Z", "NLB d.d.", "SI56 0110-0000-0000-123", "SI56 0110 0000 0000 123"},
        {false, "1", "Nova KBM d.d.", "SI56 0451-1000-1234-567", "SI56 0451 1000 1234 567"},
        {true, "B", "Gotovinska blagajna", "", ""}};
    selection.dates = DateRange{xbase::Date::today().addDays(-30), xbase::Date::today()};
    TfDodKnzr window(selection);
    shoot(sink, window, "tfdodknzr");
}

void shootTransactionTypes(ScreenshotSink& sink) {
    const std::vector<ServiceTransactionType> types = companyTypes(sink.session);
    std::vector<TransactionTypeRow> rows;
    for (const ServiceTransactionType& t : types) {
        TransactionTypeRow row;
        row.vproiz = t.vstrctrl;
        row.izopis = t.vstropis;
        row.sfpro = t.vstrfpro;
        row.smpro = t.vstrmpro;
        row.vprov = t.vstrctrl;
        row.vopis = t.vstropis;
        row.vfpro = t.vstrfpro;
        row.vmpro = t.vstrmpro;
        // novo alternates by position: rows 0 and 2 are marked new, row 1 is not.
        row.novo = rows.size() % 2 == 0;
        rows.push_back(row);
    }
    // The lambda captures its own copy of the types, so it does not depend on this function's
    // local variable after the dialog is built.
    Tfvprok2 conversion(rows, [types] { return types; });
    shoot(sink, conversion, "tfvprok2");
    // The first type is the preselected choice; companyTypes guarantees at least one.
    TfIzbiraVP choice(types, types.front().vstrctrl);
    shoot(sink, choice, "tfizbiravp");
}

void shootEnd(ScreenshotSink& sink) {
    TfPrikazNapak errors(
        {"NAPAKA! Račun 240044 je že prenesen.", "NAPAKA! Stranka 0318 nima davčne številke."});
    shoot(sink, errors, "tfprikaznapak");
    // The summary text is built from these counters alone, so the picture needs no real run behind
    // it.
    RunState run;
    run.counters[kPartnersAdded] = 2;
    run.counters[kInvoicesAdded] = 12;
    run.counters[kCostsAdded] = 5;
    run.counters[kBankItemsAdded] = 9;
    QMessageBox summary(QMessageBox::NoIcon, QStringLiteral("KVO"), toDisplayText(summaryText(run)),
                        QMessageBox::Ok);
    shoot(sink, summary, "povzetek");
}

}  // namespace

void screenshotImportWindows(ScreenshotSink& sink) {
    shootSelection(sink);
    shootStatements(sink);
    shootTransactionTypes(sink);
    shootEnd(sink);
}

}  // namespace kvo::gui
