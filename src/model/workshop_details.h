#pragma once
// The workshop's details that head its printed estimate: its name, address, phone, e-mail, tax number
// and any other lines, its logo, who signs, how VAT is shown and how long a quote is valid. Entered
// once and kept with the shop's lists (model/shop_lists.h): in the book's folder, so that every seat
// prints the same, under the group [Workshop] of its file.
//
// The logo's picture (PNG or JPEG, as the user chose it) is kept in the same file as base64 text: one
// file changed in one turn under the folder's lock, read with the same damage rules, and no picture
// file to go missing or to outlive the details that name it. Its size is limited (kMaxLogoBytes) so
// that the file stays far below the size its readers take.

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include "storage/ini_text.h"

namespace model {

inline constexpr const char* kWorkshopSection = "Workshop";

// The largest logo picture kept, in bytes of its file.
inline constexpr qsizetype kMaxLogoBytes = 256 * 1024;

enum class VatMode { None, Included };

struct WorkshopDetails {
    QString name;
    QString address;
    QString phone;
    QString email;
    QString inn;
    QStringList otherLines; // "ОГРН …", "Р/с … в банке …", as the user wrote them
    QByteArray logo;        // the PNG or JPEG file's bytes; empty: no logo
    QString signer;         // "Мастер Иванов И. И."
    VatMode vat = VatMode::None;
    double vatRate = 20; // percent, when VAT is included
    int validDays = 14;  // 0: the estimate names no date it is valid to

    // Nothing of the workshop was entered (the estimate is printed without its block).
    bool Empty() const;
    bool operator==(const WorkshopDetails&) const = default;
};

// The details as the group's texts, and back. Texts that cannot be read (a rate that is no number, a
// logo that is no base64) give the default of that field.
storage::IniGroup DetailsTexts(const WorkshopDetails& details);
WorkshopDetails DetailsOf(const storage::IniGroup& texts);

// The VAT inside `toPay` at `rate` percent, rounded to kopecks.
double VatIncluded(double toPay, double rate);

// The last date the estimate dated `date` is valid; invalid when the details name no term.
QDate ValidUntil(const QDate& date, const WorkshopDetails& details);

} // namespace model
