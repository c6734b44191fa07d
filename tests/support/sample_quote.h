#pragma once
// Quotes as the program saves them, for the tests: a car's roof in "КД plus 2" at 420 a sheet, with the
// header the save dialog fills and the totals the window showed.

#include <QDate>
#include <QString>

#include "model/main_form_model.h"
#include "storage/quote_file.h"
#include "support/model_helpers.h"

namespace testsupport {

struct SampleCar {
    QString number = QStringLiteral("2026-001");
    QString customer = QStringLiteral("Иванов Иван");
    QString car = QStringLiteral("Лада Веста");
    QString phone = QStringLiteral("+7 900 123-45-67");
    QString plate = QStringLiteral("А123ВС 77");
    QString roofLength = QStringLiteral("1500");
    QString roofWidth = QStringLiteral("1200");
    QDate date = QDate(2026, 3, 14);
};

// The quote of `car`, its totals those its values give.
inline storage::Quote SampleQuote(const SampleCar& car = {}) {
    model::MainFormModel model('.');
    testhelpers::OpenEmpty(model);
    model.SetDimensionText(calc::DimensionId::RoofL, car.roofLength.toStdString());
    model.SetDimensionText(calc::DimensionId::RoofW, car.roofWidth.toStdString());
    testhelpers::Choose(model, calc::SelectorId::RoofVibro, "КД plus 2");
    testhelpers::TypePrice(model, 1, calc::Field::PriceN, 420);
    storage::Quote quote;
    storage::QuoteHeader& h = quote.header;
    h.present = true;
    h.number = car.number;
    h.date = car.date;
    h.customer = car.customer;
    h.phone = car.phone;
    h.car = car.car;
    h.plate = car.plate;
    h.totalCost = QString::fromStdString(model.CostTotalText());
    h.totalWeight = QString::fromStdString(model.WeightTotalText());
    quote.values = model.ValuesNow();
    return quote;
}

// Writes SampleQuote(car) into `folder` under the name the program gives it; its path.
inline QString WriteSampleQuote(const QString& folder, const SampleCar& car = {}) {
    const QString file =
        folder + QLatin1Char('/') + storage::QuoteFileName(car.number, car.customer, car.car);
    storage::WriteQuote(file, SampleQuote(car));
    return file;
}

} // namespace testsupport
