// Timing of the quote book through what the user does, with many quotes:
//   quote_book_timing [COUNT...]   (1 and 10,000 unless given; each in a folder of its own)
//   quote_book_timing --openings COUNT   (ten openings with nothing cached, for a profiler)
//   quote_book_timing --peak COUNT   (the peak resident set of a process that opens the book of COUNT
//                                    quotes, and its resident set once the book is read, against those
//                                    of a book of 1: what each quote more takes)
// For each COUNT it makes COUNT quotes (copies of saved quotes under their own numbers, customers and
// cars) and measures, each the median of several runs, in milliseconds:
//   - a bare loop reading every quote file whole (what no opening can beat);
//   - opening the book with nothing cached (every file read) and with the cache of an earlier run:
//     until the window is shown, and until it lists every quote;
//   - Ctrl+S → the save dialog painted (SaveShownQuote, as the calculation window calls it): the first of
//     a session (the book's cache not read yet), the first of a session whose book was read before, and
//     one right after a save of this seat;
//   - Return in the save dialog → the new quote on disk and listed;
//   - activating the open book with nothing changed in the folder (once its time is older than the
//     index trusts at once, 15 s);
//   - the memory the open book takes (allocated, against the process before it was opened), and of
//     that the book's index; with several COUNTs, what each quote more takes against the smallest.
// Run it on an otherwise idle machine. Figures of one COUNT against those of 1 tell how the costs grow.

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "model/main_form_model.h"
#include "process_memory.h"
#include "quotebook/quote_book.h"
#include "quotebook/quote_commands.h"
#include "quotebook/quote_details_dialog.h"
#include "quotes/quote_session.h"
#include "storage/quote_file.h"

namespace {

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double MsSince(const QElapsedTimer& clock) {
    return clock.nsecsElapsed() / 1e6;
}

// The quotes' values: a few cars' worth, each with the totals it gives.
struct Sample {
    storage::StoredValues values;
    QString cost;
    QString weight;
};

std::vector<Sample> Samples() {
    std::vector<Sample> samples;
    for (int n = 0; n < 9; ++n) {
        model::MainFormModel model('.');
        model.RestoreStoredValues({{"EdRoofL.Text", std::to_string(1000 + 37 * n)},
                                   {"EdRoofW.Text", "1200"},
                                   {"CbRoofVibro.Text", "КД plus 2"},
                                   {"StStorePrice.Caption", "0:0;0:420;"}});
        model.FinishOpening();
        samples.push_back({model.ValuesNow(), QString::fromStdString(model.CostTotalText()),
                           QString::fromStdString(model.WeightTotalText())});
    }
    return samples;
}

// Writes `count` quotes into `folder` as saves would have left them, with the numbers' record.
void MakeBook(const QString& folder, int count) {
    static const std::vector<Sample> samples = Samples();
    static const QStringList cars{QStringLiteral("Лада Веста"), QStringLiteral("Kia Rio"),
                                  QStringLiteral("Нива"), QStringLiteral("Hyundai Solaris")};
    QDir().mkpath(folder);
    for (int n = 1; n <= count; ++n) {
        const Sample& sample = samples[static_cast<std::size_t>(n) % samples.size()];
        storage::Quote quote;
        quote.header.present = true;
        quote.header.number = storage::QuoteNumberText({2026, n});
        quote.header.date = QDate(2026, 1, 1).addDays(n % 340);
        quote.header.customer = QStringLiteral("Заказчик %1").arg(n % 3000);
        quote.header.car = cars[n % cars.size()];
        quote.header.phone = QStringLiteral("+7 900 %1").arg(n, 7, 10, QLatin1Char('0'));
        quote.header.totalCost = sample.cost;
        quote.header.totalWeight = sample.weight;
        quote.values = sample.values;
        QFile file(folder + QLatin1Char('/') +
                   storage::QuoteFileName(quote.header.number, quote.header.customer, quote.header.car));
        if (!file.open(QIODevice::WriteOnly) || file.write(storage::QuoteText(quote)) < 0)
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
    }
    QFile record(folder + QStringLiteral("/.raschet-numbers"));
    record.open(QIODevice::WriteOnly);
    record.write(QStringLiteral("[Numbers]\n2026=%1\n").arg(count).toLatin1());
}

// Every quote file of `folder` read whole, as plainly as Qt reads a file.
double BareRead(const QString& folder) {
    QElapsedTimer clock;
    clock.start();
    qint64 bytes = 0;
    QDirIterator it(folder, QDir::Files);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.fileName().endsWith(QLatin1String(storage::kQuoteSuffix)) && file.open(QIODevice::ReadOnly))
            bytes += file.readAll().size();
    }
    const double ms = MsSince(clock);
    if (bytes == 0)
        std::fprintf(stderr, "nothing read\n");
    return ms;
}

// Every quote file of `folder` read into the book's entry (header, totals checked), on this thread.
double ReadEntries(const QString& folder) {
    QElapsedTimer clock;
    clock.start();
    int damaged = 0;
    for (const QString& file : storage::QuoteFiles(folder))
        damaged += quotes::ReadEntry(file).Trusted() ? 0 : 1;
    const double ms = MsSince(clock);
    if (damaged > 0)
        std::fprintf(stderr, "%d quotes not trusted\n", damaged);
    return ms;
}

// The memory the process has allocated and not freed (every malloc arena), in KiB: what it holds,
// without what the allocator keeps for later.
long AllocatedKiB() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
}

struct Opening {
    double shown = 0;  // the window shown
    double listed = 0; // every quote listed, nothing left to read
};

// Opens the book over `folder` as the calculation window does and waits until it lists `count` quotes.
Opening OpenBook(model::MainFormModel& model, const QString& folder, int count, long* residentKiB = nullptr) {
    Opening opening;
    QElapsedTimer clock;
    clock.start();
    quotes::QuoteSession session(model, folder);
    shell::QuoteBook book(session, nullptr);
    book.show();
    QCoreApplication::processEvents();
    opening.shown = MsSince(clock);
    // Waiting as the program's event loop waits: a loop that polls would take a core from the threads
    // that read the files.
    while (book.List()->model()->rowCount() < count || session.Index().Reading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    opening.listed = MsSince(clock);
    if (residentKiB != nullptr)
        *residentKiB = AllocatedKiB();
    book.close();
    return opening;
}

// Ctrl+S as the calculation window handles it: the time until the save dialog is painted, then `answer`
// given to it; `saved` (when given) is the time from the answer until the command returns.
class SaveDialogClock : public QObject {
  public:
    double Run(quotes::QuoteSession& session, bool accept, double* saved = nullptr) {
        m_accept = accept;
        m_shownMs = -1;
        qApp->installEventFilter(this);
        m_clock.start();
        shell::SaveShownQuote(session, nullptr);
        if (saved != nullptr)
            *saved = m_answered.isValid() ? MsSince(m_answered) : -1;
        qApp->removeEventFilter(this);
        return m_shownMs;
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = qobject_cast<shell::QuoteDetailsDialog*>(watched);
        if (dialog != nullptr && event->type() == QEvent::Paint && m_shownMs < 0) {
            m_shownMs = MsSince(m_clock);
            QTimer::singleShot(0, dialog, [this, dialog = QPointer(dialog)] {
                if (!dialog)
                    return;
                m_answered.start();
                m_accept ? dialog->accept() : dialog->reject();
            });
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    QElapsedTimer m_clock;
    QElapsedTimer m_answered;
    double m_shownMs = -1;
    bool m_accept = false;
};

void NewCalculation(model::MainFormModel& model, int i) {
    model.NewCalculation();
    model.SetDimensionText(calc::DimensionId::RoofL, std::to_string(1000 + i % 500));
    model.SetDimensionText(calc::DimensionId::RoofW, "1200");
}

// The memory a book of `count` quotes took, open and as its index alone, in KiB.
struct Memory {
    int count = 0;
    long open = 0;
    long index = 0;
};

Memory Measure(int count) {
    QTemporaryDir scratch;
    const QString folder = scratch.filePath(QStringLiteral("Расчёты"));
    std::fprintf(stderr, "making %d quotes...\n", count);
    MakeBook(folder, count);
    model::MainFormModel model('.');
    model.RestoreStoredValues(
        {{"EdRoofL.Text", "1500"}, {"EdRoofW.Text", "1200"}, {"CbRoofVibro.Text", "КД plus 2"}});
    model.FinishOpening();

    std::vector<double> bare;
    std::vector<Opening> first;
    std::vector<Opening> later;
    const long before = AllocatedKiB();
    long open = 0;
    std::vector<double> entries;
    for (int run = 0; run < 3; ++run) {
        bare.push_back(BareRead(folder));
        entries.push_back(ReadEntries(folder));
        QFile::remove(quotes::QuoteIndex::CacheFile(folder));
        first.push_back(OpenBook(model, folder, count));
        later.push_back(OpenBook(model, folder, count, &open));
    }
    const auto median = [](const std::vector<Opening>& runs, double Opening::*figure) {
        std::vector<double> values;
        for (const Opening& opening : runs)
            values.push_back(opening.*figure);
        return Median(values);
    };

    // The index alone (what the book's list is made from), in memory.
    long indexOnly = 0;
    {
        const long empty = AllocatedKiB();
        quotes::QuoteIndex index(folder);
        index.Refresh();
        index.WaitUntilRead();
        indexOnly = AllocatedKiB() - empty;
    }

    // Ctrl+S: the first of a session, then right after a save of this seat; Return → on disk.
    std::vector<double> firstDialog;
    std::vector<double> firstDialogBookRead;
    std::vector<double> dialogAfterSave;
    std::vector<double> returnToDisk;
    for (int run = 0; run < 5; ++run) {
        // The first of a session whose book was read already (opened, then closed): what the book
        // knows is learnt from every quote. In a program of its own, as a seat's: in this one the C
        // library would first sort the chunks the last run's session freed (hundreds of thousands of
        // them for 100,000 quotes), which no Ctrl+S of a seat pays.
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--ctrl-s-child"), folder});
        child.waitForFinished(600000);
        bool read = false;
        const double ms = child.readAllStandardOutput().trimmed().toDouble(&read);
        if (read)
            firstDialogBookRead.push_back(ms);
    }
    if (firstDialogBookRead.empty())
        firstDialogBookRead.push_back(-1);
    for (int run = 0; run < 5; ++run) {
        quotes::QuoteSession session(model, folder);
        NewCalculation(model, run);
        SaveDialogClock clock;
        firstDialog.push_back(clock.Run(session, false));
        session.Index().WaitUntilRead();
        double saved = 0;
        clock.Run(session, true, &saved);
        returnToDisk.push_back(saved);
        NewCalculation(model, run + 100);
        dialogAfterSave.push_back(clock.Run(session, true, &saved));
        returnToDisk.push_back(saved);
    }

    // The open book activated with nothing changed.
    std::vector<double> activation;
    {
        quotes::QuoteSession session(model, folder);
        shell::QuoteBook book(session, nullptr);
        book.show();
        session.Index().WaitUntilRead();
        QCoreApplication::processEvents();
        while (QFileInfo(folder).lastModified().toMSecsSinceEpoch() >
               QDateTime::currentMSecsSinceEpoch() - 16000)
            QThread::msleep(100);
        session.Index().Refresh(); // the look after the folder's last change
        session.Index().WaitUntilRead();
        QCoreApplication::processEvents();
        for (int i = 0; i < 20; ++i) {
            QElapsedTimer clock;
            clock.start();
            QEvent deactivated(QEvent::WindowDeactivate);
            QApplication::sendEvent(&book, &deactivated);
            QEvent activated(QEvent::WindowActivate);
            QApplication::sendEvent(&book, &activated);
            QCoreApplication::processEvents();
            activation.push_back(MsSince(clock));
        }
    }

    std::printf("quotes in the folder: %d\n", count);
    std::printf("  bare read of every file:                     %8.1f ms\n", Median(bare));
    std::printf("  every file read into its entry, one thread:  %8.1f ms\n", Median(entries));
    std::printf("  opening, nothing cached: shown / listed:     %8.1f / %.1f ms\n",
                median(first, &Opening::shown), median(first, &Opening::listed));
    std::printf("  opening, cached: shown / listed:             %8.1f / %.1f ms\n",
                median(later, &Opening::shown), median(later, &Opening::listed));
    std::printf("  Ctrl+S -> dialog, first of a session:        %8.2f ms\n", Median(firstDialog));
    std::printf("  Ctrl+S -> dialog, first, the book read:      %8.2f ms\n", Median(firstDialogBookRead));
    std::printf("  Ctrl+S -> dialog, after a save of this seat: %8.2f ms\n", Median(dialogAfterSave));
    std::printf("  Return -> quote on disk:                     %8.2f ms\n", Median(returnToDisk));
    std::printf("  activation, nothing changed:                 %8.3f ms\n", Median(activation));
    std::printf("  memory of the open book (per quote):         %8ld KiB (%.2f)\n", open - before,
                double(open - before) / count);
    std::printf("  of that, the book's index (per quote):       %8ld KiB (%.2f)\n", indexOnly,
                double(indexOnly) / count);
    std::fflush(stdout);
    return {count, open - before, indexOnly};
}

} // namespace

int main(int argc, char** argv) {
    // Offscreen unless another platform is asked for (QT_QPA_PLATFORM=xcb under X11).
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--ctrl-s-child") {
        // Ctrl+S in a session whose book was read (see Measure); the time to the dialog's paint.
        model::MainFormModel model('.');
        model.RestoreStoredValues({{"EdRoofL.Text", "1500"}, {"EdRoofW.Text", "1200"}});
        model.FinishOpening();
        quotes::QuoteSession session(model, QString::fromLocal8Bit(argv[2]));
        session.Index().Refresh();
        session.Index().WaitUntilRead();
        QCoreApplication::processEvents();
        SaveDialogClock warm; // what any first dialog of a program costs (its fonts, its style)
        warm.Run(session, false);
        quotes::QuoteSession again(model, QString::fromLocal8Bit(argv[2])); // a session of its own
        again.Index().Refresh();
        again.Index().WaitUntilRead();
        QCoreApplication::processEvents();
        SaveDialogClock clock;
        std::printf("%.3f\n", clock.Run(again, false));
        return 0;
    }
    if (argc == 4 && QByteArray(argv[1]) == "--peak-child") {
        // One book opened with nothing cached, in a process of its own; its peak reported.
        model::MainFormModel model('.');
        const int count = std::max(1, atoi(argv[3]));
        quotes::QuoteSession session(model, QString::fromLocal8Bit(argv[2]));
        shell::QuoteBook book(session, nullptr);
        book.show();
        while (book.List()->model()->rowCount() < count || session.Index().Reading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        session.Index().WaitUntilRead(); // its cache written too
        QCoreApplication::processEvents();
        benchsupport::ReportProcessMemory(); // the book still open
        return 0;
    }
    std::vector<int> counts;
    bool openingsOnly = false;
    bool peak = false;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--openings")
            openingsOnly = true;
        else if (QByteArray(argv[i]) == "--peak")
            peak = true;
        else
            counts.push_back(std::max(1, atoi(argv[i])));
    }
    if (peak) {
        // The peak resident set of a process that opens the book, with COUNT quotes and with 1.
        QTemporaryDir scratch;
        const int count = counts.empty() ? 10000 : counts.front();
        std::vector<long> peaks;
        std::vector<long> residents;
        for (const int quotes : {1, count}) {
            const QString folder = scratch.filePath(QStringLiteral("Расчёты-%1").arg(quotes));
            MakeBook(folder, quotes);
            std::vector<double> runs;
            std::vector<double> resident;
            for (int run = 0; run < 3; ++run) {
                QProcess child;
                child.start(QCoreApplication::applicationFilePath(),
                            {QStringLiteral("--peak-child"), folder, QString::number(quotes)});
                child.waitForFinished(600000);
                const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split(' ');
                if (words.size() == 3 && words[0] == benchsupport::kMemoryMarker) {
                    runs.push_back(words[1].toDouble());
                    resident.push_back(words[2].toDouble());
                }
            }
            if (runs.empty()) {
                std::fprintf(stderr, "the child reported no memory\n");
                return 1;
            }
            peaks.push_back(long(Median(runs)));
            residents.push_back(long(Median(resident)));
            std::printf("the book of %d open: peak resident set %ld KiB, resident once read %ld KiB\n",
                        quotes, peaks.back(), residents.back());
        }
        std::printf("each quote more: peak %.2f KiB, resident once read %.2f KiB\n",
                    double(peaks[1] - peaks[0]) / (count - 1),
                    double(residents[1] - residents[0]) / (count - 1));
        return 0;
    }
    if (counts.empty())
        counts = {1, 10000};
    if (openingsOnly) {
        // Only openings with nothing cached, one after another: what a profiler is pointed at.
        QTemporaryDir scratch;
        const QString folder = scratch.filePath(QStringLiteral("Расчёты"));
        MakeBook(folder, counts.front());
        model::MainFormModel model('.');
        for (int i = 0; i < 10; ++i) {
            QFile::remove(quotes::QuoteIndex::CacheFile(folder));
            std::printf("opening, nothing cached: listed after %.1f ms\n",
                        OpenBook(model, folder, counts.front()).listed);
        }
        return 0;
    }
    std::vector<Memory> memory;
    for (const int count : counts)
        memory.push_back(Measure(count));
    // What each quote more takes: against the smallest book measured, so that what any open window
    // takes (its backing store, the style's caches) is not counted as the quotes'.
    const auto smallest = std::min_element(
        memory.begin(), memory.end(), [](const Memory& a, const Memory& b) { return a.count < b.count; });
    for (const Memory& m : memory)
        if (m.count > smallest->count)
            std::printf(
                "memory each quote more takes, %d quotes against %d: open book %.2f KiB, index %.2f KiB\n",
                m.count, smallest->count, double(m.open - smallest->open) / (m.count - smallest->count),
                double(m.index - smallest->index) / (m.count - smallest->count));
    return 0;
}
