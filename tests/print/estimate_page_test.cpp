// The estimate a quote prints: the workshop's block and logo, the title, the customer and the car, only
// the materials used with their units, prices and whole sheets, the works, the totals with VAT and the
// total in words, the date it is valid to and the signatures, in that order; long names wrapped; a long
// quote over pages each naming it with «лист N из M»; the page without the workshop's block when no
// details were entered.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDate>
#include <QImage>
#include <QRegularExpression>
#include <QString>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "calc/sheet.h"
#include "print/estimate_page.h"
#include "print/materials_page.h"
#include "support/cases.h"
#include "support/page_boxes.h"

namespace {

using testsupport::PrintTo;

using print::BuildEstimatePages;
using print::PreparedPage;
using print::PreparedPages;
using print::TextBox;
using testsupport::BoxOf;
using testsupport::FilledRows;
using testsupport::FindBox;

// The 18 seeded rows, three of them used: two priced by the sheet, one by the square metre.
storage::QuoteHeader SomeQuote() {
    // A quote header with every field filled; present marks it as a real quote.
    storage::QuoteHeader quote;
    quote.present = true;
    quote.number = QStringLiteral("2026-015");
    quote.date = QDate(2026, 12, 12);
    quote.customer = QStringLiteral("Иванов И.И.");
    quote.phone = QStringLiteral("+7 900 111-22-33");
    quote.car = QStringLiteral("Лада Веста");
    quote.plate = QStringLiteral("А123ВС 77");
    quote.note = QStringLiteral("Скрип в левой двери");
    return quote;
}

// Five works (13300.00) and 10 % off the works.
calc::QuoteWorks FiveWorks() {
    // The work sums are 4 × 1500 = 6000, 2.5 × 480 = 1200, 2500, 1800 and 1.5 × 1200 = 1800, 13300
    // in all. Ten percent of the works is 1330.
    calc::QuoteWorks works;
    works.lines = {{"Снятие и установка обшивки дверей", "шт.", 4, 1500},
                   {"Шумоизоляция пола", "м²", 2.5, 480},
                   {"Шумоизоляция крыши", "шт.", 1, 2500},
                   {"Шумоизоляция багажника", "шт.", 1, 1800},
                   {"Работа мастера", "ч", 1.5, 1200}};
    works.discount = {10, calc::DiscountBase::Works};
    return works;
}

// A 200 by 100 PNG encoded in memory, so the logo's printed width must be twice its height.
QByteArray SomePng() {
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Details for the full page: contact lines, one extra line, a logo, a signer, VAT included at 20
// %, and a validity of 10 days counted from the quote date.
model::WorkshopDetails SomeDetails() {
    model::WorkshopDetails details;
    details.name = QStringLiteral("ООО «Тихий салон»");
    details.address = QStringLiteral("г. Казань, ул. Техническая, 12");
    details.phone = QStringLiteral("+7 (843) 200-10-20");
    details.email = QStringLiteral("salon@example.ru");
    details.inn = QStringLiteral("1650123456");
    details.otherLines = {QStringLiteral("ОГРН 1161690012345")};
    details.logo = SomePng();
    details.signer = QStringLiteral("Мастер Соколов А. В.");
    details.vat = model::VatMode::Included;
    details.vatRate = 20;
    details.validDays = 10;
    return details;
}

// Materials 4812.85, works 13300.00, discount 1330.00: 16782.85 to pay.
print::SheetContents QuoteContents() {
    // With VAT included at 20 %, the VAT inside the 16782.85 to pay is 16782.85 × 20 / 120 =
    // 2797.1416…, printed as 2797.14.
    return {FilledRows(), 4812.85, 15.9555, SomeQuote(), FiveWorks()};
}

// Counts boxes of one name over all pages, so rows spread across pages are all counted.
int CountBoxes(const PreparedPages& pages, const QString& name) {
    int count = 0;
    for (const PreparedPage& page : pages)
        for (const TextBox& box : page.boxes)
            count += box.name == name ? 1 : 0;
    return count;
}

// ---------------------------------------------------------------------------------------------------
// The texts of a quote with details, a logo, five works, a discount and VAT included.

struct TextCase {
    // box is the name of a text box on the page, occurrence picks the n-th box of that name
    // counting from 0, and text is what that box must read.
    const char* name;
    const char* box;
    int occurrence;
    QString text;
};

class EstimateText : public ::testing::TestWithParam<TextCase> {};

TEST_P(EstimateText, IsPrinted) {
    // Built with ',' as the decimal separator, which is why every expected number is written with
    // a comma.
    const PreparedPages pages = BuildEstimatePages(QuoteContents(), SomeDetails(), ',');
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(BoxOf(pages[0], QString::fromLatin1(GetParam().box), GetParam().occurrence).text.toStdString(),
              GetParam().text.toStdString());
}

// Row 1: 8.325 sheets × 350 = 2913.75, with 9 whole sheets to buy. The third used row: 0.2 m² ×
// 45.50 = 9.10, numbered 3 because only used rows are numbered. Materials: 2913.75 + 1890.00 +
// 9.10 = 4812.85. The first work is 4 × 1500 = 6000.00. The validity date is the quote date plus
// the 10 days, and the discount is printed with a typographic minus.
INSTANTIATE_TEST_SUITE_P(
    FiveWorks, EstimateText,
    ::testing::Values(
        TextCase{"WorkshopName", "WorkshopName", 0, QStringLiteral("ООО «Тихий салон»")},
        TextCase{"WorkshopContacts", "WorkshopContacts", 0,
                 QStringLiteral("Тел.: +7 (843) 200-10-20, E-mail: salon@example.ru")},
        TextCase{"WorkshopInn", "WorkshopInn", 0, QStringLiteral("ИНН 1650123456")},
        TextCase{"WorkshopOtherLine", "WorkshopLine", 0, QStringLiteral("ОГРН 1161690012345")},
        TextCase{"Title", "EstimateTitle", 0, QStringLiteral("Смета № 2026-015 от 12.12.2026")},
        TextCase{"Customer", "EstimateCustomer", 0,
                 QStringLiteral("Заказчик: Иванов И.И., тел. +7 900 111-22-33")},
        TextCase{"Car", "EstimateCar", 0, QStringLiteral("Автомобиль: Лада Веста, А123ВС 77")},
        TextCase{"Note", "EstimateNote", 0, QStringLiteral("Примечание: Скрип в левой двери")},
        // Row 1: 8,325 sheets at 350, 9 whole sheets to buy.
        TextCase{"SheetQuantity", "MaterialQuantity", 0, QStringLiteral("8,325")},
        TextCase{"SheetUnit", "MaterialUnit", 0, QStringLiteral("лист.")},
        TextCase{"WholeSheets", "MaterialSheets", 0, QStringLiteral("9")},
        TextCase{"SheetPrice", "MaterialPrice", 0, QStringLiteral("350,00")},
        TextCase{"SheetSum", "MaterialSum", 0, QStringLiteral("2913,75")},
        TextCase{"WholeSum", "MaterialSum", 1, QStringLiteral("1890,00")},
        // Row 18: 0,2 m² at 45,50 a m².
        TextCase{"SquareNumber", "MaterialNo", 2, QStringLiteral("3")},
        TextCase{"SquareQuantity", "MaterialQuantity", 2, QStringLiteral("0,2")},
        TextCase{"SquareUnit", "MaterialUnit", 2, QStringLiteral("м²")},
        TextCase{"SquarePrice", "MaterialPrice", 2, QStringLiteral("45,50")},
        TextCase{"SquareSum", "MaterialSum", 2, QStringLiteral("9,10")},
        TextCase{"WorkName", "WorkName", 4, QStringLiteral("Работа мастера")},
        TextCase{"WorkQuantity", "WorkQuantity", 4, QStringLiteral("1,5")},
        TextCase{"WorkUnit", "WorkUnit", 4, QStringLiteral("ч")},
        TextCase{"WorkSum", "WorkSum", 0, QStringLiteral("6000,00")},
        TextCase{"Materials", "MaterialsSum", 0, QStringLiteral("4812,85 руб.")},
        TextCase{"Works", "WorksSum", 0, QStringLiteral("13300,00 руб.")},
        TextCase{"DiscountLabel", "DiscountLabel", 0, QStringLiteral("Скидка 10 % на работы:")},
        TextCase{"Discount", "DiscountSum", 0, QStringLiteral("−1330,00 руб.")},
        TextCase{"ToPayLabel", "ToPayLabel", 0, QStringLiteral("Итого к оплате:")},
        TextCase{"ToPay", "ToPaySum", 0, QStringLiteral("16782,85 руб.")},
        TextCase{"VatLabel", "VatLabel", 0, QStringLiteral("В том числе НДС 20 %:")},
        TextCase{"Vat", "VatSum", 0, QStringLiteral("2797,14 руб.")},
        TextCase{"InWords", "ToPayInWords", 0,
                 QStringLiteral("Итого к оплате: Шестнадцать тысяч семьсот восемьдесят два рубля 85 копеек")},
        TextCase{"ValidUntil", "ValidUntil", 0, QStringLiteral("Смета действительна до 22.12.2026")},
        TextCase{"Signer", "WorkshopSignature", 0, QStringLiteral("/ Мастер Соколов А. В. /")},
        TextCase{"CustomerSigns", "CustomerSignature", 0, QStringLiteral("/ Иванов И.И. /")},
        TextCase{"Footer", "EstimateFooter", 0, QStringLiteral("Смета № 2026-015 · лист 1 из 1")}),
    testsupport::CaseName{});

TEST(Estimate, OnlyTheMaterialsUsedAndEverySumWithTwoDecimals) {
    const PreparedPages pages = BuildEstimatePages(QuoteContents(), SomeDetails(), ',');
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(CountBoxes(pages, QStringLiteral("MaterialName")), 3);
    EXPECT_EQ(CountBoxes(pages, QStringLiteral("WorkName")), 5);
    // Every price and sum must be a number with exactly two decimal places. It may start with a
    // typographic minus and be followed by the currency word.
    const QRegularExpression money(QStringLiteral("^−?\\d+,\\d\\d( руб\\.)?$"));
    int sums = 0;
    for (const TextBox& box : pages[0].boxes)
        if (box.name.endsWith(QStringLiteral("Sum")) || box.name.endsWith(QStringLiteral("Price"))) {
            ++sums;
            EXPECT_TRUE(money.match(box.text).hasMatch())
                << box.name.toStdString() << ": " << box.text.toStdString();
        }
    // Three material rows and five works each have a price and a sum, plus the five totals: 21
    // boxes.
    EXPECT_EQ(sums, 3 * 2 + 5 * 2 + 5); // rows' prices and sums; materials, works, discount, to pay, VAT
}

TEST(Estimate, PartsStandInTheirOrderDownThePage) {
    const PreparedPages pages = BuildEstimatePages(QuoteContents(), SomeDetails(), ',');
    ASSERT_EQ(pages.size(), 1u);
    const PreparedPage& page = pages[0];
    // Exactly one image, the logo, placed at the estimate's left edge.
    ASSERT_EQ(page.images.size(), 1u);
    const print::PageImage& logo = page.images[0];
    EXPECT_DOUBLE_EQ(logo.x, print::kEstimateLeft);
    EXPECT_DOUBLE_EQ(logo.width, 2 * logo.height) << "the picture keeps its proportions";
    const TextBox name = BoxOf(page, QStringLiteral("WorkshopName"));
    EXPECT_GT(name.x, logo.x + logo.width) << "the workshop's lines stand beside the logo";
    EXPECT_DOUBLE_EQ(name.y, logo.y);

    // Each box is looked up at its first occurrence and must stand strictly below the previous
    // one, so the parts keep this order down the page.
    const char* order[] = {"WorkshopName",      "EstimateTitle",     "EstimateCustomer", "EstimateCar",
                           "EstimateNote",      "MaterialName",      "WorkName",         "MaterialsLabel",
                           "ToPayLabel",        "VatLabel",          "ToPayInWords",     "ValidUntil",
                           "WorkshopSignature", "CustomerSignature", "EstimateFooter"};
    double last = -1;
    for (const char* box : order) {
        const TextBox found = BoxOf(page, QString::fromLatin1(box));
        EXPECT_GT(found.y, last) << box;
        last = found.y;
    }
    // The title starts below the logo, although the workshop lines stand beside it.
    EXPECT_GE(BoxOf(page, QStringLiteral("EstimateTitle")).y, logo.y + logo.height);
    EXPECT_EQ(BoxOf(page, QStringLiteral("ToPaySum")).y, BoxOf(page, QStringLiteral("ToPayLabel")).y);
    EXPECT_TRUE(BoxOf(page, QStringLiteral("ToPaySum")).alignRight);
    // Only a lower bound on the rules is checked.
    EXPECT_GE(page.rules.size(), 2u + 3 + 2 + 5 + 2) << "table rules and the lines to sign on";
}

TEST(Estimate, ALongNameWrapsAndTheNextRowStandsBelowIt) {
    print::SheetContents contents = QuoteContents();
    // A name far longer than a line; it must wrap and never be cut.
    contents.works.lines[0].name = std::string(
        "Снятие и установка обшивки всех четырех дверей с заменой клипс, проклейка вибродемпфером и "
        "шумопоглотителем, обработка антискрипом всех точек крепления");
    const PreparedPages pages = BuildEstimatePages(contents, SomeDetails(), ',');
    const TextBox first = BoxOf(pages[0], QStringLiteral("WorkName"), 0);
    const TextBox second = BoxOf(pages[0], QStringLiteral("WorkName"), 1);
    // More than two box heights means at least three lines. The next work's row must start at or
    // below the wrapped box's bottom edge.
    EXPECT_GT(first.height, 2 * print::kBoxHeight) << "three lines or more";
    EXPECT_GE(second.y, first.y + first.height);
    EXPECT_EQ(first.text.toStdString(), contents.works.lines[0].name) << "never cut";
}

struct SheetsCase {
    const char* name;
    // A computed number of sheets and the whole sheets to buy for it.
    double computed;
    long long whole;
};

class WholeSheetsTable : public ::testing::TestWithParam<SheetsCase> {};

TEST_P(WholeSheetsTable, AreTheSheetsToBuy) {
    // WholeSheets rounds up, but an excess of 0.0000001 counts as none, while 0.001 already adds a
    // sheet. Zero gives 0, and so does a negative value.
    EXPECT_EQ(print::WholeSheets(GetParam().computed), GetParam().whole);
}

INSTANTIATE_TEST_SUITE_P(Sheets, WholeSheetsTable,
                         ::testing::Values(SheetsCase{"Fraction", 20.65, 21}, SheetsCase{"Whole", 21, 21},
                                           SheetsCase{"WholeAfterRounding", 21.0000001, 21},
                                           SheetsCase{"LessThanOne", 0.16, 1}, SheetsCase{"Half", 4.5, 5},
                                           SheetsCase{"ThousandthOver", 4.001, 5}, SheetsCase{"None", 0, 0},
                                           SheetsCase{"Negative", -2, 0}),
                         testsupport::CaseName{});

// ---------------------------------------------------------------------------------------------------
// Forty works run over pages, each naming the quote and its place.

TEST(Estimate, FortyWorksRunOverPagesEachNamingTheQuote) {
    print::SheetContents contents = QuoteContents();
    contents.quote->number = QStringLiteral("2026-006");
    contents.works.lines.clear();
    for (int i = 1; i <= 40; ++i)
        contents.works.lines.push_back({"Работа " + std::to_string(i), "шт.", 1, 100.0 * i});
    // A default geometry, passed in so the test can check boxes against the same printable bottom
    // the pages were laid out with.
    const print::PageGeometry geometry;
    const PreparedPages pages = BuildEstimatePages(contents, SomeDetails(), ',', geometry);
    ASSERT_GE(pages.size(), 2u);
    const int count = static_cast<int>(pages.size());
    int works = 0;
    for (int p = 0; p < count; ++p) {
        const PreparedPage& page = pages[static_cast<std::size_t>(p)];
        EXPECT_EQ(BoxOf(page, QStringLiteral("EstimateFooter")).text,
                  QStringLiteral("Смета № 2026-006 · лист %1 из %2").arg(p + 1).arg(count));
        for (const TextBox& box : page.boxes) {
            if (box.name == QStringLiteral("EstimateFooter"))
                continue;
            // Every box except the footer must end above the room kept for the footer.
            EXPECT_LE(box.y + box.height, geometry.PrintableBottom() - print::kEstimateFooterRoom)
                << box.name.toStdString() << " on page " << p + 1;
            if (box.name == QStringLiteral("WorkName")) {
                // Work names are counted across pages, so each must appear once and in order from
                // 1 to 40.
                EXPECT_EQ(box.text, QStringLiteral("Работа %1").arg(++works)) << "in their order";
            }
        }
        // A later page that carries works must open with the continuation caption.
        if (p > 0 && FindBox(page, QStringLiteral("WorkName"))) {
            EXPECT_EQ(page.boxes.front().text, QStringLiteral("Работы (продолжение)"))
                << "a page the works run onto starts with their captions";
        }
    }
    EXPECT_EQ(works, 40);
    // The totals and signatures close the last page, and the amount to pay stands above the amount
    // in words.
    EXPECT_TRUE(FindBox(pages.back(), QStringLiteral("ToPayLabel")));
    EXPECT_TRUE(FindBox(pages.back(), QStringLiteral("CustomerSignature")));
    EXPECT_EQ(FindBox(pages.back(), QStringLiteral("ToPayLabel"))->y <
                  FindBox(pages.back(), QStringLiteral("ToPayInWords"))->y,
              true);
}

TEST(Estimate, WithoutDetailsThePageHasNoWorkshopBlock) {
    // Default details: no name, no logo, no signer.
    const PreparedPages pages = BuildEstimatePages(QuoteContents(), model::WorkshopDetails{}, ',');
    ASSERT_EQ(pages.size(), 1u);
    for (const TextBox& box : pages[0].boxes)
        EXPECT_FALSE(box.name.startsWith(QStringLiteral("Workshop")) &&
                     box.name != QStringLiteral("WorkshopSignature") &&
                     box.name != QStringLiteral("WorkshopSignatureLabel") &&
                     box.name != QStringLiteral("WorkshopSignatureHint"))
            << box.name.toStdString();
    EXPECT_TRUE(pages[0].images.empty());
    EXPECT_EQ(pages[0].boxes.front().name, QStringLiteral("EstimateTitle")) << "the title heads the page";
    // With default details the VAT line reads «Без НДС», and the validity defaults to the quote
    // date plus 14 days.
    EXPECT_EQ(BoxOf(pages[0], QStringLiteral("VatLabel")).text, QStringLiteral("Без НДС"));
    EXPECT_EQ(BoxOf(pages[0], QStringLiteral("ValidUntil")).text,
              QStringLiteral("Смета действительна до 26.12.2026"))
        << "the default term, 14 days";
    EXPECT_FALSE(FindBox(pages[0], QStringLiteral("WorkshopSignature")))
        << "nobody named to sign for the workshop";
    EXPECT_TRUE(FindBox(pages[0], QStringLiteral("WorkshopSignatureLabel")));
}

// With no quote header and an infinite total, pages must still be built, leaving out only what
// depends on those: the sum in words, the validity date and the sum text.
TEST(Estimate, WithoutAQuoteOrWithATotalNotFiniteItIsStillMade) {
    print::SheetContents contents = QuoteContents();
    contents.quote.reset();
    contents.costTotal = std::numeric_limits<double>::infinity();
    const PreparedPages pages = BuildEstimatePages(contents, SomeDetails(), ',');
    ASSERT_FALSE(pages.empty());
    EXPECT_FALSE(FindBox(pages[0], QStringLiteral("ToPayInWords"))) << "no words for a sum that is none";
    EXPECT_FALSE(FindBox(pages[0], QStringLiteral("ValidUntil"))) << "no date to count from";
    EXPECT_EQ(BoxOf(pages[0], QStringLiteral("ToPaySum")).text, QString());
}

TEST(Estimate, LogoPicturesPngAndJpegAreReadAndOthersNot) {
    // LogoImage decodes PNG and JPEG into an image of the source size. A GIF header, or a PNG cut
    // to its first 40 bytes, gives a null image.
    EXPECT_FALSE(print::LogoImage(SomePng()).isNull());
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "JPEG"));
    EXPECT_EQ(print::LogoImage(jpeg).size(), QSize(40, 20));
    EXPECT_TRUE(print::LogoImage(QByteArray("GIF89a....")).isNull());
    EXPECT_TRUE(print::LogoImage(SomePng().left(40)).isNull()) << "a picture cut short";
}

} // namespace
