#pragma once
// What sending a document takes from the system (send_document_posix.cpp, send_document_windows.cpp):
// SendDocument (send_document.cpp) tries them in turn.

#include <QString>

namespace print::platform {

// Opens the user's mail program with a letter to `address` (may be empty) about `subject`, `pdfFile`
// attached; false when there is none to open.
bool OpenMailProgram(const QString& pdfFile, const QString& address, const QString& subject);
// Shows `pdfFile` selected in the file manager (its folder at least); false when nothing could be shown.
bool ShowInFileManager(const QString& pdfFile);

} // namespace print::platform
