// Sending on Linux: xdg-email, the freedesktop tool that opens the user's mail program with a letter;
// without it (or when it finds no mail program) the file manager's ShowItems over D-Bus, and xdg-open
// of the folder where no file manager answers.

#include "print/send_document.h"
#include "print/send_document_platform.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace print {

namespace {

// How long xdg-email may take to hand the letter over. A mail program it starts itself may keep it
// waiting longer: still running then counts as the letter opened, and it is left to run.
constexpr int kMailStartMs = 20000;

} // namespace

namespace platform {

bool OpenMailProgram(const QString& pdfFile, const QString& address, const QString& subject) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (tool.isEmpty())
        return false;
    QStringList args{QStringLiteral("--utf8"), QStringLiteral("--subject"), subject,
                     QStringLiteral("--attach"), pdfFile};
    if (!address.isEmpty())
        args << address;
    auto* process = new QProcess;
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(tool, args);
    if (!process->waitForStarted()) {
        process->deleteLater();
        return false;
    }
    if (!process->waitForFinished(kMailStartMs))
        return true; // the mail program is open and keeps it waiting; it deletes itself when done
    // xdg-email: 0 done; 3 no mail program found, 4 the action failed.
    return process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
}

bool ShowInFileManager(const QString& pdfFile) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(pdfFile).toString()} << QString();
        const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
    }
    const QString open = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    return !open.isEmpty() && QProcess::startDetached(open, {QFileInfo(pdfFile).absolutePath()});
}

} // namespace platform

} // namespace print
