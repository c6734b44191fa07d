#pragma once
// Sending a PDF the program wrote: the user's mail program opened with the file attached (and the
// customer's address when it is known), or, where no mail program is set up, the file shown selected in
// the file manager, so that it can be dragged into a messenger. What differs between the systems sits
// behind this one function: on Linux `xdg-email --attach` and the desktop's file manager (its
// org.freedesktop.FileManager1 ShowItems call, `xdg-open` of the folder when there is none); on Windows
// the system's mail interface (MAPI) and Explorer.

#include <QString>

namespace print {

enum class SendWay {
    MailProgram, // the mail program has the letter with the file attached
    FileManager, // no mail program: the file is shown in the file manager
    Failed,      // neither could be started
};

struct SendOutcome {
    SendWay way = SendWay::Failed;
    QString message; // what the user is told, in Russian
};

// Sends `pdfFile` (an existing file) to `address` (may be empty) with `subject`.
SendOutcome SendDocument(const QString& pdfFile, const QString& address, const QString& subject);

// The first e-mail address written in `text` ("+7 900 …, ivanov@mail.ru"); empty when there is none.
QString EmailIn(const QString& text);

// The message when the file was shown in the file manager, shared by both systems.
QString ShownInFileManagerText(const QString& pdfFile);

} // namespace print
