#pragma once
// Several copies of the program, on this computer or on others that share a folder over the network,
// take turns with a lock file (QLockFile) beside what they write: giving a quote's number and writing a
// quote hold the quote folder's lock, and storing the settings waits until nobody holds the lock Qt
// takes beside the settings file. Every wait is bounded; a lock that stays is reported to the user
// (StorageFault::Busy) instead of freezing the window.
//
// A lock is taken for one left behind, and removed, when its owner is known to be gone: a process of
// this computer that has ended (Qt's own rule), a lock older or newer than kLockStaleTime by its file's
// time (the owner on another computer cannot be asked; the program holds its locks for milliseconds,
// and a clock running ahead on one computer does not keep a lock alive), or an empty lock that stays
// empty (a program killed between making its lock and filling it). Locks are removed only through
// QLockFile, which refuses to remove a lock its owner still holds open.

#include <QString>

#include <chrono>
#include <memory>

class QLockFile;

namespace storage {

// How long a save waits for a lock another copy holds.
inline constexpr std::chrono::milliseconds kLockWait{3000};
// A lock whose file time is further than this from the clock is one left behind.
inline constexpr std::chrono::milliseconds kLockStaleTime{10000};
// An empty lock file that stays empty this long is one left behind.
inline constexpr std::chrono::milliseconds kEmptyLockGrace{300};
// The same on a network share: its client may show a lock just written as empty for as long as it
// keeps a file's size (FUSE and SMB clients: a second), and taking it over then would let two seats
// hold it at once.
inline constexpr std::chrono::milliseconds kEmptyLockGraceOnShare{2500};

// Whether `path` (an existing file or folder) is on a network share (NFS, SMB, a FUSE mount such as
// sshfs; a UNC path or a network drive on Windows).
bool OnNetworkShare(const QString& path);

// The quote folder's lock, held for the object's life. Throws StorageError: Busy when another copy
// holds it longer than `wait` or something that cannot be removed stands in the lock file's place;
// Inaccessible when the folder takes no lock file. Not recursive: one holder per folder and process.
class QuoteFolderLock {
  public:
    explicit QuoteFolderLock(const QString& folder, std::chrono::milliseconds wait = kLockWait);
    ~QuoteFolderLock();
    QuoteFolderLock(const QuoteFolderLock&) = delete;
    QuoteFolderLock& operator=(const QuoteFolderLock&) = delete;

    // The hidden lock file in `folder`.
    static QString LockFileName(const QString& folder);

  private:
    std::unique_ptr<QLockFile> m_lock;
};

// The name of this computer as QLockFile writes it into its locks: the host name, on Windows the
// computer's NetBIOS name (COMPUTERNAME), which is not the host name QSysInfo gives there.
QString LockHostName();

// Waits at most `wait` until the lock beside the settings file `settingsFile` (the one QSettings takes
// while it writes, "<file>.lock") is free, removing one left behind. Throws StorageError (Busy,
// Inaccessible) as QuoteFolderLock does.
void WaitForSettingsLock(const QString& settingsFile, std::chrono::milliseconds wait = kLockWait);

} // namespace storage
