/*
 * Chooses how a written PDF leaves the program: the platform's mail program first, the file
 * manager when that fails, and a message naming the saved file when neither starts.
 */
#include "print/send_document.h"
#include "print/send_document_platform.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace print {

QString EmailIn(const QString& text) {
    static const QRegularExpression email(QStringLiteral("[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}"));
    // An empty string when nothing matches, since the text captured by a failed match is empty;
    // only the first address in the text is taken.
    return email.match(text).captured();
}

QString ShownInFileManagerText(const QString& pdfFile) {
    return QStringLiteral("Почтовая программа не настроена. Смета сохранена в файл\n%1\nи показана в папке: "
                          "перетащите файл в письмо или в мессенджер.")
        .arg(QDir::toNativeSeparators(pdfFile));
}

SendOutcome SendDocument(const QString& pdfFile, const QString& address, const QString& subject) {
    // With an address the text reads "письмо на адрес X с приложенной…"; without one that part is
    // dropped, the inserted piece carrying its own trailing space.
    if (platform::OpenMailProgram(pdfFile, address, subject))
        return {SendWay::MailProgram,
                QStringLiteral("Открыта почтовая программа: письмо %1с приложенной сметой\n%2")
                    .arg(address.isEmpty() ? QString() : QStringLiteral("на адрес %1 ").arg(address),
                         QDir::toNativeSeparators(pdfFile))};
    if (platform::ShowInFileManager(pdfFile))
        return {SendWay::FileManager, ShownInFileManagerText(pdfFile)};
    return {SendWay::Failed,
            QStringLiteral("Не удалось открыть ни почтовую программу, ни папку. Смета сохранена в "
                           "файл\n%1")
                .arg(QDir::toNativeSeparators(pdfFile))};
}

} // namespace print
