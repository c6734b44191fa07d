#pragma once
// The quote book's commands on the shop's price list, the prices new calculations start from: taking
// the shown calculation's prices for it, giving the shown quote the shop's prices, and the list as a
// CSV file, exported or imported through the import's preview. The running program takes a changed
// list at once (a new calculation shown takes it into its grid) and the session stores the prices it
// changed with the book at once (QuoteSession::SetShopPrices); a shown quote keeps its own prices. Each
// compares with the shop's prices as stored now, which another seat may have changed.
// Each returns false when the user cancelled, nothing was to change or it failed (the user was told).

#include <QString>

class QWidget;

namespace quotes {
class QuoteSession;
}

namespace shell {

// «Сделать цены этого расчета ценами для новых»: after a question naming how many prices change.
bool MakeShownPricesShopPrices(quotes::QuoteSession& session, QWidget* parent);
// «Пересчитать по текущим ценам»: the shown quote takes the shop's prices and is then changed, not saved.
bool RecalculateByShopPrices(quotes::QuoteSession& session, QWidget* parent);
// «Экспорт цен…» into `file`.
bool ExportShopPrices(quotes::QuoteSession& session, const QString& file);
// «Импорт цен…» from `file`: its preview, and the prices applied only when the user agrees.
bool ImportShopPrices(quotes::QuoteSession& session, const QString& file, QWidget* parent);

// "1 цена", "2 цены", "5 цен", "21 цена", "11 цен".
QString PricesCount(int count);

} // namespace shell
