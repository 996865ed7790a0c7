/*
 * Shared helpers for the settings pages: text conversion between std::string and QString, the path
 * of the company settings file, the ordered kinds of the "Datoteke" list with their keys, the hint
 * texts several pages reuse, and layout helpers. A page is built by taking pageLayout on its
 * widget and then calling row for each caption-and-control line, which adds the line to that
 * layout.
 */
#pragma once
// Small pieces the settings dialog's files share: text conversions, the company file's path, the
// eight kinds of the "Datoteke" page, the hints, and the label-and-control rows of a page.

#include <QHBoxLayout>
#include <QLabel>
#include <QString>
#include <QVBoxLayout>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "gui/gui_session.h"

namespace kvo::gui::settings_parts {

// Reads the std::string as UTF-8.
inline QString q(const std::string& s) {
    return QString::fromStdString(s);
}
// Gives the text back as UTF-8 bytes.
inline std::string s(const QString& q) {
    return q.toStdString();
}

// Joins the company directory held in the session with the settings file name constant.
inline std::filesystem::path companyFilePath(const GuiSession& session) {
    return std::filesystem::path(session.core.company.companyDir) /
           std::string(kCompanySettingsFile);
}

// The kinds of n_dato in their order, with their keys.
inline const std::vector<std::pair<QString, std::string>>& fileKinds() {
    // Built once on first call; the returned reference stays valid for the rest of the run.
    static const std::vector<std::pair<QString, std::string>> kinds = {
        {QStringLiteral("IZDANI RAČUNI"), "racn"}, {QStringLiteral("PREJETI RAČUNI"), "stro"},
        {QStringLiteral("POTNI NALOGI"), "ptnl"},  {QStringLiteral("PREDRAČUNI"), "pred"},
        {QStringLiteral("DOBAVNICE"), "doba"},     {QStringLiteral("STROŠKOVNA MESTA"), "orge"},
        {QStringLiteral("ŽIRO RAČUNI"), "knzr"},   {QStringLiteral("PODATKI O TROŠARINI"), "trca"},
    };
    return kinds;
}

// Tooltip for every "diferenca" check on the pages.
inline const QString kDifferenceHint = QStringLiteral(
    "Če stranka pošilja podatke z več lokacij, ima lahko dokument številko, ki jo je že "
    "uporabila druga lokacija.\nTakrat program številki doda diferenco lokacije, podano v "
    "nastavitvah branja podatkov.");
inline const QString kCostCentreHint = QStringLiteral(
    "Nastavitev je smiselna, kadar ima stranka več stroškovnih mest, prenaša pa dokumente "
    "samo enega od njih.");
// Caption of the extra check that each mode choice puts beside its buttons.
inline const QString kAskText = QStringLiteral("dodatna selekcija pred prenosom");

// The label has no parent until a layout places it on a widget.
inline QLabel* label(const QString& text) {
    return new QLabel(text);
}

// AlignTop keeps the rows packed at the top instead of spread over the page height.
inline QVBoxLayout* pageLayout(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    layout->setAlignment(Qt::AlignTop);
    return layout;
}

inline QHBoxLayout* row(QVBoxLayout* layout, const QString& caption, QWidget* widget,
                        QWidget* extra = nullptr) {
    auto* line = new QHBoxLayout;
    auto* l = label(caption);
    // The fixed minimum width lines the controls of successive rows up in one column.
    l->setMinimumWidth(230);
    line->addWidget(l);
    line->addWidget(widget);
    if (extra)
        line->addWidget(extra);
    // The stretch keeps the controls at their natural width, on the left.
    line->addStretch();
    layout->addLayout(line);
    // The line is returned so a caller can reach its widgets, as the transfer page does to hide
    // one row.
    return line;
}

}  // namespace kvo::gui::settings_parts
