/*
 * Carries out the book's commands on the shop's price list through a QuoteSession, asking or
 * telling the user in small modal boxes that each have an object name. Every command first rereads
 * the stored shop prices through ShopPricesRead. The three that change prices first take the input
 * still being typed. Changes run inside RunGuarded, and a local done flag, set only after the call
 * returns, turns a failure there into false. Confirm, Tell and ShownName build the questions and
 * messages; PricesCount and Singular choose the Russian word form for a count.
 */
#include "quotebook/shop_prices.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include "model/price_list_file.h"
#include "quotebook/price_import_dialog.h"
#include "quotes/quote_session.h"
#include "widgets/common.h"

namespace shell {

namespace {

// Whether Russian takes the singular after `count` (1, 21, 101, not 11).
bool Singular(int count) {
    // For example, 21 gives 21%10=1 and 21%100=21, so singular; 11 and 111 end in 11 and are not.
    return count % 10 == 1 && count % 100 != 11;
}

bool Confirm(QWidget* parent, const char* name, const QString& text, const QString& yes) {
    QMessageBox box(QMessageBox::Question, ApplicationTitle(), text, QMessageBox::NoButton, parent);
    box.setObjectName(QString::fromLatin1(name));
    QPushButton* accept = box.addButton(yes, QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    box.setDefaultButton(accept);
    box.setEscapeButton(cancel);
    box.exec();
    // Escape chooses the cancel button, so only a click on the accept button counts as a yes.
    return box.clickedButton() == accept;
}

void Tell(QWidget* parent, const char* name, const QString& text) {
    QMessageBox box(QMessageBox::Information, ApplicationTitle(), text, QMessageBox::Ok, parent);
    box.setObjectName(QString::fromLatin1(name));
    box.exec();
}

// What the shown calculation is called in a sentence: "расчета № 2026-003", "этого расчета".
QString ShownName(const quotes::QuoteSession& session) {
    const QString name = session.QuoteName();
    return name.isEmpty() ? QStringLiteral("нового расчета") : QStringLiteral("расчета %1").arg(name);
}

// The shop's prices as stored now, for a command that compares with them or changes them (another
// seat may have changed them). False when they cannot be read (said).
bool ShopPricesRead(quotes::QuoteSession& session) {
    // read stays false when RunGuarded stops the refresh by a failure before the assignment.
    bool read = false;
    RunGuarded([&] {
        session.RefreshShopPrices();
        read = true;
    });
    return read;
}

} // namespace

QString PricesCount(int count) {
    // Units 2 to 4 take «цены» except when the last two digits are 12 to 14: 23 gives units 3 and
    // tens 23, so «23 цены»; 13 gives «13 цен»; 5 gives «5 цен».
    const int tens = count % 100;
    const int units = count % 10;
    const char* word = Singular(count)                                          ? "цена"
                       : (units >= 2 && units <= 4 && (tens < 12 || tens > 14)) ? "цены"
                                                                                : "цен";
    return QStringLiteral("%1 %2").arg(count).arg(QString::fromUtf8(word));
}

bool MakeShownPricesShopPrices(quotes::QuoteSession& session, QWidget* parent) {
    // The edit still in progress is taken first, so the shown prices compared below include it.
    session.TakePendingInput();
    if (!ShopPricesRead(session))
        return false;
    const prices::PriceTable shown = session.ShownPrices();
    // The number of shop prices the shown table would change; zero leaves nothing to ask.
    const int changed = session.ShopPricesChangedBy(shown);
    if (changed == 0) {
        Tell(parent, "ShopPricesSame",
             QStringLiteral("Цены %1 уже те же, что для новых расчетов.").arg(ShownName(session)));
        return false;
    }
    // The verb agrees with the count: 1 gives «изменится 1 цена», 3 gives «изменятся 3 цены».
    const QString text =
        QStringLiteral("Сделать цены %1 ценами для новых расчетов?\nДля новых расчетов %2 %3.")
            .arg(ShownName(session),
                 Singular(changed) ? QStringLiteral("изменится") : QStringLiteral("изменятся"),
                 PricesCount(changed));
    if (!Confirm(parent, "MakeShopPricesQuestion", text, QStringLiteral("Сделать")))
        return false;
    bool done = false;
    RunGuarded([&] {
        session.SetShopPrices(shown);
        done = true;
    });
    return done;
}

bool RecalculateByShopPrices(quotes::QuoteSession& session, QWidget* parent) {
    session.TakePendingInput();
    if (!ShopPricesRead(session))
        return false;
    // When the shop's prices would change nothing, the shown calculation already has them.
    if (session.ShopPricesChangedBy(session.ShownPrices()) == 0) {
        Tell(parent, "ShopPricesSame",
             QStringLiteral("В %1 уже текущие цены.")
                 .arg(session.Quote() ? QStringLiteral("расчете %1").arg(session.QuoteName())
                                      : QStringLiteral("новом расчете")));
        return false;
    }
    bool done = false;
    RunGuarded([&] {
        session.TakeShopPrices();
        done = true;
    });
    return done;
}

bool ExportShopPrices(quotes::QuoteSession& session, const QString& file) {
    if (!ShopPricesRead(session))
        return false;
    QString error;
    // Written with the model's decimal separator, the same one the import preview is given below.
    if (!model::WritePriceListFile(file, session.ShopPrices(), session.Model().DecimalSeparator(), &error)) {
        ShowError(QStringLiteral("Цены не выгружены: %1.").arg(error));
        return false;
    }
    return true;
}

bool ImportShopPrices(quotes::QuoteSession& session, const QString& file, QWidget* parent) {
    session.TakePendingInput();
    QString error;
    // The file is read before the stored prices, so an unreadable file is reported without
    // touching the session.
    const std::optional<QByteArray> bytes = model::ReadPriceListFile(file, &error);
    if (!bytes) {
        ShowError(QStringLiteral("Цены не загружены: %1.").arg(error));
        return false;
    }
    if (!ShopPricesRead(session))
        return false;
    prices::PriceListImport import = prices::ReadPriceListCsv(*bytes);
    if (import.sheets.size() > 1) {
        // A workbook of several sheets: the user says which holds the price list.
        bool chosen = false;
        const QString sheet =
            QInputDialog::getItem(parent, QStringLiteral("Лист книги"),
                                  QStringLiteral("Прайс-лист на листе:"), import.sheets, 0, false, &chosen);
        if (!chosen)
            return false;
        // The first sheet is the one the first reading already parsed, so the file is parsed again
        // only for a later sheet.
        if (const int index = static_cast<int>(import.sheets.indexOf(sheet)); index > 0)
            import = prices::ReadPriceListCsv(*bytes, std::nullopt, index);
    }
    // Gives the whole new table, or nothing when the user cancels the preview.
    const std::optional<prices::PriceTable> after = PriceImportDialog::Ask(
        parent, file, session.ShopPrices(), import, session.Model().DecimalSeparator());
    if (!after)
        return false;
    bool done = false;
    RunGuarded([&] {
        session.SetShopPrices(*after);
        done = true;
    });
    // The note comes only when a quote is shown and its own prices now differ from the new shop
    // prices.
    if (done && session.Quote() && session.ShopPricesChangedBy(session.ShownPrices()) != 0)
        Tell(parent, "ShopPricesImported",
             QStringLiteral("Цены для новых расчетов изменены.\nРасчет %1 показан со своими ценами; "
                            "«Пересчитать по текущим ценам» даст ему новые.")
                 .arg(session.QuoteName()));
    return done;
}

} // namespace shell
