// bare_window_memory: the baseline of main_form_memory --peak. A bare Qt program, linked with Qt Widgets
// alone, that shows one window with an 18-row table (as startup_timing's baseline does), reports its
// memory once the window has been painted (bench/process_memory.h) and ends.
#include <QApplication>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include "process_memory.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(800, 600);
    auto* layout = new QVBoxLayout(&window);
    auto* table = new QTableView(&window);
    auto* model = new QStandardItemModel(18, 7, table);
    table->setModel(model);
    layout->addWidget(table);
    window.show();
    // Polled as main_form_memory polls the calculation window: once exposed, painted, then measured.
    QTimer poll;
    int exposedTicks = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (window.windowHandle() == nullptr || !window.windowHandle()->isExposed() || ++exposedTicks < 3)
            return;
        window.repaint();
        benchsupport::ReportProcessMemory();
        QCoreApplication::quit();
    });
    poll.start(20);
    return app.exec();
}
