#include "model/calculation_works.h"

#include <optional>

#include "calc/number_format.h"
#include "storage/quote_file.h"

namespace model {

namespace {

QString NumberText(double value) {
    return QString::fromStdString(calc::FormatGeneral(value));
}

} // namespace

QMap<QString, QString> CalculationWorksTexts(const calc::QuoteWorks& works) {
    QMap<QString, QString> texts;
    if (works.Empty())
        return texts;
    texts.insert(QStringLiteral("Count"), QString::number(works.lines.size()));
    int n = 0;
    for (const calc::WorkLine& line : works.lines) {
        const QString i = QString::number(++n);
        texts.insert(QStringLiteral("Name") + i, QString::fromStdString(line.name));
        texts.insert(QStringLiteral("Unit") + i, QString::fromStdString(line.unit));
        texts.insert(QStringLiteral("Quantity") + i, NumberText(line.quantity));
        texts.insert(QStringLiteral("Price") + i, NumberText(line.price));
    }
    texts.insert(QStringLiteral("DiscountPercent"), NumberText(works.discount.percent));
    texts.insert(QStringLiteral("DiscountBase"),
                 QString::fromLatin1(calc::DiscountBaseName(works.discount.base)));
    return texts;
}

StoredCalculationWorks ReadCalculationWorksTexts(const QMap<QString, QString>& texts) {
    StoredCalculationWorks stored;
    if (texts.isEmpty())
        return stored;
    const auto damage = [&stored](const QString& why) {
        stored.works = {};
        stored.damage = why;
        return stored;
    };
    std::optional<QString> missing;
    const auto value = [&](const QString& key) {
        const auto it = texts.constFind(key);
        if (it == texts.cend() && !missing)
            missing = key;
        return it == texts.cend() ? QString() : *it;
    };
    const auto number = [](const QString& text) { return calc::ParseNumber(text.trimmed().toStdString()); };

    const QString countText = value(QStringLiteral("Count"));
    if (missing)
        return damage(QStringLiteral("нет ключа %1").arg(*missing));
    bool countRead = false;
    const int count = countText.trimmed().toInt(&countRead);
    if (!countRead || count < 0 || count > storage::kMaxQuoteWorkLines)
        return damage(QStringLiteral("неверное число работ «%1»").arg(countText));
    for (int n = 1; n <= count; ++n) {
        const QString i = QString::number(n);
        calc::WorkLine line;
        line.name = value(QStringLiteral("Name") + i).toStdString();
        line.unit = value(QStringLiteral("Unit") + i).toStdString();
        const QString quantity = value(QStringLiteral("Quantity") + i);
        const QString price = value(QStringLiteral("Price") + i);
        if (missing)
            return damage(QStringLiteral("нет ключа %1").arg(*missing));
        const std::optional<double> q = number(quantity);
        if (!q || !calc::IsAcceptableQuantity(*q))
            return damage(QStringLiteral("неверное количество работы %1 «%2»").arg(i, quantity));
        const std::optional<double> p = number(price);
        if (!p || !calc::IsAcceptableWorkPrice(*p))
            return damage(QStringLiteral("неверная цена работы %1 «%2»").arg(i, price));
        line.quantity = *q;
        line.price = *p;
        stored.works.lines.push_back(std::move(line));
    }
    const QString percent = value(QStringLiteral("DiscountPercent"));
    const QString base = value(QStringLiteral("DiscountBase"));
    if (missing)
        return damage(QStringLiteral("нет ключа %1").arg(*missing));
    const std::optional<double> d = number(percent);
    if (!d || !calc::IsAcceptableDiscount(*d))
        return damage(QStringLiteral("неверная скидка «%1»").arg(percent));
    const std::optional<calc::DiscountBase> found = calc::DiscountBaseNamed(base.trimmed().toStdString());
    if (!found)
        return damage(QStringLiteral("неверная база скидки «%1»").arg(base));
    stored.works.discount = {*d, *found};
    return stored;
}

StoredCalculationWorks ReadCalculationWorks(const storage::FormStorage& storage) {
    return ReadCalculationWorksTexts(storage.Section(QString::fromLatin1(kCalculationWorksSection)));
}

void StoreCalculationWorks(storage::FormStorage& storage, const calc::QuoteWorks& works) {
    const QString section = QString::fromLatin1(kCalculationWorksSection);
    const QMap<QString, QString> texts = CalculationWorksTexts(works);
    if (texts.isEmpty() && storage.Section(section).isEmpty())
        return; // nothing to store, nothing to remove: the file is not written again
    storage.StoreSection(section, texts);
}

} // namespace model
