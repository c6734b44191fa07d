#pragma once
// The system's reasons a file could not be opened, read or written, told in Russian. Qt and the C
// library give them as the system words them, which on most machines is English («Permission
// denied»); every message of the program is Russian, so the reasons it knows are worded here, and
// one it does not know is named by what failed (reading, writing, ...). The messages that use these
// name the file themselves.

#include <QFileDevice>
#include <QString>

namespace storage {

// The reason of a failed system call, from its errno value («нет прав доступа»).
QString SystemErrorText(int error);

// The reason of the last failure of `file` (its errorString(), as Qt gave it).
QString FileErrorText(const QFileDevice& file);

} // namespace storage
