// Sending a PDF: the mail program through xdg-email with the file attached and the address when known;
// where xdg-email is missing or finds no mail program, the folder opened with xdg-open; neither: said.
// The tools are stand-ins that record their arguments (support/stand_in_tools.h).

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "print/send_document.h"
#include "support/cases.h"
#include "support/stand_in_tools.h"

namespace {

using testsupport::PrintTo;

struct SendCase {
    const char* name;
    int emailExit; // -1: no xdg-email
    bool open;     // an xdg-open
    const char* address;
    print::SendWay way;
};

class SendDocumentTable : public ::testing::TestWithParam<SendCase> {};

TEST_P(SendDocumentTable, TakesTheWayThereIs) {
    const SendCase& c = GetParam();
    QTemporaryDir folder;
    // The name holds spaces and Cyrillic letters, so the expected arguments check that the path
    // reaches the tools unchanged, as one argument.
    const QString pdf = folder.filePath(QStringLiteral("2026-015 Иванов - Лада Веста.pdf"));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4\n");
    file.close();

    testsupport::StandInTools tools;
    if (c.emailExit >= 0)
        tools.Add(QStringLiteral("xdg-email"), c.emailExit);
    if (c.open)
        tools.Add(QStringLiteral("xdg-open"));
    const QString subject = QStringLiteral("Смета № 2026-015 от 12.12.2026, Лада Веста");
    // An empty address arrives as an empty QString, the case where no address is known.
    const print::SendOutcome outcome = print::SendDocument(pdf, QString::fromUtf8(c.address), subject);
    EXPECT_EQ(outcome.way, c.way) << outcome.message.toStdString();

    if (c.emailExit >= 0) {
        QStringList expected{QStringLiteral("--utf8"), QStringLiteral("--subject"), subject,
                             QStringLiteral("--attach"), pdf};
        // The address is the last argument, after the attached file, and is left out entirely when
        // empty rather than passed as an empty string.
        if (*c.address != '\0')
            expected << QString::fromUtf8(c.address);
        EXPECT_EQ(tools.Arguments(QStringLiteral("xdg-email")), expected);
    }
    switch (c.way) {
    case print::SendWay::MailProgram:
        EXPECT_TRUE(outcome.message.startsWith(QStringLiteral("Открыта почтовая программа")))
            << outcome.message.toStdString();
        // Both mail-program cases install xdg-open too, so an empty record shows the folder is not
        // also opened once xdg-email succeeds.
        EXPECT_TRUE(tools.Arguments(QStringLiteral("xdg-open")).isEmpty());
        break;
    case print::SendWay::FileManager:
        // Started detached: its record comes in its own time.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return !tools.Arguments(QStringLiteral("xdg-open")).isEmpty(); }, 10000));
        // The folder holding the PDF is opened, not the PDF itself.
        EXPECT_EQ(tools.Arguments(QStringLiteral("xdg-open")), QStringList{folder.path()});
        EXPECT_TRUE(outcome.message.startsWith(QStringLiteral("Почтовая программа не настроена")));
        EXPECT_TRUE(outcome.message.contains(pdf));
        break;
    case print::SendWay::Failed:
        EXPECT_TRUE(outcome.message.contains(pdf)) << "the user learns where the file is";
        break;
    }
}

// Exit 0 gives MailProgram with or without an address; exit 3, or no xdg-email even with an
// address, gives FileManager; with neither tool the outcome is Failed, and only its message is
// checked.
INSTANTIATE_TEST_SUITE_P(
    Tools, SendDocumentTable,
    ::testing::Values(SendCase{"MailProgramWithAddress", 0, true, "ivanov@mail.ru",
                               print::SendWay::MailProgram},
                      SendCase{"MailProgramWithoutAddress", 0, true, "", print::SendWay::MailProgram},
                      SendCase{"NoMailProgramFound", 3, true, "", print::SendWay::FileManager},
                      SendCase{"NoXdgEmail", -1, true, "ivanov@mail.ru", print::SendWay::FileManager},
                      SendCase{"NeitherTool", -1, false, "", print::SendWay::Failed}),
    testsupport::CaseName{});

struct EmailCase {
    const char* name;
    const char* text;
    const char* email;
};

class EmailInTable : public ::testing::TestWithParam<EmailCase> {};

TEST_P(EmailInTable, FindsTheAddress) {
    EXPECT_EQ(print::EmailIn(QString::fromUtf8(GetParam().text)).toStdString(), GetParam().email);
}

// The address is picked out of surrounding text: a phone number before it is skipped, the
// sentence's closing period is not taken, and an at sign without a domain yields nothing.
INSTANTIATE_TEST_SUITE_P(
    Texts, EmailInTable,
    ::testing::Values(EmailCase{"Alone", "ivanov@mail.ru", "ivanov@mail.ru"},
                      EmailCase{"AfterAPhone", "+7 900 111-22-33, i.ivanov-77@ya.ru", "i.ivanov-77@ya.ru"},
                      EmailCase{"InANote", "Смету прислать на petrov@firma.example.", "petrov@firma.example"},
                      EmailCase{"PhoneOnly", "+7 900 111-22-33", ""},
                      EmailCase{"AtWithoutDomain", "встреча @ 10:00", ""}),
    testsupport::CaseName{});

} // namespace
