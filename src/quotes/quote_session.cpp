#include "quotes/quote_session.h"

#include <QFile>
#include <QFileInfo>

#include "calc/number_format.h"
#include "model/quote_check.h"
#include "storage/system_error.h"

namespace quotes {

namespace {
std::string Utf8(const QString& text) {
    return text.toStdString();
}
} // namespace

QuoteSession::QuoteSession(model::MainFormModel& model, const QString& folder, QObject* parent)
    : QObject(parent), m_model(model), m_index(folder) {}

QString QuoteSession::QuoteName() const {
    const auto& quote = Quote();
    if (!quote)
        return {};
    if (!quote->header.number.isEmpty())
        return QStringLiteral("№ %1").arg(quote->header.number);
    return QStringLiteral("«%1»").arg(QFileInfo(quote->file).fileName());
}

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

QString QuoteSession::SaveShown(storage::QuoteHeader details, bool asNew) {
    emit aboutToTake();
    const auto& shown = Quote();
    const storage::StoredValues values = m_model.ValuesNow();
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
    if (shown && shown->header.present && !asNew) {
        // The same quote, under its number and date.
        details.number = shown->header.number;
        details.date = shown->header.date;
        details.formatVersion = storage::FormatVersionOf(works);
        previous = shown->file;
        file = storage::SaveQuoteAgain(shown->file, {details, values, works});
    } else {
        const storage::SavedQuote saved =
            storage::SaveNewQuote(Folder(), {details, values, works}, m_today());
        file = saved.file;
        details = saved.header;
        notice = saved.notice;
    }
    if (storage::FormatVersionOf(works) < 2) { // as the file holds it
        details.totalWorks.clear();
        details.totalDiscount.clear();
        details.totalToPay.clear();
    }
    m_model.QuoteSaved(file, details, values, works);
    m_sampleCar.clear();
    m_index.Update(file, previous);
    StateMayHaveChanged();
    emit stateChanged(); // the same file, yet another quote: its details may have changed
    return notice;
}

QuoteSession::Opening QuoteSession::Read(const QString& file) const {
    Opening opening;
    opening.file = file;
    opening.quote = storage::ReadQuote(file);
    opening.totalsDiffer = model::QuoteTotalsDiffer(opening.quote);
    return opening;
}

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
        m_sampleCar.clear();
        m_model.OpenQuote(opening.file, opening.quote);
    });
}

void QuoteSession::NewCalculation() {
    ReplaceShown([&] {
        m_sampleCar.clear();
        m_model.NewCalculation();
    });
}

void QuoteSession::NewCalculationLike(const Opening& opening) {
    ReplaceShown([&] {
        m_sampleCar = opening.quote.header.car.simplified();
        m_model.NewCalculationLike(opening.quote.values);
    });
}

void QuoteSession::TakeCarDimensions(const QString& file) {
    const storage::Quote quote = storage::ReadQuote(file);
    ReplaceShown([&] { m_model.TakeDimensionsOf(quote.values); });
}

prices::PriceTable QuoteSession::ShopPrices() const {
    return prices::PricesOfStoredList(m_model.ShopPriceList());
}

prices::PriceTable QuoteSession::ShownPrices() const {
    return prices::PricesOfStoredList(m_model.ShownPriceList());
}

int QuoteSession::ShopPricesChangedBy(const prices::PriceTable& prices) const {
    const prices::PriceTable shop = ShopPrices();
    int changed = 0;
    for (std::size_t i = 0; i < shop.size(); ++i)
        changed += shop[i] == prices[i] ? 0 : 1;
    return changed;
}

void QuoteSession::SetShopPrices(const prices::PriceTable& prices) {
    emit aboutToTake();
    m_model.SetShopPriceList(prices::StoredListOf(prices, m_model.DecimalSeparator()));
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

void QuoteSession::Delete(const QString& file) {
    QFile quote(file);
    if (!quote.moveToTrash())
        throw storage::StorageError(storage::StorageFault::Inaccessible,
                                    "Не удается переместить файл " + Utf8(file) +
                                        " в корзину: " + Utf8(storage::FileErrorText(quote)));
    if (Quote() && QFileInfo(Quote()->file) == QFileInfo(file))
        m_model.ForgetQuote(); // the window still shows it, as a calculation not saved
    m_index.Remove(file);
    StateMayHaveChanged();
}

} // namespace quotes
