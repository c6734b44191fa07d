#pragma once
// Running the headless command, raschet-sheet, as the tests' child process with its own settings
// folder and locale.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace testsupport {

inline QString SheetToolPath() {
    return QStringLiteral(RASCHET_SHEET_PROGRAM);
}

struct SheetRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

struct RunOptions {
    QString locale = QStringLiteral("C.UTF-8");
    // Runs in the child before the program starts (e.g. to give it another standard output).
    std::function<void()> childSetup;
    // Standard output goes to this file instead of the test.
    QString outputFile;
};

// Runs raschet-sheet with `configHome` as its configuration folder (and, as it is private with mode
// 0700, as the runtime folder Qt asks for); fails the test when it does not end normally.
inline SheetRun RunSheet(const QStringList& args, const QString& configHome, const RunOptions& options = {}) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    env.insert(QStringLiteral("LC_ALL"), options.locale);
    env.insert(QStringLiteral("LANG"), options.locale);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), configHome);
    process.setProcessEnvironment(env);
    if (options.childSetup)
        process.setChildProcessModifier(options.childSetup);
    if (!options.outputFile.isEmpty())
        process.setStandardOutputFile(options.outputFile);
    process.start(SheetToolPath(), args);
    SheetRun run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "raschet-sheet did not finish normally: " << process.errorString().toStdString()
                      << process.readAllStandardError().toStdString();
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

} // namespace testsupport
