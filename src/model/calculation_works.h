#pragma once
// The works and the discount of the new calculation (one not saved as a quote), kept in the user's
// settings file with its inputs when the window closes, so that they come back with it at the next
// start. They have a section of their own, [CalculationWorks], with the keys a quote's works have:
// Count, then Name<n>, Unit<n>, Quantity<n> and Price<n> for n from 1 (numbers with a point),
// DiscountPercent and DiscountBase. No section: no works. Read with the settings file's rules: a
// section the program cannot have written is reported and never stored over.

#include <QMap>
#include <QString>

#include "calc/works.h"
#include "storage/form_storage.h"

namespace model {

inline constexpr const char* kCalculationWorksSection = "CalculationWorks";

// The section's texts for `works`; none for no works (the section is then removed). Throws
// storage::StorageError for works the reader would take for damage: they are never stored.
QMap<QString, QString> CalculationWorksTexts(const calc::QuoteWorks& works);

struct StoredCalculationWorks {
    calc::QuoteWorks works;
    QString damage; // what cannot be the program's; the works are then empty
};
// The works the section's texts hold. A key missing, a count, quantity, price or percentage that is no
// number or one no quote may hold, a base of no known name: damage, said in `damage`.
StoredCalculationWorks ReadCalculationWorksTexts(const QMap<QString, QString>& texts);

// Throw storage::StorageError when the settings file cannot be read or written.
StoredCalculationWorks ReadCalculationWorks(const storage::FormStorage& storage);
void StoreCalculationWorks(storage::FormStorage& storage, const calc::QuoteWorks& works);

} // namespace model
