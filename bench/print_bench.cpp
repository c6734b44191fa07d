// The printed materials page: building the prepared pages from a filled sheet, and rendering them into
// a PDF document in memory (the same renderer draws on the printer and in the preview).

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/main_form_model.h"
#include "print/materials_page.h"
#include "print/page_renderer.h"
#include "support/sheet_fixtures.h"

namespace {

// The print button's first half: the sheet's 18 rows into one prepared page.
void BM_BuildPages(benchmark::State& state) {
    const print::SheetContents contents = testsupport::FilledContents();
    for (auto _ : state) {
        print::PreparedPages pages = print::BuildMaterialsPages(contents, ',');
        benchmark::DoNotOptimize(pages.data());
    }
}
BENCHMARK(BM_BuildPages);

// Walking the sheet with its cursor as the report does, then building.
void BM_SheetToPages(benchmark::State& state) {
    model::MainFormModel model(',');
    model.RestoreStoredValues(
        {{"EdRoofL.Text", "1800"}, {"EdRoofW.Text", "1200"}, {"CbRoofVibro.Text", "КД plus 2"}});
    model.FinishOpening();
    for (auto _ : state) {
        print::PreparedPages pages = print::BuildMaterialsPages(print::ContentsOf(model), ',');
        benchmark::DoNotOptimize(pages.data());
    }
}
BENCHMARK(BM_SheetToPages);

// The whole PDF of the materials page (one page), written into memory.
void BM_RenderPdf(benchmark::State& state) {
    const print::PreparedPages pages = print::BuildMaterialsPages(testsupport::FilledContents(), ',');
    qint64 bytes = 0;
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QString error;
        if (!print::WritePreparedPagesPdf(pages, buffer, &error)) {
            state.SkipWithError(error.toStdString().c_str());
            break;
        }
        bytes = buffer.size();
    }
    state.counters["pdf_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RenderPdf)->Unit(benchmark::kMillisecond);

// What raschet-sheet --pdf-dir does with a folder of quotes: each one's materials page into a PDF of
// its own (here in memory), one after another in one process.
void BM_RenderManyQuotePdfs(benchmark::State& state) {
    const auto quotes = static_cast<std::size_t>(state.range(0));
    const print::PreparedPages pages = print::BuildMaterialsPages(testsupport::FilledContents(), ',');
    for (auto _ : state) {
        for (std::size_t i = 0; i < quotes; ++i) {
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            QString error;
            if (!print::WritePreparedPagesPdf(pages, buffer, &error)) {
                state.SkipWithError(error.toStdString().c_str());
                return;
            }
            benchmark::DoNotOptimize(buffer.size());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(quotes));
}
BENCHMARK(BM_RenderManyQuotePdfs)->Arg(50)->Unit(benchmark::kMillisecond);

// One page drawn by the renderer on a 96 dpi image: what the preview does at 100 %.
void BM_RenderPageOnScreenImage(benchmark::State& state) {
    const print::PreparedPages pages = print::BuildMaterialsPages(testsupport::FilledContents(), ',');
    QImage image(794, 1123, QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        print::RenderPage(painter, pages[0]);
    }
}
BENCHMARK(BM_RenderPageOnScreenImage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Fonts need the GUI application; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
