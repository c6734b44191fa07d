// The preview of a price list import, driven as a user would: it shows every change (old and new
// price), every line it cannot use and every note; «Применить» gives the prices after the import,
// «Отмена», Esc and closing the window give nothing, and a file that changes nothing cannot be applied.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "prices/price_list_csv.h"
#include "quotebook/price_import_dialog.h"
#include "support/cases.h"
#include "support/modal.h"

namespace {

using shell::PriceImportDialog;
using testsupport::PrintTo;

// Positions in the price table; the expected results below tie kGv5 to the «Гравокс 5» line and
// kRuzelin to «Рузелин», and kKdPlus2 is the entry whose price the list repeats unchanged.
constexpr std::size_t kKdPlus2 = 1;
constexpr std::size_t kGv5 = 10;
constexpr std::size_t kRuzelin = 17;

// Prices before any import: 300 per m2 at kKdPlus2, 120 per m2 at kGv5 and 85 per sheet at
// kRuzelin.
prices::PriceTable Current() {
    prices::PriceTable table;
    table[kKdPlus2].PriceS = 300;
    table[kGv5].PriceS = 120;
    table[kRuzelin].PriceN = 85;
    return table;
}

const QByteArray kList = "\xEF\xBB\xBFНАИМЕНОВАНИЕ;Размер;ЦЕНА за м2;ЦЕНА за лист\r\n"
                         "Рузелин;1000*1250*1,5;;90,5\r\n"
                         "Гравокс 5;1000*1000*5;120;950\r\n"
                         "Гравокс 7;1000*1000*7;1;\r\n"
                         "Кордилат 'Тормель plus';530*750*2;300;\r\n"
                         "Сальмерон 3004;1000*1000*4;по запросу;\r\n";

// Copies the item texts in list order, so a whole list compares in one expectation.
std::vector<QString> ListTexts(const QListWidget* list) {
    std::vector<QString> texts;
    for (int i = 0; i < list->count(); ++i)
        texts.push_back(list->item(i)->text());
    return texts;
}

TEST(PriceImportDialog, ShowsEachChangeEachUnusableLineAndWhatIsKept) {
    const prices::PriceListImport import = prices::ReadPriceListCsv(kList);
    PriceImportDialog dialog(QStringLiteral("/tmp/поставщик.csv"), import,
                             prices::PreviewImport(Current(), import), ',');
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Загрузка прайс-листа"));
    auto* file = dialog.findChild<QLabel*>(QStringLiteral("PriceImportFile"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->text(), QStringLiteral("Прайс-лист «поставщик.csv»: UTF-8, поля через «;»"));
    // 2 changed (kGv5, kRuzelin), 1 unchanged (kKdPlus2) and 15 not named add up to the 18 entries
    // of the table; the two unusable lines are counted in none of these.
    EXPECT_EQ(dialog.Summary()->text(),
              QStringLiteral("Изменятся цены: 2. Без изменений: 1. Не указаны в файле (цены прежние): 15."));

    const QTableWidget* changes = dialog.Changes();
    ASSERT_TRUE(changes->isVisible());
    ASSERT_EQ(changes->rowCount(), 2);
    // Rows follow table position, kGv5 (10) before kRuzelin (17), not the file, where Рузелин
    // comes first; kGv5 moves from a per-m2 to a per-sheet price because its line gives both.
    const std::vector<std::vector<QString>> expected{
        {"Гравокс 5", "1000*1000*5", "120 за м2", "950 за лист"},
        {"Рузелин", "1000*1250*1,5", "85 за лист", "90,5 за лист"},
    };
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < PriceImportDialog::ColumnCount; ++column)
            EXPECT_EQ(changes->item(row, column)->text(), expected[row][column]) << row << ", " << column;
    EXPECT_EQ(changes->horizontalHeaderItem(PriceImportDialog::ColBefore)->text(), QStringLiteral("Было"));
    EXPECT_EQ(changes->horizontalHeaderItem(PriceImportDialog::ColAfter)->text(), QStringLiteral("Станет"));

    ASSERT_TRUE(dialog.Problems()->isVisible());
    EXPECT_EQ(
        ListTexts(dialog.Problems()),
        (std::vector<QString>{"строка 4: материала «Гравокс 7» размером «1000*1000*7» нет в каталоге; "
                              "возможно, «Гравокс 5»?",
                              "строка 6: Сальмерон 3004, 1000*1000*4: цена за м2 «по запросу» - не число"}));
    ASSERT_TRUE(dialog.Notes()->isVisible());
    EXPECT_EQ(
        ListTexts(dialog.Notes()),
        (std::vector<QString>{"строка 3: Гравокс 5, 1000*1000*5: даны обе цены; как в таблице, материал "
                              "оценен за лист, цена за м2 не используется"}));
    EXPECT_TRUE(dialog.ApplyButton()->isEnabled());
    // With changes to apply, «Применить» is the default button, so Enter accepts; for a list that
    // changes nothing, Enter is expected to cancel instead.
    EXPECT_TRUE(dialog.ApplyButton()->isDefault());
}

// How the user leaves the preview, and whether that applies the import.
struct AnswerCase {
    const char* name;
    // Called with the dialog while Ask runs it modally; each answer ends the dialog one way or
    // another, so Ask returns.
    std::function<void(PriceImportDialog*)> answer;
    bool applied;
};

class PriceImportAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(PriceImportAnswer, OnlyAgreeingGivesThePricesAfterTheImport) {
    const prices::PriceListImport import = prices::ReadPriceListCsv(kList);
    bool shown = false;
    // ModalAnswer runs the callback on the modal window Ask opens; shown fails the test if no
    // window came up, and the cast check fails if another kind of window did.
    testsupport::ModalAnswer answer([&](QWidget* modal) {
        auto* dialog = qobject_cast<PriceImportDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        shown = true;
        GetParam().answer(dialog);
    });
    const std::optional<prices::PriceTable> result =
        PriceImportDialog::Ask(nullptr, QStringLiteral("поставщик.csv"), Current(), import, ',');
    EXPECT_TRUE(shown);
    if (!GetParam().applied) {
        EXPECT_FALSE(result);
        return;
    }
    ASSERT_TRUE(result);
    prices::PriceTable expected = Current();
    // The import sets both prices of an entry: kGv5 loses its per-m2 120 and gets 950 per sheet,
    // kRuzelin stays per sheet at 90.5, and kKdPlus2 keeps 300.
    expected[kGv5] = {std::nullopt, 950};
    expected[kRuzelin] = {std::nullopt, 90.5};
    EXPECT_EQ(*result, expected);
}

// Apply by mouse and Enter on the default button give the new prices; Cancel, Escape and closing
// the window give nothing.
INSTANTIATE_TEST_SUITE_P(
    PriceImportDialog, PriceImportAnswer,
    ::testing::Values(
        AnswerCase{"Apply", [](PriceImportDialog* d) { QTest::mouseClick(d->ApplyButton(), Qt::LeftButton); },
                   true},
        AnswerCase{"EnterOnTheDefaultButton",
                   [](PriceImportDialog* d) { QTest::keyClick(d, Qt::Key_Return); }, true},
        AnswerCase{"Cancel",
                   [](PriceImportDialog* d) {
                       QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("BuCancelPrices")),
                                         Qt::LeftButton);
                   },
                   false},
        AnswerCase{"Escape", [](PriceImportDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }, false},
        AnswerCase{"WindowClosed", [](PriceImportDialog* d) { d->close(); }, false}),
    testsupport::CaseName{});

TEST(PriceImportDialog, AListThatChangesNothingCannotBeApplied) {
    const prices::PriceTable current = Current();
    // Writing the current table out and reading it back gives a list whose 18 prices all equal the
    // current ones.
    const prices::PriceListImport import =
        prices::ReadPriceListCsv(QByteArray::fromStdString(prices::PriceListCsv(current, ',', true)));
    testsupport::ModalAnswer answer([](QWidget* modal) {
        auto* dialog = qobject_cast<PriceImportDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(dialog->ApplyButton()->isEnabled());
        EXPECT_FALSE(dialog->Changes()->isVisible());
        EXPECT_FALSE(dialog->Problems()->isVisible());
        EXPECT_EQ(dialog->Summary()->text(),
                  QStringLiteral("Цены не изменятся: в файле те же цены (18). Не указаны в файле: 0."));
        QTest::keyClick(dialog, Qt::Key_Return); // the default button is «Отмена»
    });
    EXPECT_FALSE(PriceImportDialog::Ask(nullptr, QStringLiteral("prices.csv"), current, import, ','));
    // Answered confirms the dialog was shown and checked, not only that Ask returned nothing.
    EXPECT_TRUE(answer.Answered());
}

TEST(PriceImportDialog, NamesTheColumnsItIgnoresAndAsksWhatTheOnePriceIsFor) {
    // Four columns: an article column the dialog must name as unused, the name, the size and one
    // price column that does not say whether it is per m2 or per sheet.
    const prices::PriceListImport import =
        prices::ReadPriceListCsv("Артикул;Товар;Размер;Цена, руб.\r\nGV-5;Гравокс 5;1000*1000*5;950\r\n"
                                 "R-15;Рузелин;1000*1250*1,5;85\r\n");
    // Stays empty if the checks stop before reading the button, which makes the later comparison
    // with false fail.
    std::optional<bool> appliedBeforeAnswer;
    testsupport::ModalAnswer answer([&](QWidget* modal) {
        auto* dialog = qobject_cast<PriceImportDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        // The window is closed whatever the checks found.
        const auto look = [&] {
            ASSERT_TRUE(dialog->IgnoredColumns()->isVisible());
            EXPECT_EQ(dialog->IgnoredColumns()->text(),
                      QStringLiteral("Не используются столбцы: «Артикул»."));
            EXPECT_EQ(
                dialog->Summary()->text(),
                QStringLiteral("В файле один столбец цен, «Цена, руб.»: выберите, за что эта цена - за м2 "
                               "или за лист. Строк с ценами: 2."));
            // Nothing is shown as a change, and nothing can be applied, before the answer.
            EXPECT_FALSE(dialog->Changes()->isVisible());
            appliedBeforeAnswer = dialog->ApplyButton()->isEnabled();
            QComboBox* kind = dialog->PriceKind();
            ASSERT_NE(kind, nullptr);
            ASSERT_TRUE(kind->isVisible());
            kind->setFocus();
            // The list starts on neither kind, so two Down presses are needed to reach per sheet.
            QTest::keyClick(kind, Qt::Key_Down); // «за м2»
            QTest::keyClick(kind, Qt::Key_Down); // «за лист»
            EXPECT_EQ(kind->currentText(), QStringLiteral("за лист"));
            ASSERT_TRUE(dialog->Changes()->isVisible());
            // Choosing the kind recomputes the preview: kGv5 changes from 120 per m2 to 950 per
            // sheet, and 1 change, 1 unchanged and 16 not named again make 18.
            ASSERT_EQ(dialog->Changes()->rowCount(), 1); // Рузелин is 85 per sheet already
            EXPECT_EQ(dialog->Changes()->item(0, PriceImportDialog::ColAfter)->text(),
                      QStringLiteral("950 за лист"));
            EXPECT_EQ(dialog->Summary()->text(),
                      QStringLiteral(
                          "Изменятся цены: 1. Без изменений: 1. Не указаны в файле (цены прежние): 16."));
            EXPECT_TRUE(dialog->ApplyButton()->isEnabled());
        };
        look();
        QTest::mouseClick(dialog->ApplyButton(), Qt::LeftButton);
        // A failed check inside look returns from look only, so the window may still be open here;
        // rejecting it lets Ask return, and the result checks then fail.
        if (dialog->isVisible())
            dialog->reject(); // «Применить» could not be clicked
    });
    const std::optional<prices::PriceTable> result =
        PriceImportDialog::Ask(nullptr, QStringLiteral("поставщик.csv"), Current(), import, ',');
    ASSERT_TRUE(answer.Answered());
    EXPECT_EQ(appliedBeforeAnswer, false);
    ASSERT_TRUE(result);
    prices::PriceTable expected = Current();
    expected[kGv5] = {std::nullopt, 950};
    EXPECT_EQ(*result, expected);
}

TEST(PriceImportDialog, AWorkbookIsNamedWithItsSheet) {
    prices::PriceTable table = Current();
    table[kGv5].PriceS = 130;
    // The workbook from PriceListXlsx goes through the same reader as CSV; only kGv5 differs, 130
    // against 120 per m2, so 1 change and 17 unchanged cover all 18 entries.
    const prices::PriceListImport import = prices::ReadPriceListCsv(prices::PriceListXlsx(table));
    PriceImportDialog dialog(QStringLiteral("/tmp/цены.xlsx"), import,
                             prices::PreviewImport(Current(), import), ',');
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("PriceImportFile"))->text(),
              QStringLiteral("Прайс-лист «цены.xlsx»: книга Excel, лист «Прайс-лист»"));
    EXPECT_EQ(dialog.Summary()->text(),
              QStringLiteral("Изменятся цены: 1. Без изменений: 17. Не указаны в файле (цены прежние): 0."));
    EXPECT_FALSE(dialog.IgnoredColumns()->isVisible());
    EXPECT_TRUE(dialog.ApplyButton()->isEnabled());
}

TEST(PriceImportDialog, ARefusedFileSaysWhyAndCannotBeApplied) {
    // Six bytes the reader refuses as a workbook, so the whole file is rejected and nothing
    // reaches the preview.
    const prices::PriceListImport import = prices::ReadPriceListCsv(QByteArray("PK\3\4\0\0", 6));
    PriceImportDialog dialog(QStringLiteral("prices.xlsx"), import, prices::PreviewImport(Current(), import),
                             ',');
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.Summary()->text(),
              QStringLiteral("Файл нельзя загрузить: файл не книга Excel (.xlsx) или поврежден: откройте его "
                             "в таблице и сохраните заново (.xlsx или CSV)."));
    EXPECT_FALSE(dialog.ApplyButton()->isEnabled());
    EXPECT_FALSE(dialog.Changes()->isVisible());
    // With the change table hidden, the window is expected to stay short.
    EXPECT_LT(dialog.height(), 200) << "no large empty window for a file refused whole";
}

} // namespace
