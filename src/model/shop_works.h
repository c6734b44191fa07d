#pragma once
// The shop's list of works (prices/work_list.h) in the user's settings file, under its own section,
// read and stored with the settings file's rules: a file that cannot be read is never written, and a
// list the program cannot have written is reported and left as it is.

#include <QString>

#include "prices/work_list.h"
#include "storage/form_storage.h"

namespace model {

// The list the settings file holds (the starter list when it holds none). Throws storage::StorageError
// when the file cannot be read; a section that cannot be the program's comes back with its damage
// said, and must not be stored over.
prices::StoredShopWorks ReadShopWorks(const storage::FormStorage& storage);
// Throws storage::StorageError when it cannot be stored (nothing is written then): also for a list of
// more than prices::kMaxShopWorks works (CheckShopWorksCount), or one whose file would be larger than
// its reader takes.
void StoreShopWorks(storage::FormStorage& storage, const prices::ShopWorks& works);
// Throws storage::StorageError (Inaccessible) for a list longer than prices::kMaxShopWorks: the reader
// would take it for damage. Whatever stores the list calls it first.
void CheckShopWorksCount(const prices::ShopWorks& works);
// The list as CSV with a byte order mark into `fileName` (as .xlsx when the name ends in .xlsx), written
// as a price list is (model/price_list_file.h). False with the message for the user in `error`.
bool WriteShopWorksFile(const QString& fileName, const prices::ShopWorks& works, char decimalSeparator,
                        QString* error);

} // namespace model
