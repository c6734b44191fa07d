#include "print/page_renderer.h"

#include "storage/file_write.h"
#include "storage/form_storage.h"
#include "storage/system_error.h"
#include "typefaces/typefaces.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QPrinter>
#include <QSaveFile>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace print {

namespace {

constexpr double kPointsPerInch = 72;
constexpr double kA4WidthPoints = kA4WidthUnits / kUnitsPerInch * kPointsPerInch;
constexpr double kA4HeightPoints = kA4HeightUnits / kUnitsPerInch * kPointsPerInch;

// High enough that glyph placement in the PDF does not depend on rounding to device pixels.
constexpr int kPdfResolution = 1200;

void DrawBoxText(QPainter& painter, const TextBox& box, double ppu) {
    if (box.text.isEmpty())
        return;
    const QFont font = RenderFont(box.font);
    QTextLayout layout(box.text, font, painter.device());
    QTextOption option((box.alignRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);

    const double lineWidth = std::max(0.0, (box.width - kBoxGapLeft) * ppu);
    const double available = (box.height - kBoxGapTop) * ppu;
    const double extra = kExtraLineSpacing * ppu;
    layout.beginLayout();
    double y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, y));
        y += line.height() + extra;
    }
    layout.endLayout();

    // Boxes keep their height: a line that would reach below the box is left out rather than drawn
    // over the next band. The first line is always drawn.
    const QPointF origin((box.x + kBoxGapLeft) * ppu, (box.y + kBoxGapTop) * ppu);
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        if (i > 0 && line.position().y() + line.height() > available)
            break;
        line.draw(&painter, origin);
    }
}

} // namespace

double PixelsPerUnit(const QPaintDevice& device) {
    return device.logicalDpiX() / kUnitsPerInch;
}

QString RenderFamily(const QString& templateFamily) {
    static std::mutex mutex;
    static QHash<QString, QString> resolved; // the family asked for, the family drawn with
    const std::lock_guard lock(mutex);
    auto found = resolved.constFind(templateFamily);
    if (found == resolved.constEnd())
        found = resolved.insert(templateFamily, typefaces::InstalledFamily(templateFamily));
    return found.value();
}

QFont RenderFont(const BoxFont& style) {
    QFont font(RenderFamily(style.family));
    font.setPointSize(style.pointSize);
    font.setBold(style.bold);
    // The same line breaks and glyph places at every zoom and on every device.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

double WrappedBoxHeight(const QString& text, const BoxFont& font, double width) {
    if (text.isEmpty())
        return kBoxHeight;
    // Laid out at a printer's resolution on a narrower line than the box's: a device whose glyphs come
    // out a hair wider still finds room for every line.
    constexpr double kMeasureDpi = 1200;
    constexpr double kWidthMargin = 0.96;
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        image.setDotsPerMeterX(qRound(kMeasureDpi / 0.0254));
        image.setDotsPerMeterY(qRound(kMeasureDpi / 0.0254));
        return image;
    }();
    const double ppu = kMeasureDpi / kUnitsPerInch;
    QTextLayout layout(text, RenderFont(font), &device);
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    double bottom = 0;
    double y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(0.0, (width - kBoxGapLeft) * ppu * kWidthMargin));
        line.setPosition(QPointF(0, y));
        bottom = y + line.height();
        y += line.height() + kExtraLineSpacing * ppu;
    }
    layout.endLayout();
    return std::max(kBoxHeight, kBoxGapTop + bottom / ppu + 1);
}

QRectF BoxRect(const TextBox& box, double pixelsPerUnit) {
    return QRectF(box.x * pixelsPerUnit, box.y * pixelsPerUnit, box.width * pixelsPerUnit,
                  box.height * pixelsPerUnit);
}

void RenderPage(QPainter& painter, const PreparedPage& page) {
    const double ppu = PixelsPerUnit(*painter.device());
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    if (!page.rules.empty()) {
        QPen pen(Qt::black);
        pen.setWidthF(0.6 * ppu);
        painter.setPen(pen);
        for (const PageRule& rule : page.rules)
            painter.drawLine(QPointF(rule.x1 * ppu, rule.y1 * ppu), QPointF(rule.x2 * ppu, rule.y2 * ppu));
        painter.setPen(Qt::black);
    }
    if (!page.images.empty()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        for (const PageImage& image : page.images)
            painter.drawImage(QRectF(image.x * ppu, image.y * ppu, image.width * ppu, image.height * ppu),
                              image.image);
    }
    for (const TextBox& box : page.boxes)
        DrawBoxText(painter, box, ppu);
    painter.restore();
}

bool PaperPlacement::IsA4() const {
    constexpr double kTolerance = 1; // points: paper sizes are given in whole points or millimetres
    return std::abs(paper.width() - kA4WidthPoints) <= kTolerance &&
           std::abs(paper.height() - kA4HeightPoints) <= kTolerance;
}

PaperPlacement PlaceOnPaper(const QSizeF& paperPoints) {
    PaperPlacement placement;
    placement.paper = paperPoints;
    if (placement.IsA4() || paperPoints.isEmpty())
        return placement;
    placement.scale =
        std::min({1.0, paperPoints.width() / kA4WidthPoints, paperPoints.height() / kA4HeightPoints});
    placement.offset = QPointF((paperPoints.width() - kA4WidthPoints * placement.scale) / 2,
                               (paperPoints.height() - kA4HeightPoints * placement.scale) / 2);
    return placement;
}

PaperPlacement PlaceOnPaper(const QPrinter& printer) {
    return PlaceOnPaper(printer.pageLayout().fullRect(QPageLayout::Point).size());
}

QString PaperNotice(const PaperPlacement& placement, const QString& paperName) {
    if (placement.IsA4())
        return {};
    QString paper = paperName.isEmpty() ? QStringLiteral("другого размера") : paperName;
    if (placement.paper.width() > placement.paper.height())
        paper += QStringLiteral(" в альбомной ориентации");
    if (placement.scale < 1) {
        // Rounded down, so that a page shrunk by a hair does not read as 100 %.
        const int percent = std::max(1, static_cast<int>(std::floor(placement.scale * 100)));
        return QStringLiteral("Страница рассчитана на лист A4, а выбрана бумага %1: страница уменьшена до "
                              "%2 % и напечатана посередине листа.")
            .arg(paper)
            .arg(percent);
    }
    return QStringLiteral("Страница рассчитана на лист A4, а выбрана бумага %1: страница напечатана в "
                          "натуральную величину посередине листа.")
        .arg(paper);
}

bool PrintPreparedPages(QPrinter& printer, const PreparedPages& pages, int currentPage) {
    const int count = static_cast<int>(pages.size());
    if (count == 0)
        return true;
    std::vector<int> chosen;
    switch (printer.printRange()) {
    case QPrinter::CurrentPage:
        chosen.push_back(std::clamp(currentPage, 0, count - 1));
        break;
    case QPrinter::PageRange:
        if (printer.fromPage() > 0) {
            const int from = std::clamp(printer.fromPage(), 1, count);
            const int to = std::clamp(printer.toPage() > 0 ? printer.toPage() : count, from, count);
            for (int p = from; p <= to; ++p)
                chosen.push_back(p - 1);
            break;
        }
        [[fallthrough]];
    case QPrinter::AllPages:
    case QPrinter::Selection:
        for (int p = 0; p < count; ++p)
            chosen.push_back(p);
        break;
    }

    // A printer that makes copies itself gets one; otherwise the copies are drawn here, in the order
    // collation asks for.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    std::vector<int> sequence;
    if (printer.collateCopies()) {
        for (int c = 0; c < copies; ++c)
            sequence.insert(sequence.end(), chosen.begin(), chosen.end());
    } else {
        for (int p : chosen)
            sequence.insert(sequence.end(), static_cast<std::size_t>(copies), p);
    }

    // Places are measured from the paper's edge: the whole sheet is the page, whatever the printer's
    // unprintable margins (what it cannot reach stays blank rather than the page moving).
    printer.setFullPage(true);
    const PaperPlacement placement = PlaceOnPaper(printer);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const double pixelsPerPointX = printer.logicalDpiX() / kPointsPerInch;
    const double pixelsPerPointY = printer.logicalDpiY() / kPointsPerInch;
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        if (i > 0 && !printer.newPage())
            return false;
        painter.save();
        painter.translate(placement.offset.x() * pixelsPerPointX, placement.offset.y() * pixelsPerPointY);
        painter.scale(placement.scale, placement.scale);
        RenderPage(painter, pages[static_cast<std::size_t>(sequence[i])]);
        painter.restore();
    }
    return painter.end();
}

namespace {
// Why writing to `output` failed: a file's reason in Russian, as the system gives it.
QString WhyNotWritten(const QIODevice& output) {
    if (const auto* file = qobject_cast<const QFileDevice*>(&output))
        return storage::FileErrorText(*file);
    return output.errorString();
}
} // namespace

bool WritePreparedPagesPdf(const PreparedPages& pages, QIODevice& output, QString* error,
                           const QString& title) {
    auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return fail(QStringLiteral("Для записи PDF нужен графический объект приложения (QGuiApplication)"));

    QPdfWriter writer(&output);
    writer.setResolution(kPdfResolution);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    writer.setTitle(title.isEmpty() ? TitleText() : title);
    writer.setCreator(QStringLiteral("Расчет материалов"));

    QPainter painter;
    if (!painter.begin(&writer))
        return fail(QStringLiteral("Не удается начать запись PDF: %1").arg(WhyNotWritten(output)));
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i > 0)
            writer.newPage();
        RenderPage(painter, pages[i]);
    }
    if (!painter.end())
        return fail(QStringLiteral("Ошибка записи PDF: %1").arg(WhyNotWritten(output)));
    return true;
}

bool WritePreparedPagesPdf(const PreparedPages& pages, const QString& fileName, QString* error,
                           const QString& title, PdfLinks links) {
    auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    const QFileInfo target(fileName);
    if (links == PdfLinks::Replace && (target.isSymLink() || !target.exists() || target.isFile())) {
        // Made in memory and written beside, then renamed over the name: a link there is replaced.
        QBuffer document;
        document.open(QIODevice::WriteOnly);
        if (!WritePreparedPagesPdf(pages, document, error, title))
            return false;
        try {
            storage::ReplaceFile(fileName, document.data());
        } catch (const storage::StorageError& e) {
            return fail(QString::fromStdString(e.what()));
        }
        return true;
    }
    if (target.exists() && !target.isFile()) {
        // A device, a FIFO or a socket is no file to replace: it is written in place. The document is
        // made in memory first, so that nothing half-made goes out when drawing fails.
        QBuffer document;
        document.open(QIODevice::WriteOnly);
        if (!WritePreparedPagesPdf(pages, document, error, title))
            return false;
        QFile file(fileName);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return fail(QStringLiteral("Не удается открыть файл '%1' для записи: %2")
                            .arg(fileName, storage::FileErrorText(file)));
        if (file.write(document.data()) != document.size())
            return fail(QStringLiteral("Не удается записать файл '%1': %2")
                            .arg(fileName, storage::FileErrorText(file)));
        file.close();
        if (file.error() != QFileDevice::NoError)
            return fail(QStringLiteral("Не удается записать файл '%1': %2")
                            .arg(fileName, storage::FileErrorText(file)));
        return true;
    }

    // A regular file is written aside and renamed at the end, so a failed run leaves no half-written
    // file behind and an earlier file stays whole.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("Не удается открыть файл '%1' для записи: %2")
                        .arg(fileName, storage::FileErrorText(file)));
    if (!WritePreparedPagesPdf(pages, file, error, title)) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        return fail(
            QStringLiteral("Не удается записать файл '%1': %2").arg(fileName, storage::FileErrorText(file)));
    return true;
}

} // namespace print
