/*
 * Turns system error codes and Qt's file error texts into Russian reasons. SystemErrorText maps an
 * errno value through the kReasons table. FileErrorText works from the text Qt left in
 * errorString(). It recovers the code by comparing that text with Qt's wording of each known code:
 * Windows codes on Windows, errno values from 1 to kHighestErrno elsewhere. After that it tries
 * Qt's own fixed phrases, then the system's text on Windows, and last it describes the failed
 * operation from file.error().
 */
#include "storage/system_error.h"

#include <cerrno>

namespace storage {

namespace {

// One table entry: a code and the Russian reason shown for it.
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
#ifdef ETIMEDOUT
    {ETIMEDOUT, "истекло время ожидания"},
#endif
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

#ifdef Q_OS_WIN
// Windows' own codes (winerror.h) of the reasons above, as its file calls report them.
const Reason kWindowsReasons[] = {
    {2, "нет такого файла или папки"},                   // ERROR_FILE_NOT_FOUND
    {3, "нет такого файла или папки"},                   // ERROR_PATH_NOT_FOUND
    {4, "открыто слишком много файлов"},                 // ERROR_TOO_MANY_OPEN_FILES
    {5, "нет прав доступа"},                             // ERROR_ACCESS_DENIED
    {8, "недостаточно памяти"},                          // ERROR_NOT_ENOUGH_MEMORY
    {14, "недостаточно памяти"},                         // ERROR_OUTOFMEMORY
    {17, "файл нельзя перенести на другой диск"},        // ERROR_NOT_SAME_DEVICE
    {19, "диск защищен от записи"},                      // ERROR_WRITE_PROTECT
    {21, "устройство не готово"},                        // ERROR_NOT_READY
    {32, "файл занят другой программой"},                // ERROR_SHARING_VIOLATION
    {33, "часть файла заблокирована другой программой"}, // ERROR_LOCK_VIOLATION
    {39, "нет места на диске"},                          // ERROR_HANDLE_DISK_FULL
    {53, "сетевой путь не найден"},                      // ERROR_BAD_NETPATH
    {59, "ошибка сети"},                                 // ERROR_UNEXP_NET_ERR
    {64, "сетевой диск больше недоступен"},              // ERROR_NETNAME_DELETED
    {67, "сетевая папка не найдена"},                    // ERROR_BAD_NET_NAME
    {80, "файл с таким именем уже есть"},                // ERROR_FILE_EXISTS
    {112, "нет места на диске"},                         // ERROR_DISK_FULL
    {123, "недопустимое имя файла"},                     // ERROR_INVALID_NAME
    {145, "папка не пуста"},                             // ERROR_DIR_NOT_EMPTY
    {183, "файл с таким именем уже есть"},               // ERROR_ALREADY_EXISTS
    {206, "слишком длинное имя файла"},                  // ERROR_FILENAME_EXCED_RANGE
    {267, "это папка, а не файл"},                       // ERROR_DIRECTORY
    {1224, "файл открыт другой программой"},             // ERROR_USER_MAPPED_FILE
    {1921, "слишком много символических ссылок в пути"}, // ERROR_CANT_RESOLVE_FILENAME
};
#endif

// A linear search in table order, where the first matching entry wins. A code missing from the
// table gives null, which SystemErrorText turns into a numbered message. The preprocessor guards
// list EOPNOTSUPP only when its value differs from ENOTSUP.
const char* KnownReason(int error) {
    for (const Reason& reason : kReasons)
        if (reason.error == error)
            return reason.text;
    return nullptr;
}

// Largest errno value looked for in a text; the systems the program runs on stay well below.
constexpr int kHighestErrno = 200;

// The reason whose wording `text` is, as Qt words the system's codes (qt_error_string: a few in
// Qt's own English, the rest as the system gives them); nothing when it is none known here.
const char* ReasonWorded(const QString& text) {
    // An empty text matches no reason, and returning early skips the formatting loop.
    if (text.isEmpty())
        return nullptr;
#ifdef Q_OS_WIN
    // Only the Windows codes are tried here, because Qt's file calls on Windows report Windows
    // codes; errno values are never compared on this path.
    for (const Reason& reason : kWindowsReasons)
        if (text == qt_error_string(reason.error))
            return reason.text;
    return nullptr;
#else
    // Each errno value is formatted by qt_error_string and compared as a whole string. The first
    // match is then looked up in kReasons, so a match that is not in the table still gives
    // nothing. Example: a text equal to qt_error_string(ENOSPC) gives the no-space reason.
    for (int error = 1; error <= kHighestErrno; ++error)
        if (text == qt_error_string(error))
            return KnownReason(error);
    return nullptr;
#endif
}

// What failed, when the system's reason is unknown.
QString WhatFailed(QFileDevice::FileError error) {
    // NoError and UnspecifiedError break out to the generic unknown-error text; every other
    // enumerator names the operation that failed.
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

// A code not in the table, for example 9999, gives the generic system-error message with that
// number in it.
QString SystemErrorText(int error) {
    if (const char* reason = KnownReason(error))
        return QString::fromUtf8(reason);
    return QStringLiteral("системная ошибка %1").arg(error);
}

// The order matters: known system wording first, then Qt's own English phrases, then on Windows
// the system text itself, and only then the operation taken from error().
QString FileErrorText(const QFileDevice& file) {
    const QString text = file.errorString();
    if (const char* reason = ReasonWorded(text))
        return QString::fromUtf8(reason);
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
    // Reached with an empty or unmatched text on other systems, and on Windows with an empty text
    // or "Unknown error".
    return WhatFailed(file.error());
}

} // namespace storage
