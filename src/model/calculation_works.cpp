/*
 * Converts a new calculation's works to and from the key/text map of their own settings section,
 * using the quote file's works texts, and reads or stores that section through the form storage.
 * Empty works give an empty map, and an empty section reads as empty works with no damage, without
 * being parsed.
 */
#include "model/calculation_works.h"

#include <utility>

#include "storage/quote_file.h"

namespace model {

QMap<QString, QString> CalculationWorksTexts(const calc::QuoteWorks& works) {
    QMap<QString, QString> texts;
    if (works.Empty())
        return texts;
    for (const auto& [key, text] : storage::WorksTexts(works))
        texts.insert(key, text);
    return texts;
}

StoredCalculationWorks ReadCalculationWorksTexts(const QMap<QString, QString>& texts) {
    if (texts.isEmpty())
        return {};
    storage::WorksRead read = storage::ReadWorksTexts(storage::IniGroup(texts.toStdMap()));
    return {std::move(read.works), std::move(read.damage)};
}

StoredCalculationWorks ReadCalculationWorks(const storage::FormStorage& storage) {
    return ReadCalculationWorksTexts(storage.Section(QString::fromLatin1(kCalculationWorksSection)));
}

void StoreCalculationWorks(storage::FormStorage& storage, const calc::QuoteWorks& works) {
    const QString section = QString::fromLatin1(kCalculationWorksSection);
    // When the works are empty but the section still has texts, the empty map is stored over them.
    const QMap<QString, QString> texts = CalculationWorksTexts(works);
    if (texts.isEmpty() && storage.Section(section).isEmpty())
        return; // nothing to store, nothing to remove: the file is not written again
    storage.StoreSection(section, texts);
}

} // namespace model
