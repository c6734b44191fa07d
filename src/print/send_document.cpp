#include "print/send_document.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace print {

QString EmailIn(const QString& text) {
    static const QRegularExpression email(QStringLiteral("[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}"));
    return email.match(text).captured();
}

QString ShownInFileManagerText(const QString& pdfFile) {
    return QStringLiteral("Почтовая программа не настроена. Смета сохранена в файл\n%1\nи показана в папке: "
                          "перетащите файл в письмо или в мессенджер.")
        .arg(QDir::toNativeSeparators(pdfFile));
}

} // namespace print
