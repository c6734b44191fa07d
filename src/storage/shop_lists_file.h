#pragma once
// The workshop's own lists in its quote book's folder: the price list that new calculations start from
// and the list of works, in the hidden file ".raschet-shop" that every seat sharing the folder reads
// afresh. The file has the settings file's format (the stored price list at the top level, the works
// under their section) and is read with the same damage rules: a file that cannot be the program's is
// never written over. It is changed only under the folder's lock, read, changed and written aside and
// renamed in one turn, so two seats (or the headless command) changing different prices at the same
// time both keep theirs.

#include <QString>

#include <functional>
#include <map>
#include <optional>

#include "storage/ini_text.h"

namespace storage {

// The file's name in the book's folder.
inline constexpr const char* kShopListsFileName = ".raschet-shop";
QString ShopListsFileName(const QString& folder);

// The file's texts by group ("" the top level, "ShopWorks" the works' section), as IniTexts reads them.
using ShopTexts = std::map<QString, IniGroup>;

// What the folder's file holds; nothing when the folder holds no such file. Throws StorageError:
// Damaged (too large, not text, a format error, serialized objects: it is left as it is), Inaccessible
// (not a regular file, or it cannot be read). Never changes anything.
std::optional<ShopTexts> ReadShopLists(const QString& folder);

// Under the folder's lock: the file's texts (`seed()`'s when there is no file yet) changed by `change`
// and written aside and renamed. Throws StorageError (Busy, Damaged, Inaccessible); nothing is written
// then. `seed` and `change` may throw too, with the same effect.
void ChangeShopLists(const QString& folder, const std::function<ShopTexts()>& seed,
                     const std::function<void(ShopTexts&)>& change);

// Moves a damaged file aside, under the folder's lock, as ".raschet-shop.damaged-YYYYMMDD-HHMMSS"
// ("-2", "-3", ... when that name is taken) and returns the name it now has; nothing when the file is
// gone or no longer damaged (another seat set it aside first). Throws StorageError when it cannot be
// moved.
std::optional<QString> SetDamagedShopListsAside(const QString& folder);

} // namespace storage
