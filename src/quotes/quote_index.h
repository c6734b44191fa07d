#pragma once
// The quote book's list: one entry per quote file of the folder, with its header and whether it can
// be trusted (a damaged quote, one of a newer format, one whose totals its values do not give). The
// list follows the folder: Refresh() looks at it again (the book does so when the folder reports a
// change and when its window is activated, since a network share reports none) and reads only the
// files added or changed since, told apart by their size and times; a file the program has just
// written is read at once (Update). Every write into the folder (a save renamed into place, a rename,
// a deletion, by this seat or another) moves the folder's own modification time, so a look at a
// folder whose time has not moved since the last scan lists nothing at all: activating the book costs
// one look at the folder, however many quotes it holds. A folder whose time was close to the scan is
// scanned again at the next look (a share that keeps times to 2 s would not move it for a save made
// in the same tick, and a client of a share may list the folder as it was a few seconds before).
// The folder is listed and its files read on worker threads (on a share each look at a file is a round
// trip), so a book of many quotes opens at once and fills in as they are read, and a look at a changed
// folder never holds the window up.
//
// What was read is kept in the user's cache between runs (by folder), so that opening the book reads
// only what changed meanwhile, even with thousands of quotes. The cache is read on the worker thread
// too (the book opens at once and fills in when it is read), only when it is no larger than the
// folder's quotes could need (a larger one is ignored and written afresh), and written beside and
// renamed, never through a link (storage/file_write.h).
//
// The entries keep their places as the folder changes: a new one comes at the end, a removed one's
// followers move up by one, a changed one stays where it is; each change is told as it is made (the
// entries… signals below), so that a list of them follows row by row and keeps its selection and its
// scroll position, as a table model over a plain vector does.

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "quotes/quote_entry.h"

namespace quotes {

class QuoteIndex : public QObject {
    Q_OBJECT
  public:
    // The book of `folder`. Nothing is read until Refresh().
    explicit QuoteIndex(const QString& folder, QObject* parent = nullptr);
    ~QuoteIndex() override;

    QString Folder() const { return m_folder; }
    // The entries in the order they came, each in its place (see above).
    const std::vector<QuoteEntry>& Entries() const { return m_entries; }
    const QuoteEntry* Find(const QString& file) const;
    // Whether the folder is still being listed or files read.
    bool Reading() const { return m_pending > 0 || m_listing != ListingState::None; }
    // How many files are still to be read.
    int Pending() const { return m_pending; }
    // How many files were read since the index was made (each read counts).
    int FilesRead() const { return m_filesRead; }
    // How many times the folder's files were listed since the index was made.
    int FolderScans() const { return m_folderScans; }

    // Looks at the folder again: entries of files gone are dropped, files added or changed are read
    // (on the worker thread; entriesChanged() comes as they are read). The first call reads the cache
    // of earlier runs on the worker thread and returns at once; the folder is looked at when the
    // cache's entries have come (a call meanwhile waits for them). `look`: whether the files are listed
    // only when the folder's time moved since the last scan (activation), or in any case (the folder
    // reported a change: a file may have been written in place, which moves no time of the folder).
    enum class Look { WhenFolderMoved, Always };
    void Refresh(Look look = Look::WhenFolderMoved);
    // The quote `file` was written or renamed by this program (from `previous`, when given): its entry
    // is read now.
    void Update(const QString& file, const QString& previous = {});
    // The quote `file` was deleted by this program.
    void Remove(const QString& file);
    // Waits until every file has been read, the cache first (tests, benchmarks, the headless command).
    void WaitUntilRead();
    // Writes what was read into the user's cache (also done when the index goes); nothing while the
    // cache of earlier runs is still being read.
    void SaveCache();

    // Where the cache of `folder` is kept.
    static QString CacheFile(const QString& folder);

  signals:
    // After each change of the entries, once (the book's status, the details dialog's completion).
    void entriesChanged();
    // Each change again, told around it as a table model tells its rows, with the places in Entries():
    // entries [first, last] are about to be added at the end, then were added; entries [first, last]
    // are about to be removed, then were removed; the entry at `at` changed in its place.
    void entriesAboutToBeAdded(int first, int last);
    void entriesAdded();
    void entriesAboutToBeRemoved(int first, int last);
    void entriesRemoved();
    void entryChanged(int at);

  private:
    struct Worker;
    struct CachedEntries;
    // The cache of the entries as they were, to be written.
    struct CacheToWrite {
        QString name;   // CacheFile()
        QString folder; // the absolute path it is the cache of
        std::vector<QuoteEntry> entries;
    };
    // Writes `cache` (beside and renamed, never through a link); on any thread.
    static void WriteCache(const CacheToWrite& cache);
    struct Listing;
    // The quote files of `folder` listed (on the worker thread), with each one's identity when
    // `identities` (else none: the file is read whatever it is).
    static Listing ListFolder(const QString& folder, bool identities);
    // Takes a listing of the folder: entries of files gone are dropped, files new or changed queued.
    void TakeListing(Listing listing);
    // A file this program changed while a listing is on its way is left as the program made it.
    void NoteChangedMeanwhile(const QString& file);
    // Takes the entries the worker read from the cache, then looks at the folder.
    void TakeCache(CachedEntries cached);
    // Refresh() once the cache is in: the folder listed on the worker thread when its time moved;
    // `changed`: the entries changed already.
    void LookAtFolder(bool changed);
    // Takes a batch of entries read on the worker thread; those of files no longer listed are dropped.
    void Take(std::vector<QuoteEntry> read);
    // Puts `entries` in: each replaces the entry of its file, or is added at the end (all at once).
    void Put(std::vector<QuoteEntry> entries);
    // Removes the entries of `files` (those it has); whether there were any.
    bool Drop(const std::vector<QString>& files);
    // Marks the entries whose number another entry shows too, telling those whose mark changed: of the
    // numbers entries took or left since the last call (CountNumber).
    void MarkDuplicates();
    using NumberKeyOf = std::pair<int, qint64>; // QuoteEntry::NumberKey()
    struct NumberKeyHash {
        std::size_t operator()(const NumberKeyOf& key) const noexcept {
            return std::hash<qint64>()(key.second * 10000 + key.first);
        }
    };
    // The entry of `file` takes (`add`) or leaves the number `number`.
    void CountNumber(const NumberKeyOf& number, const QString& file, bool add);

    QString m_folder;
    std::vector<QuoteEntry> m_entries;
    // Qt's hashes, not the standard ones: a book of 100,000 quotes is a table far larger than the
    // processor's caches, and theirs are laid out so that a look in them waits for memory fewer times.
    QHash<QString, std::size_t> m_byFile; // index into m_entries
    // The files the folder held when last looked at, while their reads are on their way (none after).
    QSet<QString> m_listed;
    // The entries' files by number (a number is its year and count: "2026-001" and "2026-0001" are one).
    std::unordered_map<NumberKeyOf, std::vector<QString>, NumberKeyHash> m_filesByNumber;
    std::unordered_set<NumberKeyOf, NumberKeyHash> m_touchedNumbers; // taken or left since MarkDuplicates
    // The folder's modification time as seen at the start of the last scan; none before one, and none
    // when a change made then could have left it as it was (see above).
    std::optional<qint64> m_scanned;
    int m_folderScans = 0;
    // A listing on its way from the worker; another asked for meanwhile follows it.
    enum class ListingState { None, Listing, AgainAfter };
    ListingState m_listing = ListingState::None;
    QSet<QString> m_changedMeanwhile; // by this program while a listing is on its way
    std::unique_ptr<Worker> m_worker;
    int m_pending = 0;
    int m_filesRead = 0;
    enum class CacheState { NotRead, Reading, Taken };
    CacheState m_cache = CacheState::NotRead;
    bool m_dirty = false;
};

// Reads one quote file into an entry (with its size and times), checking its totals. Never throws.
QuoteEntry ReadEntry(const QString& file);

} // namespace quotes
