// The renderer on paper-like devices: the materials page written as a PDF and read back with the
// poppler tools (text, page count and size, fonts, word places), printing prepared pages as the print
// dialog sets them up, and the errors of an unwritable output.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <map>
#include <string>
#include <vector>

#include "calc/catalog.h"
#include "model/main_form_model.h"
#include "print/materials_page.h"
#include "print/page_renderer.h"
#include "support/cases.h"
#include "support/poppler.h"
#include "support/sheet_fixtures.h"
#include "typefaces/typefaces.h"

namespace {

using testsupport::PrintTo;

using print::PreparedPage;
using print::PreparedPages;
using print::TextBox;
using Word = testsupport::PdfWord;

class PdfOutput : public ::testing::Test {
  protected:
    QString Write(const PreparedPages& pages, const QString& name = QStringLiteral("page.pdf")) {
        const QString file = dir.filePath(name);
        QString error;
        EXPECT_TRUE(print::WritePreparedPagesPdf(pages, file, &error)) << error.toStdString();
        return file;
    }
    QTemporaryDir dir;
};

TEST_F(PdfOutput, HoldsTheTitleEveryRowAndTheTotalsOnOneA4Page) {
    const print::SheetContents contents = testsupport::FilledContents();
    const std::vector<calc::SheetRow>& rows = contents.rows;
    const QString file = Write(print::BuildMaterialsPages(contents, ','));

    const QString text = testsupport::RunPoppler(QStringLiteral("pdftotext"),
                                                 {QStringLiteral("-layout"), file, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Стоимость материалов ООО 'ТОРМЕЛЬ' на ваш автомобиль")));
    for (const char* caption : {"Наименование", "Размер", "Кол-во М2", "Кол-во листов"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(caption))) << caption;

    // Every catalog row is printed, also the rows of materials nobody chose.
    std::map<std::string, int> names;
    for (const calc::MaterialRecord& material : calc::MaterialCatalog)
        ++names[std::string(material.name)];
    ASSERT_EQ(rows.size(), 18u);
    for (const auto& [name, count] : names)
        EXPECT_EQ(text.count(QString::fromStdString(name)), count) << name;

    const QString summa = print::CostTotalText(contents.costTotal, ',');
    const QString weight = print::WeightTotalText(contents.weightTotal, ',');
    ASSERT_NE(summa, QStringLiteral("0,00"));
    ASSERT_NE(weight, QStringLiteral("0,000"));
    const QRegularExpression totals(
        QStringLiteral("Итого:\\s+Вес\\s+%1\\s+Сумма\\s+%2")
            .arg(QRegularExpression::escape(weight), QRegularExpression::escape(summa)));
    EXPECT_TRUE(totals.match(text).hasMatch()) << text.toStdString();

    EXPECT_TRUE(testsupport::IsOneA4Page(file));
}

TEST_F(PdfOutput, TheDocumentsTitleIsThePagesOrTheQuotes) {
    const PreparedPages pages = print::BuildMaterialsPages(testsupport::FilledContents(), ',');
    const QString plain = Write(pages, QStringLiteral("plain.pdf"));
    const QString quoteFile = dir.filePath(QStringLiteral("quote.pdf"));
    QString error;
    ASSERT_TRUE(
        print::WritePreparedPagesPdf(pages, quoteFile, &error, QStringLiteral("Расчет № 2026-003: Петров")))
        << error.toStdString();
    auto titleOf = [](const QString& info) {
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Title:\\s+(.*)\\n")).match(info);
        return m.captured(1);
    };
    EXPECT_EQ(titleOf(testsupport::RunPoppler(QStringLiteral("pdfinfo"), {plain})), print::TitleText());
    EXPECT_EQ(titleOf(testsupport::RunPoppler(QStringLiteral("pdfinfo"), {quoteFile})),
              QStringLiteral("Расчет № 2026-003: Петров"));
}

TEST_F(PdfOutput, UsesTheSerifSubstituteRegularAndBold) {
    const QString file = Write(print::BuildMaterialsPages(testsupport::FilledContents(), ','));
    const QString fonts = testsupport::RunPoppler(QStringLiteral("pdffonts"), {file});
    EXPECT_TRUE(QRegularExpression(QStringLiteral("LiberationSerif\\s")).match(fonts).hasMatch())
        << fonts.toStdString();
    EXPECT_TRUE(fonts.contains(QStringLiteral("LiberationSerif-Bold"))) << fonts.toStdString();

    const QFontInfo resolved(print::RenderFont({QStringLiteral("Times New Roman"), 10, false}));
    EXPECT_EQ(resolved.family(), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(resolved.pointSize(), 10);
}

// The renderer keeps the families it resolved for the run: each one asked for, in any order and again,
// is drawn with what the font database gives for it, never with another family's answer. Families
// differing in letter case alone are asked for apart (an unknown one is kept as it was written).
TEST(RenderFamily, IsTheInstalledFamilyOfEachFamilyAskedForAgainAndAgain) {
    const QStringList families = {QStringLiteral("Times New Roman"), QStringLiteral("Arial"),
                                  QStringLiteral("MS Sans Serif"),   QStringLiteral("Liberation Serif"),
                                  QStringLiteral("times new roman"), QStringLiteral("No Such Family"),
                                  QStringLiteral("no such family")};
    for (int round = 0; round < 2; ++round)
        for (const QString& family : families)
            EXPECT_EQ(print::RenderFamily(family).toStdString(),
                      typefaces::InstalledFamily(family).toStdString())
                << family.toStdString() << ", round " << round;
}

constexpr double kPointsPerUnit = 72.0 / print::kUnitsPerInch;

TEST_F(PdfOutput, WrapsTextAtWordsWithinTheBoxAndKeepsTheBoxHeight) {
    PreparedPage page;
    TextBox tall{QStringLiteral("Tall"),
                 100,
                 100,
                 70,
                 60,
                 {QStringLiteral("Times New Roman"), 10, false},
                 QStringLiteral("первое второе третье")};
    TextBox row = tall;
    row.name = QStringLiteral("Row");
    row.y = 300;
    row.height = 20;
    row.text = QStringLiteral("верхнее нижнее");
    page.boxes = {tall, row};
    const QString file = Write({page});

    const std::vector<Word> words = testsupport::PdfWords(file);
    std::map<QString, Word> byText;
    for (const Word& w : words)
        byText[w.text] = w;

    ASSERT_EQ(byText.count(QStringLiteral("первое")), 1u);
    ASSERT_EQ(byText.count(QStringLiteral("второе")), 1u);
    const Word& first = byText[QStringLiteral("первое")];
    const Word& second = byText[QStringLiteral("второе")];
    // The inner gap: 2 units from the left edge, 1 from the top.
    EXPECT_NEAR(first.xMin, (100 + 2) * kPointsPerUnit, 0.6);
    EXPECT_NEAR(first.yMin, (100 + 1) * kPointsPerUnit, 0.6);
    // The second word did not fit beside the first: it starts the next line at the same left edge.
    EXPECT_NEAR(second.xMin, first.xMin, 0.6);
    EXPECT_GT(second.yMin, first.yMax - 1);
    for (const Word& w : words) {
        if (w.text == QStringLiteral("верхнее") || w.text == QStringLiteral("нижнее"))
            continue;
        EXPECT_LE(w.xMax, (100 + 70) * kPointsPerUnit) << w.text.toStdString();
        EXPECT_LE(w.yMax, (100 + 60) * kPointsPerUnit) << w.text.toStdString();
    }

    // In a 20-unit band a second line would run into the next band: it is left out.
    EXPECT_EQ(byText.count(QStringLiteral("верхнее")), 1u);
    EXPECT_EQ(byText.count(QStringLiteral("нижнее")), 0u);
}

// Where the A4 page stands on the paper chosen for it, in points: A4 as it is; a smaller paper gets it
// scaled down to fit and centred; a larger one centred at its size.
struct PaperCase {
    const char* name;
    QSizeF paper;
    bool a4;
    double scale;
    QPointF offset;
};

class OnPaper : public ::testing::TestWithParam<PaperCase> {};

TEST_P(OnPaper, FitsTheA4PageOnThePaperAndCentresIt) {
    const PaperCase& c = GetParam();
    const print::PaperPlacement placement = print::PlaceOnPaper(c.paper);
    EXPECT_EQ(placement.IsA4(), c.a4);
    EXPECT_NEAR(placement.scale, c.scale, 1e-4);
    EXPECT_NEAR(placement.offset.x(), c.offset.x(), 0.01);
    EXPECT_NEAR(placement.offset.y(), c.offset.y(), 0.01);
    // Never cut: the page lies wholly on the paper (A4 given in whole points is A4).
    EXPECT_LE(placement.offset.x() * 2 + 595.2756 * placement.scale, c.paper.width() + 0.5);
    EXPECT_LE(placement.offset.y() * 2 + 841.8898 * placement.scale, c.paper.height() + 0.5);
    // The user is told, with the paper's name, whenever the paper is no A4.
    const QString notice = print::PaperNotice(placement, QStringLiteral("Бумага-X"));
    EXPECT_EQ(notice.isEmpty(), c.a4) << notice.toStdString();
    if (!c.a4) {
        EXPECT_TRUE(notice.contains(QStringLiteral("Бумага-X"))) << notice.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Papers, OnPaper,
    ::testing::Values(PaperCase{"A4", {595.2756, 841.8898}, true, 1, {0, 0}},
                      PaperCase{"A4InWholePoints", {595, 842}, true, 1, {0, 0}},
                      PaperCase{"Letter", {612, 792}, false, 0.940745, {26.0, 0}},
                      PaperCase{"A5", {419.5276, 595.2756}, false, 0.704762, {0, 0.971}},
                      PaperCase{"A4Landscape", {841.8898, 595.2756}, false, 0.707071, {210.49, 0}},
                      PaperCase{"A3", {841.8898, 1190.5512}, false, 1, {123.307, 174.331}}),
    testsupport::CaseName{});

TEST(PaperNotice, SaysWhichPaperAndHowMuchThePageWasShrunk) {
    EXPECT_EQ(print::PaperNotice(print::PlaceOnPaper(QSizeF(612, 792)), QStringLiteral("Letter")),
              QStringLiteral("Страница рассчитана на лист A4, а выбрана бумага Letter: страница уменьшена до "
                             "94 % и напечатана посередине листа."));
    EXPECT_EQ(print::PaperNotice(print::PlaceOnPaper(QSizeF(841.8898, 1190.5512)), QStringLiteral("A3")),
              QStringLiteral("Страница рассчитана на лист A4, а выбрана бумага A3: страница напечатана в "
                             "натуральную величину посередине листа."));
    // A4 turned is no A4 for the page.
    EXPECT_EQ(print::PaperNotice(print::PlaceOnPaper(QSizeF(841.8898, 595.2756)), QStringLiteral("A4")),
              QStringLiteral("Страница рассчитана на лист A4, а выбрана бумага A4 в альбомной ориентации: "
                             "страница уменьшена до 70 % и напечатана посередине листа."));
}

struct BadOutputCase {
    const char* name;
    const char* relativePath; // inside the test's temporary folder
};

class UnwritablePdf : public ::testing::TestWithParam<BadOutputCase> {};

TEST_P(UnwritablePdf, FailsWithAMessageNamingTheFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    const QString file = dir.filePath(QString::fromUtf8(GetParam().relativePath));
    QString error;
    EXPECT_FALSE(
        print::WritePreparedPagesPdf(print::BuildMaterialsPages(print::SheetContents{}, ','), file, &error));
    EXPECT_TRUE(error.contains(file)) << error.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0) << "a partial file was left";
}

INSTANTIATE_TEST_SUITE_P(Outputs, UnwritablePdf,
                         ::testing::Values(BadOutputCase{"MissingFolder", "missing/page.pdf"},
                                           BadOutputCase{"AFolder", "folder"}),
                         testsupport::CaseName{});

// Printing on another paper than A4 (a PDF printer stands in for paper): every word of the A4 PDF stands
// on the Letter sheet scaled and centred as PlaceOnPaper says, within a point; on A4 where it stood.
struct PrintedPaperCase {
    const char* name;
    QPageSize::PageSizeId paper;
    QPageLayout::Orientation orientation;
};

class PrintedPaper : public ::testing::TestWithParam<PrintedPaperCase> {};

TEST_P(PrintedPaper, ThePageStandsOnItScaledAndCentred) {
    const PrintedPaperCase& c = GetParam();
    const PreparedPages pages = print::BuildMaterialsPages(testsupport::FilledContents(), ',');
    QTemporaryDir dir;
    const QString reference = dir.filePath(QStringLiteral("a4.pdf"));
    ASSERT_TRUE(print::WritePreparedPagesPdf(pages, reference));
    const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(printed);
    printer.setPageSize(QPageSize(c.paper));
    printer.setPageOrientation(c.orientation);
    // Margins the paper's own page layout would keep free do not move the page.
    printer.setPageMargins(QMarginsF(20, 30, 20, 30), QPageLayout::Millimeter);
    ASSERT_TRUE(print::PrintPreparedPages(printer, pages, 0));

    QSizeF paper;
    const std::vector<Word> expected = testsupport::PdfWords(reference);
    const std::vector<Word> words = testsupport::PdfWords(printed, &paper);
    const print::PaperPlacement placement = print::PlaceOnPaper(paper);
    QSizeF sheet = QPageSize(c.paper).size(QPageSize::Point);
    if (c.orientation == QPageLayout::Landscape)
        sheet.transpose();
    EXPECT_NEAR(paper.width(), sheet.width(), 1);
    EXPECT_NEAR(paper.height(), sheet.height(), 1);
    ASSERT_EQ(words.size(), expected.size());
    ASSERT_FALSE(words.empty());
    for (std::size_t i = 0; i < words.size(); ++i) {
        ASSERT_EQ(words[i].text, expected[i].text) << i;
        EXPECT_NEAR(words[i].xMin, placement.offset.x() + expected[i].xMin * placement.scale, 1.0)
            << words[i].text.toStdString();
        EXPECT_NEAR(words[i].yMin, placement.offset.y() + expected[i].yMin * placement.scale, 1.0)
            << words[i].text.toStdString();
        EXPECT_NEAR(words[i].xMax, placement.offset.x() + expected[i].xMax * placement.scale, 1.0)
            << words[i].text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Papers, PrintedPaper,
    ::testing::Values(PrintedPaperCase{"A4", QPageSize::A4, QPageLayout::Portrait},
                      PrintedPaperCase{"Letter", QPageSize::Letter, QPageLayout::Portrait},
                      PrintedPaperCase{"A4Landscape", QPageSize::A4, QPageLayout::Landscape},
                      PrintedPaperCase{"A3", QPageSize::A3, QPageLayout::Portrait}),
    testsupport::CaseName{});

// ---------------------------------------------------------------------------------------------------
// Printing prepared pages as the print dialog leaves the printer. A PDF printer stands in for paper;
// its pages are recognised by their text: T the first page (title), S the second (totals).

struct PrintCase {
    const char* name;
    QPrinter::PrintRange range;
    int from;
    int to;
    int currentPage;
    int copies;
    bool collate;
    const char* expected;
};

class PrintPages : public ::testing::TestWithParam<PrintCase> {};

TEST_P(PrintPages, PrintsTheChosenPagesAndCopies) {
    const PrintCase& c = GetParam();
    const PreparedPages pages = print::BuildMaterialsPages(testsupport::NumberedRows(60), ',');
    ASSERT_EQ(pages.size(), 2u);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("printed.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPrintRange(c.range);
    printer.setFromTo(c.from, c.to);
    printer.setCopyCount(c.copies);
    printer.setCollateCopies(c.collate);
    ASSERT_TRUE(print::PrintPreparedPages(printer, pages, c.currentPage));

    const QString info = testsupport::RunPoppler(QStringLiteral("pdfinfo"), {file});
    const auto pagesMatch = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    ASSERT_TRUE(pagesMatch.hasMatch()) << info.toStdString();
    const int printed = pagesMatch.captured(1).toInt();
    std::string sequence;
    for (int p = 1; p <= printed; ++p) {
        const QString n = QString::number(p);
        const QString text = testsupport::RunPoppler(
            QStringLiteral("pdftotext"),
            {QStringLiteral("-f"), n, QStringLiteral("-l"), n, file, QStringLiteral("-")});
        sequence += text.contains(QStringLiteral("Стоимость материалов")) ? 'T'
                    : text.contains(QStringLiteral("Итого:"))             ? 'S'
                                                                          : '?';
    }
    EXPECT_EQ(sequence, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Dialog, PrintPages,
    ::testing::Values(PrintCase{"AllPages", QPrinter::AllPages, 0, 0, 0, 1, true, "TS"},
                      PrintCase{"RangeOfTheSecond", QPrinter::PageRange, 2, 2, 0, 1, true, "S"},
                      PrintCase{"RangeOfBoth", QPrinter::PageRange, 1, 2, 0, 1, true, "TS"},
                      PrintCase{"RangePastTheEnd", QPrinter::PageRange, 2, 9, 0, 1, true, "S"},
                      PrintCase{"CurrentFirst", QPrinter::CurrentPage, 0, 0, 0, 1, true, "T"},
                      PrintCase{"CurrentSecond", QPrinter::CurrentPage, 0, 0, 1, 1, true, "S"},
                      PrintCase{"TwoCopiesCollated", QPrinter::AllPages, 0, 0, 0, 2, true, "TSTS"},
                      PrintCase{"TwoCopiesUncollated", QPrinter::AllPages, 0, 0, 0, 2, false, "TTSS"}),
    testsupport::CaseName{});

} // namespace
