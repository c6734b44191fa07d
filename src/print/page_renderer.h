#pragma once
// The one renderer of prepared pages: it draws them with QPainter on any paint device (a printer, a PDF
// writer, the preview), so that the preview shows exactly what is printed. Also the printing of
// prepared pages as the print dialog set it up, and the PDF file.

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "print/materials_page.h"

class QIODevice;
class QPaintDevice;
class QPainter;
class QPrinter;

namespace print {

// Device pixels per grid unit at the device's logical resolution.
double PixelsPerUnit(const QPaintDevice& device);

// The installed family that a template family is drawn with: "Times New Roman" is drawn with its
// metric-compatible substitute when it is not installed itself. Looked up once per family for the
// run (from any thread): the font database asks fontconfig again on every look-up of a family that is
// not installed, and every text box of every page asks.
QString RenderFamily(const QString& templateFamily);
QFont RenderFont(const BoxFont& style);

// The height a box needs so that the renderer draws every line of its text wrapped at its width
// (never less than kBoxHeight). Measured with a margin, so that no device's line breaks need more.
double WrappedBoxHeight(const QString& text, const BoxFont& font, double width);

// A box's place in pixels of `pixelsPerUnit`.
QRectF BoxRect(const TextBox& box, double pixelsPerUnit);

// Draws one page with its top left corner at the painter's origin, one grid unit being
// PixelsPerUnit(device) in the painter's coordinates (the caller's transform may zoom it). Text is
// black on a transparent background; nothing is filled.
void RenderPage(QPainter& painter, const PreparedPage& page);

// Where the A4 page stands on a sheet of paper of another size, in points from the paper's top left
// corner: a smaller sheet gets the page scaled down to fit, never cut; every sheet gets it centred. The
// page is never enlarged.
struct PaperPlacement {
    QSizeF paper;     // the sheet, in points, as it lies (a landscape sheet is wider than high)
    double scale = 1; // of the A4 page
    QPointF offset;   // of the page's top left corner
    // The sheet is A4 portrait (to a point): the page is printed as it is, at the paper's edge.
    bool IsA4() const;
};
PaperPlacement PlaceOnPaper(const QSizeF& paperPoints);
// The placement on the paper the printer's page layout names (its orientation applied).
PaperPlacement PlaceOnPaper(const QPrinter& printer);
// What the user is told when the paper is not A4: how the page was put on it. Empty for A4.
QString PaperNotice(const PaperPlacement& placement, const QString& paperName);

// Prints the pages on `printer` as its dialog left it: all pages, a page range or the current page
// (`currentPage`, 0-based), the copy count and collation. The pages are drawn as they are, not
// rebuilt for the printer: the whole paper is the page (a printer's unprintable margins never move
// it), A4 as it is, another paper with the page placed by PlaceOnPaper. False when the printer could
// not be started.
bool PrintPreparedPages(QPrinter& printer, const PreparedPages& pages, int currentPage);

// Writes the pages as an A4 PDF document. False with a message for the user in `error` when the
// output cannot be written. Needs a QGuiApplication (fonts). A file name that names a regular file (or
// nothing yet) gets a new file, written aside and renamed; one that names a device, a FIFO or a socket
// is written in place and never replaced.
// The document's title is `title`, the page's title line when empty.
bool WritePreparedPagesPdf(const PreparedPages& pages, QIODevice& output, QString* error = nullptr,
                           const QString& title = {});

// What becomes of a symbolic link in the PDF file's place: a file the user named is written through the
// link, as editors do; a file the program names in a folder (one PDF per quote) replaces the link
// itself, so that a link planted there never makes it write, or create, a file elsewhere.
enum class PdfLinks { WriteThrough, Replace };
bool WritePreparedPagesPdf(const PreparedPages& pages, const QString& fileName, QString* error = nullptr,
                           const QString& title = {}, PdfLinks links = PdfLinks::WriteThrough);

} // namespace print
