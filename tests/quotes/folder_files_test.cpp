// The quote book's looks at its folder: which files are listed, the size and times that tell a changed
// one (the same numbers as QFileInfo's, however they were taken, since the book's cache keeps them
// between versions), and a quote file read whole.

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <ostream>

#include "quotes/folder_files.h"
#include "storage/file_write.h"
#include "storage/form_storage.h"
#include "support/cases.h"
#include "support/files.h"
#include "support/qt_print.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quotes {
// Lives in `quotes` so googletest finds it by argument-dependent lookup and prints identities in
// failure messages.
void PrintTo(const FileIdentity& identity, std::ostream* out) {
    *out << "{size " << identity.size << ", modified " << identity.modified << ", metadata changed "
         << identity.metadataChanged << "}";
}
} // namespace quotes

namespace {

using quotes::FileIdentity;
using quotes::FolderFile;
using testsupport::PrintTo;

// Temporary files older than this are removed by the listing: OldTemporary, three hours old, goes;
// a fresh one stays.
constexpr std::chrono::hours kLeftAge{1};

// What QFileInfo tells of `path`: the numbers the book's cache has kept so far.
FileIdentity IdentityByQt(const QString& path) {
    const QFileInfo info(path);
    return {info.size(), info.lastModified().toMSecsSinceEpoch(),
            info.metadataChangeTime().toMSecsSinceEpoch()};
}

// The quote's UTF-8 bytes; a listed or read identity's size must equal their length.
const QByteArray kQuoteBytes = QStringLiteral("[Quote]\nNumber=2026-001\nCustomer=Иванов Иван\n").toUtf8();

// The file is opened first because setFileTime works on an open file. A failed ASSERT only leaves
// this helper, so callers check HasFatalFailure.
void SetModified(const QString& path, const QDateTime& time) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << path.toStdString();
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime)) << path.toStdString();
}

// The files of the cases, each made at `path`.

void Quote(const QString& path) {
    testsupport::WriteAll(path, kQuoteBytes);
}

// A time with milliseconds, long before the file was written.
void QuoteOfLongAgo(const QString& path) {
    Quote(path);
    // The 987 milliseconds check that the identity keeps milliseconds and not just seconds.
    SetModified(path, QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 987), Qt::UTC));
}

// A time a tenth of a microsecond short of the next millisecond: it counts as the millisecond it is
// in, not the nearest.
void QuoteOfLastTick(const QString& path) {
    Quote(path);
    const qint64 secs = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC).toSecsSinceEpoch();
#ifdef Q_OS_WIN
    const QString native = QDir::toNativeSeparators(path);
    const HANDLE file = ::CreateFileW(reinterpret_cast<const wchar_t*>(native.utf16()), FILE_WRITE_ATTRIBUTES,
                                      0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // FILETIME counts 100-nanosecond ticks from 1601. 1239999 ticks are 123.9999 ms, the same
    // moment as the 123999900 ns set on other systems.
    constexpr quint64 kTicksFrom1601To1970 = 116444736000000000;
    const quint64 ticks = kTicksFrom1601To1970 + quint64(secs) * 10000000 + 1239999;
    const FILETIME time{DWORD(ticks), DWORD(ticks >> 32)};
    const bool set = ::SetFileTime(file, nullptr, nullptr, &time);
    ::CloseHandle(file);
    ASSERT_TRUE(set);
#else
    // UTIME_OMIT leaves the access time alone; the second entry sets the modification time.
    const timespec times[2] = {{0, UTIME_OMIT}, {time_t(secs), 123999900}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
#endif
    // 123.9999 ms must read as 123, truncated rather than rounded to 124.
    ASSERT_EQ(QFileInfo(path).lastModified().toMSecsSinceEpoch(), secs * 1000 + 123);
}

void HiddenQuote(const QString& path) {
    Quote(path);
#ifdef Q_OS_WIN
    const QString native = QDir::toNativeSeparators(path);
    const auto name = reinterpret_cast<const wchar_t*>(native.utf16());
    ASSERT_TRUE(::SetFileAttributesW(name, ::GetFileAttributesW(name) | FILE_ATTRIBUTE_HIDDEN));
#endif
    // Elsewhere the leading dot of the name alone makes QFileInfo call the file hidden.
    ASSERT_TRUE(QFileInfo(path).isHidden());
}

void Folder(const QString& path) {
    ASSERT_TRUE(QDir().mkpath(path));
}

void OldTemporary(const QString& path) {
    Quote(path);
    // Three hours ago, well past kLeftAge.
    SetModified(path, QDateTime::currentDateTimeUtc().addSecs(-3 * 3600));
}

#ifndef Q_OS_WIN
void Fifo(const QString& path) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
}

void LinkToQuote(const QString& path) {
    QuoteOfLongAgo(path + QStringLiteral(".target"));
    // The link holds only the target's file name, so it resolves next to the link in the same
    // folder.
    ASSERT_TRUE(QFile::link(QFileInfo(path).fileName() + QStringLiteral(".target"), path));
}

void LinkToFolder(const QString& path) {
    Folder(path + QStringLiteral(".target"));
    ASSERT_TRUE(QFile::link(QFileInfo(path).fileName() + QStringLiteral(".target"), path));
}
#endif

// A file of the folder listed, and what the listing does with it.
struct Listed {
    const char* name;
    QString folder; // the folder listed, below a temporary one
    QString file;   // in it
    void (*make)(const QString& path);
    // Whether the listing returns the file; `kept` is whether the file still exists after listing.
    bool listed;
    bool kept = true;
};

class Listing : public ::testing::TestWithParam<Listed> {};

TEST_P(Listing, TakesQuoteFilesWithTheirIdentities) {
    const Listed& c = GetParam();
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString folder = root.path() + c.folder;
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QLatin1Char('/') + c.file;
    c.make(path);
    // A failed ASSERT in `make` only left that helper, so the case stops here.
    if (testing::Test::HasFatalFailure())
        return;

    // Without looking, only paths come back and identities stay default; with looking, each
    // identity must equal both QFileInfo's numbers and IdentityOfFile's.
    const std::vector<FolderFile> named = quotes::ListQuoteFiles(folder, false, kLeftAge);
    const std::vector<FolderFile> looked = quotes::ListQuoteFiles(folder, true, kLeftAge);
    // A link counts as kept even when what it points to does not exist.
    EXPECT_EQ(QFileInfo::exists(path) || QFileInfo(path).isSymLink(), c.kept);
    if (!c.listed) {
        EXPECT_TRUE(named.empty());
        EXPECT_TRUE(looked.empty());
        return;
    }
    ASSERT_EQ(named.size(), 1u);
    ASSERT_EQ(looked.size(), 1u);
    EXPECT_EQ(named[0].path, path);
    EXPECT_EQ(named[0].identity, FileIdentity{});
    EXPECT_EQ(looked[0].path, path);
    EXPECT_EQ(looked[0].identity, IdentityByQt(path));
    EXPECT_EQ(looked[0].identity.size, kQuoteBytes.size());
    EXPECT_EQ(looked[0].identity, quotes::IdentityOfFile(path));
}

const QString kQuote = QStringLiteral("2026-001 Иванов.raschet");
// The storage prefix makes this name a temporary file's, which the listing never returns and
// removes once older than kLeftAge.
const QString kTemporary = QLatin1String(storage::kTemporaryFilePrefix) + QStringLiteral("a1b2");
// A folder deeper than the 260 characters of a path the system's calls take without a prefix.
const QString kDeep =
    QStringLiteral("/%1/%2/%3").arg(QString(100, u'a'), QString(100, u'б'), QString(100, u'c'));

INSTANTIATE_TEST_SUITE_P(
    FolderFiles, Listing,
    ::testing::Values(Listed{"Quote", {}, QStringLiteral("a.raschet"), Quote, true},
                      Listed{"QuoteOfLongAgo", {}, QStringLiteral("a.raschet"), QuoteOfLongAgo, true},
                      Listed{"QuoteOfLastTick", {}, QStringLiteral("a.raschet"), QuoteOfLastTick, true},
                      Listed{"CyrillicName", QStringLiteral("/Сметы"), kQuote, Quote, true},
                      Listed{"HiddenQuote", {}, QStringLiteral(".скрытая.raschet"), HiddenQuote, true},
                      Listed{"DeepFolder", kDeep, kQuote, QuoteOfLongAgo, true},
                      Listed{"OtherFile", {}, QStringLiteral("a.raschet.bak"), Quote, false},
                      Listed{"FolderNamedAsQuote", {}, QStringLiteral("x.raschet"), Folder, false},
                      Listed{"OldTemporaryRemoved", {}, kTemporary, OldTemporary, false, false},
                      Listed{"FreshTemporaryKept", {}, kTemporary, Quote, false}
#ifndef Q_OS_WIN
                      ,
                      Listed{"Fifo", {}, QStringLiteral("x.raschet"), Fifo, false},
                      Listed{"LinkToQuote", {}, QStringLiteral("l.raschet"), LinkToQuote, true},
                      Listed{"LinkToFolder", {}, QStringLiteral("l.raschet"), LinkToFolder, false}
#endif
                      ),
    testsupport::CaseName{});

// A folder that does not exist yields an empty list.
TEST(FolderFiles, MissingFolderListsNothing) {
    QTemporaryDir root;
    EXPECT_TRUE(quotes::ListQuoteFiles(root.path() + QStringLiteral("/нет"), true, kLeftAge).empty());
}

// A file read whole, and what is read.
struct Read {
    const char* name;
    void (*make)(const QString& path);
    std::optional<QByteArray> bytes; // none: not read this way
};

void Damaged(const QString& path) {
    QByteArray bytes = kQuoteBytes;
    // The first '-', in the quote number, becomes a NUL byte, and such a file must not be read.
    bytes[bytes.indexOf('-')] = '\0';
    testsupport::WriteAll(path, bytes);
}

// Exactly `size` bytes: the 13-byte "[Quote]\nNote=", then x's, then a newline. For size 20 that
// is 13 + 6 + 1.
QByteArray OfSize(qint64 size) {
    QByteArray bytes = "[Quote]\nNote=";
    bytes += QByteArray(size - bytes.size() - 1, 'x');
    return bytes + '\n';
}

// A file of exactly kMaxSettingsFileSize bytes is read; one byte more is refused.
void AtTheBound(const QString& path) {
    testsupport::WriteAll(path, OfSize(storage::kMaxSettingsFileSize));
}

void PastTheBound(const QString& path) {
    testsupport::WriteAll(path, OfSize(storage::kMaxSettingsFileSize + 1));
}

// Makes nothing, so the path does not exist.
void Missing(const QString&) {}

class Reading : public ::testing::TestWithParam<Read> {};

TEST_P(Reading, GivesTheBytesAndTheIdentityOfTheListing) {
    const Read& c = GetParam();
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString path = root.path() + QStringLiteral("/2026-001 Иванов.raschet");
    c.make(path);
    if (testing::Test::HasFatalFailure())
        return;

    FileIdentity identity;
    // A pipe is never waited on: should the read wait, the pipe is opened from this side, which
    // lets it go on.
    auto read = std::async(std::launch::async, [&] { return quotes::ReadQuoteBytes(path, &identity); });
    // The future's destructor would wait for a stuck read, so a FIFO is opened for writing before
    // failing, letting the test end.
    if (read.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
#ifndef Q_OS_WIN
        ::close(::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK));
#endif
        FAIL() << "the read waited";
    }
    const std::optional<QByteArray> bytes = read.get();
    // Each case either reads or refuses, and must do the one it expects.
    ASSERT_EQ(bytes.has_value(), c.bytes.has_value());
    if (!bytes)
        return;
    EXPECT_EQ(*bytes, *c.bytes);
    // The identity given with the bytes matches what a listing would report for the same file.
    EXPECT_EQ(identity, IdentityByQt(path));
    EXPECT_EQ(identity, quotes::IdentityOfFile(path));
    EXPECT_EQ(identity.size, c.bytes->size());
}

INSTANTIATE_TEST_SUITE_P(
    FolderFiles, Reading,
    ::testing::Values(Read{"Quote", Quote, kQuoteBytes}, Read{"QuoteOfLongAgo", QuoteOfLongAgo, kQuoteBytes},
                      Read{"QuoteOfLastTick", QuoteOfLastTick, kQuoteBytes},
                      Read{"AtTheBound", AtTheBound, OfSize(storage::kMaxSettingsFileSize)},
                      Read{"PastTheBound", PastTheBound, std::nullopt},
                      Read{"Damaged", Damaged, std::nullopt}, Read{"Folder", Folder, std::nullopt},
                      Read{"Missing", Missing, std::nullopt}
#ifndef Q_OS_WIN
                      ,
                      Read{"Fifo", Fifo, std::nullopt}, Read{"LinkToQuote", LinkToQuote, kQuoteBytes}
#endif
                      ),
    testsupport::CaseName{});

TEST(FolderFiles, MissingFileHasNoIdentity) {
    QTemporaryDir root;
    // A missing file has size -1.
    EXPECT_EQ(quotes::IdentityOfFile(root.path() + QStringLiteral("/нет.raschet")).size, -1);
}

} // namespace
