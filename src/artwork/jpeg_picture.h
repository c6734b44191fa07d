#pragma once
// JPEG pictures decoded with libjpeg itself. A missing, corrupt or truncated picture gives an empty
// image and never stops the program: libjpeg's fatal errors are caught, and its warnings (a truncated
// file only warns) count as failure too.
//
// libjpeg is called directly rather than through Qt's image readers: it is the program's one named
// dependency, and its warnings, which Qt's reader lets pass, decide here whether a picture is whole.

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

class QPainter;

namespace shell {

// The decoded picture (RGB32), or a null image.
QImage DecodeJpeg(const QByteArray& bytes);
// Reads `path` (a file or a ":/" resource) and decodes it; a null image when it cannot be read.
QImage LoadJpegFile(const QString& path);
// The bytes of a file or a ":/" resource (a resource's own, not copied); empty when it cannot be read.
QByteArray ReadPictureFile(const QString& path);

// A JPEG picture drawn straight from its bytes, smoothly scaled, band by band: the program never
// holds it decoded. The start window's background is drawn so: its 800 x 600 pixels would be 1.9 MB,
// held for the whole run and written into fresh memory at every start. Each drawing decodes the rows
// it needs; the first decodes them all, which tells whether the picture is whole.
class JpegDrawing {
  public:
    explicit JpegDrawing(QByteArray bytes); // reads the header only
    const QByteArray& Bytes() const { return m_bytes; }
    // The picture's size; empty when its header cannot be read.
    QSize Size() const { return m_size; }

    // Draws the picture scaled over `target` (the painter's coordinates, without a transform of its
    // own), where it paints `dirty`. False when the picture is not whole (missing, corrupt, truncated):
    // what was drawn is then to be painted over, and later drawings draw nothing.
    bool Draw(QPainter& painter, const QRect& target, const QRect& dirty);

  private:
    QByteArray m_bytes;
    QSize m_size;
    bool m_whole = false;  // drawn once with every row decoded and no warning
    bool m_broken = false; // cannot be drawn
};

} // namespace shell
