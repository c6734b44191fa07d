/*
 * Stands between the window's model and the quote folder, and keeps the folder's QuoteIndex told
 * of every write this program makes. Saves write the shown calculation as a new quote or again
 * over its file, and record another seat's conflicting write in m_elsewhere. Opening, new
 * calculations and price changes replace what is shown between aboutToTake() and shownReplaced().
 * Each step ends in StateMayHaveChanged(), which emits stateChanged() only when the shown file or
 * its unsaved flag moved. Shop prices are read from and stored into the folder's lists when it has
 * them, or into the seat's own when it is writable.
 */
#include "quotes/quote_session.h"

#include <QFile>
#include <QFileInfo>

#include <tuple>

#include "calc/number_format.h"
#include "model/quote_check.h"
#include "model/shop_lists.h"
#include "storage/folder_lock.h"
#include "storage/shop_lists_file.h"
#include "storage/system_error.h"

namespace quotes {

namespace {
// Used to build the std::string messages of StorageError.
std::string Utf8(const QString& text) {
    return text.toStdString();
}
} // namespace

QuoteSession::QuoteSession(model::MainFormModel& model, const QString& folder, QObject* parent)
    : QObject(parent), m_model(model), m_index(folder) {
    // Each row the sheet posts is stored into the shop lists; the callback holds this, so the
    // destructor clears it.
    m_model.ShopRowPosted = [this](int row) { StoreShopRow(row); };
}

QuoteSession::~QuoteSession() {
    m_model.ShopRowPosted = nullptr;
    m_index.disconnect(this); // the known details go before the index
}

// Made on the first call only, so a session that never asks for known details builds none.
const KnownDetails& QuoteSession::Known() {
    if (!m_known) {
        m_known.emplace(m_index);
        Follow(m_index, *m_known, this);
    }
    return *m_known;
}

// Gives "№ 2026-001" for a quote numbered 2026-001, the file name in «» when it has no number, and
// an empty string when no quote is shown.
QString QuoteSession::QuoteName() const {
    const auto& quote = Quote();
    if (!quote)
        return {};
    if (!quote->header.number.isEmpty())
        return QStringLiteral("№ %1").arg(quote->header.number);
    return QStringLiteral("«%1»").arg(QFileInfo(quote->file).fileName());
}

// With no quote shown, the header is a fresh one carrying only the car of the quote
// NewCalculationLike started from.
storage::QuoteHeader QuoteSession::DetailsToSave() const {
    if (Quote())
        return Quote()->header;
    storage::QuoteHeader details;
    details.car = m_sampleCar;
    return details;
}

void QuoteSession::NoteChange() {
    emit materialsMayHaveChanged();
    StateMayHaveChanged();
}

void QuoteSession::SetWorks(calc::QuoteWorks works) {
    m_model.SetWorks(std::move(works));
    emit worksChanged();
    StateMayHaveChanged();
}

void QuoteSession::StateMayHaveChanged() {
    const QString file = Quote() ? Quote()->file : QString();
    const bool changed = UnsavedWork();
    // Callers may call this after any step: an unchanged file and flag pair tells nothing.
    if (file == m_toldFile && changed == m_toldChanged)
        return;
    m_toldFile = file;
    m_toldChanged = changed;
    emit stateChanged();
}

QString QuoteSession::Save(const storage::QuoteHeader& details) {
    return SaveShown(details, false);
}

QString QuoteSession::SaveAsNew(const storage::QuoteHeader& details) {
    return SaveShown(details, true);
}

QString QuoteSession::SaveReplacing(const storage::QuoteHeader& details,
                                    const storage::QuoteConflict& conflict) {
    // Only a quote changed by the other seat can be written over; a deleted or other collision
    // leaves as it came.
    if (conflict.Collision() != storage::QuoteCollision::Changed)
        throw conflict; // nothing to replace: never brought back
    return SaveShown(details, false, &conflict);
}

const std::optional<storage::QuoteConflict>& QuoteSession::CheckElsewhere() {
    std::optional<storage::QuoteConflict> found;
    // Only a quote that was saved is checked, against the number and identity it had when this
    // seat read or wrote it.
    if (const auto& shown = Quote(); shown && shown->header.present)
        found = storage::CheckQuoteFile(shown->file, shown->header.number, shown->identity);
    NoteElsewhere(std::move(found));
    return m_elsewhere;
}

void QuoteSession::NoteElsewhere(std::optional<storage::QuoteConflict> found) {
    // Compares two conflicts by kind, file and identity; "none" is keyed apart by its leading
    // false, so finding or losing one always counts as news.
    const auto key = [](const std::optional<storage::QuoteConflict>& c) {
        return c ? std::make_tuple(true, c->Collision(), c->File(), c->Identity())
                 : std::make_tuple(false, storage::QuoteCollision::Deleted, QString(), QByteArray());
    };
    const bool news = key(found) != key(m_elsewhere);
    m_elsewhere = std::move(found);
    if (news)
        emit stateChanged();
}

bool QuoteSession::TakeReloadOffer() {
    // Offers a reload once per identity of the other seat's file, so the same foreign write is not
    // asked about twice.
    if (!m_elsewhere || m_elsewhere->Collision() != storage::QuoteCollision::Changed ||
        m_elsewhere->Identity() == m_reloadOffered)
        return false;
    m_reloadOffered = m_elsewhere->Identity();
    return true;
}

void QuoteSession::Reload() {
    if (!m_elsewhere || m_elsewhere->Collision() != storage::QuoteCollision::Changed)
        return;
    // Reads the file under the name the other seat left it; Show() then clears m_elsewhere.
    Show(Read(m_elsewhere->File()));
}

QString QuoteSession::SaveShown(storage::QuoteHeader details, bool asNew,
                                const storage::QuoteConflict* over) {
    emit aboutToTake();
    const auto& shown = Quote();
    const storage::StoredValues values = m_model.ValuesNow();
    // The header is filled from the model as it is now: the totals texts, the separator, and the
    // works sums to calc::kSumDecimals places.
    details.present = true;
    details.totalCost = QString::fromStdString(m_model.CostTotalText());
    details.totalWeight = QString::fromStdString(m_model.WeightTotalText());
    details.decimalSeparator = m_model.DecimalSeparator();
    const calc::QuoteWorks works = m_model.Works();
    const calc::QuoteTotals totals = m_model.Totals();
    const auto sum = [](double value) {
        return QString::fromStdString(calc::FormatFixed(value, calc::kSumDecimals));
    };
    details.totalWorks = sum(totals.works);
    details.totalDiscount = sum(totals.discount);
    details.totalToPay = sum(totals.toPay);
    QString notice;
    QString file;
    QString previous;
    QByteArray identity;
    if (shown && shown->header.present && !asNew) {
        // The same quote, under its number and date, over its file as this seat read it (or, the user
        // chose so, as the other seat left it).
        details.number = shown->header.number;
        details.date = shown->header.date;
        details.formatVersion = storage::FormatVersionOf(works);
        previous = shown->file;
        // The conflict is kept so the window can offer replacing or reloading, and then passed on
        // to the caller.
        try {
            const storage::SavedQuote saved =
                storage::SaveQuoteAgain(over ? over->File() : shown->file, {details, values, works},
                                        over ? over->Identity() : shown->identity);
            file = saved.file;
            identity = saved.identity;
        } catch (const storage::QuoteConflict& conflict) {
            NoteElsewhere(conflict);
            throw;
        }
        if (over && over->File() != file && over->File() != previous)
            m_index.Remove(over->File()); // the other seat's name of it
    } else {
        // Storage picks the new quote's file and number; the header it wrote replaces the one
        // given, and its notice is returned.
        const storage::SavedQuote saved =
            storage::SaveNewQuote(Folder(), {details, values, works}, m_today());
        file = saved.file;
        details = saved.header;
        notice = saved.notice;
        identity = saved.identity;
    }
    if (storage::FormatVersionOf(works) < 2) { // as the file holds it
        details.totalWorks.clear();
        details.totalDiscount.clear();
        details.totalToPay.clear();
    }
    m_model.QuoteSaved(file, details, values, works);
    m_model.SetQuoteIdentity(identity);
    // The file now holds what this seat wrote, so a conflict seen before no longer applies;
    // `previous` lets the index move the entry of a renamed quote.
    m_elsewhere.reset();
    m_sampleCar.clear();
    m_index.Update(file, previous);
    StateMayHaveChanged();
    emit stateChanged(); // the same file, yet another quote: its details may have changed
    return notice;
}

QuoteSession::Opening QuoteSession::Read(const QString& file) const {
    Opening opening;
    opening.file = file;
    // The identity read here is what later saves and CheckElsewhere() compare the file against.
    opening.quote = storage::ReadQuote(file, &opening.identity);
    opening.totalsDiffer = model::QuoteTotalsDiffer(opening.quote);
    return opening;
}

// Listeners always get aboutToTake() and then shownReplaced(), even when `replace` throws partway.
void QuoteSession::ReplaceShown(const std::function<void()>& replace) {
    emit aboutToTake();
    try {
        replace();
    } catch (...) {
        // A dimension that is no number ends the recalculation: what was taken is shown all the same.
        emit shownReplaced();
        StateMayHaveChanged();
        throw;
    }
    emit shownReplaced();
    StateMayHaveChanged();
}

void QuoteSession::Show(const Opening& opening) {
    ReplaceShown([&] {
        // Clearing the sample car keeps DetailsToSave() from taking the car of an earlier quote.
        m_sampleCar.clear();
        m_elsewhere.reset();
        m_model.OpenQuote(opening.file, opening.quote);
        m_model.SetQuoteIdentity(opening.identity);
    });
}

void QuoteSession::NewCalculation() {
    ReplaceShown([&] {
        m_sampleCar.clear();
        m_elsewhere.reset();
        // A new calculation starts from the folder's current shop list; this runs inside
        // ReplaceShown(), so it emits nothing itself.
        TakeStoredShopPrices();
        m_model.NewCalculation();
    });
}

void QuoteSession::NewCalculationLike(const Opening& opening) {
    ReplaceShown([&] {
        // The car is kept as the sample that DetailsToSave() puts into the new quote's header.
        m_sampleCar = opening.quote.header.car.simplified();
        m_elsewhere.reset();
        TakeStoredShopPrices();
        m_model.NewCalculationLike(opening.quote.values, opening.quote.works);
    });
}

void QuoteSession::TakeCarDimensions(const QString& file) {
    // Read before ReplaceShown(), so a file that cannot be read throws before aboutToTake() is
    // emitted.
    const storage::Quote quote = storage::ReadQuote(file);
    ReplaceShown([&] { m_model.TakeDimensionsOf(quote.values); });
}

prices::PriceTable QuoteSession::ShopPrices() const {
    return prices::PricesOfStoredList(m_model.ShopPriceList());
}

prices::PriceTable QuoteSession::ShownPrices() const {
    return prices::PricesOfStoredList(m_model.ShownPriceList());
}

// Counts the positions where `prices` differs from the shop list: tables of 3 that differ in one
// place give 1. `prices` must be at least as long as the shop table.
int QuoteSession::ShopPricesChangedBy(const prices::PriceTable& prices) const {
    const prices::PriceTable shop = ShopPrices();
    int changed = 0;
    for (std::size_t i = 0; i < shop.size(); ++i)
        changed += shop[i] == prices[i] ? 0 : 1;
    return changed;
}

void QuoteSession::SetShopPrices(const prices::PriceTable& prices) {
    emit aboutToTake();
    m_model.PostPendingEdit(); // a row still in edit is stored first, as it is
    const char separator = m_model.DecimalSeparator();
    // With neither a folder list nor a writable seat, the window's own list simply takes the new
    // prices; otherwise it takes what StoreChanges() stored.
    std::string stored = prices::StoredListOf(prices, separator);
    storage::FormStorage seat;
    model::ShopLists lists(Folder(), seat);
    if (lists.InBook() || m_seatWritable)
        stored = lists.StoreChanges(ShopPrices(), prices, separator);
    m_model.SetShopPriceList(stored);
    emit shownReplaced();
    StateMayHaveChanged();
    emit shopPricesChanged();
}

void QuoteSession::TakeShopPrices() {
    emit aboutToTake();
    m_model.TakeShopPrices();
    emit shownReplaced();
    StateMayHaveChanged();
}

// Returns an empty notice when the folder keeps no shop lists. A damaged list is set aside and
// seeding is tried again, and the notice names the error and where the file was kept. Any other
// fault is thrown.
QString QuoteSession::OpenShopLists() {
    storage::FormStorage seat;
    model::ShopLists lists(Folder(), seat);
    if (!lists.InBook())
        return {};
    QString notice;
    try {
        lists.Seed();
    } catch (const storage::StorageError& error) {
        if (error.Fault() != storage::StorageFault::Damaged)
            throw;
        const std::optional<QString> kept = storage::SetDamagedShopListsAside(Folder());
        notice = QString::fromUtf8(error.what()) + QLatin1Char('.');
        if (kept)
            notice += QStringLiteral("\nОн сохранен под именем %1; цены и список работ мастерской взяты из "
                                     "настроек этого компьютера.")
                          .arg(*kept);
        lists.Seed();
    }
    if (const std::optional<std::string> list = lists.PriceList())
        m_model.SetShopPriceList(*list);
    return notice;
}

// True only when the folder's list differed from the window's one and was taken into it.
bool QuoteSession::RefreshShopPrices() {
    storage::FormStorage seat;
    const model::ShopLists lists(Folder(), seat);
    if (!lists.InBook())
        return false;          // the seat's own list is the one the window has
    m_model.PostPendingEdit(); // a posted row is stored before the list is read
    const prices::PriceTable stored = lists.Prices();
    if (stored == ShopPrices())
        return false;
    emit aboutToTake();
    m_model.SetShopPriceList(prices::StoredListOf(stored, m_model.DecimalSeparator()));
    emit shownReplaced();
    StateMayHaveChanged();
    return true;
}

void QuoteSession::TakeStoredShopPrices() {
    try {
        storage::FormStorage seat;
        const model::ShopLists lists(Folder(), seat);
        if (!lists.InBook())
            return;
        m_model.PostPendingEdit();
        const prices::PriceTable stored = lists.Prices();
        if (stored != ShopPrices())
            m_model.SetShopPriceList(prices::StoredListOf(stored, m_model.DecimalSeparator()));
    } catch (const storage::StorageError&) {
        // The folder's list cannot be read now: the new calculation starts from the list the window
        // has; storing a price will say what is wrong.
    }
}

void QuoteSession::StoreShopRow(int row) {
    // Called from within the sheet's post: nothing may be thrown back into it.
    try {
        storage::FormStorage seat;
        model::ShopLists lists(Folder(), seat);
        // Nothing is stored when neither the folder nor this seat keeps a list; a failure reaches
        // the user through shopPricesNotStored().
        if (!lists.InBook() && !m_seatWritable)
            return;
        const calc::SheetRow& posted = m_model.Sheet().Row(row);
        lists.StoreRow(row, {posted.PriceS, posted.PriceN}, m_model.DecimalSeparator());
    } catch (const std::exception& error) {
        emit shopPricesNotStored(
            QStringLiteral("Цена не сохранена для новых расчетов.\n%1").arg(QString::fromUtf8(error.what())));
    }
}

// Moves the quote to the trash, and throws StorageError when it cannot.
void QuoteSession::Delete(const QString& file) {
    QFile quote(file);
    {
        // Under the folder's lock, as saves are: another seat's save finds the quote there or gone,
        // never brought back halfway.
        const storage::QuoteFolderLock lock(QFileInfo(file).absolutePath());
        if (!quote.moveToTrash())
            throw storage::StorageError(storage::StorageFault::Inaccessible,
                                        "Не удается переместить файл " + Utf8(file) +
                                            " в корзину: " + Utf8(storage::FileErrorText(quote)));
    }
    // Compared through QFileInfo rather than as raw strings; the window keeps the values but loses
    // the file, and any conflict about it.
    if (Quote() && QFileInfo(Quote()->file) == QFileInfo(file)) {
        m_model.ForgetQuote(); // the window still shows it, as a calculation not saved
        m_elsewhere.reset();
    }
    // The index is told whether or not the quote was shown, so its entry goes at once without
    // waiting for a folder scan.
    m_index.Remove(file);
    StateMayHaveChanged();
}

} // namespace quotes
