// Расчет материалов: the program's entry. A quote file on the command line (as the file manager opens
// one) opens in the calculation window; Qt's own options aside, nothing else is read.
#include <QApplication>

#include "shell/program.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    return RunProgram(QApplication::arguments().mid(1));
}
