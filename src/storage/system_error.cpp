#include "storage/system_error.h"

#include <cerrno>
#include <cstring>
#include <iterator>

namespace storage {

namespace {

struct Reason {
    int error;
    const char* text;
};

// The reasons a file operation meets in practice: local disks, memory sticks, network shares.
const Reason kReasons[] = {
    {EACCES, "нет прав доступа"},
    {EPERM, "операция не разрешена"},
    {ENOENT, "нет такого файла или папки"},
    {ENOTDIR, "часть пути не является папкой"},
    {EISDIR, "это папка, а не файл"},
    {EEXIST, "файл с таким именем уже есть"},
    {ENOTEMPTY, "папка не пуста"},
    {ENOSPC, "нет места на диске"},
    {EROFS, "диск доступен только для чтения"},
    {EIO, "ошибка ввода-вывода"},
    {EFBIG, "файл слишком велик"},
    {ENAMETOOLONG, "слишком длинное имя файла"},
    {EMFILE, "открыто слишком много файлов"},
    {ENFILE, "открыто слишком много файлов"},
    {ENOMEM, "недостаточно памяти"},
    {EBUSY, "файл или устройство занято"},
    {EXDEV, "файл нельзя перенести на другой диск"},
    {EINVAL, "недопустимая операция для этого файла"},
    {ENXIO, "нет такого устройства"},
    {ENODEV, "нет такого устройства"},
    {EAGAIN, "ресурс временно недоступен"},
    {EINTR, "операция прервана"},
    {EPIPE, "канал закрыт читающей стороной"},
    {ESPIPE, "в этом файле нельзя перейти к другому месту"},
    {EMLINK, "слишком много ссылок на файл"},
    {EBADF, "файл не открыт для этой операции"},
    {ENOLCK, "нет свободных блокировок файлов"},
    {ETIMEDOUT, "истекло время ожидания"},
#ifdef ENOTSUP
    {ENOTSUP, "операция не поддерживается файловой системой"},
#endif
#if defined(EOPNOTSUPP) && (!defined(ENOTSUP) || EOPNOTSUPP != ENOTSUP)
    {EOPNOTSUPP, "операция не поддерживается файловой системой"},
#endif
#ifdef ELOOP
    {ELOOP, "слишком много символических ссылок в пути"},
#endif
#ifdef ETXTBSY
    {ETXTBSY, "файл занят"},
#endif
#ifdef EDQUOT
    {EDQUOT, "превышена дисковая квота"},
#endif
#ifdef ESTALE
    {ESTALE, "файл на сетевом диске больше недоступен"},
#endif
#ifdef EHOSTDOWN
    {EHOSTDOWN, "компьютер с сетевым диском недоступен"},
#endif
#ifdef EHOSTUNREACH
    {EHOSTUNREACH, "компьютер с сетевым диском недоступен"},
#endif
#ifdef ENETDOWN
    {ENETDOWN, "сеть недоступна"},
#endif
#ifdef ENETUNREACH
    {ENETUNREACH, "сеть недоступна"},
#endif
#ifdef ECONNRESET
    {ECONNRESET, "соединение с сетевым диском прервано"},
#endif
};

// The texts Qt gives in its own words (in English whatever the system's language) for a few errno
// values; any other is the C library's strerror().
const Reason kQtWords[] = {
    {EACCES, "Permission denied"},
    {EMFILE, "Too many open files"},
    {ENOENT, "No such file or directory"},
    {ENOSPC, "No space left on device"},
};

// Largest errno value looked for in a text; the systems the program runs on stay well below.
constexpr int kHighestErrno = 200;

// The errno value whose wording `text` is; 0 when it is none.
int ErrorWorded(const QString& text) {
    if (text.isEmpty())
        return 0;
    for (const Reason& words : kQtWords)
        if (text == QLatin1String(words.text))
            return words.error;
    for (int error = 1; error <= kHighestErrno; ++error)
        if (text == QString::fromLocal8Bit(std::strerror(error)))
            return error;
    return 0;
}

const char* KnownReason(int error) {
    for (const Reason& reason : kReasons)
        if (reason.error == error)
            return reason.text;
    return nullptr;
}

// What failed, when the system's reason is unknown.
QString WhatFailed(QFileDevice::FileError error) {
    switch (error) {
    case QFileDevice::NoError:
        break;
    case QFileDevice::ReadError:
        return QStringLiteral("ошибка чтения");
    case QFileDevice::WriteError:
        return QStringLiteral("ошибка записи");
    case QFileDevice::FatalError:
        return QStringLiteral("неустранимая ошибка");
    case QFileDevice::ResourceError:
        return QStringLiteral("недостаточно ресурсов системы");
    case QFileDevice::OpenError:
        return QStringLiteral("файл не открывается");
    case QFileDevice::AbortError:
        return QStringLiteral("операция прервана");
    case QFileDevice::TimeOutError:
        return QStringLiteral("истекло время ожидания");
    case QFileDevice::RemoveError:
        return QStringLiteral("файл не удаляется");
    case QFileDevice::RenameError:
        return QStringLiteral("файл не переименовывается");
    case QFileDevice::PositionError:
        return QStringLiteral("ошибка перехода к месту в файле");
    case QFileDevice::ResizeError:
        return QStringLiteral("размер файла не меняется");
    case QFileDevice::PermissionsError:
        return QStringLiteral("права доступа к файлу не меняются");
    case QFileDevice::CopyError:
        return QStringLiteral("файл не копируется");
    case QFileDevice::UnspecifiedError:
        break;
    }
    return QStringLiteral("неизвестная ошибка");
}

} // namespace

QString SystemErrorText(int error) {
    if (const char* reason = KnownReason(error))
        return QString::fromUtf8(reason);
    return QStringLiteral("системная ошибка %1").arg(error);
}

QString FileErrorText(const QFileDevice& file) {
    const QString text = file.errorString();
    if (const int error = ErrorWorded(text); error != 0 && KnownReason(error) != nullptr)
        return SystemErrorText(error);
    // Qt's own words where no system call failed.
    if (text == QLatin1String("file to open is a directory"))
        return SystemErrorText(EISDIR);
    if (text == QLatin1String("Destination file exists"))
        return SystemErrorText(EEXIST);
#ifdef Q_OS_WIN
    // Windows words its reasons in its own language, which on a Russian system is Russian.
    if (!text.isEmpty() && text != QLatin1String("Unknown error"))
        return text;
#endif
    return WhatFailed(file.error());
}

} // namespace storage
