// The quote book's files: saving a quote into a folder that holds 10,000 (the folder's lock, the
// number, the file written beside and flushed to the disk, renamed or linked), saving an opened quote
// again, reading one, and a file name for a customer of a hundred thousand characters.
//
// The folder is made in the working directory's file system (BENCH_QUOTE_FOLDER names another, e.g.
// a network share), as the disk's flush is most of a save's cost.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include "storage/quote_file.h"

namespace {

constexpr int kQuotes = 10000;

storage::Quote SomeQuote(int n) {
    storage::Quote quote;
    quote.header.customer = QStringLiteral("Иванов Сергей %1").arg(n);
    quote.header.car = QStringLiteral("Лада Веста");
    quote.header.phone = QStringLiteral("+7 912 000-00-00");
    quote.header.totalCost = QStringLiteral("12345.60");
    quote.header.totalWeight = QStringLiteral("23.450");
    quote.values = {{"EdRoofL.Text", "1500"},          {"EdRoofW.Text", "1200"},
                    {"CbRoofVibro.Text", "КД plus 2"}, {"SpNumDoors.Value", "4"},
                    {"ChSeal.Checked", "true"},        {"StStorePrice.Caption", "0:0;12,5:0;0:900,75;"}};
    return quote;
}

// A folder of 10,000 quotes, made once for the whole run.
class Book {
  public:
    Book()
        : m_dir(qEnvironmentVariable("BENCH_QUOTE_FOLDER", QDir::currentPath()) +
                QStringLiteral("/book-XXXXXX")) {
        m_folder = m_dir.path() + QStringLiteral("/Расчёты");
        QDir().mkpath(m_folder);
        for (int n = 1; n <= kQuotes; ++n) {
            storage::Quote quote = SomeQuote(n);
            quote.header.number = storage::QuoteNumberText({2026, n});
            quote.header.date = QDate(2026, 3, 1);
            storage::WriteQuote(
                m_folder + QLatin1Char('/') +
                    storage::QuoteFileName(quote.header.number, quote.header.customer, quote.header.car),
                quote);
        }
    }
    QString Folder() const { return m_folder; }

  private:
    QTemporaryDir m_dir;
    QString m_folder;
};

Book& TheBook() {
    static Book book;
    return book;
}

// Ctrl+S on a new calculation, with 10,000 quotes in the folder.
void BM_SaveNewQuoteAmong10000(benchmark::State& state) {
    const QString folder = TheBook().Folder();
    const storage::Quote quote = SomeQuote(0);
    for (auto _ : state) {
        const storage::SavedQuote saved = storage::SaveNewQuote(folder, quote, QDate(2026, 6, 1));
        benchmark::DoNotOptimize(saved.file.size());
    }
}
BENCHMARK(BM_SaveNewQuoteAmong10000)->Unit(benchmark::kMillisecond)->Iterations(200);

// The same into a folder of its own: the difference is what the folder's 10,000 names cost.
void BM_SaveNewQuoteIntoAnEmptyFolder(benchmark::State& state) {
    const QTemporaryDir dir(qEnvironmentVariable("BENCH_QUOTE_FOLDER", QDir::currentPath()) +
                            QStringLiteral("/empty-XXXXXX"));
    const storage::Quote quote = SomeQuote(0);
    for (auto _ : state) {
        const storage::SavedQuote saved = storage::SaveNewQuote(dir.path(), quote, QDate(2026, 6, 1));
        benchmark::DoNotOptimize(saved.file.size());
    }
}
BENCHMARK(BM_SaveNewQuoteIntoAnEmptyFolder)->Unit(benchmark::kMillisecond)->Iterations(200);

// Ctrl+S on an opened quote that keeps its name, with 10,000 quotes in the folder.
void BM_SaveQuoteAgainAmong10000(benchmark::State& state) {
    const QString folder = TheBook().Folder();
    const storage::SavedQuote saved = storage::SaveNewQuote(folder, SomeQuote(0), QDate(2026, 6, 1));
    for (auto _ : state) {
        const QString file = storage::SaveQuoteAgain(saved.file, {saved.header, SomeQuote(0).values});
        benchmark::DoNotOptimize(file.size());
    }
}
BENCHMARK(BM_SaveQuoteAgainAmong10000)->Unit(benchmark::kMillisecond)->Iterations(200);

// Opening one quote: its file read, checked and parsed.
void BM_ReadQuote(benchmark::State& state) {
    const QString folder = TheBook().Folder();
    const storage::SavedQuote saved = storage::SaveNewQuote(folder, SomeQuote(0), QDate(2026, 6, 1));
    for (auto _ : state) {
        const storage::Quote quote = storage::ReadQuote(saved.file);
        benchmark::DoNotOptimize(quote.values.size());
    }
}
BENCHMARK(BM_ReadQuote)->Unit(benchmark::kMicrosecond);

// The file name of a customer pasted a hundred thousand characters long.
void BM_QuoteFileNameOf100000Characters(benchmark::State& state) {
    const QString customer = QStringLiteral("Ёлкин😀").repeated(20000);
    for (auto _ : state) {
        const QString name =
            storage::QuoteFileName(QStringLiteral("2026-001"), customer, QStringLiteral("Нива"));
        benchmark::DoNotOptimize(name.size());
    }
}
BENCHMARK(BM_QuoteFileNameOf100000Characters)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
