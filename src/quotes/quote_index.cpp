#include "quotes/quote_index.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_set>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "model/quote_check.h"
#include "quotes/folder_files.h"
#include "storage/file_write.h"
#include "storage/form_storage.h"

namespace quotes {

namespace {

// The cache's own format; a cache of another is not read.
constexpr quint32 kCacheMagic = 0x52515842; // "RQXB"
// 2: the totals of works, discount and to pay in the header; a quote of format 2 listed by a program
// that read only format 1 (as newer) is read again.
constexpr quint32 kCacheVersion = 2;

// What one quote's entry may take in the cache at most: its texts come from the file's bytes (a UTF-8
// byte gives at most one UTF-16 unit of two bytes; the header and a damage message that quotes a
// value each at most once), its name twice, and some numbers. A cache larger than its folder's quotes
// could need in all (with kCacheSlack for the cache's own header) is no cache of theirs: it is
// ignored, never read into memory, and written afresh.
qint64 CacheBytesAtMost(qint64 fileSize, qsizetype pathLength) {
    return 4 * std::clamp<qint64>(fileSize, 0, storage::kMaxSettingsFileSize) + 8 * qint64(pathLength) + 1024;
}
constexpr qint64 kCacheSlack = 64 * 1024;
// Temporary files older than this beside the cache were left by a program killed while writing it.
constexpr std::chrono::seconds kLeftTemporaryAge{60};
// Temporary files older than this in the book's folder were left by a save cut short: no save takes
// so long, even on a slow share whose clock differs from this seat's (the saves' own pass, under the
// folder's lock, takes a minute).
constexpr std::chrono::hours kLeftInFolderAge{1};

// A folder whose time is closer than this to the start of a scan may have changed unseen: the
// coarsest clock a folder's times may keep (FAT and some shares: 2 s), and the seconds for which a
// client of a share may list a folder as it was (Windows keeps a share's listings for 10 s), with a
// margin for clocks that differ a little.
constexpr qint64 kUnsureMs = 15000;

// The threads that list the folder and read its files: a share answers each file's look and read
// after a round trip, so several are on their way at once (and a local disk's files are parsed on
// more than one core).
constexpr int kReaders = 3;

// Results go to the book in batches: after this long, or this many (each batch costs the book's list
// a pass over every row it shows, so a few large batches, not one every 200 quotes, which made the
// opening of 100,000 quotes grow with their square), or when nothing is left to read.
constexpr int kBatchSize = 2000;
constexpr int kBatchMs = 100;

// Gives the system back the memory freed in the heaps of every thread: a first reading of a book of
// thousands of quotes parses each on a reading thread, and the C library keeps what a thread freed for
// that thread's next allocations, which no longer come.
void ReturnFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// The room for `count` entries and the saves of a session after them.
std::size_t Room(std::size_t count) {
    return count + count / 8 + 64;
}

FileIdentity IdentityOf(const QuoteEntry& entry) {
    return {entry.size, entry.modified, entry.metadataChanged};
}

// A text written as a QString without a copy of it.
QString Unowned(QStringView text) {
    return QString::fromRawData(text.data(), text.size());
}

QDataStream& operator<<(QDataStream& out, const QuoteEntry& e) {
    // The header's texts straight from the entry, without a copy of each (a cache of 100,000 quotes).
    out << e.file << e.size << e.modified << e.metadataChanged << static_cast<qint32>(e.condition)
        << Unowned(e.Problem()) << e.HeaderPresent() << static_cast<qint32>(e.FormatVersion())
        << Unowned(e.Number()) << e.Date() << Unowned(e.Customer()) << Unowned(e.Phone()) << Unowned(e.Car())
        << Unowned(e.Plate()) << Unowned(e.Note()) << Unowned(e.TotalCost()) << Unowned(e.TotalWeight())
        << Unowned(e.TotalWorks()) << Unowned(e.TotalDiscount()) << Unowned(e.TotalToPay())
        << static_cast<qint8>(e.DecimalSeparator());
    return out;
}

QDataStream& operator>>(QDataStream& in, QuoteEntry& e) {
    storage::QuoteHeader h;
    qint32 condition = 0;
    qint32 version = 0;
    qint8 separator = '.';
    QString problem;
    in >> e.file >> e.size >> e.modified >> e.metadataChanged >> condition >> problem >> h.present >>
        version >> h.number >> h.date >> h.customer >> h.phone >> h.car >> h.plate >> h.note >> h.totalCost >>
        h.totalWeight >> h.totalWorks >> h.totalDiscount >> h.totalToPay >> separator;
    if (condition < 0 || condition > static_cast<qint32>(QuoteEntry::Condition::TotalsDiffer))
        in.setStatus(QDataStream::ReadCorruptData);
    e.condition = static_cast<QuoteEntry::Condition>(condition);
    h.formatVersion = version;
    h.decimalSeparator = separator == ',' ? ',' : '.';
    e.SetHeader(h);
    e.SetProblem(problem);
    return in;
}

} // namespace

QuoteEntry ReadEntry(const QString& file) {
    QuoteEntry entry;
    entry.file = file;
    FileIdentity identity;
    const std::optional<QByteArray> bytes = ReadQuoteBytes(file, &identity);
    if (!bytes)
        identity = IdentityOfFile(file);
    entry.size = identity.size;
    entry.modified = identity.modified;
    entry.metadataChanged = identity.metadataChanged;
    try {
        const storage::Quote quote = bytes ? storage::QuoteOfBytes(file, *bytes) : storage::ReadQuote(file);
        entry.SetHeader(quote.header);
        if (const std::optional<QString> differs = model::QuoteTotalsDiffer(quote)) {
            entry.condition = QuoteEntry::Condition::TotalsDiffer;
            entry.SetProblem(*differs);
        }
    } catch (const storage::StorageError& error) {
        entry.SetProblem(QString::fromUtf8(error.what()));
        switch (error.Fault()) {
        case storage::StorageFault::Damaged:
            entry.condition = QuoteEntry::Condition::Damaged;
            break;
        case storage::StorageFault::NewerFormat:
            entry.condition = QuoteEntry::Condition::Newer;
            break;
        case storage::StorageFault::Inaccessible:
        default:
            entry.condition = QuoteEntry::Condition::Unreadable;
            break;
        }
    } catch (const std::exception& error) {
        entry.condition = QuoteEntry::Condition::Damaged;
        entry.SetProblem(QString::fromUtf8(error.what()));
    }
    return entry;
}

// What the worker read from the cache: the entries, and whether there was a cache it could not use.
struct QuoteIndex::CachedEntries {
    std::vector<QuoteEntry> entries;
    bool refused = false;
};

namespace {

// The cache of `folder` as read on the worker thread (`stopping` cuts the reading short when the index
// goes). Nothing when there is none; refused when it is no regular file, is larger than the folder's
// quotes could need, or is damaged.
std::vector<QuoteEntry> ReadCache(const QString& folder, const std::atomic_bool& stopping, bool* refused) {
    *refused = true;
    const QString name = QuoteIndex::CacheFile(folder);
    const QFileInfo info(name);
    if (!info.exists() && !info.isSymLink()) {
        *refused = false;
        return {};
    }
    if (info.isSymLink() || !info.isFile())
        return {}; // a pipe or a device would never end; a link is replaced when the cache is written
    const QString absoluteFolder = QFileInfo(folder).absoluteFilePath();
    qint64 limit = kCacheSlack;
    qint64 files = 0;
    // Names are matched here, not by a name filter: a filter is a regular expression, which Qt's
    // compiled matching runs on this thread's stack, and under Windows emulation that crashed.
    QDirIterator it(folder, QDir::Files | QDir::Hidden);
    while (it.hasNext() && !stopping) {
        it.next();
        if (!it.fileName().endsWith(QLatin1String(storage::kQuoteSuffix), Qt::CaseInsensitive))
            continue;
        limit += CacheBytesAtMost(it.fileInfo().size(), it.filePath().size());
        ++files;
    }
    if (info.size() > limit || stopping)
        return {};
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    quint32 version = 0;
    QString cachedFolder;
    qint32 count = 0;
    in >> magic >> version >> cachedFolder >> count;
    if (in.status() != QDataStream::Ok || magic != kCacheMagic || version != kCacheVersion ||
        cachedFolder != absoluteFolder || count < 0)
        return {};
    std::vector<QuoteEntry> entries;
    entries.reserve(static_cast<std::size_t>(std::min<qint64>(count, files)));
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok && !stopping; ++i) {
        QuoteEntry entry;
        in >> entry;
        if (in.status() == QDataStream::Ok && QFileInfo(entry.file).absolutePath() == absoluteFolder)
            entries.push_back(std::move(entry));
    }
    if (in.status() != QDataStream::Ok || stopping)
        return {}; // a cache cut short is no cache
    *refused = false;
    return entries;
}

} // namespace

// The quote files of `folder` with what tells a changed one, listed on the worker thread (on a share
// each file's times are a round trip). A temporary file a save cut short left there (the program
// killed, the seat's power gone) is removed on the way once it is old: the saves themselves list the
// folder only once a year.
struct QuoteIndex::Listing {
    std::vector<FolderFile> files;
};

QuoteIndex::Listing QuoteIndex::ListFolder(const QString& folder, bool identities) {
    return {ListQuoteFiles(folder, identities, kLeftInFolderAge)};
}

// The reading threads: the cache first, when asked (the first thread), then the folder's listings and
// the files queued by the book, each taken by the first thread free, handed back in batches.
struct QuoteIndex::Worker {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<QString> queue;
    int busy = 0; // the threads listing or reading
    bool stop = false;
    bool readingCache = false;     // until the cache's entries are on their way to the index
    QString listing;               // a folder to list before any file is read; empty when none
    bool listingIdentities = true; // whether the listing looks at each file (the index knows some)
    // The cache to write, once nothing is left to list or read; a later one replaces one not yet
    // written, and waits for one being written (the last written is the last one given).
    std::optional<CacheToWrite> cacheToWrite;
    bool writingCache = false;
    std::atomic_bool stopping = false;
    std::vector<std::thread> threads;

    // Starts the threads: the first reads the cache of `cacheOf` first, when given.
    void Start(QuoteIndex* index, const QString& cacheOf) {
        readingCache = !cacheOf.isEmpty();
        for (int i = 0; i < kReaders; ++i)
            threads.emplace_back(
                [this, index, cacheOf = i == 0 ? cacheOf : QString()] { Run(index, cacheOf); });
    }

    void Run(QuoteIndex* index, const QString& cacheOf) {
        if (!cacheOf.isEmpty()) {
            CachedEntries cached;
            cached.entries = ReadCache(cacheOf, stopping, &cached.refused);
            QMetaObject::invokeMethod(
                index, [index, cached = std::move(cached)]() mutable { index->TakeCache(std::move(cached)); },
                Qt::QueuedConnection);
            std::lock_guard lock(mutex);
            readingCache = false;
        }
        std::vector<QuoteEntry> batch;
        QElapsedTimer sinceBatch;
        for (;;) {
            QString file;
            QString folder;
            bool identities = true;
            std::optional<CacheToWrite> cache;
            {
                std::unique_lock lock(mutex);
                if (queue.empty() && listing.isEmpty() && !batch.empty()) {
                    lock.unlock();
                    Send(index, batch);
                    lock.lock();
                }
                if (busy == 0 && queue.empty() && listing.isEmpty() && !cacheToWrite)
                    idle.notify_all();
                wake.wait(lock, [this] {
                    return stop || !queue.empty() || !listing.isEmpty() || (cacheToWrite && !writingCache);
                });
                if (stop)
                    return;
                ++busy;
                if (!listing.isEmpty()) {
                    folder = std::exchange(listing, QString());
                    identities = listingIdentities;
                } else if (!queue.empty()) {
                    file = std::move(queue.front());
                    queue.pop_front();
                } else {
                    cache = std::exchange(cacheToWrite, std::nullopt);
                    writingCache = true;
                }
            }
            if (cache) {
                WriteCache(*cache);
                cache.reset();
                ReturnFreedMemory(); // the book is read: what its reading took and gave up goes back
                std::lock_guard lock(mutex);
                writingCache = false;
                wake.notify_all(); // a later cache may wait
            } else if (!folder.isEmpty()) {
                if (!batch.empty())
                    Send(index, batch); // what was read before the listing, first
                Listing listed = ListFolder(folder, identities);
                QMetaObject::invokeMethod(
                    index,
                    [index, listed = std::move(listed)]() mutable { index->TakeListing(std::move(listed)); },
                    Qt::QueuedConnection);
            } else {
                if (batch.empty())
                    sinceBatch.start();
                batch.push_back(ReadEntry(file));
                if (static_cast<int>(batch.size()) >= kBatchSize || sinceBatch.elapsed() >= kBatchMs)
                    Send(index, batch);
            }
            std::lock_guard lock(mutex);
            --busy;
        }
    }
    static void Send(QuoteIndex* index, std::vector<QuoteEntry>& batch) {
        QMetaObject::invokeMethod(
            index, [index, read = std::move(batch)]() mutable { index->Take(std::move(read)); },
            Qt::QueuedConnection);
        batch.clear();
    }
};

QuoteIndex::QuoteIndex(const QString& folder, QObject* parent) : QObject(parent), m_folder(folder) {}

QuoteIndex::~QuoteIndex() {
    if (m_worker) {
        {
            std::lock_guard lock(m_worker->mutex);
            m_worker->stop = true;
            m_worker->stopping = true;
        }
        m_worker->wake.notify_all();
        for (std::thread& thread : m_worker->threads)
            thread.join();
        if (m_worker->cacheToWrite) // handed over, but no thread came to it
            WriteCache(*m_worker->cacheToWrite);
    }
    SaveCache();
}

const QuoteEntry* QuoteIndex::Find(const QString& file) const {
    const auto it = m_byFile.find(file);
    // (A file Put is adding has its place before it is there.)
    return it == m_byFile.end() || *it >= m_entries.size() ? nullptr : &m_entries[*it];
}

QString QuoteIndex::CacheFile(const QString& folder) {
    const QByteArray key =
        QCryptographicHash::hash(QFileInfo(folder).absoluteFilePath().toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/raschet/quote-book-") + QString::fromLatin1(key) + QStringLiteral(".cache");
}

void QuoteIndex::TakeCache(CachedEntries cached) {
    m_cache = CacheState::Taken;
    // A cache that could not be used is written afresh, even when nothing is read.
    m_dirty = m_dirty || cached.refused;
    std::vector<QuoteEntry> older;
    m_entries.reserve(Room(cached.entries.size()));
    m_byFile.reserve(Room(cached.entries.size()));
    for (QuoteEntry& entry : cached.entries)
        if (Find(entry.file) == nullptr) // else read since the book opened (a quote the program wrote)
            older.push_back(std::move(entry));
    const bool changed = !older.empty();
    Put(std::move(older));
    LookAtFolder(changed);
}

void QuoteIndex::SaveCache() {
    if (!m_dirty || m_cache != CacheState::Taken)
        return; // a cache not yet read is never replaced by what little is known without it
    CacheToWrite cache{CacheFile(m_folder), QFileInfo(m_folder).absoluteFilePath(), m_entries};
    if (!QDir().mkpath(QFileInfo(cache.name).absolutePath()))
        return; // the cache is only a help: without it the book reads the folder
    m_dirty = false;
    // Written by a reading thread while the book goes on, from a copy of the entries (their texts
    // shared), straight into the file: a cache of 100,000 quotes is tens of megabytes, which neither
    // the window should wait for nor the memory hold twice. Written here when the index goes.
    if (m_worker && !m_worker->stopping) {
        {
            std::lock_guard lock(m_worker->mutex);
            m_worker->cacheToWrite = std::move(cache);
        }
        m_worker->wake.notify_one();
        return;
    }
    WriteCache(cache);
}

void QuoteIndex::WriteCache(const CacheToWrite& cache) {
    // Temporary files of a write cut short (the program killed while writing) go first. Matched by
    // name here, not by a name filter (see ReadCache): this runs on a reading thread.
    QDirIterator it(QFileInfo(cache.name).absolutePath(), QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        it.next();
        if (storage::IsTemporaryFileName(it.fileName()))
            storage::RemoveWhenLeft(it.filePath(), kLeftTemporaryAge);
    }
    try {
        storage::ReplaceFileWritten(cache.name, [&cache](QIODevice& device) {
            QDataStream out(&device);
            out.setVersion(QDataStream::Qt_6_0);
            out << kCacheMagic << kCacheVersion << cache.folder << static_cast<qint32>(cache.entries.size());
            qint64 limit = kCacheSlack;
            for (const QuoteEntry& entry : cache.entries) {
                out << entry;
                // Never more than it may take when read: it would be ignored.
                limit += CacheBytesAtMost(entry.size, entry.file.size());
                if (out.status() != QDataStream::Ok || device.pos() > limit)
                    return false;
            }
            return true;
        });
    } catch (const storage::StorageError&) {
        // Not written: the next run reads the folder's changed files again.
    }
}

void QuoteIndex::Put(std::vector<QuoteEntry> entries) {
    // Each file looked up once (see TakeListing): a new one gets its place at once.
    const std::size_t base = m_entries.size();
    std::vector<QuoteEntry> added;
    std::vector<int> changed;
    for (QuoteEntry& entry : entries) {
        const auto it = m_byFile.constFind(entry.file);
        if (it == m_byFile.cend()) {
            m_byFile.insert(entry.file, base + added.size());
            added.push_back(std::move(entry));
            continue;
        }
        const std::size_t at = *it;
        if (at >= base) { // read twice in this batch: added once
            added[at - base] = std::move(entry);
            continue;
        }
        QuoteEntry& known = m_entries[at];
        entry.duplicateNumber = known.duplicateNumber; // MarkDuplicates tells its own changes
        if (known == entry)
            continue;
        if (known.NumberKey() != entry.NumberKey()) {
            CountNumber(known.NumberKey(), known.file, false);
            CountNumber(entry.NumberKey(), entry.file, true);
        }
        known = std::move(entry);
        changed.push_back(static_cast<int>(at));
    }
    for (const int at : changed)
        emit entryChanged(at);
    if (added.empty())
        return;
    const int first = static_cast<int>(base);
    emit entriesAboutToBeAdded(first, first + static_cast<int>(added.size()) - 1);
    for (QuoteEntry& entry : added) {
        CountNumber(entry.NumberKey(), entry.file, true);
        m_entries.push_back(std::move(entry));
    }
    emit entriesAdded();
}

bool QuoteIndex::Drop(const std::vector<QString>& files) {
    std::vector<std::size_t> places;
    for (const QString& file : files)
        if (const auto it = m_byFile.constFind(file); it != m_byFile.cend())
            places.push_back(*it);
    if (places.empty())
        return false;
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    // Runs of neighbouring entries, the last run first, so that the places of the others hold.
    std::size_t end = places.size();
    while (end > 0) {
        std::size_t begin = end - 1;
        while (begin > 0 && places[begin - 1] + 1 == places[begin])
            --begin;
        const std::size_t first = places[begin];
        const std::size_t last = places[end - 1];
        emit entriesAboutToBeRemoved(static_cast<int>(first), static_cast<int>(last));
        for (std::size_t i = first; i <= last; ++i) {
            m_byFile.remove(m_entries[i].file);
            CountNumber(m_entries[i].NumberKey(), m_entries[i].file, false);
        }
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(first),
                        m_entries.begin() + static_cast<std::ptrdiff_t>(last) + 1);
        for (std::size_t i = first; i < m_entries.size(); ++i)
            m_byFile[m_entries[i].file] = i;
        emit entriesRemoved();
        end = begin;
    }
    m_dirty = true;
    return true;
}

void QuoteIndex::NoteChangedMeanwhile(const QString& file) {
    if (m_listing != ListingState::None)
        m_changedMeanwhile.insert(file);
}

void QuoteIndex::Remove(const QString& file) {
    m_listed.remove(file); // a read of it still on its way is dropped when it comes
    NoteChangedMeanwhile(file);
    if (!Drop({file}))
        return;
    MarkDuplicates();
    emit entriesChanged();
}

void QuoteIndex::CountNumber(const NumberKeyOf& number, const QString& file, bool add) {
    if (number == NumberKeyOf{0, 0})
        return; // no number
    std::vector<QString>& files = m_filesByNumber[number];
    if (add)
        files.push_back(file);
    else
        std::erase(files, file);
    m_touchedNumbers.insert(number);
}

void QuoteIndex::MarkDuplicates() {
    // Only the numbers of the entries changed since: a batch of the book's reading costs what it
    // brings, not a look at every quote.
    for (const NumberKeyOf& number : m_touchedNumbers) {
        const auto it = m_filesByNumber.find(number);
        if (it == m_filesByNumber.end())
            continue;
        const bool duplicate = it->second.size() > 1;
        for (const QString& file : it->second) {
            const auto at = m_byFile.constFind(file);
            if (at == m_byFile.cend())
                continue;
            QuoteEntry& entry = m_entries[*at];
            if (entry.duplicateNumber == duplicate)
                continue;
            entry.duplicateNumber = duplicate;
            emit entryChanged(static_cast<int>(*at));
        }
        if (it->second.empty())
            m_filesByNumber.erase(it);
    }
    m_touchedNumbers.clear();
}

void QuoteIndex::Refresh(Look look) {
    if (look == Look::Always)
        m_scanned.reset();
    switch (m_cache) {
    case CacheState::NotRead:
        // The worker reads the cache first; TakeCache looks at the folder when its entries have come.
        m_cache = CacheState::Reading;
        m_worker = std::make_unique<Worker>();
        m_worker->Start(this, m_folder);
        return;
    case CacheState::Reading:
        return; // the folder is looked at as soon as the cache is in
    case CacheState::Taken:
        LookAtFolder(false);
        return;
    }
}

void QuoteIndex::LookAtFolder(bool changed) {
    if (changed) {
        MarkDuplicates();
        emit entriesChanged();
    }
    // The folder's time before its files are listed: a change made while they are listed moves it past
    // what is kept, and the next look lists the files again. A time close to now, or ahead of this
    // seat's clock (a share's clock may be), is kept as none: the next look lists the files whatever.
    const qint64 scanStart = QDateTime::currentMSecsSinceEpoch();
    const QFileInfo folder(m_folder);
    std::optional<qint64> modified;
    if (folder.isDir())
        modified = folder.lastModified().toMSecsSinceEpoch();
    if (!changed && modified && m_scanned == modified)
        return;
    if (m_listing != ListingState::None) {
        // One listing at a time; the one asked for meanwhile follows it, whatever the folder's time.
        m_listing = ListingState::AgainAfter;
        return;
    }
    m_scanned.reset();
    if (modified && *modified < scanStart - kUnsureMs)
        m_scanned = modified;
    ++m_folderScans;
    m_listing = ListingState::Listing;
    m_changedMeanwhile.clear();
    if (!m_worker) {
        m_worker = std::make_unique<Worker>();
        m_worker->Start(this, {});
    }
    {
        std::lock_guard lock(m_worker->mutex);
        m_worker->listing = m_folder;
        // Files the index does not know are read, which tells their identity; none known, none looked at.
        m_worker->listingIdentities = !m_entries.empty();
    }
    m_worker->wake.notify_all();
}

void QuoteIndex::TakeListing(Listing listing) {
    const bool again = m_listing == ListingState::AgainAfter;
    m_listing = ListingState::None;
    // Room for every quote listed at once, rather than twice what the last batch needed, and for the
    // saves of a session after it (moving every entry to a larger room takes milliseconds).
    m_entries.reserve(Room(listing.files.size()));
    m_byFile.reserve(Room(listing.files.size()));
    // Each file is looked up once: a book of 100,000 quotes is a table far larger than the processor's
    // caches, and every look in it a wait for memory.
    std::vector<char> seen(m_entries.size(), 0);
    std::vector<QString> toRead;
    for (auto& [file, identity] : listing.files) {
        // A file this program wrote, renamed or deleted since the listing was made is as it made it.
        if (!m_changedMeanwhile.isEmpty() && m_changedMeanwhile.contains(file))
            continue;
        const auto known = m_byFile.constFind(file);
        if (known != m_byFile.cend())
            seen[*known] = 1;
        if (known == m_byFile.cend() || IdentityOf(m_entries[*known]) != identity) // or not looked at
            toRead.push_back(std::move(file));
    }
    // Kept when the program wrote or renamed it meanwhile (it has its entry), not when it deleted it.
    for (const QString& file : m_changedMeanwhile)
        if (const auto known = m_byFile.constFind(file); known != m_byFile.cend() && *known < seen.size())
            seen[*known] = 1;
    m_changedMeanwhile.clear();
    std::vector<QString> gone;
    for (std::size_t i = 0; i < seen.size(); ++i)
        if (!seen[i])
            gone.push_back(m_entries[i].file);
    const bool changed = Drop(gone);
    // The files to read: a read that comes for another (one deleted meanwhile) is dropped.
    m_listed = QSet<QString>(toRead.begin(), toRead.end());
    if (changed) {
        MarkDuplicates();
        emit entriesChanged();
    }
    if (!toRead.empty()) {
        {
            std::lock_guard lock(m_worker->mutex);
            // A file still queued from an earlier look is not queued twice.
            QSet<QString> queued;
            if (!m_worker->queue.empty())
                queued = QSet<QString>(m_worker->queue.begin(), m_worker->queue.end());
            for (QString& file : toRead) {
                if (!queued.isEmpty() && queued.contains(file))
                    continue;
                m_worker->queue.push_back(std::move(file));
                ++m_pending;
            }
        }
        m_worker->wake.notify_all();
    }
    if (m_pending == 0)
        m_listed = {}; // nothing to read: every file listed has its entry
    if (again) {
        m_scanned.reset();
        LookAtFolder(false);
    }
}

void QuoteIndex::Take(std::vector<QuoteEntry> read) {
    m_pending = std::max(0, m_pending - static_cast<int>(read.size()));
    m_filesRead += static_cast<int>(read.size());
    std::erase_if(read, [this](const QuoteEntry& entry) { return !m_listed.contains(entry.file); });
    Put(std::move(read));
    if (m_pending == 0)
        m_listed = {}; // needed again only by the reads of the next listing, which makes it afresh
    m_dirty = true;
    MarkDuplicates();
    if (m_pending == 0)
        SaveCache();
    emit entriesChanged();
}

void QuoteIndex::Update(const QString& file, const QString& previous) {
    if (!previous.isEmpty() && previous != file) {
        m_listed.remove(previous);
        Drop({previous});
        NoteChangedMeanwhile(previous);
    }
    m_listed.insert(file);
    NoteChangedMeanwhile(file);
    std::vector<QuoteEntry> read;
    read.push_back(ReadEntry(file));
    Put(std::move(read));
    ++m_filesRead;
    m_dirty = true;
    MarkDuplicates();
    emit entriesChanged();
}

void QuoteIndex::WaitUntilRead() {
    // The cache's entries come first, then the folder's listing, then the files changed since: each
    // round waits for the worker, then takes what it handed back, until nothing is left.
    while (m_worker) {
        {
            std::unique_lock lock(m_worker->mutex);
            m_worker->idle.wait(lock, [this] {
                return m_worker->queue.empty() && m_worker->listing.isEmpty() && m_worker->busy == 0 &&
                       !m_worker->readingCache && !m_worker->cacheToWrite;
            });
        }
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        if (m_cache != CacheState::Reading && m_listing == ListingState::None && m_pending == 0)
            break;
    }
}

} // namespace quotes
