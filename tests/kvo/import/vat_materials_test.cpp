// VAT tariffs and their materials over the test books: the tariff materials, the automatic
// filling of the nine rows (by rate, rate 0 by class), the lookups the lines use.

#include "kvo/import/vat_materials.h"

#include "import_fixture.h"
#include "kvo/settings/ini_file.h"
#include "kvo/store/fields.h"

namespace kvo {
namespace {

using test::ImportFixture;

class VatTest : public ImportFixture {
  protected:
    void setRate(xbase::DbfTable& mate, const char* code, double rate) {
        ASSERT_TRUE(mate.seek(code));
        field::setNumber(mate, "matecena", rate);
        mate.commit();
    }
    // The material whose short name is `shortName`, as code and name.
    std::pair<std::string, std::string> material(const std::string& shortName) {
        xbase::DbfTable& m = service(BookTable::Mate);
        for (m.goTop(); !m.eof(); m.next()) {
            if (field::text(m, "matekrnz") == shortName)
                return {field::text(m, "matectrl"), field::text(m, "matenazi")};
        }
        return {};
    }
    std::size_t materialCount() {
        xbase::DbfTable& m = service(BookTable::Mate);
        std::size_t n = 0;
        for (m.goTop(); !m.eof(); m.next())
            ++n;
        return n;
    }
};

TEST_P(VatTest, RowsMatchByRateOrByClassAndTheirMaterialsExistOnce) {
    open();
    // The service's 22 % and 9,5 % tariffs swapped; the client's rate-0 tariff of class "E".
    setRate(service(BookTable::Mate), "9981", 9.5);
    setRate(service(BookTable::Mate), "9982", 22);
    xbase::DbfTable& clientMate = client(SourceTable::Mate);
    ASSERT_TRUE(clientMate.seek("9984"));
    field::setText(clientMate, "mateklas", "DDV00E");
    clientMate.commit();

    VatMaterials vat(*ctx);
    vat.checkddv();
    const auto& rows = vat.rows();
    EXPECT_EQ(rows[0].iz + ">" + rows[0].vv, "9981>9982");
    EXPECT_EQ(rows[1].iz + ">" + rows[1].vv, "9982>9981");
    EXPECT_EQ(rows[2].iz + ">" + rows[2].vv, "9984>9985");
    EXPECT_TRUE(rows[3].iz.empty());
    EXPECT_EQ(material("KVO9982S"),
              std::make_pair(rows[0].mm, std::string("Artikel DDV osnovna stopnja-S")));
    EXPECT_EQ(material("KVO9982T").first, rows[0].mt);
    EXPECT_EQ(material("KVO9982P").first, rows[0].mp);
    EXPECT_EQ(material("KVO9981P").second, "Artikel DDV znižana stopnja-P");
    // The longest name is cut to the field's width.
    EXPECT_EQ(material("KVO9983T").second.rfind("Artikel DDV posebna znižana stopnja", 0), 0u);
    EXPECT_EQ(material("KVO9985S").second, "Artikel DDV 0,00-S");
    IniFile file(std::filesystem::path(companyContext.companyDir) / "kvoini.dbf");
    EXPECT_EQ(file.readString("Setup", "DDVVV0", ""), "9982");
    EXPECT_EQ(file.readString("Setup", "ddvmp0", ""), rows[0].mp);

    // A second check refreshes the materials and adds none.
    const std::size_t count = materialCount();
    VatMaterials(*ctx).checkddv();
    EXPECT_EQ(materialCount(), count);
    EXPECT_EQ(count, 12u + 27u);
}

TEST_P(VatTest, AClientTariffTheServiceLacksIsReportedAndKeptAlone) {
    open();
    xbase::DbfTable& clientMate = client(SourceTable::Mate);
    setRate(clientMate, "9982", 7);
    VatMaterials vat(*ctx);
    vat.checkddv();
    EXPECT_EQ(ui.messages(),
              std::vector<std::string>{"Stranka uporablja davčno stopnjo, ki ni vnesena v SELUNU\r"
                                       "v računovodskem servisu (9982 > 7,00)!"});
    EXPECT_EQ(vat.rows()[1].iz, "9982");
    EXPECT_TRUE(vat.rows()[1].vv.empty());
    EXPECT_EQ(vat.cnvddv("9982"), "");
}

TEST_P(VatTest, LineLookups) {
    open();
    VatMaterials vat(*ctx);
    vat.checkddv();
    std::string text = "x";
    EXPECT_EQ(vat.cnvmmm("", text), "0001");
    EXPECT_EQ(text, "");
    EXPECT_EQ(vat.cnvmmm("9981", text), vat.rows()[0].mm);
    EXPECT_EQ(text, "DDV 22 %");
    EXPECT_EQ(vat.cnvddv("9981"), "9981");
    EXPECT_EQ(vat.cnvddv("1234"), "1234");
    // By the client material's kind: trade goods, a service, a product.
    EXPECT_EQ(vat.cnvmate("0001", "9981"), vat.rows()[0].mt);
    EXPECT_EQ(vat.cnvmate("0100", "9981"), vat.rows()[0].mm);
    EXPECT_EQ(vat.cnvmate("0200", "9981"), vat.rows()[0].mp);
    EXPECT_EQ(vat.cnvmate("0999", "9981"), "");
    // The service's own code when it has that material, a conversion entry before that. A run
    // keeps the answer it gave for a material: the next run sees the change.
    settings().set("RR_ORIGMATE", true);
    EXPECT_EQ(vat.cnvmate("0001", "9981"), vat.rows()[0].mt);
    EXPECT_EQ(VatMaterials(*ctx).cnvmate("0001", "9981"), "0001");
    data.conversion().addCode("MATE", "0001", "0003");
    EXPECT_EQ(VatMaterials(*ctx).cnvmate("0001", "9981"), "0003");
}

INSTANTIATE_TEST_SUITE_P(BothKinds, VatTest, ::testing::Values("ABC24._P", "ABC24.P"),
                         test::kindName);

}  // namespace
}  // namespace kvo
