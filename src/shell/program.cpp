#include "shell/program.h"

#include <QApplication>

#include "print/fprint_form.h"
#include "shell/artwork.h"
#include "shell/begin_form.h"
#include "shell/common.h"
#include "shell/first_show.h"
#include "shell/qt_translations.h"
#include "typefaces/typefaces.h"

namespace {

void RunWindows() {
    // The windows of the whole run, in the order they are created; each is destroyed at the end.
    TBeginForm beginForm; // the first: the application's main form
    QObject::connect(&beginForm, &TBeginForm::Closed, qApp, &QCoreApplication::quit);
    TFPrintForm printForm(
        &beginForm); // hidden; every preview of the run reuses it, centred on the start window

    shell::ReportFirstShowWhenTimed(&beginForm);
    beginForm.show();
    QApplication::exec();
}

} // namespace

int RunProgram() {
    QApplication::setApplicationName(shell::ApplicationTitle());
    QApplication::setDesktopFileName(QStringLiteral(RASCHET_APP_ID));
    QApplication::setWindowIcon(shell::CalculatorIcon());
    QApplication::setFont(typefaces::WindowFont(11));
    shell::InstallQtTranslations(); // Qt's own dialogs and menus in the user's language
    // Hidden windows and modal calculation windows come and go; only closing the start window ends the
    // run.
    QApplication::setQuitOnLastWindowClosed(false);
    try {
        RunWindows();
    } catch (...) {
        shell::ShowExceptionBox(shell::ExceptionMessage(std::current_exception()));
    }
    return 0;
}
