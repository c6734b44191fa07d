// The price list between the stored state and a CSV file: the prices the stored values give, the one
// value that stores new ones, and the file read within its bound and written aside.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <optional>
#include <utility>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

#include "model/price_list_file.h"
#include "model/stored_properties.h"
#include "support/cases.h"
#ifndef Q_OS_WIN
#include "support/as_nobody.h"
#endif
#include "support/files.h"

namespace {

using testsupport::PrintTo;

// Each of the three calls starts from different stored values. An empty set and a set holding only
// another property give the default table. The price list value is read with a comma decimal, so
// "12,5" becomes 12.5.
TEST(PriceListFile, StoredPricesAreThoseTheWindowOpensWith) {
    EXPECT_EQ(model::StoredPrices({}), prices::PriceTable{});
    EXPECT_EQ(model::StoredPrices({{"EdRoofL.Text", "1500"}}), prices::PriceTable{});
    prices::PriceTable expected;
    expected[1].PriceN = 8;
    expected[2].PriceS = 12.5;
    EXPECT_EQ(model::StoredPrices({{model::kPriceListProperty, "0:0;7:8;12,5:0;"}}), expected);
}

TEST(PriceListFile, StoringNewPricesIsOneValueAndNothingElse) {
    prices::PriceTable table;
    table[0].PriceS = 12.5;
    // The table is stored with ',' as its decimal separator. Reading that single value back must
    // give the same table, so nothing is lost in the text form.
    const storage::StoredValues values = model::StoredPriceValue(table, ',');
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values.begin()->first, model::kPriceListProperty);
    EXPECT_TRUE(values.begin()->second.starts_with("12,5:0;0:0;")) << values.begin()->second;
    EXPECT_EQ(model::StoredPrices(values), table);
}

TEST(PriceListFile, ReadingStopsJustPastTheBoundAndNamesWhatCannotBeRead) {
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.csv"));
    // The file is 4096 bytes longer than the bound. The read must stop early and still succeed,
    // leaving the refusal to the import.
    testsupport::WriteAll(big, QByteArray(prices::kMaxPriceListSize + 4096, 'x'));
    QString error;
    const std::optional<QByteArray> bytes = model::ReadPriceListFile(big, &error);
    ASSERT_TRUE(bytes) << error.toStdString();
    EXPECT_EQ(bytes->size(), prices::kMaxPriceListSize + 1); // enough for the import to refuse it

    // A missing file and a folder both fail, each with its own reason in the message.
    EXPECT_FALSE(model::ReadPriceListFile(dir.filePath(QStringLiteral("missing.csv")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("его нет"))) << error.toStdString();
    EXPECT_FALSE(model::ReadPriceListFile(dir.path(), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("это папка"))) << error.toStdString();
}

#ifndef Q_OS_WIN
// A FIFO gives nothing until something writes into it and a device may never end: neither is opened
// for an import, and the refusal comes at once instead of the window waiting for a writer.
struct SpecialFileCase {
    // Used as the case's name.
    const char* name;
    // Creates the special file at the path and returns false on failure, leaving errno for the
    // message.
    bool (*make)(const QByteArray& path);
};

class SpecialFile : public ::testing::TestWithParam<SpecialFileCase> {};

TEST_P(SpecialFile, IsRefusedAtOnce) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("prices.csv"));
    const QByteArray path = QFile::encodeName(name);
    // Creating a device node with mknod usually needs extra privileges, so a failure stops this
    // case here with the system's reason.
    ASSERT_TRUE(GetParam().make(path)) << std::strerror(errno);
    // The read runs on its own thread, so an open that blocks cannot hang the test body. The test
    // waits at most 10 seconds for it below.
    std::future<std::pair<std::optional<QByteArray>, QString>> read = std::async(std::launch::async, [name] {
        QString error;
        std::optional<QByteArray> bytes = model::ReadPriceListFile(name, &error);
        return std::pair{bytes, error};
    });
    if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "still waiting for the file to give something";
        // Whatever the read waits for is given, so that the test ends.
        const int writer = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    // get() waits for the thread, so the test never ends while the read is still running.
    const auto [bytes, error] = read.get();
    EXPECT_FALSE(bytes);
    EXPECT_TRUE(error.contains(QStringLiteral("не обычный файл"))) << error.toStdString();
    // The message must carry the path exactly as it was passed in.
    EXPECT_TRUE(error.contains(name)) << error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Import, SpecialFile,
    ::testing::Values(
        SpecialFileCase{"Fifo", [](const QByteArray& path) { return ::mkfifo(path.constData(), 0600) == 0; }},
        // A device that never ends, as /dev/zero.
        SpecialFileCase{"Device",
                        [](const QByteArray& path) {
                            return ::mknod(path.constData(), S_IFCHR | 0600, ::makedev(1, 5)) == 0;
                        }},
        SpecialFileCase{"LinkToAFifo",
                        [](const QByteArray& path) {
                            // The link points to a FIFO next to it, so the read has to look past
                            // the link and still refuse.
                            const QByteArray fifo = path + ".fifo";
                            return ::mkfifo(fifo.constData(), 0600) == 0 &&
                                   ::symlink(fifo.constData(), path.constData()) == 0;
                        }}),
    testsupport::CaseName{});
// The system's reason comes in Russian after the file's name (Qt gives it in English).
TEST(PriceListFile, AFileTheUserMayNotReadIsNamedWithTheReasonInRussian) {
    QTemporaryDir dir;
    // The folder stays readable, so only the file's own permissions can deny the read.
    ASSERT_TRUE(testsupport::OpenFolderForReading(dir.path()));
    const QString file = dir.filePath(QStringLiteral("prices.csv"));
    testsupport::WriteAll(file, "Материал;Цена\n");
    // Empty permissions take away every access bit from the file.
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::Permissions{}));
    // Root ignores permission bits, so the read runs as an ordinary user. The lambda's return code
    // reports what happened back to the test.
    const int result = testsupport::RunAsOrdinaryUser([&] {
        QString error;
        if (model::ReadPriceListFile(file, &error))
            return 1;
        // The whole message is compared, not a part of it, so the Russian reason must follow the
        // quoted path exactly.
        return error == QStringLiteral("не удается прочитать файл '%1': нет прав доступа").arg(file) ? 0 : 2;
    });
    EXPECT_EQ(result, 0) << "1: read, 2: another message";
}
#endif

TEST(PriceListFile, AFileThatCannotBeWrittenIsNamedAndNothingIsLeft) {
    QTemporaryDir dir;
    QString error;
    const QString inMissingFolder = dir.filePath(QStringLiteral("missing/prices.csv"));
    // A path inside a missing folder cannot be created. The message must begin with that path.
    EXPECT_FALSE(model::WritePriceListFile(inMissingFolder, {}, ',', &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("не удается записать файл '%1'").arg(inMissingFolder)))
        << error.toStdString();
    EXPECT_FALSE(model::WritePriceListFile(dir.path(), {}, ',', &error));
    EXPECT_TRUE(error.contains(QStringLiteral("это папка"))) << error.toStdString();
    // Neither failed write may leave a file, temporary or final, in the folder.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

    const QString written = dir.filePath(QStringLiteral("prices.csv"));
    ASSERT_TRUE(model::WritePriceListFile(written, {}, ',', &error)) << error.toStdString();
    // An empty table is written with ',' and the true flag, and the file holds exactly what
    // PriceListCsv gives for those arguments.
    EXPECT_EQ(testsupport::ReadAll(written), QByteArray::fromStdString(prices::PriceListCsv({}, ',', true)));
}

} // namespace
