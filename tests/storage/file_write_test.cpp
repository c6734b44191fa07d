// Creating a file only while its name is free, as two savers do at once without any lock between them:
// exactly one of them creates it, whole, and the other is told that the name is taken.

#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <string>
#include <thread>

#include "storage/file_write.h"
#include "storage/form_storage.h"
#include "support/files.h"

namespace {

// Each round, two threads wait for each other and then create the same new file with bytes of their
// own. Without the folder's lock nothing but the creation itself keeps them apart.
TEST(CreateNewFile, OfTwoCreatorsAtOnceExactlyOneCreatesTheFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr int kRounds = 100;
    const QByteArray bytes[2] = {QByteArray(4096, 'a'), QByteArray(4096, 'b')};
    for (int round = 0; round < kRounds; ++round) {
        const QString name =
            dir.filePath(QStringLiteral("2026-%1 Иванов.raschet").arg(round + 1, 3, 10, QChar(u'0')));
        // Both start together (a spin rather than std::latch, whose wait hangs under Wine).
        std::atomic<int> ready{0};
        bool created[2] = {false, false};
        std::string error[2];
        const auto create = [&](int who) {
            ready.fetch_add(1);
            while (ready.load() < 2)
                std::this_thread::yield();
            try {
                created[who] = storage::CreateNewFile(name, bytes[who]);
            } catch (const storage::StorageError& e) {
                error[who] = e.what();
            }
        };
        std::thread other(create, 1);
        create(0);
        other.join();
        ASSERT_EQ(error[0] + error[1], "") << "round " << round;
        ASSERT_NE(created[0], created[1])
            << "round " << round << ": " << (created[0] ? "both created the file" : "neither did");
        EXPECT_EQ(testsupport::ReadAll(name), bytes[created[0] ? 0 : 1]) << "round " << round;
    }
    // Nothing is left beside the files: no temporary file of the creator that lost.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
              kRounds);
}

} // namespace

// A file is read whole up to a limit, one byte past it telling a larger one, whatever its size says
// when it is opened: a file that grows meanwhile is read on.
TEST(ReadAtMost, ReadsUpToOneBytePastTheLimit) {
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("f"));
    const struct {
        int size;
        int grown; // bytes added after the file is opened
        int expected;
    } cases[] = {{0, 0, 0},       {100, 0, 100},  {1000, 0, 1000},  {1001, 0, 1001},
                 {5000, 0, 1001}, {10, 200, 210}, {900, 500, 1001}, {0, 70000, 1001}};
    for (const auto& c : cases) {
        testsupport::WriteAll(name, QByteArray(c.size, 'a'));
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        if (c.grown > 0) {
            QFile more(name);
            ASSERT_TRUE(more.open(QIODevice::Append));
            ASSERT_EQ(more.write(QByteArray(c.grown, 'b')), c.grown);
        }
        const QByteArray bytes = storage::ReadAtMost(file, 1000);
        EXPECT_EQ(bytes.size(), c.expected) << c.size << "+" << c.grown;
        EXPECT_EQ(bytes.left(std::min(c.size, c.expected)), QByteArray(std::min(c.size, c.expected), 'a'));
    }
}
