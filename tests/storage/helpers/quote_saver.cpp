// quote_saver FOLDER COUNT YEAR: saves COUNT new quotes into FOLDER as the calculation window does,
// printing each number given on a line of its own. The tests start several at once, as several copies
// of the program sharing one quotes folder. Exit code 1 and the message on stderr when a save fails.
//
// quote_saver --again FILE KEY VALUE [CUSTOMER]: opens the quote FILE, sets its stored value KEY to
// VALUE (and its customer to CUSTOMER, which renames its file) and saves it again as the calculation
// window does, checked against what it read; prints the file saved. Another seat changing a quote that
// this one has open.

#include <QCoreApplication>
#include <QDate>

#include <cstdio>

#include "storage/quote_file.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() >= 5 && args.size() <= 6 && args[1] == QLatin1String("--again")) {
        try {
            QByteArray identity;
            storage::Quote quote = storage::ReadQuote(args[2], &identity);
            quote.values[args[3].toStdString()] = args[4].toStdString();
            if (args.size() == 6)
                quote.header.customer = args[5];
            const storage::SavedQuote saved = storage::SaveQuoteAgain(args[2], quote, identity);
            std::printf("%s\n", saved.file.toUtf8().constData());
        } catch (const storage::StorageError& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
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
