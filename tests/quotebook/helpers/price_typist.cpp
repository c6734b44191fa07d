// price_typist: a calculation window in which the user types a price into the grid and confirms the
// row with Enter, and which is then killed (shop_prices_test kills it with SIGKILL, as a power cut
// would end it): what it leaves stored is what the program keeps of a price typed. It prints "POSTED"
// once the row is posted and then runs until it is killed; it ends with exit code 3 when the window
// never became ready.
//
// Arguments: the row and the column (SheetTableModel's) of the price, and the text typed.
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <cstdio>

#include "shell/main_form.h"
#include "shell/main_form_widgets.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    const int row = args[1].toInt();
    const int column = args[2].toInt();

    auto* form = new TMainForm; // deleted when it closes
    form->show();
    if (!QTest::qWaitForWindowExposed(form) ||
        !QTest::qWaitFor([form] { return form->Model().Ready(); }, 10000))
        return 3;
    form->activateWindow();
    shell::SheetGrid* grid = form->Grid();
    grid->setFocus();
    const QModelIndex cell = grid->model()->index(row, column);
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    QWidget* editor = QApplication::focusWidget();
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->selectAll();
    QTest::keyClicks(editor, args[3]);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents(); // the editor commits from a queued call
    std::printf("POSTED\n");
    std::fflush(stdout);
    return app.exec();
}
