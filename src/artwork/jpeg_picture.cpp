#include "artwork/jpeg_picture.h"

#include <QFile>
#include <QPainter>
#include <QResource>

#include <algorithm>
#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE

#include <jpeglib.h>

namespace shell {

namespace {

// Pictures beyond this are not ours; refusing them keeps a hostile header from a huge allocation.
constexpr JDIMENSION kMaxSide = 16384;

// The pixels are written as QImage::Format_RGB32 holds them (0xffRRGGBB words), the format Qt draws
// and scales fastest: the start window's background is drawn scaled, and from RGB888 every paint
// converted each pixel first. libjpeg-turbo writes that layout itself; a libjpeg without its
// extensions writes RGB888, which is converted once.
#if defined(JCS_EXTENSIONS)
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr J_COLOR_SPACE kOutputSpace = JCS_EXT_BGRX;
#else
constexpr J_COLOR_SPACE kOutputSpace = JCS_EXT_XRGB;
#endif
constexpr int kOutputComponents = 4;
constexpr QImage::Format kOutputFormat = QImage::Format_RGB32;
#else
constexpr J_COLOR_SPACE kOutputSpace = JCS_RGB;
constexpr int kOutputComponents = 3;
constexpr QImage::Format kOutputFormat = QImage::Format_RGB888;
#endif

struct ErrorManager {
    jpeg_error_mgr pub; // first, so libjpeg's pointer to it is a pointer to the whole
    std::jmp_buf jump;
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
    auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(manager->jump, 1);
}

void OutputMessage(j_common_ptr) {
    // Quiet: a bad picture is reported by the empty result, not on stderr.
}

// libjpeg's state with its clean-up. The functions that longjmp back (setjmp below) keep no objects
// with destructors in their own frames; the image is made by the caller between the two steps.
class Decompressor {
  public:
    Decompressor() {
        cinfo.err = jpeg_std_error(&m_error.pub);
        m_error.pub.error_exit = ErrorExit;
        m_error.pub.output_message = OutputMessage;
    }
    ~Decompressor() {
        if (m_created)
            jpeg_destroy_decompress(&cinfo);
    }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    // Reads the header; false on any error or warning, or a picture of no size or too large.
    bool ReadHeader(const QByteArray& bytes) {
        if (bytes.isEmpty() || setjmp(m_error.jump))
            return false;
        jpeg_create_decompress(&cinfo);
        m_created = true;
        jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.constData()),
                     static_cast<unsigned long>(bytes.size()));
        if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK)
            return false;
        return cinfo.image_width > 0 && cinfo.image_height > 0 && cinfo.image_width <= kMaxSide &&
               cinfo.image_height <= kMaxSide && m_error.pub.num_warnings == 0;
    }

    // Reads the header and starts decompression to kOutputSpace; false on any error or warning.
    bool Start(const QByteArray& bytes) {
        if (!ReadHeader(bytes) || setjmp(m_error.jump))
            return false;
        cinfo.out_color_space = kOutputSpace;
        jpeg_start_decompress(&cinfo);
        return cinfo.output_components == kOutputComponents && m_error.pub.num_warnings == 0;
    }

    // Decodes the next row into `line`; false on any error or warning.
    bool ReadRow(uchar* line) {
        if (setjmp(m_error.jump))
            return false;
        JSAMPROW row = line;
        return jpeg_read_scanlines(&cinfo, &row, 1) == 1 && m_error.pub.num_warnings == 0;
    }

    // Passes over the next `count` rows; `scratch` holds a row where they have to be decoded.
    bool SkipRows(int count, [[maybe_unused]] uchar* scratch) {
#if defined(LIBJPEG_TURBO_VERSION_NUMBER) && LIBJPEG_TURBO_VERSION_NUMBER >= 1005000
        if (setjmp(m_error.jump))
            return false;
        const auto rows = static_cast<JDIMENSION>(count);
        return jpeg_skip_scanlines(&cinfo, rows) == rows && m_error.pub.num_warnings == 0;
#else
        for (int i = 0; i < count; ++i)
            if (!ReadRow(scratch))
                return false;
        return true;
#endif
    }

    // After the last row: true when the picture was whole (no error, no warning).
    bool Finish() {
        if (setjmp(m_error.jump))
            return false;
        jpeg_finish_decompress(&cinfo);
        return m_error.pub.num_warnings == 0;
    }

    // Decodes every row into `bits` (rows `bytesPerLine` apart); false on any error or warning.
    bool ReadRows(uchar* bits, qsizetype bytesPerLine) {
        if (setjmp(m_error.jump))
            return false;
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = bits + qsizetype(cinfo.output_scanline) * bytesPerLine;
            if (jpeg_read_scanlines(&cinfo, &row, 1) != 1)
                return false;
        }
        jpeg_finish_decompress(&cinfo);
        return m_error.pub.num_warnings == 0;
    }

    jpeg_decompress_struct cinfo{};

  private:
    ErrorManager m_error{};
    bool m_created = false;
};

} // namespace

QImage DecodeJpeg(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return {};
    Decompressor decompressor;
    if (!decompressor.Start(bytes))
        return {};
    QImage image(int(decompressor.cinfo.output_width), int(decompressor.cinfo.output_height), kOutputFormat);
    if (image.isNull())
        return {};
    if (!decompressor.ReadRows(image.bits(), image.bytesPerLine()))
        return {};
    if (image.format() != QImage::Format_RGB32)
        image.convertTo(QImage::Format_RGB32);
    return image;
}

QImage LoadJpegFile(const QString& path) {
    return DecodeJpeg(ReadPictureFile(path));
}

QByteArray ReadPictureFile(const QString& path) {
    if (path.startsWith(QLatin1Char(':'))) {
        const QResource resource(path);
        if (resource.isValid())
            return resource.uncompressedData(); // the program's own bytes, not copied when stored plain
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

JpegDrawing::JpegDrawing(QByteArray bytes) : m_bytes(std::move(bytes)) {
    Decompressor header;
    if (header.ReadHeader(m_bytes))
        m_size = QSize(int(header.cinfo.image_width), int(header.cinfo.image_height));
    else
        m_broken = true;
}

bool JpegDrawing::Draw(QPainter& painter, const QRect& target, const QRect& dirty) {
    if (m_broken)
        return false;
    Decompressor decompressor;
    if (!decompressor.Start(m_bytes)) {
        m_broken = true;
        return false;
    }
    const int width = m_size.width();
    const int height = m_size.height();
    const double scaleY = double(target.height()) / height;
    // The picture scaled over `target`, as one drawing of the whole picture would scale it.
    const QTransform scaled(double(target.width()) / width, 0, 0, scaleY, target.left(), target.top());
    const QRect area = dirty.intersected(target);
    // The first drawing decodes every row, so it knows whether the picture is whole; later ones decode
    // only the bands the painted area needs.
    const bool checkWhole = !m_whole;

    // The rows of one band, with the rows either side that its smooth scaling reads. A band's own rows
    // are painted into the window's rows between their scaled edges, so neighbouring bands meet. The
    // band has one column more, and the last band one row more, repeating the picture's last: scaled,
    // the picture's right and bottom edges may fall on a half pixel, which a drawing of the whole
    // picture paints (its edges are the target's own) and the band's scaled edges could leave out;
    // the repeated pixels are what the scaling reads beyond the edge anyway.
    constexpr int kBandRows = 32;
    constexpr int kMargin = 2;
    QImage band(width + 1, kBandRows + 2 * kMargin + 1, kOutputFormat);
    if (band.isNull())
        return false;
    const int pixelBytes = band.depth() / 8;
    const auto readRow = [&](uchar* line) {
        if (!decompressor.ReadRow(line))
            return false;
        std::copy_n(line + (width - 1) * pixelBytes, pixelBytes, line + width * pixelBytes);
        return true;
    };
    int held = 0;    // the first source row the band holds
    int heldEnd = 0; // and the row after its last one
    int next = 0;    // the decompressor's next row
    const auto windowRow = [&](int sourceRow) { return target.top() + qRound(sourceRow * scaleY); };

    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    bool ok = true;
    for (int top = 0; top < height && ok; top += kBandRows) {
        const int bottom = std::min(height, top + kBandRows);
        const QRect rows(target.left(), windowRow(top), target.width(), windowRow(bottom) - windowRow(top));
        const bool painted = rows.intersects(area);
        if (!painted && !checkWhole) {
            if (rows.top() > area.bottom())
                break;
            continue;
        }
        const int from = std::max(0, top - kMargin);
        const int to = std::min(height, bottom + kMargin);
        // Rows already held move to the band's top; the decoder goes on from where it stopped.
        const int kept = std::max(0, heldEnd - from);
        if (from != held)
            for (int row = 0; row < kept; ++row)
                std::copy_n(band.constScanLine(from - held + row), band.bytesPerLine(), band.scanLine(row));
        if (next < from) {
            ok = decompressor.SkipRows(from - next, band.scanLine(kept));
            next = from;
        }
        for (; ok && next < to; ++next)
            ok = readRow(band.scanLine(next - from));
        held = from;
        heldEnd = to;
        const int lastRow = to == height ? 1 : 0;
        if (ok && painted) {
            if (lastRow != 0)
                std::copy_n(band.constScanLine(to - 1 - from), band.bytesPerLine(), band.scanLine(to - from));
            painter.setClipRect(rows);
            painter.setTransform(scaled);
            painter.drawImage(QPointF(0, from), band, QRectF(0, 0, width + 1, to - from + lastRow));
            painter.resetTransform();
        }
    }
    if (ok && checkWhole)
        ok = decompressor.Finish();
    painter.restore();
    if (!ok)
        m_broken = true;
    else if (checkWhole)
        m_whole = true;
    return ok;
}

} // namespace shell
