// «Отправить...» and «Реквизиты мастерской» in the book: the estimate written as a PDF beside the quote
// and handed to the mail program (a stand-in xdg-email that records its arguments), or the folder shown
// where there is no mail program, the user told which; the workshop's details entered in their dialog,
// stored in the book's folder and printed at the top of the estimate; without them, the estimate has no
// workshop's block.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

#include "model/shop_lists.h"
#include "quotebook/quote_book.h"
#include "quotebook/quote_commands.h"
#include "quotebook/quote_send.h"
#include "quotebook/workshop_details_dialog.h"
#include "storage/form_storage.h"
#include "support/poppler.h"
#include "support/quote_book_fixture.h"
#include "support/stand_in_tools.h"

namespace {

using shell::QuoteBook;
using testsupport::ModalAnswer;

class QuoteSendTest : public testsupport::QuoteBookFixture {
  protected:
    // A quote of the roof example for «Фёдоров», «Гранта», selected in the book.
    QuoteBook* SavedQuote() {
        Open();
        RoofExample();
        QuoteBook* book = Book();
        SaveThroughTheBook(book, QStringLiteral("Фёдоров"), QStringLiteral("Гранта"));
        WaitForTheList();
        // EXPECT rather than ASSERT, so with no quote saved value(0) gives an empty path and the
        // later steps fail on their own.
        EXPECT_EQ(QuoteFiles().size(), 1);
        book->Select(QuoteFiles().value(0));
        return book;
    }

    // Clicks «Отправить...» and gives the text of the message the user is shown.
    QString Send(QuoteBook* book) {
        QString told;
        // Answers the next modal window: it must be a QMessageBox named SendOutcome, its text is
        // kept, and accepting it lets the click return. The ASSERT inside the lambda leaves only
        // the lambda, not the test.
        ModalAnswer answer([&told](QWidget* window) {
            auto* box = qobject_cast<QMessageBox*>(window);
            ASSERT_NE(box, nullptr) << window->metaObject()->className();
            EXPECT_EQ(box->objectName(), QStringLiteral("SendOutcome"));
            told = box->text();
            box->accept();
        });
        Click(book, "BuSendQuote");
        EXPECT_TRUE(answer.Answered());
        return told;
    }

    QString PdfText(const QString& pdf) {
        return testsupport::RunPoppler(QStringLiteral("pdftotext"),
                                       {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    }
};

TEST_F(QuoteSendTest, TheEstimateGoesBesideTheQuoteAndIntoTheMailProgram) {
    QuoteBook* book = SavedQuote();
    const QString quote = QuoteFiles().value(0);
    // The PDF takes the quote's folder and its name without the last suffix: a quote "a.b.q"
    // expects "a.b.pdf".
    const QString pdf = QFileInfo(quote).absolutePath() + QLatin1Char('/') +
                        QFileInfo(quote).completeBaseName() + QStringLiteral(".pdf");
    QStringList arguments;
    QString told;
    {
        testsupport::StandInTools tools;
        tools.Add(QStringLiteral("xdg-email"));
        tools.Add(QStringLiteral("xdg-open"));
        told = Send(book);
        arguments = tools.Arguments(QStringLiteral("xdg-email"));
        // A mail program that starts means the folder is not opened as well.
        EXPECT_TRUE(tools.Arguments(QStringLiteral("xdg-open")).isEmpty());
    }
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join('\n').toStdString();
    // The expected order is --utf8, then --subject with the number from ThisYear(1) and the car,
    // then --attach with the PDF path.
    EXPECT_EQ(arguments, (QStringList{QStringLiteral("--utf8"), QStringLiteral("--subject"),
                                      QStringLiteral("Смета № %1 от 13.12.2026, Гранта").arg(ThisYear(1)),
                                      QStringLiteral("--attach"), pdf}));
    EXPECT_TRUE(told.startsWith(QStringLiteral("Открыта почтовая программа"))) << told.toStdString();
    ASSERT_TRUE(QFile::exists(pdf));
    const QString page = PdfText(pdf);
    EXPECT_TRUE(page.contains(QStringLiteral("Смета № %1 от 13.12.2026").arg(ThisYear(1))))
        << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("лист 1 из 1"))) << page.toStdString();
    // Writing the PDF into the book's folder must not add a row: the list still holds only the one
    // quote.
    EXPECT_EQ(book->List()->model()->rowCount(), 1) << "the PDF is no quote of the book";
}

TEST_F(QuoteSendTest, WithoutAMailProgramTheFolderIsShownAndTheUserTold) {
    QuoteBook* book = SavedQuote();
    const QString quote = QuoteFiles().value(0);
    testsupport::StandInTools tools;
    tools.Add(QStringLiteral("xdg-email"), 3); // no mail program found
    tools.Add(QStringLiteral("xdg-open"));
    const QString told = Send(book);
    EXPECT_TRUE(told.startsWith(QStringLiteral("Почтовая программа не настроена"))) << told.toStdString();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !tools.Arguments(QStringLiteral("xdg-open")).isEmpty(); }, 10000));
    // The folder shown is the quote's own folder, given as the only argument.
    EXPECT_EQ(tools.Arguments(QStringLiteral("xdg-open")), QStringList{QFileInfo(quote).absolutePath()});
}

TEST_F(QuoteSendTest, TheDetailsEnteredHeadTheEstimate) {
    QuoteBook* book = SavedQuote();
    const QString logo = m_config.Path() + QStringLiteral("/logo.png");
    QImage picture(120, 60, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    // The 120×60 blue picture must really be written, or TakeLogo below would be testing a missing
    // file.
    ASSERT_TRUE(picture.save(logo, "PNG"));

    ModalAnswer fill([&](QWidget* window) {
        auto* dialog = qobject_cast<shell::WorkshopDetailsDialog*>(window);
        ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
        testsupport::Child<QLineEdit>(dialog, "WorkshopName")->setText(QStringLiteral("ООО «Тихий салон»"));
        testsupport::Child<QLineEdit>(dialog, "WorkshopInn")->setText(QStringLiteral("6670123456"));
        testsupport::Child<QPlainTextEdit>(dialog, "WorkshopOtherLines")
            ->setPlainText(QStringLiteral("ОГРН 1166658012345\n\nБИК 046577000"));
        testsupport::Child<QLineEdit>(dialog, "WorkshopSigner")->setText(QStringLiteral("Мастер Соколов"));
        // Index 1 of the VAT choice is the one stored as VatMode::Included and printed as "В том
        // числе НДС 20 %".
        testsupport::Child<QComboBox>(dialog, "WorkshopVat")->setCurrentIndex(1);
        // Five valid days put the validity line's date five days after the estimate's own date.
        testsupport::Child<QSpinBox>(dialog, "WorkshopValidDays")->setValue(5);
        EXPECT_TRUE(dialog->TakeLogo(logo));
        dialog->accept();
    });
    Click(book, "BuWorkshopDetails");
    ASSERT_TRUE(fill.Answered());
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join('\n').toStdString();

    storage::FormStorage seat;
    // Reads through a fresh ShopLists on the book's folder, so the check covers what was stored,
    // not what the dialog still holds.
    const model::WorkshopDetails stored = model::ShopLists(m_folder, seat).Details();
    EXPECT_EQ(stored.name, QStringLiteral("ООО «Тихий салон»"));
    EXPECT_EQ(stored.otherLines,
              (QStringList{QStringLiteral("ОГРН 1166658012345"), QStringLiteral("БИК 046577000")}));
    EXPECT_EQ(stored.vat, model::VatMode::Included);
    // The logo's content is not compared, only that TakeLogo left something stored.
    EXPECT_FALSE(stored.logo.isEmpty());

    const QString pdf = m_config.Path() + QStringLiteral("/quote.pdf");
    ASSERT_TRUE(shell::WriteQuotePdf(m_form->Session(), QuoteFiles().value(0), pdf))
        << m_errors.join('\n').toStdString();
    const QString page = PdfText(pdf);
    EXPECT_TRUE(page.contains(QStringLiteral("ООО «Тихий салон»"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("ИНН 6670123456"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("В том числе НДС 20 %"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("Смета действительна до 18.12.2026"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("Мастер Соколов"))) << page.toStdString();
    // The workshop's name comes before the estimate's title on the page, so the details head it.
    EXPECT_LT(page.indexOf(QStringLiteral("Тихий салон")), page.indexOf(QStringLiteral("Смета №")));

    // Another seat's dialog shows them as stored.
    shell::WorkshopDetailsDialog again(m_folder);
    // A dialog built only from the folder shows the same values, the logo included.
    EXPECT_EQ(again.Shown(), stored);
}

TEST_F(QuoteSendTest, NoDetailsEnteredNoWorkshopBlock) {
    SavedQuote();
    const QString pdf = m_config.Path() + QStringLiteral("/quote.pdf");
    ASSERT_TRUE(shell::WriteQuotePdf(m_form->Session(), QuoteFiles().value(0), pdf))
        << m_errors.join('\n').toStdString();
    const QString page = PdfText(pdf);
    // Without details the title is the first text on the page, after trimming pdftotext's leading
    // whitespace.
    EXPECT_TRUE(page.trimmed().startsWith(QStringLiteral("Смета № %1 от 13.12.2026").arg(ThisYear(1))))
        << page.toStdString();
    EXPECT_FALSE(page.contains(QStringLiteral("ИНН"))) << page.toStdString();
    // With no VAT mode stored, the estimate prints "Без НДС".
    EXPECT_TRUE(page.contains(QStringLiteral("Без НДС"))) << page.toStdString();
}

TEST_F(QuoteSendTest, APictureThatIsNoLogoIsRefusedAndSaid) {
    SavedQuote();
    const QString notPicture = m_config.Path() + QStringLiteral("/logo.png");
    QFile file(notPicture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file has a picture's suffix but bytes that are no image.
    file.write("not a picture");
    file.close();
    shell::WorkshopDetailsDialog dialog(m_folder);
    EXPECT_FALSE(dialog.TakeLogo(notPicture));
    // The refusal is reported once through the error channel the fixture collects.
    ASSERT_EQ(m_errors.size(), 1);
    EXPECT_TRUE(m_errors[0].contains(QStringLiteral("не является рисунком PNG или JPEG")))
        << m_errors[0].toStdString();
    // A refused file leaves the dialog's logo empty.
    EXPECT_TRUE(dialog.Shown().logo.isEmpty());
}

} // namespace
