#pragma once
// Reading the PDFs the program writes with poppler's tools (pdftotext, pdfinfo, pdffonts): their output,
// and the words of the pages with their places.

#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace testsupport {

// Runs a poppler tool and gives its standard output; fails the test when the tool is missing or fails.
inline QString RunPoppler(const QString& tool, const QStringList& args) {
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) {
        ADD_FAILURE() << tool.toStdString() << " was not found on PATH; install poppler-utils";
        return {};
    }
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        ADD_FAILURE() << tool.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A word of a PDF's page and its box, in points from the page's top left corner, as pdftotext -bbox
// reads them.
struct PdfWord {
    QString text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

// The words of every page of `file` in reading order; the size of its first page in `pageSize`.
inline std::vector<PdfWord> PdfWords(const QString& file, QSizeF* pageSize = nullptr) {
    const QString html =
        RunPoppler(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    if (pageSize != nullptr) {
        static const QRegularExpression page(
            QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">"));
        const QRegularExpressionMatch m = page.match(html);
        *pageSize = m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
    }
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    std::vector<PdfWord> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        words.push_back({m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(),
                         m.captured(3).toDouble(), m.captured(4).toDouble()});
    }
    return words;
}

// Whether the PDF `file` is one A4 portrait page, as pdfinfo tells; a failure shows what it told.
inline ::testing::AssertionResult IsOneA4Page(const QString& file) {
    const QString info = RunPoppler(QStringLiteral("pdfinfo"), {file});
    const bool onePage = QRegularExpression(QStringLiteral("Pages:\\s+1\\n")).match(info).hasMatch();
    const bool a4 =
        QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)"))
            .match(info)
            .hasMatch();
    if (onePage && a4)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << file.toStdString() << " is not one A4 page:\n"
                                         << info.toStdString();
}

} // namespace testsupport
