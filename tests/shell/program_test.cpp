// The program's run: the windows it keeps for the whole run, the calculation window's return to the
// start window, and the end of the run when the start window closes.
#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

#include "print/fprint_form.h"
#include "shell/begin_form.h"
#include "shell/main_form.h"
#include "shell/program.h"
#include "storage/quote_file.h"
#include "support/config_dir.h"
#include "support/modal.h"
#include "widgets/first_show.h"
#include "widgets/picture_button.h"

namespace {

using shell::PictureButton;

// Runs `step` inside the program's event loop once the start window is shown.
void OnceStarted(std::function<void()> step) {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [poll, step] {
        if (!BeginForm || !BeginForm->isVisible())
            return;
        poll->deleteLater();
        poll->stop();
        step();
    });
    poll->start(5);
}

TEST(Program, RunsUntilTheStartWindowClosesThroughACalculationVisit) {
    testsupport::ScopedConfigDir config;
    bool noPreviewYet = false;
    bool startBackAfterCalculation = false;
    bool calculationOpened = false;
    QPointer<TBeginForm> start;
    OnceStarted([&] {
        start = BeginForm;
        noPreviewYet = FPrintForm == nullptr;
        testsupport::ModalAnswer answer([&](QWidget* window) {
            calculationOpened = QByteArray(window->metaObject()->className()) == "TMainForm";
            window->close();
        });
        QTest::mouseClick(start->findChild<PictureButton*>(QStringLiteral("BuCalc")), Qt::LeftButton);
        // The loop goes on after the calculation window closed; closing the start window ends it.
        QTimer::singleShot(50, [&] {
            startBackAfterCalculation = start && start->isVisible();
            start->close();
        });
    });

    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(QApplication::applicationName(), QStringLiteral("Расчет материалов"));
    EXPECT_TRUE(noPreviewYet) << "the preview window is made at the first preview, not at start";
    EXPECT_TRUE(calculationOpened);
    EXPECT_TRUE(startBackAfterCalculation);
    EXPECT_TRUE(start.isNull()) << "the start window is destroyed at the end of the run";
}

// The print button of the run's calculation window makes the preview window at the first preview and
// shows that same window at every preview after it, standing above the calculation window; the end of
// the run destroys it.
TEST(Program, MakesThePreviewAtTheFirstPrintAndShowsItAtEveryPrint) {
    testsupport::ScopedConfigDir config;
    std::vector<QPointer<TFPrintForm>> previews; // the window each print showed
    int standingAbove = 0;
    bool sameWindowTwice = false;
    OnceStarted([&] {
        testsupport::ModalAnswer calculation([&](QWidget* window) {
            auto* print = window->findChild<QPushButton*>(QStringLiteral("BuPrint"));
            ASSERT_NE(print, nullptr);
            for (int i = 0; i < 2; ++i) {
                testsupport::ModalAnswer preview([&](QWidget* shown) {
                    previews.push_back(qobject_cast<TFPrintForm*>(shown));
                    if (shown->windowHandle()->transientParent() == window->windowHandle())
                        ++standingAbove;
                    shown->close();
                });
                print->click();
                EXPECT_TRUE(preview.Answered()) << "print " << i << " showed no window";
            }
            sameWindowTwice = previews.size() == 2 && previews[0] && previews[0] == previews[1];
            window->close();
        });
        QTest::mouseClick(BeginForm->findChild<PictureButton*>(QStringLiteral("BuCalc")), Qt::LeftButton);
        QTimer::singleShot(50, [] {
            if (BeginForm)
                BeginForm->close();
        });
    });

    EXPECT_EQ(RunProgram(), 0);
    ASSERT_EQ(previews.size(), 2U);
    EXPECT_TRUE(sameWindowTwice) << "every print shows the one preview window of the run";
    EXPECT_TRUE(previews[0].isNull()) << "the preview window is destroyed at the end of the run";
    EXPECT_EQ(FPrintForm, nullptr);
    EXPECT_EQ(standingAbove, 2);
}

TEST(Program, AQuoteOnTheCommandLineOpensInTheCalculationWindow) {
    testsupport::ScopedConfigDir config;
    const QString file = config.Path() + QStringLiteral("/2026-007 Петров.raschet");
    storage::QuoteHeader header;
    header.present = true;
    header.number = QStringLiteral("2026-007");
    header.customer = QStringLiteral("Петров");
    storage::WriteQuote(file, {header,
                               {{"EdRoofL.Text", "1500"},
                                {"EdRoofW.Text", "1200"},
                                {"CbRoofVibro.Text", "КД plus 2"},
                                {"StStorePrice.Caption", "0:0;0:420;"}}});
    QString shownNumber;
    QString shownSum;
    bool startHidden = false;
    // The calculation window comes up by itself, with the start window hidden behind it; it is looked at
    // and closed, and then the start window ends the run.
    testsupport::ModalAnswer answer([&](QWidget* window) {
        auto* calculation = qobject_cast<TMainForm*>(window);
        ASSERT_NE(calculation, nullptr) << window->metaObject()->className();
        EXPECT_TRUE(
            QTest::qWaitFor([calculation] { return calculation->Model().Quote().has_value(); }, 3000));
        if (calculation->Model().Quote())
            shownNumber = calculation->Model().Quote()->header.number;
        shownSum = QString::fromStdString(calculation->Model().CostTotalText());
        startHidden = BeginForm && !BeginForm->isVisible();
        calculation->close();
        QTimer::singleShot(50, [] {
            if (BeginForm)
                BeginForm->close();
        });
    });
    EXPECT_EQ(RunProgram({QStringLiteral("--unknown-to-us"), file}), 0);
    EXPECT_EQ(shownNumber, QStringLiteral("2026-007"));
    EXPECT_EQ(shownSum, QStringLiteral("1890.00"));
    EXPECT_TRUE(answer.Answered()) << "the calculation window never came";
    EXPECT_TRUE(startHidden) << "the start window stands behind, hidden as for расчет";
}

// The print server's library (and the TLS, Kerberos and Avahi libraries it brings) is loaded when
// printing first needs it: the start window shows without it.
TEST(Program, TheStartWindowShowsWithoutThePrintServersLibrary) {
    testsupport::ScopedConfigDir config;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("RASCHET_TIMING"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.Path());
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(RASCHET_PROGRAM), QStringList());
    ASSERT_TRUE(program.waitForStarted(10000));
    QByteArray output;
    const bool shown = QTest::qWaitFor(
        [&] {
            program.waitForReadyRead(100);
            output += program.readAllStandardOutput();
            return output.contains(shell::kShownMarker) || program.state() == QProcess::NotRunning;
        },
        30000);
    QFile maps(QStringLiteral("/proc/%1/maps").arg(program.processId()));
    const QByteArray loaded = shown && maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
    program.kill();
    program.waitForFinished(5000);
    ASSERT_TRUE(output.contains(shell::kShownMarker)) << "the start window was never shown";
    ASSERT_FALSE(loaded.isEmpty()) << "the program's mappings could not be read";
    EXPECT_FALSE(loaded.contains("libcups")) << "libcups was loaded at start";
    EXPECT_FALSE(loaded.contains("libgnutls")) << "libgnutls was loaded at start";
}

} // namespace
