// What the book knows and reuses, without windows: the cars and customers it knows (latest spelling,
// phone and plate, letter case aside, damaged quotes not counted), a new calculation like a quote (its
// car, the shop's prices, no customer), the dimensions of a known car taken into an empty window, and
// the shop's price list taken from the shown calculation or given to the shown quote.

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "calc/catalog.h"
#include "model/price_list_file.h"
#include "model/stored_properties.h"
#include "quotes/known_details.h"
#include "quotes/quote_session.h"
#include "support/files.h"
#include "support/model_helpers.h"
#include "support/sample_quote.h"
#include "support/scoped_env.h"

namespace {

using calc::DimensionId;
using calc::Field;
using calc::SelectorId;
using quotes::KnownDetails;
using quotes::QuoteSession;

// The same value serves as a grid row index for Price() and as a key into price tables, so the
// sheet row and the price-list row must be the same.
constexpr int kRowKdPlus2 = 1; // the sample quotes' roof material, 420 a sheet there

// Every test gets its own temporary book folder and cache home. Members are built in declaration
// order, so m_folder must come before m_session, whose initializer calls Folder(). m_cache must
// also come before m_cacheHome, which reads its path.
class Reuse : public ::testing::Test {
  protected:
    // The session is built before SetUp runs, so the book's folder is created here, before any
    // quote is written into it.
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(Folder()));
        testhelpers::OpenEmpty(m_model);
        // A fixed today makes quote numbers and dates independent of the clock.
        m_session.SetToday([] { return QDate(2026, 12, 13); });
    }
    // This is the same path the session is given at construction, a subfolder of the temporary
    // dir.
    QString Folder() const { return m_folder.path() + QStringLiteral("/Расчёты"); }
    // Returns the path of the quote file written for the car.
    QString Write(const testsupport::SampleCar& car) { return testsupport::WriteSampleQuote(Folder(), car); }
    // Refresh starts the read, and WaitUntilRead blocks until it ends. Without the wait, Entries()
    // and a KnownDetails built from the index could miss quotes.
    void ReadTheBook() {
        m_session.Index().Refresh();
        m_session.Index().WaitUntilRead();
    }
    // Reads the grid row directly. An unset price is nullopt, and any field other than PriceS
    // gives PriceN.
    std::optional<double> Price(int row, Field field) const {
        const calc::SheetRow& r = m_model.Sheet().Row(row);
        return field == Field::PriceS ? r.PriceS : r.PriceN;
    }

    QTemporaryDir m_cache;
    // Points XDG_CACHE_HOME at the temporary dir for the fixture's lifetime, so the index's cache
    // stays out of the user's.
    testsupport::ScopedEnv m_cacheHome{"XDG_CACHE_HOME", m_cache.path().toUtf8()};
    QTemporaryDir m_folder;
    model::MainFormModel m_model;
    // Built last, after the model and folder it is given.
    QuoteSession m_session{m_model, Folder()};
};

// Builds a sample car from UTF-8 literals. The roof length defaults to 1500, the length the later
// tests expect when none is passed.
testsupport::SampleCar Car(const char* number, const char* customer, const char* car, const char* phone,
                           const char* plate, const char* roofLength = "1500") {
    testsupport::SampleCar sample;
    sample.number = QString::fromUtf8(number);
    sample.customer = QString::fromUtf8(customer);
    sample.car = QString::fromUtf8(car);
    sample.phone = QString::fromUtf8(phone);
    sample.plate = QString::fromUtf8(plate);
    sample.roofLength = QString::fromUtf8(roofLength);
    return sample;
}

TEST_F(Reuse, TheBookKnowsCarsAndCustomersByTheirLatestQuote) {
    // This and the next quote spell the same car with different letter case, so they must count as
    // one car.
    Write(Car("2026-001", "Иванов Иван", "лада веста", "+7 900 111-11-11", "А111АА 77", "1400"));
    const QString latestVesta =
        Write(Car("2026-003", "Иванов  Иван", "Лада Веста", "", "А333АА 77", "1500")); // no phone given
    Write(Car("2026-002", "Иванов Иван", "Киа Рио", "+7 900 222-22-22", "В222ВВ 77"));
    Write(Car("2026-004", "Семёнов Пётр", "Шкода Октавия", "+7 900 444-44-44", ""));
    // A damaged quote tells nothing.
    testsupport::WriteAll(Folder() + QStringLiteral("/2026-005 Чужой - Урал.raschet"),
                          "[Quote]\nNumber=2026");
    // The damaged file is in the folder when the book is read, so it reaches the index and must be
    // ignored by KnownDetails.
    ReadTheBook();
    // Built after the read has finished, from the index's entries.
    const KnownDetails known(m_session.Index());

    // There are three cars, not four: the damaged file names a car only in its file name. The
    // order is Russian alphabetical: К, Л, Ш.
    EXPECT_EQ(known.CarNames(), (QStringList{QStringLiteral("Киа Рио"), QStringLiteral("Лада Веста"),
                                             QStringLiteral("Шкода Октавия")}))
        << "one entry per car, spelt as its latest quote, in Russian order";
    // The lookup ignores letter case and surplus or trailing spaces.
    ASSERT_NE(known.FindCar(QStringLiteral("ЛАДА   ВЕСТА ")), nullptr);
    EXPECT_EQ(known.FindCar(QStringLiteral("лада веста"))->latestFile, latestVesta);
    EXPECT_EQ(known.FindCar(QStringLiteral("лада веста"))->latestNumber, QStringLiteral("2026-003"));
    // A car named only by a damaged quote's file name is not known.
    EXPECT_EQ(known.FindCar(QStringLiteral("Урал")), nullptr);
    // Only a whole folded name matches; a prefix gives nullptr.
    EXPECT_EQ(known.FindCar(QStringLiteral("Лада")), nullptr) << "a part of a name is no car";

    // Two customers: both spellings of the first count once, and the damaged quote adds none.
    EXPECT_EQ(known.CustomerNames(),
              (QStringList{QStringLiteral("Иванов Иван"), QStringLiteral("Семёнов Пётр")}));
    // The lookup folds case and «ё» to «е», so the unaccented lowercase name finds the customer.
    ASSERT_NE(known.FindCustomer(QStringLiteral("семенов петр")), nullptr) << "«ё» as «е»";
    const KnownDetails::Customer* ivanov = known.FindCustomer(QStringLiteral("ИВАНОВ ИВАН"));
    ASSERT_NE(ivanov, nullptr);
    // The later quote with an empty phone does not blank the phone given by another of the
    // customer's quotes.
    EXPECT_EQ(ivanov->phone, QStringLiteral("+7 900 222-22-22")) << "the latest quote that gives a phone";
    // The plate comes from the customer's quote of that car that gives one, here the third quote's
    // plate rather than the first's.
    EXPECT_EQ(known.PlateOf(QStringLiteral("Иванов Иван"), QStringLiteral("лада веста")),
              QStringLiteral("А333АА 77"));
    EXPECT_EQ(known.PlateOf(QStringLiteral("Иванов Иван"), QStringLiteral("Киа Рио")),
              QStringLiteral("В222ВВ 77"));
    // A plate is looked up per customer and car pair; a car the customer never had gives an empty
    // string.
    EXPECT_EQ(known.PlateOf(QStringLiteral("Иванов Иван"), QStringLiteral("Шкода Октавия")), QString())
        << "another customer's car gives no plate";
    // That customer's only quote gave an empty plate.
    EXPECT_EQ(known.PlateOf(QStringLiteral("Семёнов Пётр"), QStringLiteral("Шкода Октавия")), QString());
}

// Three quotes, two by one customer. The third customer shares the given name, so a filter must
// not match on it alone.
TEST_F(Reuse, TheFilterFindsACustomersQuotes) {
    Write(Car("2026-001", "Иванов Иван", "Лада Веста", "", ""));
    Write(Car("2026-002", "Петров Иван", "Киа Рио", "", ""));
    Write(Car("2026-003", "Иванов Иван", "Киа Рио", "", ""));
    ReadTheBook();
    // A whole surname, an uppercase surname with the name's first letter, and a lowercase fragment
    // across the space. None of them occurs in the other customer's folded name.
    for (const QString& filter :
         {QStringLiteral("Иванов"), QStringLiteral("ИВАНОВ И"), QStringLiteral("нов ив")}) {
        QStringList found;
        // The filter is folded the same way as the entries' text before matching, so case does not
        // matter.
        for (const quotes::QuoteEntry& entry : m_session.Index().Entries())
            if (quotes::Matches(entry, quotes::SearchFolded(filter)))
                found << entry.Number().toString();
        // Sorted so the check does not rely on the index's entry order.
        found.sort();
        EXPECT_EQ(found, (QStringList{QStringLiteral("2026-001"), QStringLiteral("2026-003")}))
            << filter.toStdString();
    }
}

TEST_F(Reuse, ANewCalculationLikeAQuoteHasItsCarTheShopsPricesAndNoCustomer) {
    // The quote: a roof in "КД plus 2" at 420 a sheet, four doors, an option; the shop now asks 450.
    testsupport::SampleCar sample = Car("2026-001", "Иванов Иван", "Лада Веста", "+7 900", "А123ВС 77");
    // The quote's values are keyed by form property names, such as "SpNumDoors.Value".
    storage::Quote quote = testsupport::SampleQuote(sample);
    // The door count and the option are moved off their defaults, so the assertions below show
    // they were carried over from the quote.
    quote.values["SpNumDoors.Value"] = "4";
    quote.values["ChSeal.Checked"] = "true";
    const QString file = Folder() + QStringLiteral("/2026-001 Иванов Иван - Лада Веста.raschet");
    storage::WriteQuote(file, quote);
    // Typed in a new calculation, this price becomes the shop's. The new calculation like the
    // quote must show it in place of the quote's 420.
    testhelpers::TypePrice(m_model, kRowKdPlus2, Field::PriceN, 450);
    // This dimension is absent from the sample; the new calculation must clear it rather than keep
    // it.
    m_model.SetDimensionText(DimensionId::HoodL, "900"); // another car being typed, then left
    QSignalSpy replaced(&m_session, &QuoteSession::shownReplaced);

    // The quote is read first, then used to start a calculation without being shown as itself.
    m_session.NewCalculationLike(m_session.Read(file));

    EXPECT_EQ(replaced.count(), 1);
    EXPECT_FALSE(m_session.Quote().has_value()) << "a new calculation, no quote";
    // Roof length and width come from the sample quote: 1500 by 1200.
    EXPECT_EQ(m_model.Inputs().Dimension(DimensionId::RoofL), "1500");
    EXPECT_EQ(m_model.Inputs().Dimension(DimensionId::RoofW), "1200");
    // Trimmed, because a cleared field may be left blank rather than empty.
    EXPECT_EQ(calc::Trim(m_model.Inputs().Dimension(DimensionId::HoodL)), "") << "nothing of the car before";
    EXPECT_EQ(m_model.Inputs().numDoors, 4);
    EXPECT_TRUE(m_model.Inputs().Option(calc::OptionId::Seal));
    EXPECT_EQ(m_model.Inputs().Selector(SelectorId::RoofVibro).text, "КД plus 2");
    EXPECT_EQ(Price(kRowKdPlus2, Field::PriceN), 450.0) << "today's price, not the quote's 420";
    // 4.5 sheets × 450 = 2025.00, the total computed with the shop's price.
    EXPECT_EQ(m_model.CostTotalText(), "2025.00") << "4.5 sheets at 450";
    // Of the quote's header only the car is carried over. The customer, phone, plate and number
    // stay empty, so saving gets a fresh number.
    const storage::QuoteHeader details = m_session.DetailsToSave();
    EXPECT_EQ(details.car, QStringLiteral("Лада Веста"));
    EXPECT_TRUE(details.customer.isEmpty());
    EXPECT_TRUE(details.phone.isEmpty());
    EXPECT_TRUE(details.plate.isEmpty());
    EXPECT_TRUE(details.number.isEmpty());
    EXPECT_TRUE(m_session.UnsavedWork()) << "the car is work to be saved";

    // The folder already holds the first number, so the save takes the next one and leaves the
    // sample file untouched.
    m_session.Save(m_session.DetailsToSave());
    EXPECT_EQ(m_session.Quote()->header.number, QStringLiteral("2026-002"));
    EXPECT_EQ(storage::ReadQuote(file).values, quote.values) << "the sample is as it was";
    m_session.NewCalculation();
    // After a plain NewCalculation, DetailsToSave no longer carries the car from the earlier
    // calculation like the quote.
    EXPECT_TRUE(m_session.DetailsToSave().car.isEmpty()) << "a plain new calculation names no car";
}

// A repeat job is the same work: a new calculation like a quote brings its works and discount along
// with the car, and saves them into the new quote.
TEST_F(Reuse, ANewCalculationLikeAQuoteBringsItsWorksAndDiscount) {
    // The sample's roof is priced per sheet; the works are set next.
    storage::Quote quote = testsupport::SampleQuote(Car("2026-001", "Иванов Иван", "Лада Веста", "", ""));
    // 4 × 1500 = 6000 and 1.5 × 1200 = 1800, so 7800 of works, with 5 % taken off materials and
    // works together.
    quote.works = {{{"Шумоизоляция дверей", "шт.", 4, 1500}, {"Работа мастера", "ч", 1.5, 1200}},
                   {5, calc::DiscountBase::Both}};
    const QString file = Folder() + QStringLiteral("/2026-001.raschet");
    storage::WriteQuote(file, quote);
    // The shop's price equals the quote's, so the material total is 4.5 × 420 = 1890.00 whichever
    // price is used.
    testhelpers::TypePrice(m_model, kRowKdPlus2, Field::PriceN, 420); // the shop's price, as the quote's

    m_session.NewCalculationLike(m_session.Read(file));

    EXPECT_FALSE(m_session.Quote().has_value());
    // The works and discount come across unchanged, lines and discount both.
    EXPECT_EQ(m_session.Works(), quote.works);
    // 1890.00 + 7800.00, less 5 %: 9205.50.
    EXPECT_DOUBLE_EQ(m_session.Totals().toPay, 9205.5);
    // The lambda runs the save, then returns the new file's name. That name is joined to the
    // folder path to read the file back.
    const QString saved = Folder() + QLatin1Char('/') + [this] {
        m_session.Save(m_session.DetailsToSave());
        return QFileInfo(m_session.Quote()->file).fileName();
    }();
    // The saved quote holds the same works lines and discount.
    EXPECT_EQ(storage::ReadQuote(saved).works, quote.works);
    // 9690.00 less 484.50 is written as text with two decimals.
    EXPECT_EQ(storage::ReadQuote(saved).header.totalToPay, QStringLiteral("9205.50"));
}

// While a quote is shown, the new calculation left for it keeps its works aside: they are what the
// window stores with that calculation's inputs, and a quote's works never are.
TEST_F(Reuse, ANewCalculationsWorksStayAsideWhileAQuoteIsShown) {
    // One works line with a default discount, set while a new calculation is shown.
    const calc::QuoteWorks works{{{"Мойка", "шт.", 1, 300}}, {}};
    // In a new calculation, works set on the session are also kept in the model's stored works.
    m_session.SetWorks(works);
    EXPECT_EQ(m_model.StoredWorks(), works);
    storage::Quote quote = testsupport::SampleQuote(Car("2026-001", "Иванов Иван", "Лада Веста", "", ""));
    quote.works = {{{"Шумоизоляция дверей", "шт.", 4, 1500}}, {}};
    const QString file = Folder() + QStringLiteral("/2026-001.raschet");
    storage::WriteQuote(file, quote);

    // Showing the quote switches the session's works to the quote's. The model keeps the new
    // calculation's works untouched.
    m_session.Show(m_session.Read(file));
    EXPECT_EQ(m_session.Works(), quote.works);
    EXPECT_EQ(m_model.StoredWorks(), works);
    // Clearing works while the quote is shown affects only the quote.
    m_session.SetWorks({});
    EXPECT_EQ(m_model.StoredWorks(), works) << "the quote's works are its own";

    // Starting a plain new calculation drops the works the earlier new calculation had stored.
    m_session.NewCalculation();
    EXPECT_TRUE(m_model.StoredWorks().Empty()) << "a plain new calculation starts without works";
}

TEST_F(Reuse, AKnownCarsDimensionsGoIntoAnEmptyWindowAndNothingElse) {
    testsupport::SampleCar sample = Car("2026-001", "Иванов Иван", "Лада Веста", "", "");
    storage::Quote quote = testsupport::SampleQuote(sample);
    // Door count and option are changed in the file. The test then shows that only the door count
    // is taken, and only when none is set.
    quote.values["SpNumDoors.Value"] = "4";
    quote.values["ChSeal.Checked"] = "true";
    const QString file = Folder() + QStringLiteral("/2026-001.raschet");
    storage::WriteQuote(file, quote);
    // This is the precondition the test's name speaks of: no dimension typed.
    EXPECT_TRUE(m_model.DimensionsEmpty());
    // A material chosen beforehand, which taking dimensions must leave as it is.
    testhelpers::Choose(m_model, SelectorId::HoodVibro, "КД plus 2");

    // Reads the quote straight from its path, without showing it.
    m_session.TakeCarDimensions(file);

    EXPECT_FALSE(m_model.DimensionsEmpty());
    EXPECT_EQ(m_model.Inputs().Dimension(DimensionId::RoofL), "1500");
    // The window had no door count set, so the quote's 4 is taken.
    EXPECT_EQ(m_model.Inputs().numDoors, 4) << "no door count was set";
    EXPECT_FALSE(m_model.Inputs().Option(calc::OptionId::Seal)) << "options stay the workshop's choice";
    // The sample's roof material is not taken; the roof selector keeps its first item.
    EXPECT_EQ(m_model.Inputs().Selector(SelectorId::RoofVibro).itemIndex, 0) << "materials too";
    EXPECT_EQ(m_model.Inputs().Selector(SelectorId::HoodVibro).text, "КД plus 2");

    // A door count set in the window, to check that a second take keeps it.
    m_model.SetNumDoors(2);
    m_session.TakeCarDimensions(file);
    EXPECT_EQ(m_model.Inputs().numDoors, 2) << "a door count set is kept";
}

TEST_F(Reuse, TheShownQuotesPricesBecomeTheShopsAndTheShopsGoOntoTheQuote) {
    // The shop: 450 a sheet of "КД plus 2", 300 a m2 of row 0. The quote: 420 a sheet, nothing else.
    testhelpers::TypePrice(m_model, kRowKdPlus2, Field::PriceN, 450);
    // Row 0's PriceS is a price the sample quote lacks, so it counts as a difference too.
    testhelpers::TypePrice(m_model, 0, Field::PriceS, 300);
    const QString file = Write(Car("2026-001", "Иванов Иван", "Лада Веста", "", ""));
    m_session.Show(m_session.Read(file));
    // Two prices differ: row 1's PriceN (450 against 420) and row 0's PriceS (300 against none).
    EXPECT_EQ(m_session.ShopPricesChangedBy(m_session.ShownPrices()), 2);
    // Showing the quote leaves the shop's prices as they were.
    EXPECT_EQ(m_session.ShopPrices()[kRowKdPlus2].PriceN, 450.0);

    // The shop's prices onto the quote: changed, not saved.
    m_session.TakeShopPrices();
    // The shown quote's grid now holds the shop's prices.
    EXPECT_EQ(Price(kRowKdPlus2, Field::PriceN), 450.0);
    EXPECT_EQ(Price(0, Field::PriceS), 300.0);
    // The grid changed, so the quote counts as changed until saved.
    EXPECT_TRUE(m_session.QuoteChanged());
    // The price list property in the file still equals the sample's, so taking prices wrote
    // nothing.
    EXPECT_EQ(storage::ReadQuote(file).values.at(model::kPriceListProperty),
              testsupport::SampleQuote().values.at(model::kPriceListProperty))
        << "the file is as it was";

    // Back to the quote's own, then its prices for new calculations: the quote stays as it was.
    m_session.Show(m_session.Read(file));
    // Showing the file again drops the unsaved price change before this spy starts counting.
    QSignalSpy stored(&m_session, &QuoteSession::shopPricesChanged);
    // The quote's prices replace the shop's, including row 0's PriceS, which the quote leaves
    // unset.
    m_session.SetShopPrices(m_session.ShownPrices());
    EXPECT_EQ(stored.count(), 1);
    EXPECT_EQ(m_session.ShopPricesChangedBy(m_session.ShownPrices()), 0);
    // The shown grid already holds these prices, so the quote is unchanged.
    EXPECT_FALSE(m_session.QuoteChanged());
    // The model's stored properties now hold the quote's 420.
    EXPECT_EQ(model::StoredPrices(m_model.StoredProperties())[kRowKdPlus2].PriceN, 420.0)
        << "what closing stores";
    // The shop's former 300 is gone, not merged back in.
    EXPECT_FALSE(model::StoredPrices(m_model.StoredProperties())[0].PriceS.has_value());
    // A new calculation shows the shop's prices, which now are the quote's.
    m_session.NewCalculation();
    EXPECT_EQ(Price(kRowKdPlus2, Field::PriceN), 420.0);
    EXPECT_FALSE(Price(0, Field::PriceS).has_value());
}

TEST_F(Reuse, ANewCalculationShownTakesTheShopsNewPricesIntoItsGrid) {
    // A new calculation with a roof of 1500 by 1200 in the sheet-priced material at 420.
    m_model.SetDimensionText(DimensionId::RoofL, "1500");
    m_model.SetDimensionText(DimensionId::RoofW, "1200");
    testhelpers::Choose(m_model, SelectorId::RoofVibro, "КД plus 2");
    testhelpers::TypePrice(m_model, kRowKdPlus2, Field::PriceN, 420);
    // Starts from a copy of the shop's current prices and changes two rows.
    prices::PriceTable prices = m_session.ShopPrices();
    // Each row here is given as {PriceS, PriceN}.
    prices[kRowKdPlus2] = {std::nullopt, 500.0};
    prices[0] = {12.5, std::nullopt};

    // A new calculation is shown, so its grid follows the shop's new prices and is recalculated.
    m_session.SetShopPrices(prices);

    EXPECT_EQ(Price(kRowKdPlus2, Field::PriceN), 500.0);
    EXPECT_EQ(Price(0, Field::PriceS), 12.5);
    // 4.5 sheets × 500 = 2250.00.
    EXPECT_EQ(m_model.CostTotalText(), "2250.00") << "recalculated";
    // The whole table is stored as given, so closing stores these prices.
    EXPECT_EQ(model::StoredPrices(m_model.StoredProperties()), prices) << "what closing stores";
    EXPECT_EQ(m_model.Inputs().Dimension(DimensionId::RoofL), "1500") << "the car stays";
}

} // namespace
