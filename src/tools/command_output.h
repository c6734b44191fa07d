#pragma once
// What raschet-sheet's commands share: the exit codes and the ways out, messages on stderr and
// whatever goes to standard output.

#include <QByteArray>
#include <QString>

namespace tools {

constexpr int kExitDone = 0;
constexpr int kExitConversion = 1; // a stored dimension is no number
constexpr int kExitUsage = 2;     // a bad option; a file that cannot be read, is damaged or cannot be written
constexpr int kExitOutput = 3;    // standard output cannot be written
constexpr int kExitPriceList = 4; // a price list that cannot be used as it is: nothing applied

// "raschet-sheet: message" on stderr.
void Say(const QString& message);

// The message and where the options are told; returns kExitUsage.
int UsageError(const QString& message);

// Writes and flushes at once, so that a failure (a full disk, a reader that went away) is seen and
// reported rather than lost at exit. False, with the message said, when it fails.
bool WriteStandardOutput(const QByteArray& data);

} // namespace tools
