// Timing of the quote book with many quotes: quote_book_timing [COUNT] (10,000 unless given) makes
// COUNT quotes in a temporary folder, then measures, each as the median of several runs:
//   - opening the book the first time (nothing cached: every file read) until it lists them all;
//   - opening it in a later run (what the first run read is cached; only the folder is looked at);
//   - saving a new quote, and saving the shown quote again, with COUNT quotes in the folder.
// Run it on an otherwise idle machine; it prints milliseconds.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "model/main_form_model.h"
#include "quotebook/quote_book.h"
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
    return 0;
}
