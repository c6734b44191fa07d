/*
 * Decides on each call whether the shop's lists go to the book folder's shared file or to the
 * seat's settings file, by checking that the folder exists. Reads from the folder fall back to the
 * seat's settings when the folder's file gives no price list or no works. Writes to the folder go
 * through storage::ChangeShopLists, passing SeatTexts as the seat's texts and a callback that
 * edits the whole parsed file. ChangePrices is the one path for price edits; StoreRow and
 * StoreChanges only supply the change. Seed copies the seat's price list, works and details into
 * the folder, but only the groups the folder lacks.
 */
#include "model/shop_lists.h"

#include <QFileInfo>

#include <utility>

#include "model/price_list_file.h"
#include "model/shop_works.h"
#include "model/stored_properties.h"
#include "storage/shop_lists_file.h"

namespace model {

namespace {

// The price list sits in the top group (the empty group name) under the property's own name; the
// works and the details each have a group of their own.
const QString kPriceKey = QString::fromLatin1(kPriceListProperty);
const QString kWorksGroup = QString::fromLatin1(prices::kShopWorksSection);
const QString kDetailsGroup = QString::fromLatin1(kWorkshopSection);

// The seat's own lists as the folder's file holds them; nothing of what the seat cannot read.
storage::ShopTexts SeatTexts(const storage::FormStorage& seat) {
    storage::ShopTexts texts;
    // A throw partway keeps the groups already copied: a failure reading the details section still
    // returns the price list and works.
    try {
        const storage::StoredValues values = seat.Restore();
        if (const auto it = values.find(kPriceListProperty); it != values.end())
            texts[QString()][kPriceKey] = QString::fromStdString(it->second);
        const QMap<QString, QString> works = seat.Section(kWorksGroup);
        for (auto it = works.cbegin(); it != works.cend(); ++it)
            texts[kWorksGroup][it.key()] = it.value();
        const QMap<QString, QString> details = seat.Section(kDetailsGroup);
        for (auto it = details.cbegin(); it != details.cend(); ++it)
            texts[kDetailsGroup][it.key()] = it.value();
    } catch (const storage::StorageError&) {
        // The seat's settings file cannot be read (the window said so when it opened): it gives nothing.
    }
    return texts;
}

// Nothing when the top group is absent or lacks the price key; an empty stored text still counts
// as a list.
std::optional<std::string> PriceListOf(const storage::ShopTexts& texts) {
    const auto top = texts.find(QString());
    if (top == texts.end())
        return std::nullopt;
    const auto it = top->second.find(kPriceKey);
    if (it == top->second.end())
        return std::nullopt;
    return it->second.toStdString();
}

const storage::IniGroup* WorksOf(const storage::ShopTexts& texts) {
    const auto it = texts.find(kWorksGroup);
    // Null both when the works group is absent and when it is present but empty, so an empty group
    // reads as no works.
    return it == texts.end() || it->second.empty() ? nullptr : &it->second;
}

// The lists of `seat` that `texts` do not hold (each list is the folder's once it was stored there).
storage::ShopTexts Missing(const storage::ShopTexts& texts, const storage::ShopTexts& seat) {
    storage::ShopTexts missing;
    // Each group is judged on its own: the price list is held when its key is there, the works
    // when their group is non-empty, the details when their group exists at all, even empty.
    if (const std::optional<std::string> list = PriceListOf(seat); list && !PriceListOf(texts))
        missing[QString()][kPriceKey] = QString::fromStdString(*list);
    if (const storage::IniGroup* works = WorksOf(seat); works != nullptr && WorksOf(texts) == nullptr)
        missing[kWorksGroup] = *works;
    if (const auto details = seat.find(kDetailsGroup);
        details != seat.end() && !details->second.empty() && !texts.contains(kDetailsGroup))
        missing[kDetailsGroup] = details->second;
    return missing;
}

} // namespace

ShopLists::ShopLists(QString folder, storage::FormStorage& seat)
    : m_folder(std::move(folder)), m_seat(seat) {}

bool ShopLists::InBook() const {
    // Checked on every call, so a folder made or removed while the seat runs changes where the
    // next read or write goes.
    return !m_folder.isEmpty() && QFileInfo(m_folder).isDir();
}

QString ShopLists::FileName() const {
    return InBook() ? storage::ShopListsFileName(m_folder) : m_seat.FileName();
}

std::optional<std::string> ShopLists::PriceList() const {
    // When ReadShopLists gives no texts, or the folder's file has no price list, this falls
    // through to the seat's stored value.
    if (InBook()) {
        if (const std::optional<storage::ShopTexts> texts = storage::ReadShopLists(m_folder))
            if (std::optional<std::string> list = PriceListOf(*texts))
                return list;
    }
    const storage::StoredValues values = m_seat.Restore();
    if (const auto it = values.find(kPriceListProperty); it != values.end())
        return it->second;
    return std::nullopt;
}

prices::PriceTable ShopLists::Prices() const {
    // A missing list is parsed as the empty text.
    return prices::PricesOfStoredList(PriceList().value_or(std::string()));
}

prices::StoredShopWorks ShopLists::Works() const {
    if (InBook()) {
        if (const std::optional<storage::ShopTexts> texts = storage::ReadShopLists(m_folder))
            if (const storage::IniGroup* works = WorksOf(*texts)) {
                // ReadShopWorksTexts takes a QMap, so the folder's group is copied into one first.
                QMap<QString, QString> section;
                for (const auto& [key, text] : *works)
                    section.insert(key, text);
                return prices::ReadShopWorksTexts(section);
            }
    }
    // Reached when the folder is not in use, its file gives no texts, or its works group is
    // missing or empty.
    return ReadShopWorks(m_seat);
}

std::string ShopLists::ChangePrices(const std::function<void(prices::PriceTable&)>& change,
                                    char decimalSeparator) {
    std::string stored;
    if (InBook()) {
        storage::ChangeShopLists(
            m_folder, [this] { return SeatTexts(m_seat); },
            [&](storage::ShopTexts& texts) {
                // The folder's list is changed when it has one; otherwise the seat's list is the
                // starting point, so the first change in the book carries the seat's prices into
                // the folder.
                std::optional<std::string> list = PriceListOf(texts);
                if (!list)
                    list = PriceListOf(SeatTexts(m_seat));
                prices::PriceTable table = prices::PricesOfStoredList(list.value_or(std::string()));
                change(table);
                stored = prices::StoredListOf(table, decimalSeparator);
                texts[QString()][kPriceKey] = QString::fromStdString(stored);
            });
        // The text the callback wrote into the folder's file.
        return stored;
    }
    // Outside the book the whole read, change and store happens on the seat's settings, with no
    // folder lock.
    prices::PriceTable table = StoredPrices(m_seat.Restore());
    change(table);
    const storage::StoredValues value = StoredPriceValue(table, decimalSeparator);
    m_seat.Store(value);
    // The first entry of StoredPriceValue is returned as the stored list.
    return value.begin()->second;
}

std::string ShopLists::StoreRow(int row, const prices::MaterialPrices& rowPrices, char decimalSeparator) {
    return ChangePrices(
        [&](prices::PriceTable& table) {
            // A row outside the table (e.g. -1, or 40 in a 30-row table) changes nothing, yet the
            // list is still written back as read.
            if (row >= 0 && static_cast<std::size_t>(row) < table.size())
                table[static_cast<std::size_t>(row)] = rowPrices;
        },
        decimalSeparator);
}

std::string ShopLists::StoreChanges(const prices::PriceTable& before, const prices::PriceTable& after,
                                    char decimalSeparator) {
    return ChangePrices(
        [&](prices::PriceTable& table) {
            // Only rows that differ between before and after overwrite the freshly read table: if
            // this seat changed row 2 while another seat changed row 5, both changes are kept.
            for (std::size_t i = 0; i < table.size(); ++i)
                if (before[i] != after[i])
                    table[i] = after[i];
        },
        decimalSeparator);
}

void ShopLists::StoreWorks(const prices::ShopWorks& works) {
    // Checked before either path, so a list that is too long throws before any file is touched.
    CheckShopWorksCount(works);
    if (!InBook()) {
        StoreShopWorks(m_seat, works);
        return;
    }
    const QMap<QString, QString> texts = prices::ShopWorksTexts(works);
    storage::ChangeShopLists(
        m_folder, [this] { return SeatTexts(m_seat); },
        [&texts](storage::ShopTexts& stored) {
            storage::IniGroup& section = stored[kWorksGroup];
            // The group is cleared first so that keys of a longer earlier list do not remain
            // beside the new ones.
            section.clear();
            for (auto it = texts.cbegin(); it != texts.cend(); ++it)
                section[it.key()] = it.value();
        });
}

WorkshopDetails ShopLists::Details() const {
    const QString& group = kDetailsGroup;
    // Unlike the price list and works, a book without a details group gives default details
    // instead of the seat's.
    if (InBook()) {
        if (const std::optional<storage::ShopTexts> texts = storage::ReadShopLists(m_folder))
            if (const auto it = texts->find(group); it != texts->end())
                return DetailsOf(it->second);
        return {};
    }
    // The seat's section is copied into an IniGroup so both paths go through the same DetailsOf.
    const QMap<QString, QString> section = m_seat.Section(group);
    storage::IniGroup texts;
    for (auto it = section.cbegin(); it != section.cend(); ++it)
        texts[it.key()] = it.value();
    return DetailsOf(texts);
}

void ShopLists::StoreDetails(const WorkshopDetails& details) {
    const QString& group = kDetailsGroup;
    const storage::IniGroup texts = DetailsTexts(details);
    if (!InBook()) {
        QMap<QString, QString> section;
        for (const auto& [key, text] : texts)
            section.insert(key, text);
        m_seat.StoreSection(group, section);
        return;
    }
    storage::ChangeShopLists(
        m_folder, [this] { return SeatTexts(m_seat); },
        [&](storage::ShopTexts& stored) { stored[group] = texts; });
}

bool ShopLists::Seed() {
    if (!InBook())
        return false;
    const storage::ShopTexts seat = SeatTexts(m_seat);
    // A first check with a plain read, without the lock: when nothing is missing no write is
    // attempted and false is returned.
    if (Missing(storage::ReadShopLists(m_folder).value_or(storage::ShopTexts{}), seat).empty())
        return false;
    // Under the lock another seat may have stored its lists meanwhile: they are kept.
    bool seeded = false;
    // No seat-texts producer is passed here; Missing is computed again on the file as read under
    // the lock.
    storage::ChangeShopLists(m_folder, {}, [&](storage::ShopTexts& texts) {
        for (const auto& [group, keys] : Missing(texts, seat)) {
            // True only when at least one group was actually copied under the lock.
            seeded = true;
            for (const auto& [key, text] : keys)
                texts[group][key] = text;
        }
    });
    return seeded;
}

} // namespace model
