#pragma once
// VAT tariffs and the materials booked under them. A tariff is itself a material "9981" to
// "9989" (rate in matecena). Nine rows of the company settings (DDVIZn, DDVVVn, DDVMMn, DDVMTn,
// ddvmpn) turn a client's tariff into the service's and name the service's materials for
// services, trade goods and products under it; every service tariff gets three such materials
// (short names "KVO" + tariff + S/T/P).
//
// Reads the service's MATE and the client's MATE (when the package has it) through the
// context; keeps the nine rows in memory from the run's settings.

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>

#include "kvo/import/import_context.h"

namespace kvo {

struct VatRow {
    std::string iz;    // DDVIZn: client's tariff
    std::string vv;    // DDVVVn: service's tariff
    std::string mm;    // DDVMMn: material for services
    std::string mt;    // DDVMTn: for trade goods
    std::string mp;    // ddvmpn: for products
    std::string name;  // the service tariff's name, when this run matched it
};

class VatMaterials {
  public:
    explicit VatMaterials(ImportContext& ctx);

    const std::array<VatRow, 9>& rows() const { return rows_; }

    // `checkddv`: the tariff materials of every service tariff, then the rows filled where
    // they are still empty; changed rows are written to the company settings file. Throws
    // RunStopped when a material needs a code and the template has none left.
    void checkddv();

    // `cnvddv`: the service's tariff for the client's (unchanged when no row has it).
    std::string cnvddv(std::string_view tariff) const;
    // `cnvmmm`: the material for services under the client's tariff, "0001" when no row has
    // it; `text` gets the row's name.
    std::string cnvmmm(std::string_view tariff, std::string& text) const;
    // `cnvmate`: the service's material for the client's material on a line of tariff
    // `tariff`; empty when it cannot be told. The answer for a pair is kept for the rest of
    // the object's life (a run: every line of a material converts alike, and a package names
    // few materials many times), up to kRememberedMaterials pairs at a time.
    std::string cnvmate(std::string_view material, std::string_view tariff);

  private:
    static constexpr std::size_t kRememberedMaterials = 4096;

    std::string lookUpMaterial(std::string_view material, std::string_view tariff);
    void dodajmate(const std::string& tariff);
    bool matchTariff(const std::string& clientTariff, VatRow& row);
    void fillMaterials(VatRow& row);
    std::string tariffMaterial(const std::string& tariff, char letter);
    void storeRows();

    ImportContext& ctx_;
    std::array<VatRow, 9> rows_;
    // cnvmate's answers by material and tariff (joined by a byte no code holds).
    std::unordered_map<std::string, std::string> materials_;
};

// The run's rewording while the company's DDV2013 is off: tariff materials whose names carry an
// old rate ("22,00", "8,50", ...) say "osnovna stopnja" or "znižana stopnja" instead; then
// DDV2013 is on (settings and company settings file).
void rewordVatMaterials(ImportContext& ctx);

// "Artikel DDV osnovna stopnja-S" and its kin: the name of a tariff material by the tariff's
// rate and the material's letter.
std::string tariffMaterialName(double rate, char letter);

}  // namespace kvo
