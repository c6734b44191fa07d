// Sending on Windows: the system's mail interface (Simple MAPI's MAPISendMailW, which hands the letter
// to the mail program set as the default, with its window for the user to finish it); without one,
// Explorer with the file selected.
//
// The Unicode call is looked up in MAPI32.DLL when sending (there is no import library for it, and a
// system without a mail program may lack it); its structures are declared here as the system documents
// them, since not every mapi.h carries the Unicode ones.

#include "print/send_document.h"
#include "print/send_document_platform.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <windows.h>

#include <string>
#include <vector>

namespace print {

namespace {

struct RecipientW {
    ULONG ulReserved;
    ULONG ulRecipClass;
    PWSTR lpszName;
    PWSTR lpszAddress;
    ULONG ulEIDSize;
    PVOID lpEntryID;
};

struct AttachmentW {
    ULONG ulReserved;
    ULONG flFlags;
    ULONG nPosition;
    PWSTR lpszPathName;
    PWSTR lpszFileName;
    PVOID lpFileType;
};

struct MessageW {
    ULONG ulReserved;
    PWSTR lpszSubject;
    PWSTR lpszNoteText;
    PWSTR lpszMessageType;
    PWSTR lpszDateReceived;
    PWSTR lpszConversationID;
    ULONG flFlags;
    RecipientW* lpOriginator;
    ULONG nRecipCount;
    RecipientW* lpRecips;
    ULONG nFileCount;
    AttachmentW* lpFiles;
};

using SendMailW = ULONG(WINAPI*)(ULONG_PTR session, ULONG_PTR uiParam, MessageW* message, ULONG flags,
                                 ULONG reserved);

constexpr ULONG kMapiTo = 1;
constexpr ULONG kMapiLogonUi = 0x1;
constexpr ULONG kMapiDialog = 0x8;
constexpr ULONG kSuccess = 0;
constexpr ULONG kUserAbort = 1;

std::wstring Wide(const QString& text) {
    return text.toStdWString();
}

// Whether the letter was handed to the mail program (the user may still close it unsent).
} // namespace

namespace platform {

bool OpenMailProgram(const QString& pdfFile, const QString& address, const QString& subject) {
    HMODULE mapi = LoadLibraryW(L"MAPI32.DLL");
    if (mapi == nullptr)
        return false;
    const auto send =
        reinterpret_cast<SendMailW>(reinterpret_cast<void*>(GetProcAddress(mapi, "MAPISendMailW")));
    if (send == nullptr) {
        FreeLibrary(mapi);
        return false;
    }
    std::wstring path = Wide(QDir::toNativeSeparators(QFileInfo(pdfFile).absoluteFilePath()));
    std::wstring name = Wide(QFileInfo(pdfFile).fileName());
    std::wstring title = Wide(subject);
    std::wstring to = Wide(QStringLiteral("SMTP:") + address);
    std::wstring toName = Wide(address);
    AttachmentW file{0, 0, static_cast<ULONG>(-1), path.data(), name.data(), nullptr};
    RecipientW recipient{0, kMapiTo, toName.data(), to.data(), 0, nullptr};
    MessageW message{};
    message.lpszSubject = title.data();
    message.nFileCount = 1;
    message.lpFiles = &file;
    if (!address.isEmpty()) {
        message.nRecipCount = 1;
        message.lpRecips = &recipient;
    }
    const ULONG result = send(0, 0, &message, kMapiLogonUi | kMapiDialog, 0);
    FreeLibrary(mapi);
    return result == kSuccess || result == kUserAbort;
}

bool ShowInFileManager(const QString& pdfFile) {
    QProcess explorer;
    explorer.setProgram(QStringLiteral("explorer.exe"));
    // Explorer reads "/select," and the quoted name as one argument of its own syntax.
    explorer.setNativeArguments(QStringLiteral("/select,\"%1\"").arg(QDir::toNativeSeparators(pdfFile)));
    return explorer.startDetached();
}

} // namespace platform

} // namespace print
