/*
 * Messages on stderr, prefixed with the program name and sent as UTF-8, and checked writes to
 * standard output, for the raschet-sheet commands.
 */
#include "tools/command_output.h"

#include <cerrno>
#include <cstdio>

#include "storage/system_error.h"

namespace tools {

void Say(const QString& message) {
    std::fprintf(stderr, "raschet-sheet: %s\n", message.toUtf8().constData());
}

int UsageError(const QString& message) {
    Say(message);
    std::fputs("Справка: raschet-sheet --help\n", stderr);
    return kExitUsage;
}

bool WriteStandardOutput(const QByteArray& data) {
    const auto size = static_cast<std::size_t>(data.size());
    if (std::fwrite(data.constData(), 1, size, stdout) != size || std::fflush(stdout) != 0) {
        // errno is read right after the failing call, before Say's own writes to stderr can change
        // it.
        const int error = errno;
        Say(QStringLiteral("не удается записать в стандартный вывод: %1")
                .arg(storage::SystemErrorText(error)));
        return false;
    }
    return true;
}

} // namespace tools
