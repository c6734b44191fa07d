// The system's reasons for a file that cannot be opened or written, in Russian: from real failures
// of QFile and of the program's own writer, whose messages name the file and then the reason.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <string>
#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

#include "storage/file_write.h"
#include "storage/form_storage.h"
#include "storage/system_error.h"
#ifndef Q_OS_WIN
#include "support/as_nobody.h"
#endif
#include "support/cases.h"
#include "support/files.h"

namespace {

using testsupport::PrintTo;

#ifndef Q_OS_WIN
// The failures as a POSIX system reports them (Windows gives other reasons for some: a path through a
// file is a path not found there, a folder opened for writing a denied access).

// A file that fails to open in the folder `dir`, and the reason the user reads.
struct OpenFailure {
    const char* name;
    std::function<bool(const QString& dir, QFile& file)> open; // false when it failed, as meant
    const char* reason;
};

const OpenFailure kOpenFailures[] = {
    {"MissingFolder",
     [](const QString& dir, QFile& file) {
         file.setFileName(dir + QStringLiteral("/missing/a.ini"));
         return file.open(QIODevice::ReadOnly);
     },
     "нет такого файла или папки"},
    {"PathThroughAFile",
     [](const QString& dir, QFile& file) {
         testsupport::WriteAll(dir + QStringLiteral("/plain"), "x");
         file.setFileName(dir + QStringLiteral("/plain/a.ini"));
         return file.open(QIODevice::ReadOnly);
     },
     "часть пути не является папкой"},
    {"FolderForWriting",
     [](const QString& dir, QFile& file) {
         file.setFileName(dir);
         return file.open(QIODevice::WriteOnly);
     },
     "это папка, а не файл"},
    {"LinksInACircle",
     [](const QString& dir, QFile& file) {
         QFile::link(dir + QStringLiteral("/loop"), dir + QStringLiteral("/loop"));
         file.setFileName(dir + QStringLiteral("/loop"));
         return file.open(QIODevice::ReadOnly);
     },
     "слишком много символических ссылок в пути"},
};

class FileErrorText : public ::testing::TestWithParam<OpenFailure> {};

TEST_P(FileErrorText, IsTheReasonInRussian) {
    QTemporaryDir dir;
    QFile file;
    ASSERT_FALSE(GetParam().open(dir.path(), file));
    EXPECT_EQ(storage::FileErrorText(file).toStdString(), GetParam().reason)
        << "Qt said: " << file.errorString().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Failures, FileErrorText, ::testing::ValuesIn(kOpenFailures),
                         testsupport::CaseName{});

// The program's writer names the file, then the reason.
TEST(SystemErrorText, AWriteIntoAMissingFolderSaysSo) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("missing/a.raschet"));
    try {
        storage::ReplaceFile(target, "x");
        ADD_FAILURE() << "written";
    } catch (const storage::StorageError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Не удается записать файл " + target.toStdString() + ": нет такого файла или папки");
    }
}

// A full disk, as a device node that takes no byte (made in the test's own folder).
TEST(SystemErrorText, AFullDiskSaysSo) {
    QTemporaryDir dir;
    const QString device = dir.filePath(QStringLiteral("full"));
    if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0600, ::makedev(1, 7)) != 0)
        GTEST_SKIP() << "no right to make a device node here";
    QFile file(device);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    ASSERT_EQ(file.write("x", 1), -1);
    EXPECT_EQ(storage::FileErrorText(file).toStdString(), "нет места на диске");
}

// A file the user may not read: the settings file and a quote say why they cannot be read.
TEST(SystemErrorText, AnUnreadableFileSaysItIsNotAllowed) {
    QTemporaryDir dir;
    ASSERT_TRUE(testsupport::OpenFolderForReading(dir.path()));
    const QString quote = dir.filePath(QStringLiteral("2026-001.raschet"));
    testsupport::WriteAll(quote, "[Quote]\nFormatVersion=1\n");
    ASSERT_TRUE(QFile::setPermissions(quote, QFileDevice::Permissions{}));
    const int result = testsupport::RunAsOrdinaryUser([&] {
        try {
            storage::FormStorage(quote, storage::StoredFileKind::Quote).CheckedBytes();
            return 1;
        } catch (const storage::StorageError& e) {
            return std::string(e.what()) == "Нет доступа к файлу расчета " + quote.toStdString() +
                                                " (чтение: нет прав доступа)"
                       ? 0
                       : 2;
        }
    });
    EXPECT_EQ(result, 0) << "1: read, 2: another message";
}
#endif

} // namespace
