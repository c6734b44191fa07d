// quote_saver FOLDER COUNT YEAR: saves COUNT new quotes into FOLDER as the calculation window does,
// printing each number given on a line of its own. The tests start several at once, as several copies
// of the program sharing one quotes folder. Exit code 1 and the message on stderr when a save fails.

#include <QCoreApplication>
#include <QDate>

#include <cstdio>

#include "storage/quote_file.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4) {
        std::fputs("usage: quote_saver FOLDER COUNT YEAR\n", stderr);
        return 2;
    }
    const QString folder = args[1];
    const int count = args[2].toInt();
    const QDate date(args[3].toInt(), 6, 1);
    for (int i = 0; i < count; ++i) {
        storage::Quote quote;
        quote.header.customer = QStringLiteral("Клиент %1-%2").arg(QCoreApplication::applicationPid()).arg(i);
        quote.header.car = QStringLiteral("Лада Веста");
        quote.values = {{"EdRoofL.Text", std::to_string(1000 + i)}};
        try {
            const storage::SavedQuote saved = storage::SaveNewQuote(folder, quote, date);
            std::printf("%s\n", saved.header.number.toUtf8().constData());
        } catch (const storage::StorageError& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
