#pragma once
// Where a seat finds the shop's price list (the prices new calculations start from) and its list of
// works, and how it changes them. When the quote book's folder is in use (it exists: a quote has been
// saved there, or the workshop made it on its share) the lists live in the folder's own file
// (storage/shop_lists_file.h), shared by every seat of the book and changed at once under the folder's
// lock; a list the folder does not hold yet is the seat's own, and the first seat that has one seeds the
// folder with it. Without the folder, they live in the seat's settings file, as the window has always
// kept them.
//
// Prices are changed row by row: a change reads the stored list, replaces the rows it changes and
// writes it back in one turn, so a seat never writes back prices it did not change (an import by
// another seat or by the headless command meanwhile is kept).

#include <QString>

#include <functional>
#include <optional>
#include <string>

#include "model/workshop_details.h"
#include "prices/price_list_csv.h"
#include "prices/work_list.h"
#include "storage/form_storage.h"

namespace model {

class ShopLists {
  public:
    // The lists of the book `folder` for the seat whose settings are `seat` (which outlives this).
    ShopLists(QString folder, storage::FormStorage& seat);

    // Whether the book's folder is in use: it exists as a folder.
    bool InBook() const;
    // The file the lists are read from and stored in, for the messages.
    QString FileName() const;

    // Each of the following throws storage::StorageError when the file cannot be read or written;
    // nothing is written then.

    // The stored price list; nothing when none is stored.
    std::optional<std::string> PriceList() const;
    prices::PriceTable Prices() const;
    // The works (the starter list when none are stored; a damaged section comes back with its damage
    // said and must not be stored over).
    prices::StoredShopWorks Works() const;

    // Changes the stored prices by `change` (read, changed and written in one turn) and returns the
    // price list as stored.
    std::string ChangePrices(const std::function<void(prices::PriceTable&)>& change, char decimalSeparator);
    // One row's prices (a row of the grid the user posted).
    std::string StoreRow(int row, const prices::MaterialPrices& rowPrices, char decimalSeparator);
    // The rows in which `after` differs from `before` take their prices from `after`; other rows keep
    // the stored ones.
    std::string StoreChanges(const prices::PriceTable& before, const prices::PriceTable& after,
                             char decimalSeparator);
    void StoreWorks(const prices::ShopWorks& works);
    // The workshop's details for its estimate (empty ones when none are stored), and storing them: in
    // the book's folder, replacing the whole group in one turn under the folder's lock.
    WorkshopDetails Details() const;
    void StoreDetails(const WorkshopDetails& details);

    // In the book: a list its folder does not hold yet (the price list, the works, the workshop's details)
    // that the seat's settings file holds is stored in the folder. True when it stored one.
    bool Seed();

  private:
    QString m_folder;
    storage::FormStorage& m_seat;
};

} // namespace model
