// «Список работ» at its limits: «Добавить» is off with a note once the list holds as many works as a list
// may, an import into a nearly full list names every line that does not fit, and a FIFO chosen as the
// file to import is refused at once instead of the window waiting for a writer.

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "model/shop_works.h"
#include "quotebook/works_list_dialog.h"
#include "support/config_dir.h"
#include "support/files.h"
#include "support/modal.h"
#include "support/qt_print.h"
#include "widgets/common.h"

namespace {

// `count` works "Работа 1", "Работа 2", ... stored as the user's list.
void StoreWorks(int count) {
    prices::ShopWorks works;
    for (int n = 1; n <= count; ++n)
        works.push_back({QStringLiteral("Работа %1").arg(n), QStringLiteral("шт."), 100});
    // Called once the fixture's temporary config folder is in place, so the dialog built
    // afterwards starts from these `count` works.
    storage::FormStorage stored;
    model::StoreShopWorks(stored, works);
}

// Errors reach `m_errors` instead of a window, so each test can check that nothing, or exactly one
// thing, went wrong.
class ShopWorksDialogLimits : public ::testing::Test {
  protected:
    void SetUp() override {
        // SetErrorPresenter hands back the presenter it replaces; it is kept so TearDown puts it
        // back for the tests that follow.
        m_previous =
            shell::SetErrorPresenter([this](const QString&, const QString& text) { m_errors << text; });
    }
    void TearDown() override { shell::SetErrorPresenter(m_previous); }

    testsupport::ScopedConfigDir m_config;
    QStringList m_errors;
    shell::ErrorPresenter m_previous;
};

TEST_F(ShopWorksDialogLimits, AddIsOffWithANoteWhileTheListIsFull) {
    // One place is left, so a single «Добавить» fills the list.
    StoreWorks(prices::kMaxShopWorks - 1);
    shell::ShopWorksDialog dialog(',');
    dialog.show();
    QTableWidget* table = dialog.Table();
    auto* add = dialog.findChild<QPushButton*>(QStringLiteral("BuAddShopWork"));
    auto* note = dialog.findChild<QLabel*>(QStringLiteral("ShopWorksLimit"));
    ASSERT_NE(add, nullptr);
    ASSERT_NE(note, nullptr);
    ASSERT_EQ(table->rowCount(), prices::kMaxShopWorks - 1);
    EXPECT_TRUE(add->isEnabled());
    EXPECT_FALSE(note->isVisible());

    // The first click takes the last place: «Добавить» turns off and the note shows, naming the
    // limit as «1000 работ».
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_EQ(table->rowCount(), prices::kMaxShopWorks);
    EXPECT_FALSE(add->isEnabled());
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().contains(QStringLiteral("1000 работ"))) << note->text().toStdString();
    // A click on the disabled button must add nothing, so the count stays at the limit.
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(table->rowCount(), prices::kMaxShopWorks);

    // Remove acts on the current row, so one is chosen first; freeing a place turns «Добавить»
    // back on and hides the note.
    table->setCurrentCell(0, 0);
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BuRemoveShopWork")), Qt::LeftButton);
    EXPECT_EQ(table->rowCount(), prices::kMaxShopWorks - 1);
    EXPECT_TRUE(add->isEnabled());
    EXPECT_FALSE(note->isVisible());
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join('\n').toStdString();
}

TEST_F(ShopWorksDialogLimits, AnImportIntoANearlyFullListNamesTheLinesThatDoNotFit) {
    StoreWorks(prices::kMaxShopWorks - 2);
    const QString csv = m_config.Path() + QStringLiteral("/works.csv");
    testsupport::WriteAll(csv, "Работа;Ед.;Цена\r\n"
                               "Работа 1;ч;150\r\n"
                               "Мойка;шт.;300\r\n"
                               "Полировка;шт.;900\r\n"
                               "Химчистка;шт.;700\r\n"
                               "Тонировка;шт.;500\r\n");
    shell::ShopWorksDialog dialog(',');
    dialog.show();
    QString said;
    {
        // The import asks through a modal message box; this answer records its text and presses
        // «Применить остальные». The block ends the answer's life before the results are checked.
        testsupport::ModalAnswer answer([&said](QWidget* window) {
            auto* box = qobject_cast<QMessageBox*>(window);
            ASSERT_NE(box, nullptr) << window->metaObject()->className();
            said = box->text();
            for (QAbstractButton* button : box->buttons())
                if (button->text() == QStringLiteral("Применить остальные"))
                    button->click();
        });
        // Applying the rest counts as a successful import, so ImportFrom returns true.
        EXPECT_TRUE(dialog.ImportFrom(csv));
        EXPECT_TRUE(answer.Answered());
    }
    // Two new works fit: «Мойка» and «Полировка»; the two after them do not.
    for (const char* line : {"строка 5: «Химчистка»", "строка 6: «Тонировка»"})
        EXPECT_TRUE(said.contains(QString::fromUtf8(line) + QStringLiteral(": новая работа не помещается")))
            << line << "\n"
            << said.toStdString();
    // Lines that did fit must not be named in the message.
    EXPECT_FALSE(said.contains(QStringLiteral("Мойка"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("Полировка"))) << said.toStdString();
    QTableWidget* table = dialog.Table();
    // The two new works are appended after the stored ones, at rows kMaxShopWorks - 2 and
    // kMaxShopWorks - 1, and the full list turns «Добавить» off.
    ASSERT_EQ(table->rowCount(), prices::kMaxShopWorks);
    EXPECT_EQ(table->item(0, shell::ShopWorksDialog::ColUnit)->text(), QStringLiteral("ч"));
    EXPECT_EQ(table->item(prices::kMaxShopWorks - 2, shell::ShopWorksDialog::ColName)->text(),
              QStringLiteral("Мойка"));
    EXPECT_EQ(table->item(prices::kMaxShopWorks - 1, shell::ShopWorksDialog::ColName)->text(),
              QStringLiteral("Полировка"));
    EXPECT_FALSE(dialog.findChild<QPushButton*>(QStringLiteral("BuAddShopWork"))->isEnabled());
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join('\n').toStdString();
}

#ifndef Q_OS_WIN
// A file's columns the import does not use are named under the list, as the price list's preview
// names them; a later import without any takes the line away.
TEST_F(ShopWorksDialogLimits, AnImportNamesTheColumnsItDoesNotUse) {
    // The note must give the file's name alone, not its path, and list only «Артикул» and «Срок»,
    // the columns beyond the work, unit and price.
    const QString withMore = m_config.Path() + QStringLiteral("/с артикулом.csv");
    testsupport::WriteAll(withMore, "Артикул;Работа;Ед.;Цена;Срок\r\n"
                                    "A-1;Мойка;шт.;300 руб.;1 день\r\n");
    const QString plain = m_config.Path() + QStringLiteral("/works.csv");
    testsupport::WriteAll(plain, "Работа;Ед.;Цена\r\nМойка;шт.;350\r\n");
    shell::ShopWorksDialog dialog(',');
    dialog.show();
    auto* ignored = dialog.findChild<QLabel*>(QStringLiteral("ShopWorksIgnored"));
    ASSERT_NE(ignored, nullptr);
    EXPECT_FALSE(ignored->isVisible());
    ASSERT_TRUE(dialog.ImportFrom(withMore));
    EXPECT_TRUE(ignored->isVisible());
    EXPECT_EQ(ignored->text(),
              QStringLiteral("Из файла с артикулом.csv не используются столбцы: «Артикул», «Срок»."));
    // A file with no unused columns hides the note again.
    ASSERT_TRUE(dialog.ImportFrom(plain));
    EXPECT_FALSE(ignored->isVisible());
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join('\n').toStdString();
}

TEST_F(ShopWorksDialogLimits, AFifoToImportIsRefusedAtOnce) {
    const QString fifo = m_config.Path() + QStringLiteral("/works.csv");
    const QByteArray path = QFile::encodeName(fifo);
    // A FIFO with no writer would block a plain reading open.
    ASSERT_EQ(::mkfifo(path.constData(), 0600), 0);
    // Should the window wait for a writer, one comes after a while, so that the test ends and fails.
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool hadToWrite = false;
    // Waits up to ten seconds for the import to finish. If it has not, it opens the write end
    // without blocking, which lets a reader stuck in open go on, and marks `hadToWrite` so the
    // test fails instead of hanging. With no reader, that open fails, hence the fd check.
    std::thread writer([&] {
        std::unique_lock lock(mutex);
        if (done.wait_for(lock, std::chrono::seconds(10), [&] { return finished; }))
            return;
        hadToWrite = true;
        const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    });
    shell::ShopWorksDialog dialog(',');
    // The row count before the import, to prove that a refused file changes nothing.
    const int rows = dialog.Table()->rowCount();
    const bool imported = dialog.ImportFrom(fifo);
    {
        // `finished` is set under the lock so the writer's wait predicate sees it; the notify
        // comes after the lock is released.
        const std::lock_guard lock(mutex);
        finished = true;
    }
    done.notify_one();
    // Joining before reading `hadToWrite` makes the thread's write to it visible here.
    writer.join();
    EXPECT_FALSE(hadToWrite) << "the window waited for something to write into the FIFO";
    EXPECT_FALSE(imported);
    // Exactly one error is shown, and it says the file is not a regular one.
    ASSERT_EQ(m_errors.size(), 1);
    EXPECT_TRUE(m_errors[0].contains(QStringLiteral("не обычный файл"))) << m_errors[0].toStdString();
    EXPECT_EQ(dialog.Table()->rowCount(), rows);
}
#endif

} // namespace
