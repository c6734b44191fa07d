#pragma once
// Reading the PDFs the program writes with poppler's tools (pdftotext, pdfinfo, pdffonts).

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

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
