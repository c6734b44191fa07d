#include "model/shop_works.h"

#include "model/price_list_file.h"

namespace model {

prices::StoredShopWorks ReadShopWorks(const storage::FormStorage& storage) {
    return prices::ReadShopWorksTexts(storage.Section(QString::fromLatin1(prices::kShopWorksSection)));
}

void StoreShopWorks(storage::FormStorage& storage, const prices::ShopWorks& works) {
    storage.StoreSection(QString::fromLatin1(prices::kShopWorksSection), prices::ShopWorksTexts(works));
}

bool WriteShopWorksFile(const QString& fileName, const prices::ShopWorks& works, char decimalSeparator,
                        QString* error) {
    return WriteCsvFile(
        fileName, QByteArray::fromStdString(prices::ShopWorksCsv(works, decimalSeparator, true)), error);
}

} // namespace model
