#pragma once
// The quote session: what the calculation window shows as a quote, whether it has changed, and every
// command on the book's quotes (save, save as new, open, a new calculation, delete). The calculation
// window and the quote book both talk to the one session of the window, never to each other: they call
// its commands and follow its signals. GUI-free: questions to the user (the details of a save, whether
// to leave unsaved work, whether to open a quote whose totals differ) are the windows' part.
//
// Several copies of the program may share one folder: saving takes the folder's lock, gives numbers
// that are never given twice and never writes over a file that appeared meanwhile (storage); the
// session's index follows what the others write. The shown quote is saved again only while its file is
// still the one this seat read or last saved (a digest of its bytes): a save another seat overtook is
// refused with storage::QuoteConflict for the window to ask about, and the windows learn of it when
// activated (CheckElsewhere).

#include <QDate>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include "model/main_form_model.h"
#include "prices/price_list_csv.h"
#include "quotes/known_details.h"
#include "quotes/quote_index.h"
#include "storage/quote_file.h"

namespace quotes {

class QuoteSession : public QObject {
    Q_OBJECT
  public:
    // The quotes of `folder` for the window's model `model`, which outlives the session.
    QuoteSession(model::MainFormModel& model, const QString& folder, QObject* parent = nullptr);
    ~QuoteSession() override;

    model::MainFormModel& Model() { return m_model; }
    QString Folder() const { return m_index.Folder(); }
    QuoteIndex& Index() { return m_index; }
    // What the book knows of the workshop's cars and customers, for the save dialog's completions:
    // learnt from the index once, at the first call, then following it change by change.
    const KnownDetails& Known();

    // --- what the window shows ---
    // The quote shown, if any (a settings file opened as a quote is one without a header).
    const std::optional<model::MainFormModel::ShownQuote>& Quote() const { return m_model.Quote(); }
    bool QuoteChanged() const { return m_model.QuoteChanged(); }
    // Whether leaving what is shown would lose work (a changed quote, or a new calculation with a car).
    bool UnsavedWork() const { return m_model.UnsavedWork(); }
    // "№ 2026-003", «file name» for a settings file shown as a quote; empty for a new calculation.
    QString QuoteName() const;
    // The details a save starts from: the shown quote's header, or an empty one for a new calculation.
    storage::QuoteHeader DetailsToSave() const;
    // The window's inputs or prices may have changed: stateChanged() follows when the quote's changed
    // state did.
    void NoteChange();
    // The works and the discount of what is shown (a new calculation has them too), and their totals
    // with the materials'.
    const calc::QuoteWorks& Works() const { return m_model.Works(); }
    calc::QuoteTotals Totals() const { return m_model.Totals(); }
    // Replaces the works and the discount shown (MainFormModel::SetWorks: refused with
    // std::invalid_argument, nothing changed, for values no quote may hold); worksChanged() follows, and
    // stateChanged() when the quote's changed state did.
    void SetWorks(calc::QuoteWorks works);
    // A price still being typed in the window is taken into what is shown (through aboutToTake()).
    void TakePendingInput() { emit aboutToTake(); }

    // --- commands ---
    // Each throws storage::StorageError with a message for the user when it fails; what the window
    // shows is then as it was, and nothing is lost.
    //
    // What is shown, saved with `details` (customer, phone, car, plate, note): the shown quote again in
    // its file, renamed when its details give it another name; a new calculation (or a settings file
    // shown as a quote) as a new quote with the next number. Returns something the user should know
    // that did not stop the save (empty mostly). The shown quote is saved again only while its file is
    // still the one this seat opened or last saved: otherwise storage::QuoteConflict (changed or
    // deleted on another seat; Elsewhere() tells it from then on) and nothing is written.
    QString Save(const storage::QuoteHeader& details);
    // What is shown, saved over the shown quote as another seat saved it (`conflict`, Changed, as Save()
    // threw it): the user chose to replace the other seat's save. Under the quote's number, its file
    // named by `details`, the other seat's file replaced: one file of the number remains. Throws
    // QuoteConflict again when the file changed once more meanwhile.
    QString SaveReplacing(const storage::QuoteHeader& details, const storage::QuoteConflict& conflict);
    // What is shown, saved as a new quote with the next number: the next customer's quote of the same car.
    QString SaveAsNew(const storage::QuoteHeader& details);

    struct Opening {
        QString file;
        storage::Quote quote;
        QByteArray identity; // of the file as read
        // What differs when the totals it records are not the ones its values give.
        std::optional<QString> totalsDiffer;
    };
    // Reads the quote `file` for Show(): throws when it cannot be read (damaged, newer, not found).
    Opening Read(const QString& file) const;
    // Shows a quote Read() gave, with its own prices.
    void Show(const Opening& opening);
    // A new calculation: the car's inputs emptied, the prices new calculations start from.
    void NewCalculation();
    // A new calculation of the car of a quote Read() gave (its dimensions, door count, chosen materials
    // and options) with the shop's prices, its works and discount (a repeat job is the same work), and
    // no customer: a save offers the car's name.
    void NewCalculationLike(const Opening& opening);
    // The dimensions (and the door count, when none is set) of the quote `file` put into the window, for
    // a car known from the book. Throws when the quote cannot be read.
    void TakeCarDimensions(const QString& file);

    // --- the shown quote on the other seats ---
    // Looks whether the shown quote's file was changed or deleted by another seat since this one opened
    // or saved it (reads that one file: cheap enough for every activation of a window); stateChanged()
    // follows when that is news. What it found.
    const std::optional<storage::QuoteConflict>& CheckElsewhere();
    // What the last look or save found, until the quote is shown afresh or saved.
    const std::optional<storage::QuoteConflict>& Elsewhere() const { return m_elsewhere; }
    // Whether the other seat's save that Elsewhere() tells of is yet to be offered for showing afresh:
    // true once per such save (the user who declined is not asked again until the next one).
    bool TakeReloadOffer();
    // The shown quote shown afresh as the other seat saved it (Elsewhere() Changed); what this seat
    // changed in it is dropped. Throws as Read() does.
    void Reload();

    // --- the shop's price list: the prices new calculations start from ---
    // Kept with the book (model/shop_lists.h): in its folder when that is in use, shared by every
    // seat, else in the seat's settings file. Every change is stored at once, only the prices it
    // changes: a row of a new calculation's grid when the user posts it, an import or a quote's prices
    // made the shop's. A new calculation starts from the list as stored.
    //
    // Whether the seat's settings file may be written (false when the window could not read it: the
    // shop's lists are then stored only in the book's folder).
    void SetSeatWritable(bool writable) { m_seatWritable = writable; }
    // When the window opens: the book's folder gets its lists from this seat's when it has none, and
    // the window starts from the folder's price list. A damaged file of the folder's lists is set aside
    // first; the returned text tells the user so (empty mostly). Throws storage::StorageError when the
    // lists cannot be read.
    QString OpenShopLists();
    // The shop's list as stored now taken for the prices new calculations start from (a new
    // calculation shown takes it into its grid, a row still in edit posted first): what another seat or
    // the headless command changed shows. True when it changed anything. Throws storage::StorageError
    // when the list cannot be read.
    bool RefreshShopPrices();
    prices::PriceTable ShopPrices() const;
    // The prices the window shows.
    prices::PriceTable ShownPrices() const;
    // How many materials' prices `prices` would change in the shop's list.
    int ShopPricesChangedBy(const prices::PriceTable& prices) const;
    // The shop's list becomes `prices`: the prices in which they differ from ShopPrices() are stored at
    // once (other prices stored meanwhile are kept, and shown); a new calculation shown takes them into
    // its grid, a shown quote keeps its own. Throws storage::StorageError, with nothing changed, when
    // they cannot be stored.
    void SetShopPrices(const prices::PriceTable& prices);
    // The shown quote's prices become the shop's.
    void TakeShopPrices();

    // Moves the quote `file` to the desktop's trash. A quote the window shows stays shown, as a
    // calculation not saved.
    void Delete(const QString& file);

    // The day new quotes are dated (today, unless a test sets another).
    void SetToday(std::function<QDate()> today) { m_today = std::move(today); }

  signals:
    // Before a command takes what is shown: a price still being typed is to be taken first.
    void aboutToTake();
    // The inputs and prices shown were replaced (a quote shown, a new calculation).
    void shownReplaced();
    // Which quote is shown, or whether it has changed, may be other than before.
    void stateChanged();
    // The shop's price list was changed and stored (SetShopPrices).
    void shopPricesChanged();
    // A row's prices posted in a new calculation could not be stored: the message for the user.
    void shopPricesNotStored(const QString& message);
    // The works or the discount shown were changed by SetWorks().
    void worksChanged();
    // The window's inputs or prices may have changed (NoteChange()): the materials' total with them.
    void materialsMayHaveChanged();

  private:
    QString SaveShown(storage::QuoteHeader details, bool asNew, const storage::QuoteConflict* over = nullptr);
    // What is known of the shown quote on the other seats becomes `found`; stateChanged() when news.
    void NoteElsewhere(std::optional<storage::QuoteConflict> found);
    // Runs `replace`, which changes what the window shows, between aboutToTake and shownReplaced
    // (sent also when it throws).
    void ReplaceShown(const std::function<void()>& replace);
    void StateMayHaveChanged();
    // The row's prices, posted by the user in a new calculation, stored as the shop's.
    void StoreShopRow(int row);
    // The shop's list as stored, taken before a new calculation starts; what cannot be read leaves the
    // list the window has.
    void TakeStoredShopPrices();

    model::MainFormModel& m_model;
    QuoteIndex m_index;
    std::optional<KnownDetails> m_known; // learnt at the first Known()
    std::function<QDate()> m_today = [] { return QDate::currentDate(); };
    // What stateChanged() last told.
    QString m_toldFile;
    bool m_toldChanged = false;
    // The car's name of the quote a new calculation was made like, for its save.
    QString m_sampleCar;
    bool m_seatWritable = true;
    std::optional<storage::QuoteConflict> m_elsewhere;
    QByteArray m_reloadOffered; // the identity of the other seat's save last offered
};

} // namespace quotes
