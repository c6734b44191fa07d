// The shop's list of works: as CSV both ways under either number setting, an import of what
// spreadsheets save with every line it cannot use named, the merge of an import into the list, and the
// texts the settings file keeps it under, damage included.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <optional>
#include <string>
#include <vector>

#include "prices/work_list.h"
#include "support/cases.h"
#include "support/files.h"
#include "support/programs.h"

namespace {

using prices::ShopWork;
using prices::ShopWorks;

// Four works covering what the CSV writer must handle: a name with the field separator, a comma
// and quotes; a non-ASCII unit; a work with neither unit nor price; and prices with one, two or no
// decimals.
ShopWorks SomeWorks() {
    return {{QStringLiteral("Шумоизоляция дверей"), QStringLiteral("шт."), 1500},
            {QStringLiteral("Пол; багажник, \"под ключ\""), QStringLiteral("м²"), 480.5},
            {QStringLiteral("Осмотр"), QString(), std::nullopt},
            {QStringLiteral("Работа мастера"), QStringLiteral("ч"), 1234.56}};
}

// Texts of the import's notes, in the order the reader produced them, for comparing with expected
// messages.
std::vector<QString> Problems(const prices::ShopWorksImport& import) {
    std::vector<QString> texts;
    for (const prices::PriceListNote& note : import.problems)
        texts.push_back(prices::LineText(note));
    return texts;
}

// The works of an import's accepted lines in file order, without their line numbers.
ShopWorks Imported(const prices::ShopWorksImport& import) {
    ShopWorks works;
    for (const auto& [line, work] : import.lines)
        works.push_back(work);
    return works;
}

// The decimal separator picks the field separator: with ',' cells are split by ';' and a price is
// written 480,5; with '.' cells are split by ','. The last argument adds the UTF-8 byte order
// mark. Lines end in CRLF, and a cell holding a separator or quote is quoted with inner quotes
// doubled. A whole price has no decimals, and a missing unit or price is an empty cell.
TEST(ShopWorksCsv, IsWrittenAsASpreadsheetUnderTheUsersNumbersSavesIt) {
    EXPECT_EQ(prices::ShopWorksCsv(SomeWorks(), ',', true), "\xEF\xBB\xBF"
                                                            "Работа;Ед.;Цена\r\n"
                                                            "Шумоизоляция дверей;шт.;1500\r\n"
                                                            "\"Пол; багажник, \"\"под ключ\"\"\";м²;480,5\r\n"
                                                            "Осмотр;;\r\n"
                                                            "Работа мастера;ч;1234,56\r\n");
    EXPECT_EQ(prices::ShopWorksCsv(SomeWorks(), '.', false),
              "Работа,Ед.,Цена\r\n"
              "Шумоизоляция дверей,шт.,1500\r\n"
              "\"Пол; багажник, \"\"под ключ\"\"\",м²,480.5\r\n"
              "Осмотр,,\r\n"
              "Работа мастера,ч,1234.56\r\n");
}

// Every combination of decimal separator and byte order mark must read back, with no refusal or
// notes, into exactly the works written. The reader therefore has to find the field separator and
// the decimal mark by itself.
TEST(ShopWorksCsv, WhatIsExportedComesBackUnderEitherSetting) {
    for (const char separator : {',', '.'}) {
        for (const bool bom : {true, false}) {
            const prices::ShopWorksImport import = prices::ReadShopWorksCsv(
                QByteArray::fromStdString(prices::ShopWorksCsv(SomeWorks(), separator, bom)));
            EXPECT_TRUE(import.refusal.isEmpty()) << import.refusal.toStdString();
            EXPECT_TRUE(import.problems.empty());
            EXPECT_EQ(Imported(import), SomeWorks()) << separator << bom;
        }
    }
}

// Works whose names and units a spreadsheet would run as formulas, and one that really starts with an
// apostrophe (which a spreadsheet would take for its mark of text).
ShopWorks FormulaWorks() {
    // Each name and unit starts with =, +, -, @ or an apostrophe, including a lone - and a lone @
    // as units; one price is empty.
    return {{QStringLiteral("=1+1"), QStringLiteral("шт."), 100},
            {QStringLiteral("+1+1"), QStringLiteral("-"), 200},
            {QStringLiteral("-1+1"), QStringLiteral("@"), std::nullopt},
            {QStringLiteral("@SUM(1)"), QStringLiteral("ч"), 0.5},
            {QStringLiteral("=HYPERLINK(\"http://example.com\",\"y\")"), QStringLiteral("м²"), 1},
            {QStringLiteral("'Осмотр"), QStringLiteral("'шт."), 2}};
}

TEST(ShopWorksCsv, NothingASpreadsheetWouldRunIsWrittenAndEveryTextComesBack) {
    // The writer's apostrophe is told from the text's own one before a formula too (a spreadsheet
    // would take that one away).
    ShopWorks works = FormulaWorks();
    works.push_back({QStringLiteral("'=1+1"), QStringLiteral("шт."), 3});
    for (const char separator : {',', '.'}) {
        const std::string csv = prices::ShopWorksCsv(works, separator, true);
        // Every cell that a spreadsheet would take for a formula starts with an apostrophe instead.
        const std::string s(1, prices::CsvSeparatorFor(separator));
        // Each expected cell follows a CRLF, so it must open its line. Formula cells gain one
        // apostrophe, and a text already starting with one gets a second. The HYPERLINK cell holds
        // quotes and a comma, so it is quoted with the apostrophe inside the quotes.
        for (const std::string& cell :
             {"\r\n'=1+1" + s, "\r\n'+1+1" + s + "'-" + s, "\r\n'-1+1" + s + "'@" + s, "\r\n'@SUM(1)" + s,
              std::string("\r\n\"'=HYPERLINK(\"\"http://example.com\"\","), "\r\n''Осмотр" + s + "''шт." + s,
              "\r\n''=1+1" + s})
            EXPECT_NE(csv.find(cell), std::string::npos) << cell << " in\n" << csv;
        // Reading back must remove exactly the writer's apostrophes and return the works
        // unchanged.
        const prices::ShopWorksImport import = prices::ReadShopWorksCsv(QByteArray::fromStdString(csv));
        EXPECT_TRUE(import.refusal.isEmpty()) << import.refusal.toStdString();
        EXPECT_TRUE(import.problems.empty());
        EXPECT_EQ(Imported(import), works) << separator;
    }
}

// Opened and saved again by a spreadsheet program, the list keeps its texts: «=1+1» is not computed.
TEST(ShopWorksCsv, ASpreadsheetSavingTheListAgainKeepsFormulasAsText) {
    // The round trip goes through a real spreadsheet program: it converts the exported file to a
    // new CSV, and the result is read back.
    const QString ssconvert = testsupport::FindProgram(QStringLiteral("ssconvert"));
    if (ssconvert.isEmpty())
        GTEST_SKIP() << "ssconvert (Gnumeric) is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString exported = dir.filePath(QStringLiteral("works.csv"));
    const QString saved = dir.filePath(QStringLiteral("saved.csv"));
    // Exported with '.' as the decimal separator, so the fields are split by commas, which the
    // check for a computed «2,» relies on.
    testsupport::WriteAll(exported,
                          QByteArray::fromStdString(prices::ShopWorksCsv(FormulaWorks(), '.', true)));
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir.path()); // whatever the program keeps of its own stays here
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
    env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.path());
    process.setProcessEnvironment(env);
    process.start(ssconvert, {exported, saved});
    // Waits up to two minutes. A timeout or a non-zero exit stops the test and shows the program's
    // error output.
    ASSERT_TRUE(process.waitForFinished(120000)) << process.errorString().toStdString();
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QByteArray bytes = testsupport::ReadAll(saved);
    EXPECT_FALSE(bytes.contains("\n2,")) << bytes.toStdString(); // «=1+1» computed
    const prices::ShopWorksImport import = prices::ReadShopWorksCsv(bytes);
    EXPECT_TRUE(import.refusal.isEmpty()) << import.refusal.toStdString();
    EXPECT_TRUE(import.problems.empty());
    // The texts must come back as FormulaWorks gave them, so whatever marks the saved file
    // carries, the reader returns the original names and units.
    EXPECT_EQ(Imported(import), FormulaWorks()) << bytes.toStdString();
}

// One file fed to the reader: the works it must accept, the note texts for lines it drops, and the
// refusal text when the whole file is rejected (empty when the file is read).
struct ImportCase {
    const char* name;
    QByteArray bytes;
    ShopWorks works;
    std::vector<QString> problems;
    QString refusal;
};

// Each case checks the refusal, the accepted works and the notes together. In BadLinesNamed, the
// empty ';;' line is passed over without a note, and a name differing only in case and a trailing
// space counts as a duplicate. 1E10 and a negative price are out of range, a fourth field is named
// as extra, and only the first work survives.
class ShopWorksImport : public ::testing::TestWithParam<ImportCase> {};

// A UTF-16 byte order mark, a NUL byte, or a file holding only its header each refuses the whole
// file with its own text and yields no works.
TEST_P(ShopWorksImport, ReadsWhatSpreadsheetsSaveAndNamesEveryBadLine) {
    const prices::ShopWorksImport import = prices::ReadShopWorksCsv(GetParam().bytes);
    EXPECT_EQ(import.refusal, GetParam().refusal);
    EXPECT_EQ(Imported(import), GetParam().works);
    EXPECT_EQ(Problems(import), GetParam().problems);
}

const QString kDoors = QStringLiteral("Шумоизоляция дверей");

INSTANTIATE_TEST_SUITE_P(
    Files, ShopWorksImport,
    ::testing::Values(
        ImportCase{"NoHeader",
                   "Шумоизоляция дверей;шт.;1 150,50\nМонтаж;ч;\n",
                   {},
                   {},
                   QStringLiteral("не найдена строка заголовка: нужны столбцы работы («Работа» или "
                                  "«Наименование») и цены («Цена»), по желанию - единицы («Ед.»)")},
        ImportCase{"HeaderByNamesInAnyOrderPricesAsShopsWriteThem",
                   "Прайс на работы\t\t\n\t\t\nЦена, руб.\tУслуга\tЕд. изм.\n1 150,50 руб.\tШумоизоляция "
                   "дверей\tшт.\n"
                   "\tМонтаж\tч\n1.200,5 р.\tОсмотр\t\n",
                   {{kDoors, QStringLiteral("шт."), 1150.5},
                    {QStringLiteral("Монтаж"), QStringLiteral("ч"), {}},
                    {QStringLiteral("Осмотр"), QString(), 1200.5}},
                   {},
                   {}},
        ImportCase{
            "OneByteNotUtf8",
            "Работа;Ед.;Цена\nМонтаж;ч;950\nОсмотр;шт.;50\xFF\nМойка;шт.;300\n",
            {{QStringLiteral("Монтаж"), QStringLiteral("ч"), 950},
             {QStringLiteral("Мойка"), QStringLiteral("шт."), 300}},
            {QStringLiteral("строка 3: в строке есть байты не в кодировке UTF-8, а весь остальной файл - в "
                            "UTF-8: строка не используется (исправьте ее или сохраните файл заново)")},
            {}},
        // A spreadsheet's own columns after the three: the header names them, and the works fill them.
        ImportCase{
            "AHeaderWithMoreColumns",
            "Работа;Ед.;Цена;Примечание;Мастер\n"
            "Монтаж;ч;950;по записи;Петров\n"
            "Шумоизоляция дверей;шт.;;;\n",
            {{QStringLiteral("Монтаж"), QStringLiteral("ч"), 950}, {kDoors, QStringLiteral("шт."), {}}},
            {},
            {}},
        ImportCase{
            "Windows1251CrLf",
            "\xD0\xE0\xE1\xEE\xF2\xE0;\xC5\xE4.;\xD6\xE5\xED\xE0\r\n\xCC\xEE\xED\xF2\xE0\xE6;\xF7;950\r\n",
            {{QStringLiteral("Монтаж"), QStringLiteral("ч"), 950}},
            {},
            {}},
        ImportCase{"BadLinesNamed",
                   "Работа;Ед.;Цена\n"
                   "Монтаж;ч;950\n"
                   ";;\n"
                   ";шт.;100\n"
                   "МОНТАЖ ;ч;1000\n"
                   "Осмотр;шт.;по договоренности\n"
                   "Покраска;м²;1E10\n"
                   "Мойка;шт.;300;лишнее\n"
                   "Полировка;шт.;-310 руб.\n",
                   {{QStringLiteral("Монтаж"), QStringLiteral("ч"), 950}},
                   {QStringLiteral("строка 4: не указана работа"),
                    QStringLiteral("строка 5: работа «МОНТАЖ» уже указана в строке 2"),
                    QStringLiteral("строка 6: «Осмотр»: цена «по договоренности» - не число"),
                    QStringLiteral("строка 7: «Покраска»: цена «1E10» - не цена (от 0 до миллиарда)"),
                    QStringLiteral("строка 8: «Мойка»: лишние поля «лишнее»"),
                    QStringLiteral("строка 9: «Полировка»: цена «-310 руб.» - не цена (от 0 до миллиарда)")},
                   {}},
        ImportCase{"DecimalCommaUnquotedUnderComma",
                   "Работа,Ед.,Цена\nМонтаж,ч,950,5\n",
                   {},
                   {QStringLiteral("строка 2: «Монтаж»: полей 4 вместо 3 (число с запятой без кавычек?)")},
                   {}},
        ImportCase{"Utf16",
                   QByteArray("\xFF\xFE\x1F\x04", 4),
                   {},
                   {},
                   QStringLiteral(
                       "файл в кодировке UTF-16: сохраните его в таблице как CSV (UTF-8 или Windows-1251)")},
        ImportCase{"NotText",
                   QByteArray("a\0b", 3),
                   {},
                   {},
                   QStringLiteral("не текстовый файл: читаются таблицы CSV и книги Excel (.xlsx)")},
        ImportCase{"OnlyAHeader",
                   "Работа;Ед.;Цена\r\n",
                   {},
                   {},
                   QStringLiteral("в файле нет ни одной строки с работой")}),
    testsupport::CaseName{});

// The imported «работа мастера» matches the list's fourth work ignoring case. That work keeps its
// name and place and takes the imported unit and price, and a name the list lacks is appended
// after the existing works.
TEST(ShopWorksImport, MergesByNameAndAddsNewWorksAtTheEnd) {
    const prices::ShopWorksImport import =
        prices::ReadShopWorksCsv("Работа;Ед.;Цена\nработа мастера;час;1300\nМойка;шт.;300\n");
    const ShopWorks merged = prices::WithImport(SomeWorks(), import);
    ShopWorks expected = SomeWorks();
    expected[3].unit = QStringLiteral("час");
    expected[3].price = 1300;
    expected.push_back({QStringLiteral("Мойка"), QStringLiteral("шт."), 300});
    EXPECT_EQ(merged, expected);
}

// An import into a list that is nearly full adds what fits and names every line whose new work does
// not: nothing is dropped unsaid. A work the list has is still updated.
TEST(ShopWorksImport, LinesBeyondTheLimitAreNamed) {
    // The list is filled to one below the limit, so exactly one new work fits.
    ShopWorks works = SomeWorks();
    // Fillers are named by their position, so they never repeat each other or match an imported
    // name.
    while (works.size() < static_cast<std::size_t>(prices::kMaxShopWorks) - 1)
        works.push_back({QStringLiteral("Работа %1").arg(works.size() + 1), QString(), std::nullopt});
    const prices::ShopWorksImport import = prices::ReadShopWorksCsv(
        "Работа;Ед.;Цена\nМойка;шт.;300\nОсмотр;шт.;50\nПолировка;шт.;900\nХимчистка;шт.;700\n");
    // The reader accepts all four lines; the limit is applied only by the merge.
    ASSERT_EQ(import.lines.size(), 4u);

    // Мойка, the first new work, takes the last free place. Осмотр already exists at index 2 and
    // is updated regardless of the limit. Полировка and Химчистка are left out.
    const ShopWorks merged = prices::WithImport(works, import);
    ASSERT_EQ(merged.size(), static_cast<std::size_t>(prices::kMaxShopWorks));
    EXPECT_EQ(merged.back(), (ShopWork{QStringLiteral("Мойка"), QStringLiteral("шт."), 300}));
    EXPECT_EQ(merged[2], (ShopWork{QStringLiteral("Осмотр"), QStringLiteral("шт."), 50}));
    std::vector<QString> left;
    for (const prices::PriceListNote& note : prices::LinesBeyondTheLimit(works, import))
        left.push_back(prices::LineText(note));
    EXPECT_EQ(left, (std::vector<QString>{
                        QStringLiteral("строка 4: «Полировка»: новая работа не помещается, в списке уже 1000 "
                                       "работ (больше не бывает)"),
                        QStringLiteral("строка 5: «Химчистка»: новая работа не помещается, в списке уже 1000 "
                                       "работ (больше не бывает)")}));
    // With only four works in the list, everything fits and nothing is named.
    EXPECT_TRUE(prices::LinesBeyondTheLimit(SomeWorks(), import).empty());
}

TEST(ShopWorksStored, ComeBackAndStartAsAFewNamesWithoutPrices) {
    // Texts written from a list read back to the same list with no damage reported.
    const prices::StoredShopWorks stored = prices::ReadShopWorksTexts(prices::ShopWorksTexts(SomeWorks()));
    EXPECT_TRUE(stored.damage.isEmpty());
    EXPECT_EQ(stored.works, SomeWorks());
    // No stored texts at all gives a starter list of one to five works, none of them priced.
    const prices::StoredShopWorks starter = prices::ReadShopWorksTexts({});
    EXPECT_TRUE(starter.damage.isEmpty());
    ASSERT_FALSE(starter.works.empty());
    EXPECT_LE(starter.works.size(), 5u);
    for (const ShopWork& work : starter.works)
        EXPECT_FALSE(work.price.has_value()) << "the program ships no prices: " << work.name.toStdString();
    // A list the user emptied stays empty.
    EXPECT_TRUE(prices::ReadShopWorksTexts(prices::ShopWorksTexts({})).works.empty());
}

// One damage to the stored texts: the key changed and its new value. A null QString, as QString()
// gives, removes the key instead. why is a text the damage report must contain.
struct StoredDamage {
    const char* name;
    const char* key;
    QString value; // empty: the key removed
    const char* why;
};

class ShopWorksDamage : public ::testing::TestWithParam<StoredDamage> {};

// Any damage makes the reader return no works at all rather than part of the list, and its damage
// text must name the fault.
TEST_P(ShopWorksDamage, IsSaidAndGivesNoList) {
    QMap<QString, QString> texts = prices::ShopWorksTexts(SomeWorks());
    if (GetParam().value.isNull())
        texts.remove(QString::fromLatin1(GetParam().key));
    else
        texts[QString::fromLatin1(GetParam().key)] = GetParam().value;
    const prices::StoredShopWorks stored = prices::ReadShopWorksTexts(texts);
    EXPECT_TRUE(stored.works.empty());
    EXPECT_TRUE(stored.damage.contains(QString::fromUtf8(GetParam().why))) << stored.damage.toStdString();
}

// Per-work keys are numbered from 1: with four works stored, a Count of 5 lacks Name5, and Price4
// is the fourth work's price. A stored price with a decimal comma is refused, unlike an imported
// one.
INSTANTIATE_TEST_SUITE_P(
    Texts, ShopWorksDamage,
    ::testing::Values(
        StoredDamage{"NoCount", "Count", QString(), "нет ключа Count"},
        StoredDamage{"CountNoNumber", "Count", QStringLiteral("x"), "неверное число работ «x»"},
        StoredDamage{"CountTooHigh", "Count", QStringLiteral("1001"), "неверное число работ"},
        StoredDamage{"CountBeyondTheLines", "Count", QStringLiteral("5"), "нет ключа Name5"},
        StoredDamage{"AUnitMissing", "Unit2", QString(), "нет ключа Unit2"},
        StoredDamage{"APriceNoNumber", "Price1", QStringLiteral("1,5"), "неверная цена работы 1: «1,5»"},
        StoredDamage{"APriceNegative", "Price4", QStringLiteral("-3"), "неверная цена работы 4"}),
    testsupport::CaseName{});

} // namespace
