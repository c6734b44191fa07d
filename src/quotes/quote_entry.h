#pragma once
// One quote file of the book as the book lists it: its header and whether it can be trusted (a damaged
// quote, one of a newer format, one whose totals its values do not give), with what tells a changed
// file. A book holds thousands of entries at once, so an entry keeps its texts in one string rather
// than a dozen (under 1 KiB a quote with everything the book keeps of it), and the search folds
// them as it looks rather than keeping folded copies.

#include <QDate>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <utility>

#include "storage/quote_file.h"

namespace quotes {

class QuoteEntry {
  public:
    enum class Condition : std::uint8_t {
        Good,
        Damaged,      // not readable as a quote
        Newer,        // of a format newer than this program's
        Unreadable,   // cannot be opened (permissions)
        TotalsDiffer, // changed outside the program or damaged inside its values
    };

    QString file; // the full path
    // What tells a changed file: its size and times as they were when it was read.
    qint64 size = -1;
    qint64 modified = 0;
    qint64 metadataChanged = 0;
    Condition condition = Condition::Good;
    bool duplicateNumber = false; // another file of the folder shows the same number

    bool Trusted() const { return condition == Condition::Good; }

    // The header as read (an empty one when it could not be).
    storage::QuoteHeader Header() const;
    void SetHeader(const storage::QuoteHeader& header);
    // For the user, when not Good.
    QStringView Problem() const { return Text(Field::Problem); }
    void SetProblem(const QString& problem);

    // The header's parts, without a copy.
    bool HeaderPresent() const { return m_present; }
    int FormatVersion() const { return m_formatVersion; }
    char DecimalSeparator() const { return m_decimalSeparator; }
    QStringView Number() const { return Text(Field::Number); }
    QDate Date() const { return m_date; }
    QStringView Customer() const { return Text(Field::Customer); }
    QStringView Phone() const { return Text(Field::Phone); }
    QStringView Car() const { return Text(Field::Car); }
    QStringView Plate() const { return Text(Field::Plate); }
    QStringView Note() const { return Text(Field::Note); }
    QStringView TotalCost() const { return Text(Field::TotalCost); }
    QStringView TotalWeight() const { return Text(Field::TotalWeight); }
    QStringView TotalWorks() const { return Text(Field::TotalWorks); }
    QStringView TotalDiscount() const { return Text(Field::TotalDiscount); }
    QStringView TotalToPay() const { return Text(Field::TotalToPay); }
    // The year and count of the number, for sorting: NumberKey(Number()).
    std::pair<int, qint64> NumberKey() const { return m_numberKey; }

    bool operator==(const QuoteEntry&) const = default;

  private:
    enum class Field : std::uint8_t {
        Number,
        Customer,
        Phone,
        Car,
        Plate,
        Note,
        TotalCost,
        TotalWeight,
        TotalWorks,
        TotalDiscount,
        TotalToPay,
        Problem,
        Count
    };
    static constexpr std::size_t kFields = static_cast<std::size_t>(Field::Count);
    QStringView Text(Field field) const;
    // Puts `texts` (one per field) into the one string.
    void SetTexts(const std::array<QStringView, kFields>& texts);
    std::array<QStringView, kFields> Texts() const;

    QString m_texts;                             // the fields one after another
    std::array<std::uint32_t, kFields> m_ends{}; // where each field ends in m_texts
    QDate m_date;
    std::pair<int, qint64> m_numberKey{0, 0};
    qint32 m_formatVersion = storage::kMaterialsQuoteFormatVersion;
    bool m_present = false;
    char m_decimalSeparator = '.';
};

// The year and the count of a quote number "YYYY-NNN", for sorting: {0, 0} for anything else.
std::pair<int, qint64> NumberKey(QStringView number);

// A text as the book's search compares it: in lower case, with "ё" as "е".
QString SearchFolded(QStringView text);

// Whether a quote is found by `folded` (a SearchFolded text): in its number, date, customer, car,
// phone, plate or note; a filter of digits alone also finds a phone or a plate written with spaces
// and dashes.
bool Matches(const QuoteEntry& entry, QStringView folded);

} // namespace quotes
