// The quote book's list of a folder: what each file is (a good quote, a damaged one, one of a newer
// format, one whose totals its values do not give, a number two files show), following the folder
// without reading unchanged files again, a cache between runs; the sort keys and the search.

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "quotes/quote_index.h"
#include "storage/file_write.h"
#include "support/files.h"
#include "support/qt_print.h"
#include "support/sample_quote.h"
#include "support/scoped_env.h"

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {

using quotes::QuoteEntry;
using quotes::QuoteIndex;
using Condition = QuoteEntry::Condition;
using testsupport::SampleCar;
using testsupport::WriteSampleQuote;

class Index : public ::testing::Test {
  protected:
    QString Folder() const { return m_folder.path(); }
    SampleCar Car(int count, const QString& customer = QStringLiteral("Иванов Иван")) const {
        SampleCar car;
        car.number = QStringLiteral("2026-%1").arg(count, 3, 10, QLatin1Char('0'));
        car.customer = customer;
        return car;
    }
    static const QuoteEntry& EntryOf(const QuoteIndex& index, const QString& file) {
        const QuoteEntry* entry = index.Find(file);
        EXPECT_NE(entry, nullptr) << file.toStdString();
        static const QuoteEntry none;
        return entry ? *entry : none;
    }

    QTemporaryDir m_cache;
    testsupport::ScopedEnv m_cacheHome{"XDG_CACHE_HOME", m_cache.path().toUtf8()};
    QTemporaryDir m_folder;
};

TEST_F(Index, TellsWhatEachFileIs) {
    const QString good = WriteSampleQuote(Folder(), Car(1));
    const QString cut = WriteSampleQuote(Folder(), Car(2));
    const QByteArray whole = testsupport::ReadAll(cut);
    testsupport::WriteAll(cut, whole.left(whole.indexOf("EdRoofW.Text=") + 14)); // "1200" cut to "1"
    const QString edited = WriteSampleQuote(Folder(), Car(4));
    testsupport::WriteAll(edited,
                          testsupport::ReadAll(edited).replace("EdRoofW.Text=1200", "EdRoofW.Text=118"));
    const QString newer = WriteSampleQuote(Folder(), Car(3));
    testsupport::WriteAll(newer, testsupport::ReadAll(newer).replace("FormatVersion=1", "FormatVersion=9"));
    const QString garbage = Folder() + QStringLiteral("/garbage.raschet");
    testsupport::WriteAll(garbage, QByteArray("\x01\x02\x03 no quote", 13));
    const QByteArray cutBytes = testsupport::ReadAll(cut);

    QuoteIndex index(Folder());
    index.Refresh();
    index.WaitUntilRead();
    ASSERT_EQ(index.Entries().size(), 5u);
    EXPECT_EQ(EntryOf(index, good).condition, Condition::Good);
    EXPECT_EQ(EntryOf(index, good).Header().customer, QStringLiteral("Иванов Иван"));
    EXPECT_EQ(EntryOf(index, cut).condition, Condition::Damaged);
    EXPECT_TRUE(EntryOf(index, cut).Problem().contains(QStringLiteral("обрезан")))
        << EntryOf(index, cut).Problem().toString().toStdString();
    EXPECT_EQ(EntryOf(index, edited).condition, Condition::TotalsDiffer);
    EXPECT_TRUE(EntryOf(index, edited).Problem().contains(QStringLiteral("стоимость")))
        << EntryOf(index, edited).Problem().toString().toStdString();
    EXPECT_EQ(EntryOf(index, edited).Header().number, QStringLiteral("2026-004"));
    EXPECT_EQ(EntryOf(index, newer).condition, Condition::Newer);
    EXPECT_TRUE(
        EntryOf(index, newer).Problem().contains(QStringLiteral("создан более новой версией программы")));
    EXPECT_EQ(EntryOf(index, garbage).condition, Condition::Damaged);
    EXPECT_EQ(testsupport::ReadAll(cut), cutBytes) << "a damaged quote is left as it is";
}

TEST_F(Index, MarksANumberTwoFilesShow) {
    const QString first = WriteSampleQuote(Folder(), Car(5, QStringLiteral("Иванов")));
    const QString copy = WriteSampleQuote(Folder(), Car(5, QStringLiteral("Петров")));
    const QString other = WriteSampleQuote(Folder(), Car(6));
    QuoteIndex index(Folder());
    index.Refresh();
    index.WaitUntilRead();
    EXPECT_TRUE(EntryOf(index, first).duplicateNumber);
    EXPECT_TRUE(EntryOf(index, copy).duplicateNumber);
    EXPECT_FALSE(EntryOf(index, other).duplicateNumber);
    QFile::remove(copy);
    index.Refresh();
    index.WaitUntilRead(); // the folder is listed on the worker thread
    EXPECT_FALSE(EntryOf(index, first).duplicateNumber) << "the copy is gone";
    // Another file changed in its place to show the number too, then back.
    for (const int number : {5, 6}) {
        storage::WriteQuote(other, testsupport::SampleQuote(Car(number)));
        index.Update(other);
        EXPECT_EQ(EntryOf(index, first).duplicateNumber, number == 5) << number;
        EXPECT_EQ(EntryOf(index, other).duplicateNumber, number == 5) << number;
    }
    // A number spelled with one nought more is the same number (as the numbering counts it).
    SampleCar spelled = Car(6, QStringLiteral("Сидоров"));
    spelled.number = QStringLiteral("2026-0006");
    const QString third = WriteSampleQuote(Folder(), spelled);
    index.Update(third);
    EXPECT_TRUE(EntryOf(index, third).duplicateNumber);
    EXPECT_TRUE(EntryOf(index, other).duplicateNumber);
    EXPECT_FALSE(EntryOf(index, first).duplicateNumber);
}

TEST_F(Index, FollowsTheFolderReadingOnlyWhatChanged) {
    const QString kept = WriteSampleQuote(Folder(), Car(1));
    const QString changed = WriteSampleQuote(Folder(), Car(2));
    const QString removed = WriteSampleQuote(Folder(), Car(3));
    QuoteIndex index(Folder());
    QSignalSpy told(&index, &QuoteIndex::entriesChanged);
    index.Refresh();
    index.WaitUntilRead();
    EXPECT_EQ(index.FilesRead(), 3);
    EXPECT_GE(told.count(), 1);

    // Another copy of the program saves a new quote, changes one and deletes one.
    const QString added = WriteSampleQuote(Folder(), Car(4));
    SampleCar again = Car(2, QStringLiteral("Сидоров"));
    storage::WriteQuote(changed, testsupport::SampleQuote(again));
    ASSERT_TRUE(QFile::remove(removed));
    told.clear();
    index.Refresh();
    index.WaitUntilRead();
    EXPECT_EQ(index.FilesRead(), 5) << "the new and the changed file, nothing else";
    EXPECT_GE(told.count(), 1);
    EXPECT_EQ(index.Entries().size(), 3u);
    EXPECT_EQ(index.Find(removed), nullptr);
    EXPECT_EQ(EntryOf(index, changed).Header().customer, QStringLiteral("Сидоров"));
    EXPECT_NE(index.Find(added), nullptr);
    EXPECT_NE(index.Find(kept), nullptr);

    index.Refresh();
    index.WaitUntilRead();
    EXPECT_EQ(index.FilesRead(), 5) << "an unchanged folder reads nothing";
}

std::vector<QString> FilesOf(const QuoteIndex& index) {
    std::vector<QString> files;
    for (const QuoteEntry& entry : index.Entries())
        files.push_back(entry.file);
    return files;
}

// Each change is told in its place, as a list following it row by row needs: the entries keep their
// places, new ones come at the end, a changed one is told where it is (and so is one whose number
// another file now shows too).
TEST_F(Index, TellsEachChangeInItsPlace) {
    std::vector<QString> files;
    for (int n = 1; n <= 6; ++n)
        files.push_back(WriteSampleQuote(Folder(), Car(n)));
    QuoteIndex index(Folder());
    std::vector<QString> mirror; // what the list shows, row by row, following the signals
    std::vector<QString> changed;
    std::pair<int, int> adding{-1, -1};
    QObject::connect(&index, &QuoteIndex::entriesAboutToBeAdded, [&](int first, int last) {
        EXPECT_EQ(first, static_cast<int>(mirror.size())) << "added at the end";
        EXPECT_LE(first, last);
        EXPECT_EQ(index.Entries().size(), mirror.size()) << "told before they are added";
        adding = {first, last};
    });
    QObject::connect(&index, &QuoteIndex::entriesAdded, [&] {
        ASSERT_EQ(index.Entries().size(),
                  mirror.size() + static_cast<std::size_t>(adding.second - adding.first + 1));
        for (int i = adding.first; i <= adding.second; ++i)
            mirror.push_back(index.Entries()[static_cast<std::size_t>(i)].file);
    });
    QObject::connect(&index, &QuoteIndex::entriesAboutToBeRemoved, [&](int first, int last) {
        ASSERT_LE(first, last);
        ASSERT_LT(static_cast<std::size_t>(last), mirror.size());
        EXPECT_EQ(FilesOf(index), mirror) << "told before they are removed";
        mirror.erase(mirror.begin() + first, mirror.begin() + last + 1);
    });
    QObject::connect(&index, &QuoteIndex::entriesRemoved, [&] { EXPECT_EQ(FilesOf(index), mirror); });
    QObject::connect(&index, &QuoteIndex::entryChanged, [&](int at) {
        ASSERT_LT(static_cast<std::size_t>(at), mirror.size());
        EXPECT_EQ(index.Entries()[static_cast<std::size_t>(at)].file, mirror[static_cast<std::size_t>(at)]);
        changed.push_back(mirror[static_cast<std::size_t>(at)]);
    });
    index.Refresh();
    index.WaitUntilRead();
    ASSERT_EQ(mirror.size(), files.size());
    EXPECT_TRUE(changed.empty());

    // Another seat deletes two quotes, changes one and saves a new one.
    std::vector<QString> expected = mirror;
    for (const int gone : {1, 4}) {
        ASSERT_TRUE(QFile::remove(files[gone]));
        std::erase(expected, files[gone]);
    }
    storage::WriteQuote(files[2], testsupport::SampleQuote(Car(3, QStringLiteral("Сидоров"))));
    const QString added = WriteSampleQuote(Folder(), Car(7));
    expected.push_back(added);
    index.Refresh();
    index.WaitUntilRead();
    EXPECT_EQ(mirror, expected);
    EXPECT_EQ(FilesOf(index), expected);
    EXPECT_EQ(changed, std::vector<QString>{files[2]});
    EXPECT_EQ(EntryOf(index, files[2]).Header().customer, QStringLiteral("Сидоров"));

    // A copy of a quote: it is added marked, and the quote it copies is told marked too.
    changed.clear();
    const QString copy = Folder() + QStringLiteral("/копия.raschet");
    ASSERT_TRUE(QFile::copy(files[0], copy));
    expected.push_back(copy);
    index.Refresh();
    index.WaitUntilRead();
    EXPECT_EQ(mirror, expected);
    EXPECT_NE(std::find(changed.begin(), changed.end(), files[0]), changed.end());
    for (const QString& file : changed)
        EXPECT_TRUE(file == files[0] || file == copy) << file.toStdString();
    EXPECT_TRUE(EntryOf(index, files[0]).duplicateNumber);
}

// A quote deleted or renamed while its file is still being read is not listed again when the read
// comes: the program's own deletion and rename, and another seat's deletion seen by a look at the
// folder; nor is one the program deleted once it was listed.
struct GoneWhileRead {
    const char* name;
    // Makes `file` go; the file it became, if any.
    std::function<QString(QuoteIndex&, const QString& file)> go;
    friend void PrintTo(const GoneWhileRead& c, std::ostream* out) { *out << c.name; }
};

class GoneWhileBeingRead : public Index, public ::testing::WithParamInterface<GoneWhileRead> {};

TEST_P(GoneWhileBeingRead, IsNotListedAgain) {
    const QString kept = WriteSampleQuote(Folder(), Car(1));
    QuoteIndex index(Folder());
    index.Refresh();
    index.WaitUntilRead();
    const QString file = WriteSampleQuote(Folder(), Car(2));
    index.Refresh(); // its read is on its way to the index from now on
    const QString became = GetParam().go(index, file);
    index.WaitUntilRead();
    QCoreApplication::processEvents();
    EXPECT_EQ(index.Find(file), nullptr);
    std::vector<QString> expected{kept};
    if (!became.isEmpty())
        expected.push_back(became);
    EXPECT_EQ(FilesOf(index), expected);
}

// Runs `change` on the file until it succeeds: where a file being read cannot be removed or renamed
// (Windows), the worker's read ends first. No event is handled meanwhile: the read's result stays on
// its way to the index.
bool WhenFree(const std::function<bool()>& change) {
    const QDeadlineTimer deadline(5000);
    while (!change()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
    return true;
}

QString DeletedByThisProgram(QuoteIndex& index, const QString& file) {
    EXPECT_TRUE(WhenFree([&] { return QFile::remove(file); }));
    index.Remove(file);
    return {};
}

QString DeletedByThisProgramOnceListed(QuoteIndex& index, const QString& file) {
    index.WaitUntilRead();
    EXPECT_NE(index.Find(file), nullptr);
    return DeletedByThisProgram(index, file);
}

QString RenamedByThisProgram(QuoteIndex& index, const QString& file) {
    const QString renamed = QFileInfo(file).dir().filePath(QStringLiteral("2026-002 Петров.raschet"));
    EXPECT_TRUE(WhenFree([&] { return QFile::rename(file, renamed); }));
    index.Update(renamed, file);
    return renamed;
}

QString DeletedByAnotherSeat(QuoteIndex& index, const QString& file) {
    EXPECT_TRUE(WhenFree([&] { return QFile::remove(file); }));
    index.Refresh();
    return {};
}

INSTANTIATE_TEST_SUITE_P(Cases, GoneWhileBeingRead,
                         ::testing::Values(GoneWhileRead{"DeletedByThisProgram", DeletedByThisProgram},
                                           GoneWhileRead{"DeletedByThisProgramOnceListed",
                                                         DeletedByThisProgramOnceListed},
                                           GoneWhileRead{"RenamedByThisProgram", RenamedByThisProgram},
                                           GoneWhileRead{"DeletedByAnotherSeat", DeletedByAnotherSeat}),
                         [](const auto& info) { return std::string(info.param.name); });

// Sets the folder's modification time, as another clock (or a coarse one) would have left it; false
// where the system does not let it be set.
bool SetFolderTime(const QString& folder, qint64 msecs) {
    using namespace std::chrono;
    std::error_code error;
    std::filesystem::last_write_time(std::filesystem::path(folder.toStdU16String()),
                                     file_clock::from_sys(sys_time<milliseconds>(milliseconds(msecs))),
                                     error);
    return !error && QFileInfo(folder).lastModified().toMSecsSinceEpoch() == msecs;
}

// A look at a folder whose time has not moved since its last scan lists no file; a save by another
// seat moves it, and the next look finds the quote; a change the folder reported is looked for in any
// case.
TEST_F(Index, AFolderWhoseTimeHasNotMovedIsNotListed) {
    for (int n = 1; n <= 3; ++n)
        WriteSampleQuote(Folder(), Car(n));
    if (!SetFolderTime(Folder(), QDateTime::currentMSecsSinceEpoch() - 3600 * 1000))
        GTEST_SKIP() << "the folder's time cannot be set here";
    QuoteIndex index(Folder());
    index.Refresh();
    index.WaitUntilRead();
    ASSERT_EQ(index.Entries().size(), 3u);
    const int scans = index.FolderScans();
    EXPECT_EQ(scans, 1);
    index.Refresh();
    index.Refresh();
    index.WaitUntilRead();
    EXPECT_EQ(index.FolderScans(), scans) << "nothing changed, yet the files were listed";
    EXPECT_EQ(index.FilesRead(), 3);

    const QString added = WriteSampleQuote(Folder(), Car(4)); // another seat's save
    index.Refresh();
    index.WaitUntilRead();
    EXPECT_EQ(index.FolderScans(), scans + 1);
    EXPECT_NE(index.Find(added), nullptr);

    index.Refresh(QuoteIndex::Look::Always);
    EXPECT_EQ(index.FolderScans(), scans + 2);
}

// Another seat's change made in the same tick of a coarse clock as the last scan leaves the folder's
// time as it was (a share that keeps times to 2 s): the next look still finds it.
struct SameTickChange {
    const char* name;
    // Makes the change among `files`; the file it concerns.
    std::function<QString(const QString& folder, const std::vector<QString>& files)> make;
    bool listed; // whether the file is listed after it
    friend void PrintTo(const SameTickChange& c, std::ostream* out) { *out << c.name; }
};

class ChangeInTheSameTick : public Index, public ::testing::WithParamInterface<SameTickChange> {};

TEST_P(ChangeInTheSameTick, IsSeenOnTheNextLook) {
    std::vector<QString> files;
    for (int n = 1; n <= 3; ++n)
        files.push_back(WriteSampleQuote(Folder(), Car(n)));
    const qint64 tick = QDateTime::currentMSecsSinceEpoch() / 2000 * 2000;
    if (!SetFolderTime(Folder(), tick))
        GTEST_SKIP() << "the folder's time cannot be set here";
    QuoteIndex index(Folder());
    index.Refresh();
    index.WaitUntilRead();
    ASSERT_EQ(index.Entries().size(), 3u);

    const QString file = GetParam().make(Folder(), files);
    ASSERT_TRUE(SetFolderTime(Folder(), tick)) << "the coarse clock has not moved";
    index.Refresh();
    index.WaitUntilRead();
    EXPECT_EQ(index.Find(file) != nullptr, GetParam().listed);
    if (GetParam().listed) {
        EXPECT_EQ(EntryOf(index, file).Header().customer, QStringLiteral("Сидоров"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangeInTheSameTick,
    ::testing::Values(SameTickChange{"Saved",
                                     [](const QString& folder, const std::vector<QString>&) {
                                         SampleCar car;
                                         car.number = QStringLiteral("2026-004");
                                         car.customer = QStringLiteral("Сидоров");
                                         return WriteSampleQuote(folder, car);
                                     },
                                     true},
                      SameTickChange{"Changed",
                                     [](const QString&, const std::vector<QString>& files) {
                                         SampleCar car;
                                         car.number = QStringLiteral("2026-002");
                                         car.customer = QStringLiteral("Сидоров");
                                         storage::WriteQuote(files[1], testsupport::SampleQuote(car));
                                         return files[1];
                                     },
                                     true},
                      SameTickChange{"Deleted",
                                     [](const QString&, const std::vector<QString>& files) {
                                         EXPECT_TRUE(QFile::remove(files[2]));
                                         return files[2];
                                     },
                                     false}),
    [](const auto& info) { return std::string(info.param.name); });

// A file's size and times are kept as QFileInfo gives them, so that the cache an earlier run wrote
// tells unchanged files as unchanged.
TEST_F(Index, KeepsAFilesTimesAsQFileInfoGivesThem) {
    const QString file = WriteSampleQuote(Folder(), Car(1));
    QFile opened(file);
    ASSERT_TRUE(opened.open(QIODevice::ReadWrite));
    ASSERT_TRUE(opened.setFileTime(QDateTime::fromMSecsSinceEpoch(1'700'000'000'123),
                                   QFileDevice::FileModificationTime));
    opened.close();
    const QFileInfo info(file);
    const QuoteEntry entry = quotes::ReadEntry(file);
    EXPECT_EQ(entry.size, info.size());
    EXPECT_EQ(entry.modified, 1'700'000'000'123);
    EXPECT_EQ(entry.modified, info.lastModified().toMSecsSinceEpoch());
    EXPECT_EQ(entry.metadataChanged, info.metadataChangeTime().toMSecsSinceEpoch());
}

TEST_F(Index, AFileTheProgramWroteIsListedAtOnceUnderItsNewName) {
    const QString file = WriteSampleQuote(Folder(), Car(1));
    QuoteIndex index(Folder());
    index.Refresh();
    index.WaitUntilRead();
    const QString renamed = Folder() + QStringLiteral("/2026-001 Петров.raschet");
    ASSERT_TRUE(QFile::rename(file, renamed));
    index.Update(renamed, file);
    EXPECT_EQ(index.Find(file), nullptr);
    EXPECT_NE(index.Find(renamed), nullptr);
    EXPECT_EQ(index.Entries().size(), 1u);
}

// The folder is listed on the worker thread while the book goes on: a quote this program saves,
// renames or deletes while a listing is on its way stays as the program left it when the listing
// (made before or after) comes.
TEST_F(Index, WhatTheProgramChangesWhileTheFolderIsListedStaysAsItLeftIt) {
    const QString kept = WriteSampleQuote(Folder(), Car(1));
    QuoteIndex index(Folder());
    index.Refresh();
    index.WaitUntilRead();
    for (int n = 2; n <= 30; ++n) {
        index.Refresh(QuoteIndex::Look::Always);
        const QString saved = WriteSampleQuote(Folder(), Car(n));
        index.Update(saved);
        const QString deleted = Folder() + QStringLiteral("/deleted.raschet");
        if (n % 2 == 0) {
            ASSERT_TRUE(QFile::copy(kept, deleted));
            index.Update(deleted);
        } else {
            ASSERT_TRUE(QFile::remove(deleted));
            index.Remove(deleted);
        }
        index.WaitUntilRead();
        ASSERT_NE(index.Find(saved), nullptr) << n;
        EXPECT_EQ(index.Find(deleted) != nullptr, n % 2 == 0) << n;
    }
}

TEST_F(Index, ASecondRunReadsOnlyWhatChangedMeanwhile) {
    for (int n = 1; n <= 5; ++n)
        WriteSampleQuote(Folder(), Car(n));
    std::vector<QuoteEntry> first;
    {
        QuoteIndex index(Folder());
        index.Refresh();
        index.WaitUntilRead();
        first = index.Entries();
    } // the cache is written as the index goes
    const QString added = WriteSampleQuote(Folder(), Car(6));

    QuoteIndex index(Folder());
    index.Refresh();
    index.WaitUntilRead();
    EXPECT_EQ(index.FilesRead(), 1);
    EXPECT_EQ(index.Entries().size(), 6u);
    for (const QuoteEntry& entry : first)
        EXPECT_EQ(EntryOf(index, entry.file), entry);
    EXPECT_NE(index.Find(added), nullptr);
}

TEST_F(Index, ADamagedCacheIsNoCache) {
    WriteSampleQuote(Folder(), Car(1));
    {
        QuoteIndex index(Folder());
        index.Refresh();
        index.WaitUntilRead();
    }
    const QString cache = QuoteIndex::CacheFile(Folder());
    ASSERT_TRUE(QFileInfo::exists(cache));
    const QByteArray bytes = testsupport::ReadAll(cache);
    testsupport::WriteAll(cache, bytes.left(bytes.size() / 2));
    QuoteIndex index(Folder());
    index.Refresh();
    index.WaitUntilRead();
    EXPECT_EQ(index.FilesRead(), 1);
    EXPECT_EQ(index.Entries().size(), 1u);
}

// The folder read once by an index, which writes its cache as it goes.
void ReadOnceAndCache(const QString& folder) {
    QuoteIndex index(folder);
    index.Refresh();
    index.WaitUntilRead();
    ASSERT_FALSE(index.Entries().empty());
}

// Opening the book never waits for the cache: Refresh() returns before it is read, and its entries
// come by the event loop, without reading the files again.
TEST_F(Index, TheCacheIsReadWhileTheBookGoesOn) {
    for (int n = 1; n <= 3; ++n)
        WriteSampleQuote(Folder(), Car(n));
    ReadOnceAndCache(Folder());
    ASSERT_TRUE(QFileInfo::exists(QuoteIndex::CacheFile(Folder())));

    QuoteIndex index(Folder());
    QSignalSpy told(&index, &QuoteIndex::entriesChanged);
    index.Refresh();
    EXPECT_TRUE(index.Entries().empty()) << "the cache was read before Refresh() returned";
    index.Refresh(); // the folder changed meanwhile: nothing more to do until the cache is in
    EXPECT_TRUE(QTest::qWaitFor([&] { return index.Entries().size() == 3u; }, 10000));
    EXPECT_EQ(index.FilesRead(), 0);
    EXPECT_GE(told.count(), 1);
}

// A link in place of the cache (to a file of the user's elsewhere, or to none) is replaced by the
// cache, never written through.
TEST_F(Index, TheCacheIsNeverWrittenThroughALink) {
    WriteSampleQuote(Folder(), Car(1));
    const QString cache = QuoteIndex::CacheFile(Folder());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(cache).absolutePath()));
    QTemporaryDir elsewhere;
    const QString kept = elsewhere.filePath(QStringLiteral("kept.txt"));
    testsupport::WriteAll(kept, "the user's own file\n");
    const QString none = elsewhere.filePath(QStringLiteral("none.txt"));
    for (const QString& target : {kept, none}) {
        QFile::remove(cache);
        ASSERT_TRUE(QFile::link(target, cache));
        ReadOnceAndCache(Folder());
        EXPECT_FALSE(QFileInfo(cache).isSymLink()) << target.toStdString();
        EXPECT_TRUE(QFileInfo(cache).isFile()) << target.toStdString();
    }
    EXPECT_EQ(testsupport::ReadAll(kept), "the user's own file\n");
    EXPECT_FALSE(QFileInfo::exists(none));
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.txt"});

    QuoteIndex index(Folder());
    index.Refresh();
    index.WaitUntilRead();
    EXPECT_EQ(index.FilesRead(), 0) << "the cache written in the link's place is read";
}

// A cache far larger than its folder's quotes could need (grown by whatever means) is not read into
// memory: the folder is read again and the cache written afresh at its right size.
TEST_F(Index, ACacheFarLargerThanItsQuotesNeedIsIgnoredAndWrittenAfresh) {
    for (int n = 1; n <= 3; ++n)
        WriteSampleQuote(Folder(), Car(n));
    ReadOnceAndCache(Folder());
    const QString cache = QuoteIndex::CacheFile(Folder());
    const qint64 size = QFileInfo(cache).size();
    {
        QFile file(cache);
        ASSERT_TRUE(file.open(QIODevice::Append));
        ASSERT_EQ(file.write(QByteArray(8 * 1024 * 1024, '\0')), 8 * 1024 * 1024);
    }
    {
        QuoteIndex index(Folder());
        index.Refresh();
        index.WaitUntilRead();
        EXPECT_EQ(index.FilesRead(), 3);
        EXPECT_EQ(index.Entries().size(), 3u);
    }
    EXPECT_EQ(QFileInfo(cache).size(), size);
}

// A write of the cache cut short (the program killed) leaves its temporary file beside it: the next
// write removes it once it is old enough not to be another copy's write in progress.
TEST_F(Index, WritingTheCacheRemovesTheTemporaryFilesAKilledWriteLeft) {
    WriteSampleQuote(Folder(), Car(1));
    const QString folder = QFileInfo(QuoteIndex::CacheFile(Folder())).absolutePath();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString old = folder + QStringLiteral("/") + QLatin1String(storage::kTemporaryFilePrefix) +
                        QStringLiteral("old12345");
    const QString fresh = folder + QStringLiteral("/") + QLatin1String(storage::kTemporaryFilePrefix) +
                          QStringLiteral("new12345");
    testsupport::WriteAll(old, QByteArray(4096, 'x'));
    testsupport::WriteAll(fresh, QByteArray(4096, 'x'));
    {
        QFile file(old);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    ReadOnceAndCache(Folder());
    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_TRUE(QFileInfo::exists(fresh));
    EXPECT_TRUE(QFileInfo::exists(QuoteIndex::CacheFile(Folder())));
}

// A save cut short leaves its temporary file in the book's folder, and the saves themselves list the
// folder only for the first number of a year: the book's look at the folder removes it once it is
// older than any save takes (an hour), never a younger one, which may be another seat's save.
TEST_F(Index, ALookAtTheFolderRemovesWhatASaveCutShortLeft) {
    WriteSampleQuote(Folder(), Car(1));
    const auto temporary = [this](const char* name, int ageSeconds) {
        const QString file = Folder() + QStringLiteral("/") + QLatin1String(storage::kTemporaryFilePrefix) +
                             QLatin1String(name);
        testsupport::WriteAll(file, "[Quote]\n");
        QFile opened(file);
        EXPECT_TRUE(opened.open(QIODevice::ReadWrite));
        EXPECT_TRUE(opened.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                                       QFileDevice::FileModificationTime));
        return file;
    };
    const QString old = temporary("old12345", 2 * 3600);
    const QString recent = temporary("new12345", 10 * 60);
    QuoteIndex index(Folder());
    index.Refresh();
    index.WaitUntilRead();
    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_TRUE(QFileInfo::exists(recent)) << "a save of another seat may be writing it";
    EXPECT_EQ(index.Entries().size(), 1u);
}

#ifndef Q_OS_WIN
// A file is read in one open of it; what is no regular file is never waited on (a pipe would never give
// its end) and is told as the book tells it, not read.
TEST_F(Index, APipeNamedAsAQuoteIsToldAndNeverWaitedOn) {
    const QString pipe = Folder() + QStringLiteral("/2026-009 труба.raschet");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString good = WriteSampleQuote(Folder(), Car(1));
    const QuoteEntry entry = quotes::ReadEntry(pipe); // returns: the test would hang otherwise
    EXPECT_EQ(entry.condition, Condition::Unreadable);
    EXPECT_NE(entry.Problem().indexOf(QStringLiteral("не является обычным файлом")), -1)
        << entry.Problem().toString().toStdString();
    const QuoteEntry read = quotes::ReadEntry(good);
    EXPECT_EQ(read.condition, Condition::Good) << read.Problem().toString().toStdString();
    EXPECT_EQ(read.Header().number, QStringLiteral("2026-001"));
    EXPECT_EQ(read.size, QFileInfo(good).size());
}
#endif

TEST(NumberKey, CountsNumerically) {
    using quotes::NumberKey;
    EXPECT_LT(NumberKey(QStringLiteral("2026-999")), NumberKey(QStringLiteral("2026-1000")));
    EXPECT_LT(NumberKey(QStringLiteral("2026-998")), NumberKey(QStringLiteral("2026-999")));
    EXPECT_LT(NumberKey(QStringLiteral("2025-5000")), NumberKey(QStringLiteral("2026-001")));
    EXPECT_EQ(NumberKey(QStringLiteral("2026-9223372036854775807")).second, 0) << "no number";
    EXPECT_EQ(NumberKey(QStringLiteral("Копия")), (std::pair<int, qint64>{0, 0}));
}

struct Search {
    const char* name;
    const char* typed;
    bool found;
    friend void PrintTo(const Search& s, std::ostream* out) { *out << s.name; }
};

class SearchFinds : public ::testing::TestWithParam<Search> {};

TEST_P(SearchFinds, InAnyDetailLetterCaseAndYoAside) {
    QuoteEntry entry;
    entry.file = QStringLiteral("/x/2026-004 Ёлкин Пётр - Лада Веста.raschet");
    storage::QuoteHeader header;
    header.present = true;
    header.number = QStringLiteral("2026-004");
    header.date = QDate(2026, 3, 14);
    header.customer = QStringLiteral("Ёлкин Пётр");
    header.car = QStringLiteral("Лада Веста");
    header.phone = QStringLiteral("+7 (900) 123-45-67");
    header.plate = QStringLiteral("А123ВС 77");
    header.note = QStringLiteral("Шумоизоляция дверей");
    entry.SetHeader(header);
    EXPECT_EQ(entry.Header(), header);
    EXPECT_EQ(quotes::Matches(entry, quotes::SearchFolded(QString::fromUtf8(GetParam().typed))),
              GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SearchFinds,
    ::testing::Values(Search{"YoAsE", "елкин", true}, Search{"EAsYo", "ЁЛКИН", true},
                      Search{"FirstNameWithYo", "петр", true}, Search{"Car", "веста", true},
                      Search{"PhoneAsWritten", "123-45", true}, Search{"PhoneDigits", "9001234567", true},
                      Search{"Plate", "а123вс", true}, Search{"PlateDigits", "12377", true},
                      Search{"Note", "дверей", true}, Search{"Number", "2026-004", true},
                      Search{"Date", "14.03", true}, Search{"WholeDate", "14.03.2026", true},
                      Search{"Nothing", "пежо", false}, Search{"DigitsElsewhere", "555", false},
                      Search{"AcrossTwoDetails", "веста+7", false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
