// Timing of the quote book with many quotes: quote_book_timing [COUNT] (10,000 unless given) makes
// COUNT quotes in a temporary folder, then measures, each as the median of several runs:
//   - opening the book the first time (nothing cached: every file read) until it lists them all;
//   - opening it in a later run (what the first run read is cached; only the folder is looked at);
//   - saving a new quote, and saving the shown quote again, with COUNT quotes in the folder;
//   - activating the open book with nothing changed in the folder (its look at the folder), once the
//     folder's time is older than the index trusts at once (15 s);
//   - saving a new quote while an accepted save dialog over the book is still alive (its completions
//     follow the book); the completions after one save, the whole book learnt again against the one
//     entry learnt.
// Run it on an otherwise idle machine; it prints milliseconds.

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "model/main_form_model.h"
#include "quotebook/quote_book.h"
#include "quotebook/quote_details_dialog.h"
#include "quotes/known_details.h"
#include "quotes/quote_session.h"
#include "storage/quote_file.h"

namespace {

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

storage::Quote SampleQuote(int count) {
    model::MainFormModel model('.');
    model.RestoreStoredValues({{"EdRoofL.Text", std::to_string(1000 + count % 900)},
                               {"EdRoofW.Text", "1200"},
                               {"CbRoofVibro.Text", "КД plus 2"},
                               {"StStorePrice.Caption", "0:0;0:420;"}});
    model.FinishOpening();
    storage::Quote quote;
    quote.header.present = true;
    quote.header.number = QStringLiteral("2026-%1").arg(count, 3, 10, QLatin1Char('0'));
    quote.header.date = QDate(2026, 3, 14);
    quote.header.customer = QStringLiteral("Заказчик %1").arg(count);
    quote.header.car = QStringLiteral("Лада Веста");
    quote.header.totalCost = QString::fromStdString(model.CostTotalText());
    quote.header.totalWeight = QString::fromStdString(model.WeightTotalText());
    quote.values = model.ValuesNow();
    return quote;
}

// Opens the book over `folder` as the calculation window does and waits until it lists `count` quotes.
double OpenBook(const QString& folder, int count) {
    model::MainFormModel model('.');
    model.RestoreStoredValues({});
    model.FinishOpening();
    QElapsedTimer clock;
    clock.start();
    quotes::QuoteSession session(model, folder);
    shell::QuoteBook book(session, nullptr);
    book.show();
    while (book.List()->model()->rowCount() < count || session.Index().Reading())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double ms = clock.nsecsElapsed() / 1e6;
    book.close();
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;

    QTemporaryDir scratch;
    const QString folder = scratch.filePath(QStringLiteral("Расчёты"));
    QDir().mkpath(folder);
    std::fprintf(stderr, "making %d quotes...\n", count);
    for (int n = 1; n <= count; ++n) {
        const storage::Quote quote = SampleQuote(n);
        storage::WriteQuote(
            folder + QLatin1Char('/') +
                storage::QuoteFileName(quote.header.number, quote.header.customer, quote.header.car),
            quote);
    }

    std::vector<double> first;
    std::vector<double> later;
    for (int run = 0; run < 3; ++run) {
        QFile::remove(quotes::QuoteIndex::CacheFile(folder));
        first.push_back(OpenBook(folder, count));
        later.push_back(OpenBook(folder, count));
    }
    std::printf("quotes in the folder: %d\n", count);
    std::printf("opening the book, first run (every file read): %.0f ms\n", Median(first));
    std::printf("opening the book, later run (cached):          %.1f ms\n", Median(later));

    model::MainFormModel model('.');
    model.RestoreStoredValues(
        {{"EdRoofL.Text", "1500"}, {"EdRoofW.Text", "1200"}, {"CbRoofVibro.Text", "КД plus 2"}});
    model.FinishOpening();
    quotes::QuoteSession session(model, folder);
    session.Index().Refresh();
    session.Index().WaitUntilRead();
    std::vector<double> saveNew;
    std::vector<double> saveAgain;
    storage::QuoteHeader details;
    details.customer = QStringLiteral("Иванов Иван");
    details.car = QStringLiteral("Нива");
    for (int i = 0; i < 20; ++i) {
        model.NewCalculation();
        model.SetDimensionText(calc::DimensionId::RoofL, std::to_string(1000 + i));
        QElapsedTimer clock;
        clock.start();
        session.Save(details);
        saveNew.push_back(clock.nsecsElapsed() / 1e6);
        model.SetDimensionText(calc::DimensionId::RoofW, std::to_string(900 + i));
        clock.restart();
        session.Save(details);
        saveAgain.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::printf("saving a new quote:                              %.1f ms\n", Median(saveNew));
    std::printf("saving the shown quote again:                    %.1f ms\n", Median(saveAgain));

    // The open book activated again and again with nothing changed: the folder's time is let grow
    // older than the index trusts at once first (15 s), as it mostly is when the user comes back.
    {
        quotes::QuoteSession booked(model, folder);
        shell::QuoteBook book(booked, nullptr);
        book.show();
        booked.Index().WaitUntilRead();
        QCoreApplication::processEvents();
        while (QFileInfo(folder).lastModified().toMSecsSinceEpoch() >
               QDateTime::currentMSecsSinceEpoch() - 16000)
            QThread::msleep(100);
        booked.Index().Refresh(); // the look after the folder's last change
        booked.Index().WaitUntilRead();
        std::vector<double> activation;
        for (int i = 0; i < 20; ++i) {
            QElapsedTimer clock;
            clock.start();
            booked.Index().Refresh();
            booked.Index().WaitUntilRead();
            QCoreApplication::processEvents();
            activation.push_back(clock.nsecsElapsed() / 1e6);
        }
        std::printf("activating the book, nothing changed:            %.2f ms\n", Median(activation));
    }

    // A save dialog accepted and still alive over the book: each save changes one entry of it.
    {
        shell::QuoteDetailsDialog::Memory memory;
        memory.index = &session.Index();
        shell::QuoteDetailsDialog dialog(details, shell::QuoteDetailsDialog::Purpose::New, nullptr, memory);
        std::vector<double> saveWithDialog;
        for (int i = 0; i < 20; ++i) {
            model.NewCalculation();
            model.SetDimensionText(calc::DimensionId::RoofL, std::to_string(2000 + i));
            QElapsedTimer clock;
            clock.start();
            session.Save(details);
            QCoreApplication::processEvents();
            saveWithDialog.push_back(clock.nsecsElapsed() / 1e6);
        }
        std::printf("saving a new quote, the save dialog alive:       %.1f ms\n", Median(saveWithDialog));
    }

    // What the completions cost after one save: the whole book learnt again, against the one entry.
    {
        std::vector<double> relearn;
        std::vector<double> oneEntry;
        quotes::KnownDetails known(session.Index());
        for (int i = 0; i < 20; ++i) {
            QElapsedTimer clock;
            clock.start();
            const quotes::KnownDetails again(session.Index());
            relearn.push_back(clock.nsecsElapsed() / 1e6);
            clock.restart();
            known.Learn(session.Index().Entries().back());
            oneEntry.push_back(clock.nsecsElapsed() / 1e6);
        }
        std::printf("completions after one save, whole book relearnt: %.2f ms\n", Median(relearn));
        std::printf("completions after one save, one entry learnt:    %.3f ms\n", Median(oneEntry));
    }
    return 0;
}
