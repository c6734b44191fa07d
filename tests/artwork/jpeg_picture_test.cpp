// The libjpeg decoder: good pictures come out whole; missing, corrupt and truncated ones come out empty
// without stopping the program.
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "artwork/artwork.h"
#include "artwork/jpeg_picture.h"
#include "support/cases.h"

namespace {

using testsupport::PrintTo;

// A 40 x 30 picture, red on the left, blue on the right, as JPEG (written with Qt's own writer).
QByteArray TwoColourJpeg(QImage::Format format = QImage::Format_RGB32) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(220, 20, 20));
    for (int y = 0; y < 30; ++y)
        for (int x = 20; x < 40; ++x)
            image.setPixelColor(x, y, QColor(20, 20, 220));
    image = image.convertToFormat(format);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "JPG", 95));
    return bytes;
}

bool Near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
}

TEST(JpegPicture, DecodesAColourPicture) {
    const QImage image = shell::DecodeJpeg(TwoColourJpeg());
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(40, 30));
    EXPECT_TRUE(Near(image.pixelColor(5, 15), QColor(220, 20, 20)))
        << image.pixelColor(5, 15).name().toStdString();
    EXPECT_TRUE(Near(image.pixelColor(35, 15), QColor(20, 20, 220)))
        << image.pixelColor(35, 15).name().toStdString();
}

TEST(JpegPicture, DecodesAGreyPictureToColour) {
    const QImage image = shell::DecodeJpeg(TwoColourJpeg(QImage::Format_Grayscale8));
    ASSERT_FALSE(image.isNull());
    const QColor left = image.pixelColor(5, 15);
    EXPECT_EQ(left.red(), left.green());
    EXPECT_EQ(left.green(), left.blue());
}

TEST(JpegPicture, DecodesTheStartWindowsBackgroundFromTheResource) {
    const QImage image = shell::LoadJpegFile(shell::ArtworkPath(shell::kBackgroundJpeg));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(800, 600));
}

// Bytes that are no whole JPEG picture, made from the start window's background.
struct BadCase {
    const char* name;
    QByteArray (*bytes)(const QByteArray& good);
};

QByteArray Noise(const QByteArray&) {
    QByteArray noise(4096, '\0');
    QRandomGenerator random(1234);
    for (char& c : noise)
        c = char(random.bounded(256));
    return noise;
}

// The header stays whole; the compressed rows in the middle are overwritten.
QByteArray DamagedRows(const QByteArray& good) {
    QByteArray damaged = good;
    const qsizetype from = damaged.size() / 2;
    for (qsizetype i = from; i < from + 2000; ++i)
        damaged[i] = char((i * 7919) & 0xFF);
    return damaged;
}

// The SOF0 frame (precision, height, width, big-endian) claims a picture of 65000 x 65000.
QByteArray HugeHeader(const QByteArray&) {
    QByteArray huge = TwoColourJpeg();
    const qsizetype sof = huge.indexOf(QByteArray("\xFF\xC0", 2));
    EXPECT_GE(sof, 0);
    for (const qsizetype at : {sof + 5, sof + 7}) {
        huge[at] = char(0xFD);
        huge[at + 1] = char(0xE8);
    }
    return huge;
}

const BadCase kBadPictures[] = {
    {"EmptyFile", [](const QByteArray&) { return QByteArray(); }},
    {"AnotherFormat", [](const QByteArray&) { return shell::ArtworkBytes("tick16.png"); }},
    {"RandomBytes", Noise},
    {"TruncatedAfterTwoBytes", [](const QByteArray& good) { return good.left(2); }},
    {"TruncatedInTheHeader", [](const QByteArray& good) { return good.left(300); }},
    {"TruncatedHalfway", [](const QByteArray& good) { return good.left(good.size() / 2); }},
    {"TruncatedByTwoBytes", [](const QByteArray& good) { return good.left(good.size() - 2); }},
    {"DamagedPictureData", DamagedRows},
    {"HeaderClaimingAHugePicture", HugeHeader},
};

class BadJpeg : public ::testing::TestWithParam<BadCase> {
  protected:
    QString Write(const QByteArray& bytes) const {
        const QString path = m_dir.filePath(QStringLiteral("picture.jpg"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QTemporaryDir m_dir;
};

TEST_P(BadJpeg, GivesNoPictureFromBytesOrFile) {
    const QByteArray good = shell::ArtworkBytes(shell::kBackgroundJpeg);
    ASSERT_FALSE(shell::DecodeJpeg(good).isNull());
    const QByteArray bad = GetParam().bytes(good);
    EXPECT_TRUE(shell::DecodeJpeg(bad).isNull());
    EXPECT_TRUE(shell::LoadJpegFile(Write(bad)).isNull());
}

INSTANTIATE_TEST_SUITE_P(Pictures, BadJpeg, ::testing::ValuesIn(kBadPictures), testsupport::CaseName{});

TEST_P(BadJpeg, IsNotDrawnAndStaysUndrawn) {
    const QByteArray bad = GetParam().bytes(shell::ArtworkBytes(shell::kBackgroundJpeg));
    shell::JpegDrawing drawing(bad);
    QImage canvas(200, 150, QImage::Format_RGB32);
    for (int time = 0; time < 2; ++time) {
        QPainter painter(&canvas);
        EXPECT_FALSE(drawing.Draw(painter, canvas.rect(), canvas.rect())) << "drawing " << time;
    }
}

// The start window's background drawn band by band from the JPEG: the very pixels of the whole decoded
// picture drawn smoothly scaled over the same rectangle, on a screen of scale 1 and of scale 1.5, for a
// whole window and for the updates of small parts of it (after the first drawing, which decodes every
// row, an update decodes only the bands it needs).
struct DrawingCase {
    const char* name;
    qreal scale;
    QRect dirty; // what a later update paints; the first paints the whole target
};

class JpegBands : public ::testing::TestWithParam<DrawingCase> {};

QImage Canvas(QSize size, qreal scale) {
    QImage canvas(size * scale, QImage::Format_RGB32);
    canvas.setDevicePixelRatio(scale);
    canvas.fill(Qt::black);
    return canvas;
}

TEST_P(JpegBands, DrawTheWholePictureScaledPixelForPixel) {
    const DrawingCase& c = GetParam();
    const QByteArray bytes = shell::ArtworkBytes(shell::kBackgroundJpeg);
    const QRect target(0, 0, 797, 597);
    const QSize canvasSize(800, 600);

    QImage expected = Canvas(canvasSize, c.scale);
    {
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, shell::DecodeJpeg(bytes));
    }

    shell::JpegDrawing drawing(bytes);
    EXPECT_EQ(drawing.Size(), QSize(800, 600));
    QImage whole = Canvas(canvasSize, c.scale);
    {
        QPainter painter(&whole);
        ASSERT_TRUE(drawing.Draw(painter, target, target));
    }
    EXPECT_EQ(whole, expected);

    QImage part = Canvas(canvasSize, c.scale);
    {
        QPainter painter(&part);
        painter.setClipRect(c.dirty);
        ASSERT_TRUE(drawing.Draw(painter, target, c.dirty));
    }
    const QRect pixels(c.dirty.topLeft() * c.scale, c.dirty.size() * c.scale);
    EXPECT_EQ(part.copy(pixels), expected.copy(pixels));
}

INSTANTIATE_TEST_SUITE_P(
    Background, JpegBands,
    ::testing::Values(DrawingCase{"AtScale1", 1.0, QRect(320, 312, 161, 49)},
                      DrawingCase{"AtScale1TheBottomRows", 1.0, QRect(0, 560, 797, 37)},
                      DrawingCase{"AtScale1AndAHalf", 1.5, QRect(320, 232, 161, 49)},
                      DrawingCase{"AtScale1AndAHalfTheTopRightCorner", 1.5, QRect(700, 0, 97, 30)},
                      DrawingCase{"AtScale1AndAHalfTheBottomRows", 1.5, QRect(0, 590, 797, 7)}),
    testsupport::CaseName{});

TEST(JpegPicture, AMissingFileGivesNoPicture) {
    QTemporaryDir dir;
    EXPECT_TRUE(shell::LoadJpegFile(dir.filePath(QStringLiteral("missing.jpg"))).isNull());
}

} // namespace
