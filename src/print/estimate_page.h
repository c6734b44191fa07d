#pragma once
// The estimate a quote prints: the page a workshop hands its customer. Its details and logo at the top
// (model/workshop_details.h), the title «Смета № … от …», the customer, the car and the note, the
// materials used (what the sheet prices, with units, prices and the whole sheets to buy), the works, the
// totals with VAT as the workshop has it and the total in words, the date it is valid to and the lines
// to sign. It runs onto further pages as the materials page does (a band that does not fit goes to the
// next page, a table's captions head every page it runs onto, the totals and the signatures stay
// together), every page naming the quote and «лист N из M».
//
// Built as prepared pages (materials_page.h), drawn by the one renderer: the preview, printing and the
// PDF show the same estimate. A calculation without a quote prints the materials page instead.

#include <QByteArray>
#include <QImage>
#include <QString>

#include "model/workshop_details.h"
#include "print/materials_page.h"

namespace print {

// The estimate's left and right edges, and the room kept at the bottom of each page for its footer.
inline constexpr double kEstimateLeft = 54;
inline constexpr double kEstimateRight = kA4WidthUnits - 40;
inline constexpr double kEstimateFooterRoom = 30;

// «Смета № 2026-015 от 12.12.2026».
QString EstimateTitle(const storage::QuoteHeader& quote);
// «Смета № 2026-015 · лист 2 из 3».
QString EstimateFooter(const storage::QuoteHeader& quote, int page, int pages);
// The subject of a letter sending the estimate: «Смета № 2026-015 от 12.12.2026, Лада Веста».
QString EstimateSubject(const storage::QuoteHeader& quote);
// The customer's e-mail address when the quote has one (written in its phone or note); empty if not.
QString CustomerEmail(const storage::QuoteHeader& quote);
// A sum of money with two decimals and «руб.»: «26698,89 руб.»; blank when not finite.
QString MoneyText(double sum, char decimalSeparator);
// The whole sheets to buy for `sheets` computed ones (20,65 → 21); 0 for none.
long long WholeSheets(double sheets);

// The picture of a logo's bytes, PNG or JPEG (libjpeg decodes JPEG); a null image when it is neither.
QImage LogoImage(const QByteArray& bytes);

// The estimate of `contents` (which has a quote) with the workshop's `details` (empty ones: the page
// without the workshop's block).
PreparedPages BuildEstimatePages(const SheetContents& contents, const model::WorkshopDetails& details,
                                 char decimalSeparator, const PageGeometry& geometry = {});

// The details of the book this seat uses (storage::QuoteBookFolder()), as every seat of it prints
// them; empty ones when none are stored or they cannot be read (the estimate is printed without them).
model::WorkshopDetails BookWorkshopDetails();

} // namespace print
