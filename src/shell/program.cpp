#include "shell/program.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

#include "artwork/artwork.h"
#include "print/fprint_form.h"
#include "screen/screen_fit.h"
#include "shell/begin_form.h"
#include "typefaces/typefaces.h"
#include "widgets/common.h"
#include "widgets/first_show.h"
#include "widgets/qt_translations.h"

namespace {

// The file named on the command line (the file manager passes the quote the user opened), as a full
// path; empty when there is none. Options that Qt did not take are passed over.
QString QuoteToOpen(const QStringList& arguments) {
    for (const QString& argument : arguments)
        if (!argument.startsWith(QLatin1Char('-')))
            return QFileInfo(argument).absoluteFilePath();
    return QString();
}

void RunWindows(const QString& quote) {
    // The windows of the whole run, in the order they are created; each is destroyed at the end.
    TBeginForm beginForm; // the first: the application's main form
    QObject::connect(&beginForm, &TBeginForm::Closed, qApp, &QCoreApplication::quit);
    // Made at the first preview, hidden between previews; every preview of the run reuses it, centred
    // on the start window.
    RunPreview printForm(&beginForm);

    shell::ReportFirstShowWhenTimed(&beginForm);
    beginForm.show();
    if (!quote.isEmpty())
        QTimer::singleShot(0, &beginForm, [&beginForm, quote] { beginForm.OpenCalculation(quote); });
    QApplication::exec();
}

} // namespace

int RunProgram(const QStringList& arguments) {
    QApplication::setApplicationName(shell::ApplicationTitle());
    QApplication::setDesktopFileName(QStringLiteral(RASCHET_APP_ID));
    QApplication::setWindowIcon(shell::CalculatorIcon());
    QApplication::setFont(typefaces::WindowFont(11));
    shell::InstallQtTranslations(); // Qt's own dialogs and menus in the user's language
    screen::KeepDialogsOnScreen();  // and on the screen, however they grow
    // Hidden windows and modal calculation windows come and go; only closing the start window ends the
    // run.
    QApplication::setQuitOnLastWindowClosed(false);
    try {
        RunWindows(QuoteToOpen(arguments));
    } catch (...) {
        shell::ShowExceptionBox(shell::ExceptionMessage(std::current_exception()));
    }
    return 0;
}
