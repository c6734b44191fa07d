// The prepared pages of the printed materials page: every box's place, font and text, the number texts
// under both decimal separators, the totals, the page-break rule, the walk over the sheet and finding
// a text in the pages.

#include <gtest/gtest.h>

#include <QDate>

#include <QString>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "calc/catalog.h"
#include "calc/sheet.h"
#include "print/materials_page.h"
#include "support/cases.h"
#include "support/page_boxes.h"
#include "support/sheet_fixtures.h"

namespace {

using testsupport::PrintTo;

// Infinite and not-a-number values print as an empty text; these two constants feed those cases in
// the number and totals tables below.
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

using print::BoxFont;
using print::BuildMaterialsPages;
using print::PageGeometry;
using print::PreparedPage;
using print::PreparedPages;
using print::TextBox;
using testsupport::BoxOf;
using testsupport::FilledRows;
using testsupport::FindBox;

// Expected fonts by band: title and totals share 12-point Times New Roman, captions and rows
// 10-point. The flag is set on all of them except the row font, so a row box differs from a
// caption box only in that flag.
const BoxFont kTitle{QStringLiteral("Times New Roman"), 12, true};
const BoxFont kCaption{QStringLiteral("Times New Roman"), 10, true};
const BoxFont kRow{QStringLiteral("Times New Roman"), 10, false};
const BoxFont kTotals{QStringLiteral("Times New Roman"), 12, true};

// The filled rows with the totals the window's model has for them: the sums 2913.75 + 1890 + 9.1 and
// the masses 9.1575 + 6.75 + 0.048.
print::SheetContents FilledContents() {
    // The fields are, in order: the rows, the cost total, the total mass, no quote and no works.
    // The totals come from here, not from summing the rows, so the page prints 4812,85 and 15,956
    // (the mass at three decimals).
    return {FilledRows(), 4812.85, 15.9555, std::nullopt, {}};
}

// Counts the boxes with this exact name on one page; used to check how often the title, a caption
// or a row band was placed on each page.
int CountBoxes(const PreparedPage& page, const QString& name) {
    int count = 0;
    for (const TextBox& box : page.boxes)
        count += box.name == name ? 1 : 0;
    return count;
}

// ---------------------------------------------------------------------------------------------------
// Every box of the filled materials page (one A4 page, flow from the 18-unit default top margin).

struct BoxCase {
    const char* name; // test name
    const char* box;
    int occurrence;
    double x;
    double y;
    double width;
    BoxFont font;
    QString text;
};

// Parameterised over BoxCase, so each expected box runs as its own test, named by the case's name
// field.
class FilledPageBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(FilledPageBox, HasItsPlaceFontAndText) {
    const BoxCase& c = GetParam();
    // Comma as the decimal separator, so every number text below carries a comma; with no geometry
    // given the page is A4.
    const PreparedPages pages = BuildMaterialsPages(FilledContents(), ',');
    ASSERT_EQ(pages.size(), 1u);
    // The occurrence is the zero-based index among boxes of the same name, in print order, so
    // Memo7 with occurrence 8 is the ninth row's square metres.
    const std::optional<TextBox> box = FindBox(pages[0], QString::fromLatin1(c.box), c.occurrence);
    ASSERT_TRUE(box) << c.box << " #" << c.occurrence;
    EXPECT_DOUBLE_EQ(box->x, c.x);
    // The y values are pinned exactly: square-metre and sheet boxes sit one unit below their
    // band's top (59, 91), the title two above 18 (16), and the totals values 8 below the totals
    // band at 450 (458).
    EXPECT_DOUBLE_EQ(box->y, c.y);
    EXPECT_DOUBLE_EQ(box->width, c.width);
    // Every box on this page is 20 high, whatever its band.
    EXPECT_DOUBLE_EQ(box->height, 20);
    EXPECT_EQ(box->font, c.font);
    EXPECT_EQ(box->text.toStdString(), c.text.toStdString());
}

// Title band from 18, captions from 58, rows from 90 (row i at 90 + 20 i), totals band from 450.
INSTANTIATE_TEST_SUITE_P(
    A4, FilledPageBox,
    ::testing::Values(
        BoxCase{"Title", "Memo11", 0, 28, 16, 676, kTitle,
                QStringLiteral("Стоимость материалов ООО 'ТОРМЕЛЬ' на ваш автомобиль")},
        BoxCase{"CaptionName", "Memo1", 0, 26, 58, 108, kCaption, QStringLiteral("Наименование")},
        BoxCase{"CaptionSize", "Memo3", 0, 202, 58, 64, kCaption, QStringLiteral("Размер")},
        BoxCase{"CaptionSquareMetres", "Memo9", 0, 356, 59, 76, kCaption, QStringLiteral("Кол-во М2")},
        BoxCase{"CaptionSheets", "Memo10", 0, 472, 59, 104, kCaption, QStringLiteral("Кол-во листов")},
        BoxCase{"CaptionSumma", "Memo5", 0, 622, 58, 58, kCaption, QStringLiteral("Сумма")},
        BoxCase{"FirstRowName", "Memo2", 0, 22, 90, 166, kRow, QStringLiteral("Кордилат 'Тормель plus'")},
        BoxCase{"FirstRowSize", "Memo4", 0, 206, 90, 129, kRow, QStringLiteral("530*750*1,6")},
        BoxCase{"FirstRowSquareMetres", "Memo7", 0, 356, 91, 96, kRow, QStringLiteral("3,33")},
        BoxCase{"FirstRowSheets", "Memo8", 0, 476, 91, 96, kRow, QStringLiteral("8,325")},
        BoxCase{"FirstRowSumma", "Memo6", 0, 626, 90, 58, kRow, QStringLiteral("2913,75")},
        BoxCase{"SecondRowSquareMetres", "Memo7", 1, 356, 111, 96, kRow, QStringLiteral("1,8")},
        BoxCase{"SecondRowSheets", "Memo8", 1, 476, 111, 96, kRow, QStringLiteral("4,5")},
        BoxCase{"SecondRowWholeSumma", "Memo6", 1, 626, 110, 58, kRow, QStringLiteral("1890")},
        BoxCase{"EmptyRowName", "Memo2", 8, 22, 250, 166, kRow, QStringLiteral("Фенсалин ЛМ 12,5")},
        BoxCase{"EmptyRowSize", "Memo4", 8, 206, 250, 129, kRow, QStringLiteral("1200*2000*12,5")},
        BoxCase{"EmptyRowSquareMetres", "Memo7", 8, 356, 251, 96, kRow, QStringLiteral("0")},
        BoxCase{"EmptyRowSheets", "Memo8", 8, 476, 251, 96, kRow, QStringLiteral("0")},
        BoxCase{"EmptyRowSumma", "Memo6", 8, 626, 250, 58, kRow, QStringLiteral("0")},
        BoxCase{"LastRowName", "Memo2", 17, 22, 430, 166, kRow, QStringLiteral("Рузелин")},
        BoxCase{"LastRowSquareMetres", "Memo7", 17, 356, 431, 96, kRow, QStringLiteral("0,2")},
        BoxCase{"LastRowSheets", "Memo8", 17, 476, 431, 96, kRow, QStringLiteral("0,16")},
        BoxCase{"LastRowSumma", "Memo6", 17, 626, 430, 58, kRow, QStringLiteral("9,1")},
        BoxCase{"TotalsLabel", "Memo13", 0, 156, 458, 68, kTotals, QStringLiteral("Итого:")},
        BoxCase{"WeightLabel", "Memo15", 0, 300, 458, 40, kTotals, QStringLiteral("Вес")},
        BoxCase{"TotalWeight", "Memo14", 0, 352, 458, 106, kTotals, QStringLiteral("15,956")},
        BoxCase{"SummaLabel", "Memo16", 0, 540, 458, 64, kTotals, QStringLiteral("Сумма")},
        BoxCase{"TotalSumma", "Memo12", 0, 624, 458, 106, kTotals, QStringLiteral("4812,85")}),
    testsupport::CaseName{});

// Pins the whole box sequence, so a calculation with no quote prints nothing beyond the title, the
// captions, the rows and the totals.
TEST(FilledPage, PrintsEveryRowInSheetOrderAndNothingElse) {
    const std::vector<calc::SheetRow> rows = FilledRows();
    const PreparedPages pages = BuildMaterialsPages({rows, 4812.85, 15.9555, std::nullopt, {}}, ',');
    ASSERT_EQ(pages.size(), 1u);
    const PreparedPage& page = pages[0];
    // A4 in these page units; with the default 18-unit margins the printable bottom is 1071.4 − 18
    // = 1053.4, which the page-break cases rely on.
    EXPECT_NEAR(page.width, 757.5, 0.1);
    EXPECT_NEAR(page.height, 1071.4, 0.1);

    // Title, five captions, five boxes per row, five totals, in the order they were printed.
    std::vector<QString> expected{QStringLiteral("Memo11"), QStringLiteral("Memo1"),
                                  QStringLiteral("Memo3"),  QStringLiteral("Memo9"),
                                  QStringLiteral("Memo10"), QStringLiteral("Memo5")};
    // Within each row the boxes go name, size, square metres, sheets, sum; the totals go label,
    // weight label, weight, sum label, sum.
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (const char* name : {"Memo2", "Memo4", "Memo7", "Memo8", "Memo6"})
            expected.push_back(QString::fromLatin1(name));
    for (const char* name : {"Memo13", "Memo15", "Memo14", "Memo16", "Memo12"})
        expected.push_back(QString::fromLatin1(name));
    std::vector<QString> actual;
    for (const TextBox& box : page.boxes)
        actual.push_back(box.name);
    EXPECT_EQ(actual, expected);

    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::optional<TextBox> name = FindBox(page, QStringLiteral("Memo2"), static_cast<int>(i));
        const std::optional<TextBox> size = FindBox(page, QStringLiteral("Memo4"), static_cast<int>(i));
        ASSERT_TRUE(name);
        ASSERT_TRUE(size);
        EXPECT_EQ(name->text.toStdString(), rows[i].Name) << "row " << i;
        EXPECT_EQ(size->text.toStdString(), rows[i].Size) << "row " << i;
        // Row i sits at 90 + 20 i (18 top + 40 title space + 32 captions), so the eighteenth row,
        // i = 17, is at 430 and ends at 450, where the totals band begins.
        EXPECT_DOUBLE_EQ(name->y, 90 + 20.0 * static_cast<double>(i)) << "row " << i;
    }
}

// A quote header with every field filled; tests that need a missing part overwrite single fields
// of the returned copy.
storage::QuoteHeader SomeQuote() {
    storage::QuoteHeader quote;
    quote.present = true;
    quote.number = QStringLiteral("2026-003");
    quote.date = QDate(2026, 12, 12);
    quote.customer = QStringLiteral("Иванов И.И.");
    quote.car = QStringLiteral("Лада Веста");
    quote.plate = QStringLiteral("А123ВС 77");
    return quote;
}

// With a quote the page keeps every materials box and appends exactly two more below the totals:
// the number line and the customer line.
TEST(QuotePage, AddsTheQuotesBandUnderTheTotalsAndNothingElseChanges) {
    print::SheetContents contents = FilledContents();
    const PreparedPages plain = BuildMaterialsPages(contents, ',');
    contents.quote = SomeQuote();
    const PreparedPages quoted = BuildMaterialsPages(contents, ',');
    ASSERT_EQ(plain.size(), 1u);
    ASSERT_EQ(quoted.size(), 1u);
    const std::vector<TextBox>& boxes = quoted[0].boxes;
    ASSERT_EQ(boxes.size(), plain[0].boxes.size() + 2);
    // std::equal runs over the plain page's range only, so this checks that the quoted page begins
    // with all the old boxes and the two new ones come last.
    EXPECT_TRUE(std::equal(plain[0].boxes.begin(), plain[0].boxes.end(), boxes.begin()))
        << "every box of the page without a quote stands as it did";

    const std::optional<TextBox> number = FindBox(quoted[0], QStringLiteral("QuoteNumber"));
    const std::optional<TextBox> customer = FindBox(quoted[0], QStringLiteral("QuoteCustomer"));
    const std::optional<TextBox> total = FindBox(quoted[0], QStringLiteral("Memo12"));
    ASSERT_TRUE(number && customer && total);
    EXPECT_EQ(number->text, QStringLiteral("Расчет № 2026-003 от 12.12.2026"));
    EXPECT_EQ(customer->text, QStringLiteral("Заказчик: Иванов И.И.;   Автомобиль: Лада Веста, А123ВС 77"));
    // Totals values sit 8 below their band's top, so 458 − 8 = 450. The band is 32 high, so the
    // quote band starts at 482, the number line at 494 and the customer line at 512.
    const double totalsBandTop = total->y - 8;
    EXPECT_DOUBLE_EQ(number->y, totalsBandTop + 32 + 12);
    EXPECT_DOUBLE_EQ(customer->y, totalsBandTop + 32 + 30);
    // The quote lines start at the row names' left edge, 22.
    EXPECT_DOUBLE_EQ(number->x, 22);
    EXPECT_EQ(number->font, kCaption);
    EXPECT_EQ(customer->font, kRow);
}

// ---------------------------------------------------------------------------------------------------
// A quote with works and a discount: the works' table and the totals to pay under the quote's band.

calc::QuoteWorks ThreeWorks() {
    // Each line is name, unit, quantity and price; quantity times price gives the sums 6000,
    // 1321.375 and 1851.84 checked below.
    calc::QuoteWorks works;
    works.lines = {{"Шумоизоляция дверей", "шт.", 4, 1500},
                   {"Шумоизоляция пола", "м²", 2.75, 480.5},
                   {"Работа мастера", "ч", 1.5, 1234.56}};
    // A 10 percent discount on both materials and works, which the label names as «на материалы и
    // работы».
    works.discount = {10, calc::DiscountBase::Both};
    return works;
}

// Collects the box names from index first onward, so a test can compare only the boxes appended
// after a known prefix.
std::vector<QString> NamesFrom(const PreparedPage& page, std::size_t first) {
    std::vector<QString> names;
    for (std::size_t i = first; i < page.boxes.size(); ++i)
        names.push_back(page.boxes[i].name);
    return names;
}

// Works extend the quote page: the quote page without works stays as the prefix, followed by five
// captions, five boxes per work line and eight totals boxes.
TEST(QuotePage, WithWorksAddsTheirTableAndTheTotalsToPayUnderTheQuotesBand) {
    print::SheetContents contents = FilledContents();
    contents.quote = SomeQuote();
    const PreparedPages plain = BuildMaterialsPages(contents, ',');
    contents.works = ThreeWorks();
    const PreparedPages pages = BuildMaterialsPages(contents, ',');
    ASSERT_EQ(plain.size(), 1u);
    ASSERT_EQ(pages.size(), 1u);
    const PreparedPage& page = pages[0];
    ASSERT_GT(page.boxes.size(), plain[0].boxes.size());
    // The size check above makes page.boxes longer than the range std::equal reads from it.
    EXPECT_TRUE(std::equal(plain[0].boxes.begin(), plain[0].boxes.end(), page.boxes.begin()))
        << "the quote's page stands as it did above its works";

    std::vector<QString> expected{QStringLiteral("WorksCaption"), QStringLiteral("WorksQuantityCaption"),
                                  QStringLiteral("WorksUnitCaption"), QStringLiteral("WorksPriceCaption"),
                                  QStringLiteral("WorksSumCaption")};
    for (int i = 0; i < 3; ++i)
        for (const char* name : {"WorkName", "WorkQuantity", "WorkUnit", "WorkPrice", "WorkSum"})
            expected.push_back(QString::fromLatin1(name));
    for (const char* name : {"MaterialsLabel", "MaterialsSum", "WorksLabel", "WorksSum", "DiscountLabel",
                             "DiscountSum", "ToPayLabel", "ToPaySum"})
        expected.push_back(QString::fromLatin1(name));
    // Starting at the plain page's box count compares exactly the appended boxes, in order.
    EXPECT_EQ(NamesFrom(page, plain[0].boxes.size()), expected);

    // The quote's band (48) starts at 482, then a gap of 12: the works' captions at 542, the rows
    // from 574.
    const auto box = [&](const char* name, int occurrence = 0) {
        // Unlike FindBox, BoxOf yields a TextBox rather than an optional, so the checks read its
        // fields directly.
        return BoxOf(page, QString::fromLatin1(name), occurrence);
    };
    EXPECT_DOUBLE_EQ(box("WorksCaption").y, 542);
    EXPECT_EQ(box("WorksCaption").text, QStringLiteral("Работы"));
    EXPECT_EQ(box("WorksCaption").font, kCaption);
    EXPECT_EQ(box("WorksSumCaption").text, QStringLiteral("Сумма"));
    struct Row {
        const char* name;
        const char* quantity;
        const char* unit;
        const char* price;
        const char* sum;
    };
    // Quantities print in shortest form (4, 2,75, 1,5), while prices and sums always carry two
    // decimals; 2.75 × 480.5 = 1321.375 prints as 1321,38.
    const Row rows[] = {{"Шумоизоляция дверей", "4", "шт.", "1500,00", "6000,00"},
                        {"Шумоизоляция пола", "2,75", "м²", "480,50", "1321,38"},
                        {"Работа мастера", "1,5", "ч", "1234,56", "1851,84"}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(box("WorkName", i).text, QString::fromUtf8(rows[i].name));
        EXPECT_EQ(box("WorkQuantity", i).text, QString::fromUtf8(rows[i].quantity));
        EXPECT_EQ(box("WorkUnit", i).text, QString::fromUtf8(rows[i].unit));
        EXPECT_EQ(box("WorkPrice", i).text, QString::fromUtf8(rows[i].price));
        EXPECT_EQ(box("WorkSum", i).text, QString::fromUtf8(rows[i].sum));
        // Work rows step by 20 from 574, so the third starts at 614 and ends at 634.
        EXPECT_DOUBLE_EQ(box("WorkName", i).y, 574 + 20 * i);
        EXPECT_EQ(box("WorkName", i).font, kRow);
        EXPECT_DOUBLE_EQ(box("WorkName", i).x, 22);
        EXPECT_DOUBLE_EQ(box("WorkSum", i).x, 626);
    }
    // Totals: 4812.85 + 9173.22 = 13986.07, 10 % of it 1398.61, to pay 12587.46; from 634 + 8.
    EXPECT_EQ(box("MaterialsLabel").text, QStringLiteral("Материалы:"));
    // The materials line repeats the contents' cost total and sits at 634 + 8 = 642; the works,
    // discount and to-pay lines follow every 20, at 662, 682 and 702.
    EXPECT_EQ(box("MaterialsSum").text, QStringLiteral("4812,85"));
    EXPECT_DOUBLE_EQ(box("MaterialsSum").y, 642);
    EXPECT_EQ(box("WorksSum").text, QStringLiteral("9173,22"));
    EXPECT_DOUBLE_EQ(box("WorksSum").y, 662);
    EXPECT_EQ(box("DiscountLabel").text, QStringLiteral("Скидка 10 % на материалы и работы:"));
    // The discount text starts with the minus sign U+2212, not an ASCII hyphen, and keeps two
    // decimals: 10 % of 13986.07 is 1398.607, shown as 1398,61.
    EXPECT_EQ(box("DiscountSum").text, QStringLiteral("−1398,61"));
    EXPECT_EQ(box("ToPayLabel").text, QStringLiteral("Итого к оплате:"));
    EXPECT_EQ(box("ToPaySum").text, QStringLiteral("12587,46"));
    EXPECT_DOUBLE_EQ(box("ToPaySum").y, 702);
    // The to-pay value sits at 624 in the totals font, like the total sum of the materials page,
    // while the materials line uses the row font.
    EXPECT_DOUBLE_EQ(box("ToPaySum").x, 624);
    EXPECT_EQ(box("ToPaySum").font, kTotals);
    EXPECT_EQ(box("MaterialsSum").font, kRow);
}

// Forty works run onto a second page, which starts with the works' captions, by the rule the sheet's
// rows follow; the totals to pay come after the last work.
TEST(QuotePage, FortyWorksRunOntoASecondPage) {
    // Forty works of quantity 1 at price 100 each, numbered from 1, so the works table overflows
    // the A4 page below the quote band.
    print::SheetContents contents = FilledContents();
    contents.quote = SomeQuote();
    for (int i = 1; i <= 40; ++i)
        contents.works.lines.push_back({"Работа " + std::to_string(i), "ч", 1, 100});
    const PreparedPages pages = BuildMaterialsPages(contents, ',');
    ASSERT_EQ(pages.size(), 2u);
    // 574 + 23 × 20 = 1034 fits above 1053.4; the 24th would not.
    EXPECT_EQ(CountBoxes(pages[0], QStringLiteral("WorkName")), 23);
    EXPECT_EQ(CountBoxes(pages[1], QStringLiteral("WorkName")), 17);
    // The second page's first work name is the 24th work, so the numbering continues across the
    // break.
    EXPECT_EQ(BoxOf(pages[1], QStringLiteral("WorkName")).text, QStringLiteral("Работа 24"));
    // The second page starts with the works captions at the top margin 18, with no title and no
    // materials captions; its rows begin 32 lower, at 50.
    ASSERT_FALSE(pages[1].boxes.empty());
    EXPECT_EQ(pages[1].boxes.front().name, QStringLiteral("WorksCaption"));
    EXPECT_DOUBLE_EQ(pages[1].boxes.front().y, 18);
    EXPECT_EQ(CountBoxes(pages[1], QStringLiteral("Memo1")), 0) << "no materials' captions over works";
    EXPECT_EQ(CountBoxes(pages[1], QStringLiteral("Memo11")), 0);
    EXPECT_DOUBLE_EQ(BoxOf(pages[1], QStringLiteral("WorkName")).y, 50);
    const std::optional<TextBox> toPay = FindBox(pages[1], QStringLiteral("ToPaySum"));
    ASSERT_TRUE(toPay);
    // With no discount the to-pay sum is materials plus works: 4812.85 + 40 × 100 = 8812.85.
    EXPECT_EQ(toPay->text, QStringLiteral("8812,85"));
    // The 17 rows from 50 end at 390, the totals values start 8 lower, and the to-pay line comes
    // after the materials and works lines: 390 + 8 + 40 = 438.
    EXPECT_DOUBLE_EQ(toPay->y, 50 + 17 * 20 + 8 + 20 * 2);
    // Every box on both pages must end above the printable bottom 1053.4; the 0.01 allows for
    // floating-point rounding.
    for (const PreparedPage& page : pages)
        for (const TextBox& b : page.boxes)
            EXPECT_LE(b.y + b.height, 1071.4 - 18 + 0.01) << b.name.toStdString();
}

// The works captions move to the next page together with the first work row when that row would
// not fit under them.
TEST(QuotePage, TheWorksCaptionsAreNeverLeftAloneAtTheBottom) {
    print::SheetContents contents = testsupport::NumberedRows(1, 1);
    contents.quote = SomeQuote();
    // A single work line, so the break decision concerns only the captions and one row.
    contents.works.lines = {{"Работа", "ч", 1, 100}};
    // Title space and captions end at 90, the row at 110, the totals at 142, the quote's band at 190:
    // the works' captions would end at 234, their first row at 254.
    const PageGeometry page{757.5, 250, 18, 10}; // the captions would fit above 240, not their row
    // The geometry fields are width, height, top margin and bottom margin, so the printable bottom
    // is 250 − 10 = 240.
    const PreparedPages pages = BuildMaterialsPages(contents, ',', page);
    // Page one keeps the materials, their totals and the quote band; page two holds the works
    // captions at 18 and the row 32 below them.
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(CountBoxes(pages[0], QStringLiteral("WorksCaption")), 0);
    EXPECT_EQ(CountBoxes(pages[1], QStringLiteral("WorksCaption")), 1);
    EXPECT_DOUBLE_EQ(BoxOf(pages[1], QStringLiteral("WorkName")).y, 18 + 32);
}

// A discount with no work lines still adds the totals to pay, but no works table and no works
// line.
TEST(QuotePage, ADiscountWithoutWorksAddsOnlyTheTotals) {
    print::SheetContents contents = FilledContents();
    contents.quote = SomeQuote();
    contents.works.discount = {5, calc::DiscountBase::Materials};
    // Point separator: 5 % of 4812.85 is 240.6425, printed as 240.64, and the rest is 4572.21.
    const PreparedPages pages = BuildMaterialsPages(contents, '.');
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(CountBoxes(pages[0], QStringLiteral("WorksCaption")), 0);
    EXPECT_EQ(CountBoxes(pages[0], QStringLiteral("WorksLabel")), 0);
    EXPECT_EQ(BoxOf(pages[0], QStringLiteral("DiscountLabel")).text,
              QStringLiteral("Скидка 5 % на материалы:"));
    EXPECT_EQ(BoxOf(pages[0], QStringLiteral("DiscountSum")).text, QStringLiteral("−240.64"));
    EXPECT_EQ(BoxOf(pages[0], QStringLiteral("ToPaySum")).text, QStringLiteral("4572.21"));
    // Without works there is no works table and no 12-unit gap: the quote band ends at 482 + 48 =
    // 530, and the totals values start 8 below it.
    EXPECT_DOUBLE_EQ(BoxOf(pages[0], QStringLiteral("MaterialsLabel")).y, 530 + 8);
}

// All discounted: the page shows nothing to pay as «0,00», never «-0,00», also where the materials and
// the works add up in binary to a hair under the base of the discount (0.1 + 0.7).
TEST(QuotePage, AllDiscountedLeavesNothingToPay) {
    // A one-row sheet whose cost total is overridden to 0.1, so the base of the 100 % discount is
    // 0.1 + 0.7.
    print::SheetContents contents = testsupport::NumberedRows(1, 1);
    contents.costTotal = 0.1;
    contents.quote = SomeQuote();
    contents.works.lines = {{"Пол", "м²", 1, 0.7}};
    contents.works.discount = {100, calc::DiscountBase::Both};
    const PreparedPages pages = BuildMaterialsPages(contents, ',');
    ASSERT_EQ(pages.size(), 1u);
    // The discount rounds to 0,80, and the to-pay text must be 0,00 with no sign.
    EXPECT_EQ(BoxOf(pages[0], QStringLiteral("DiscountSum")).text, QStringLiteral("−0,80"));
    EXPECT_EQ(BoxOf(pages[0], QStringLiteral("ToPaySum")).text, QStringLiteral("0,00"));
}

// The page of a calculation that is no quote never shows works, whatever its contents hold; the page
// of a quote without works is the quote's page as it was.
TEST(QuotePage, WithoutAQuoteOrWithoutWorksThePageIsAsBefore) {
    // Two contents that differ only in works: without a quote their boxes must match; then both
    // get the same quote and the second loses its works.
    print::SheetContents plain = FilledContents();
    print::SheetContents withWorks = FilledContents();
    withWorks.works = ThreeWorks();
    const PreparedPages a = BuildMaterialsPages(plain, ',');
    const PreparedPages b = BuildMaterialsPages(withWorks, ',');
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    // Whole-vector equality, so every box's place, font and text must match, not only its name.
    EXPECT_EQ(a[0].boxes, b[0].boxes);
    plain.quote = SomeQuote();
    withWorks.quote = SomeQuote();
    withWorks.works = {};
    const PreparedPages quoted = BuildMaterialsPages(plain, ',');
    const PreparedPages quotedWithoutWorks = BuildMaterialsPages(withWorks, ',');
    ASSERT_EQ(quoted.size(), 1u);
    ASSERT_EQ(quotedWithoutWorks.size(), 1u);
    // Clearing the works also clears their discount, so the quote page without works has no totals
    // to pay either.
    EXPECT_EQ(quoted[0].boxes, quotedWithoutWorks[0].boxes);
}

// One case of print::DiscountText: the discount, the separator for the percent, and the expected
// UTF-8 text.
struct DiscountCase {
    const char* name;
    calc::Discount discount;
    char separator;
    const char* text;
};

class DiscountTexts : public ::testing::TestWithParam<DiscountCase> {};

// The percent prints in shortest form with the given separator (7.5 as 7,5), followed by the base
// in words; the colon of the page's label is not part of this text.
TEST_P(DiscountTexts, NameThePercentAndTheBase) {
    EXPECT_EQ(print::DiscountText(GetParam().discount, GetParam().separator),
              QString::fromUtf8(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    QuotePage, DiscountTexts,
    ::testing::Values(
        DiscountCase{"Materials", {10, calc::DiscountBase::Materials}, ',', "Скидка 10 % на материалы"},
        DiscountCase{"Works", {7.5, calc::DiscountBase::Works}, ',', "Скидка 7,5 % на работы"},
        DiscountCase{"Both", {100, calc::DiscountBase::Both}, '.', "Скидка 100 % на материалы и работы"}),
    testsupport::CaseName{});

// One case of the customer line and the document title, with the customer, car and plate replaced
// and the expected line and title.
struct QuoteTextCase {
    const char* name;
    QString customer;
    QString car;
    QString plate;
    QString line;
    QString title;
};

class QuoteTexts : public ::testing::TestWithParam<QuoteTextCase> {};

// Starts from the full quote, so the number stays the same and only the three replaced fields
// vary.
TEST_P(QuoteTexts, LeaveOutWhatTheQuoteDoesNotSay) {
    storage::QuoteHeader quote = SomeQuote();
    quote.customer = GetParam().customer;
    quote.car = GetParam().car;
    quote.plate = GetParam().plate;
    EXPECT_EQ(print::QuoteCustomerText(quote), GetParam().line);
    // The title gives the number, then the customer and the car after a colon, but never the
    // plate; a customer of only spaces counts as absent in both texts.
    EXPECT_EQ(print::DocumentTitle(quote), GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(QuotePage, QuoteTexts,
                         ::testing::Values(QuoteTextCase{"Everything", "Петров", "Нива", "В001ОР",
                                                         "Заказчик: Петров;   Автомобиль: Нива, В001ОР",
                                                         "Расчет № 2026-003: Петров, Нива"},
                                           QuoteTextCase{"NoCar", "Петров", "", "", "Заказчик: Петров",
                                                         "Расчет № 2026-003: Петров"},
                                           QuoteTextCase{"OnlyThePlate", "", "", "XTA21099",
                                                         "Автомобиль: XTA21099", "Расчет № 2026-003"},
                                           QuoteTextCase{"Nothing", "  ", "", "", "", "Расчет № 2026-003"}),
                         testsupport::CaseName{});

// With no quote the document title falls back to the page's own title line.
TEST(QuotePage, WithoutAQuoteTheTitleIsThePagesTitleLine) {
    EXPECT_EQ(print::DocumentTitle(std::nullopt), print::TitleText());
}

// Prices, ids and row masses get distinctive values; no box text may contain them, so none of
// these fields reaches the page.
TEST(FilledPage, PricesIdsAndRowMassesAreNotPrinted) {
    std::vector<calc::SheetRow> rows = FilledRows();
    for (calc::SheetRow& row : rows) {
        row.PriceS = 777.77;
        row.PriceN = 888.88;
        row.Weight = 5.4321;
        row.Id = 4242;
    }
    const PreparedPages pages = BuildMaterialsPages({rows, 4812.85, 15.9555, std::nullopt, {}}, ',');
    ASSERT_EQ(pages.size(), 1u);
    for (const TextBox& box : pages[0].boxes) {
        // Substring checks, so a value would be caught even inside a longer text such as a sum.
        for (const char* price : {"777", "888", "4242", "5,4321"})
            EXPECT_FALSE(box.text.contains(QLatin1String(price)))
                << box.name.toStdString() << ": " << box.text.toStdString();
    }
    // The total mass is the window's, whatever the rows hold.
    const std::optional<TextBox> weight = FindBox(pages[0], QStringLiteral("Memo14"));
    ASSERT_TRUE(weight);
    EXPECT_EQ(weight->text, QStringLiteral("15,956"));
}

// ---------------------------------------------------------------------------------------------------
// Number texts under both separators.

struct NumberCase {
    // One case of RowNumberText: the separator, an optional value and the expected text.
    const char* name;
    char separator;
    std::optional<double> value;
    const char* text;
};

class RowNumber : public ::testing::TestWithParam<NumberCase> {};

// Shortest form: no trailing zeros, no digit grouping and the given separator; an empty value
// prints 0, and a non-finite one prints nothing.
TEST_P(RowNumber, PrintsShortestFormWithTheSeparator) {
    const NumberCase& c = GetParam();
    EXPECT_EQ(print::RowNumberText(c.value, c.separator).toStdString(), c.text);
}

INSTANTIATE_TEST_SUITE_P(Separators, RowNumber,
                         ::testing::Values(NumberCase{"EmptyComma", ',', std::nullopt, "0"},
                                           NumberCase{"EmptyPoint", '.', std::nullopt, "0"},
                                           NumberCase{"FractionComma", ',', 1.8, "1,8"},
                                           NumberCase{"FractionPoint", '.', 1.8, "1.8"},
                                           NumberCase{"HalfComma", ',', 12.5, "12,5"},
                                           NumberCase{"WholeComma", ',', 30.0, "30"},
                                           NumberCase{"ThreeDecimalsPoint", '.', 22.125, "22.125"},
                                           NumberCase{"StoredZeroComma", ',', 0.0, "0"},
                                           NumberCase{"NoGroupingComma", ',', 1234567.25, "1234567,25"},
                                           NumberCase{"InfinityIsBlank", ',', kInfinity, ""},
                                           NumberCase{"NegativeInfinityIsBlank", '.', -kInfinity, ""},
                                           NumberCase{"NotANumberIsBlank", ',', kNotANumber, ""}),
                         testsupport::CaseName{});

// One case of the totals band: the cost and mass handed in with the filled rows, the separator,
// and the expected sum and mass texts.
struct TotalsCase {
    const char* name;
    char separator;
    double cost;
    double weight;
    const char* summa;
    const char* weight_text;
};

class Totals : public ::testing::TestWithParam<TotalsCase> {};

// Unlike the row numbers, the totals keep fixed decimals, two for the sum and three for the mass,
// so 300.5 prints as 300,50 and 3.35 as 3,350.
TEST_P(Totals, ArePrintedWithFixedDecimals) {
    const TotalsCase& c = GetParam();
    const PreparedPages pages =
        BuildMaterialsPages({FilledRows(), c.cost, c.weight, std::nullopt, {}}, c.separator);
    ASSERT_EQ(pages.size(), 1u);
    const std::optional<TextBox> summa = FindBox(pages[0], QStringLiteral("Memo12"));
    const std::optional<TextBox> weight = FindBox(pages[0], QStringLiteral("Memo14"));
    ASSERT_TRUE(summa);
    ASSERT_TRUE(weight);
    EXPECT_EQ(summa->text.toStdString(), c.summa);
    EXPECT_EQ(weight->text.toStdString(), c.weight_text);
}

// A non-finite total blanks only its own box, while the other total in the same case still prints;
// 0.0005 rounds up to 0,001.
INSTANTIATE_TEST_SUITE_P(
    Separators, Totals,
    ::testing::Values(TotalsCase{"NothingChosenComma", ',', 0, 0, "0,00", "0,000"},
                      TotalsCase{"NothingChosenPoint", '.', 0, 0, "0.00", "0.000"},
                      TotalsCase{"SumComma", ',', 300.5, 0, "300,50", "0,000"},
                      TotalsCase{"SumPoint", '.', 300.5, 0, "300.50", "0.000"},
                      TotalsCase{"MassComma", ',', 0, 3.35, "0,00", "3,350"},
                      TotalsCase{"MassPoint", '.', 0, 3.35, "0.00", "3.350"},
                      TotalsCase{"MassRoundedToThreeDecimals", ',', 12, 0.0005, "12,00", "0,001"},
                      TotalsCase{"LargeSumHasNoGrouping", ',', 1234568, 0, "1234568,00", "0,000"},
                      TotalsCase{"OverflowingSumIsBlank", ',', std::numeric_limits<double>::infinity(), 1.5,
                                 "", "1,500"},
                      TotalsCase{"NotANumberMassIsBlank", '.', 4.0, kNotANumber, "4.00", ""}),
    testsupport::CaseName{});

// ---------------------------------------------------------------------------------------------------
// Page breaks.

struct BreakCase {
    // rows is the count handed to NumberedRows, and rowsPerPage the expected number of rows on
    // each page in turn; its size is the page count.
    const char* name;
    int rows;
    PageGeometry geometry;
    std::vector<int> rowsPerPage;
};

class PageBreak : public ::testing::TestWithParam<BreakCase> {};

// On each page: the title on page one only, each caption exactly once at the flow's top, rows
// continuing the numbering, and the totals on the last page only.
TEST_P(PageBreak, RepeatsCaptionsTitleOnceTotalsAfterTheLastRow) {
    const BreakCase& c = GetParam();
    // Rows are named «Строка 1», «Строка 2» and so on, and the expected sum is the row count with
    // two decimals.
    const PreparedPages pages = BuildMaterialsPages(testsupport::NumberedRows(c.rows, 1), ',', c.geometry);
    ASSERT_EQ(pages.size(), c.rowsPerPage.size());

    int nextRow = 1;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        const PreparedPage& page = pages[p];
        const bool first = p == 0;
        const bool last = p + 1 == pages.size();
        EXPECT_EQ(CountBoxes(page, QStringLiteral("Memo11")), first ? 1 : 0);

        // The captions start the flow: after the title space on the first page, at the top margin after.
        const double captionTop = c.geometry.topMargin + (first ? 40 : 0);
        for (const char* caption : {"Memo1", "Memo3", "Memo5"}) {
            const std::optional<TextBox> box = FindBox(page, QString::fromLatin1(caption));
            ASSERT_TRUE(box) << caption;
            EXPECT_DOUBLE_EQ(box->y, captionTop) << caption;
            EXPECT_EQ(CountBoxes(page, QString::fromLatin1(caption)), 1) << caption;
        }

        // Rows continue in order, each band fully above the printable bottom.
        ASSERT_EQ(CountBoxes(page, QStringLiteral("Memo2")), c.rowsPerPage[p]);
        // Rows begin 32 below the captions' top, the height of the captions band, and each row
        // adds 20.
        double bottom = captionTop + 32;
        for (int i = 0; i < c.rowsPerPage[p]; ++i) {
            const TextBox name = BoxOf(page, QStringLiteral("Memo2"), i);
            EXPECT_EQ(name.text, QStringLiteral("Строка %1").arg(nextRow++));
            EXPECT_DOUBLE_EQ(name.y, bottom);
            bottom += 20;
            // The check uses ≤, so a row that ends exactly at the printable bottom is allowed, as
            // the three-row page case needs.
            EXPECT_LE(bottom, c.geometry.PrintableBottom());
        }

        EXPECT_EQ(CountBoxes(page, QStringLiteral("Memo12")), last ? 1 : 0);
        if (last) {
            const TextBox summa = BoxOf(page, QStringLiteral("Memo12"));
            EXPECT_DOUBLE_EQ(summa.y, bottom + 8);
            // The 32-high totals band must fit as well; when it does not, the cases expect one
            // more page with captions but no rows.
            EXPECT_LE(bottom + 32, c.geometry.PrintableBottom());
            EXPECT_EQ(summa.text, QStringLiteral("%1,00").arg(c.rows));
        }
    }
    // After all pages, every row from 1 to rows has appeared exactly once, in order.
    EXPECT_EQ(nextRow, c.rows + 1);
}

// A page whose printable bottom lies at 150: title space and captions end at 90, so three rows fit
// exactly (the third ends at 150).
constexpr PageGeometry kThreeRowPage{757.5, 168, 18, 18};

// On A4 the first page's rows start at 90: 48 rows end at 1050 ≤ 1053.4, and a 49th would end at
// 1070. Later pages start at 50, so 50 rows fit. With margins 30 and 40 the bottom is 1031.4 and
// rows start at 102, so 46 rows fit (ending at 1022).
INSTANTIATE_TEST_SUITE_P(
    Flow, PageBreak,
    ::testing::Values(BreakCase{"EighteenRowsOnA4", 18, PageGeometry{}, {18}},
                      BreakCase{"NoRows", 0, PageGeometry{}, {0}},
                      // A4 from 18 to 1053.4: 48 rows after the title, 50 on a following page.
                      BreakCase{"SixtyRowsOnA4", 60, PageGeometry{}, {48, 12}},
                      BreakCase{"HundredRowsOnA4", 100, PageGeometry{}, {48, 50, 2}},
                      BreakCase{
                          "DeviceMarginsMoveTheFlow", 60, PageGeometry{757.5, 1071.4, 30, 40}, {46, 14}},
                      BreakCase{"RowThatEndsAtTheBottomStays", 4, kThreeRowPage, {3, 1}},
                      BreakCase{"TotalsThatDoNotFitGoOn", 3, kThreeRowPage, {3, 0}}),
    testsupport::CaseName{});

// ---------------------------------------------------------------------------------------------------
// The walk over the sheet.

class SheetWalk : public ::testing::Test {
  protected:
    // Seeds the dataset and installs a BeforePost hook that counts posts and sets the sum to twice
    // the price, so a posted edit shows in the rows read back.
    void SetUp() override {
        sheet.SeedSheet();
        sheet.BeforePost = [this](calc::DsMaterial& ds) {
            ++posts;
            // The row-sum rule stands in here: the sum follows the price.
            ds.SetFloat(calc::Field::Summa, ds.AsFloat(calc::Field::PriceS) * 2);
        };
    }
    calc::DsMaterial sheet;
    int posts = 0;
};

TEST_F(SheetWalk, PostsTheRowInEditAndLeavesTheLastRowCurrent) {
    // Row 4 is put in edit with a changed price but is not posted, so the walk itself has to post
    // it.
    sheet.MoveTo(4);
    sheet.Edit();
    sheet.SetFloat(calc::Field::PriceS, 12.5);
    ASSERT_EQ(posts, 0);

    // Reading the rows posts the pending edit first: the hook runs once, and row 4's sum becomes
    // 12.5 × 2 = 25.
    const std::vector<calc::SheetRow> rows = print::SheetRows(sheet);

    EXPECT_EQ(posts, 1);
    EXPECT_EQ(sheet.GetState(), calc::DsMaterial::State::Browse);
    // The walk ends browsing on the last record, zero-based 17 of the 18.
    EXPECT_EQ(sheet.RecNo(), 17);
    ASSERT_EQ(rows.size(), 18u);
    EXPECT_EQ(rows[4].Summa, 25.0);
    // Row ids come out in catalog order, so the walk visits every record, starting from the first.
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].Id, calc::MaterialCatalog[i].id) << "row " << i;

    // The page shows the posted sum.
    const PreparedPages pages = BuildMaterialsPages({rows, 4812.85, 15.9555, std::nullopt, {}}, ',');
    ASSERT_EQ(pages.size(), 1u);
    // The posted 25 prints in shortest form in the fifth row's sum box.
    EXPECT_EQ(BoxOf(pages[0], QStringLiteral("Memo6"), 4).text, QStringLiteral("25"));
}

// The walk puts the view flag back to what it was, whether it was on or off.
TEST_F(SheetWalk, GivesTheViewSwitchBackAsItWas) {
    print::SheetRows(sheet);
    EXPECT_TRUE(sheet.ViewEnabled());
    sheet.SetViewEnabled(false);
    print::SheetRows(sheet);
    EXPECT_FALSE(sheet.ViewEnabled());
}

// Entering edit without changing a field does not run the hook, yet the walk still ends browsing
// at the last record.
TEST_F(SheetWalk, AnUnchangedEditIsNotPosted) {
    sheet.MoveTo(2);
    sheet.Edit();
    print::SheetRows(sheet);
    EXPECT_EQ(posts, 0);
    EXPECT_EQ(sheet.GetState(), calc::DsMaterial::State::Browse);
    EXPECT_EQ(sheet.RecNo(), 17);
}

// ---------------------------------------------------------------------------------------------------
// Finding a text.

struct FindCase {
    // One search case: the text, the position to search after, and the expected box by name and
    // occurrence.
    const char* name;
    QString text;
    print::FoundText after;
    const char* box; // nullptr: not found
    int occurrence;
};

class FindInPages : public ::testing::TestWithParam<FindCase> {};

// Search ignores case and matches substrings; it resumes after the given page and box and wraps
// round to the start, while an empty or absent text yields page −1.
TEST_P(FindInPages, FindsTheNextBoxContainingTheText) {
    const FindCase& c = GetParam();
    const PreparedPages pages = BuildMaterialsPages(FilledContents(), ',');
    const print::FoundText found = print::FindText(pages, c.text, c.after);
    if (c.box == nullptr) {
        EXPECT_EQ(found.page, -1);
        return;
    }
    ASSERT_EQ(found.page, 0);
    const std::optional<TextBox> expected = FindBox(pages[0], QString::fromLatin1(c.box), c.occurrence);
    ASSERT_TRUE(expected);
    ASSERT_GE(found.box, 0);
    ASSERT_LT(static_cast<std::size_t>(found.box), pages[0].boxes.size());
    // The hit is compared by value with the box FindBox gives for the expected name and
    // occurrence. In print order, box 6 is the first row's name, box 11 the second row's, and 6 +
    // 18 × 5 = 96 is the totals label.
    EXPECT_EQ(pages[0].boxes[static_cast<std::size_t>(found.box)], *expected);
}

// Box 6 is the first row's name, 11 the second row's; the totals label is box 96.
INSTANTIATE_TEST_SUITE_P(
    Texts, FindInPages,
    ::testing::Values(FindCase{"FromTheStart", QStringLiteral("Кордилат"), {}, "Memo2", 0},
                      FindCase{"AfterAFoundOne", QStringLiteral("Кордилат"), {0, 6}, "Memo2", 1},
                      FindCase{"IgnoresCase", QStringLiteral("итого"), {}, "Memo13", 0},
                      FindCase{"PartOfANumber", QStringLiteral("8,32"), {}, "Memo8", 0},
                      FindCase{"WrapsRound", QStringLiteral("Стоимость"), {0, 96}, "Memo11", 0},
                      FindCase{"Absent", QStringLiteral("Мастика"), {}, nullptr, 0},
                      FindCase{"EmptyText", QString(), {}, nullptr, 0}),
    testsupport::CaseName{});

} // namespace
