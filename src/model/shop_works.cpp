/*
 * Keeps the shop's works list in the seat's settings file under the works section, and writes it
 * out as a file for the user. Storing calls CheckShopWorksCount first, so a list over the limit
 * throws before the section is written; reading hands the raw section to
 * prices::ReadShopWorksTexts. The export picks XLSX or CSV by the file name and writes through
 * WriteCsvFile.
 */
#include "model/shop_works.h"

#include "model/price_list_file.h"

namespace model {

prices::StoredShopWorks ReadShopWorks(const storage::FormStorage& storage) {
    return prices::ReadShopWorksTexts(storage.Section(QString::fromLatin1(prices::kShopWorksSection)));
}

void CheckShopWorksCount(const prices::ShopWorks& works) {
    // The message for the user gives the list's size and the limit, and says the list was not
    // written.
    if (works.size() > static_cast<std::size_t>(prices::kMaxShopWorks))
        throw storage::StorageError(storage::StorageFault::Inaccessible,
                                    QStringLiteral("В списке %1 работ, а больше %2 в нем не бывает; список "
                                                   "не записан")
                                        .arg(works.size())
                                        .arg(prices::kMaxShopWorks)
                                        .toStdString());
}

void StoreShopWorks(storage::FormStorage& storage, const prices::ShopWorks& works) {
    CheckShopWorksCount(works);
    storage.StoreSection(QString::fromLatin1(prices::kShopWorksSection), prices::ShopWorksTexts(works));
}

bool WriteShopWorksFile(const QString& fileName, const prices::ShopWorks& works, char decimalSeparator,
                        QString* error) {
    // The CSV text uses the given decimal separator; the XLSX bytes are built without it.
    return WriteCsvFile(fileName,
                        IsXlsxName(fileName)
                            ? prices::ShopWorksXlsx(works)
                            : QByteArray::fromStdString(prices::ShopWorksCsv(works, decimalSeparator, true)),
                        error);
}

} // namespace model
