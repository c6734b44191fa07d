/*
 * Converts workshop details to and from the key/text pairs of their group, and computes the VAT
 * and the validity date of an estimate. DetailsTexts writes every field; DetailsOf reads each key
 * on its own and keeps the struct's default for a key that is missing, unreadable or out of range,
 * so a partly damaged group still gives its other fields.
 */
#include "model/workshop_details.h"

#include "calc/number_format.h"

namespace model {

namespace {

const QString kName = QStringLiteral("Name");
const QString kAddress = QStringLiteral("Address");
const QString kPhone = QStringLiteral("Phone");
const QString kEmail = QStringLiteral("Email");
const QString kInn = QStringLiteral("Inn");
const QString kLines = QStringLiteral("Lines");
// The other lines are keyed from 1 (Line1, Line2, ...), with their count under Lines.
const QString kLine = QStringLiteral("Line%1");
const QString kLogo = QStringLiteral("Logo");
const QString kSigner = QStringLiteral("Signer");
const QString kVat = QStringLiteral("Vat");
const QString kVatRate = QStringLiteral("VatRate");
const QString kValidDays = QStringLiteral("ValidDays");

// A missing key reads as the empty text.
QString TextOf(const storage::IniGroup& texts, const QString& key) {
    const auto it = texts.find(key);
    return it == texts.end() ? QString() : it->second;
}

} // namespace

bool WorkshopDetails::Empty() const {
    // Signer, VAT and validity are not looked at; fields of blanks only count as empty, and the
    // other lines are joined so that several blank lines count as empty too.
    return name.trimmed().isEmpty() && address.trimmed().isEmpty() && phone.trimmed().isEmpty() &&
           email.trimmed().isEmpty() && inn.trimmed().isEmpty() &&
           otherLines.join(QString()).trimmed().isEmpty() && logo.isEmpty();
}

storage::IniGroup DetailsTexts(const WorkshopDetails& details) {
    storage::IniGroup texts;
    texts[kName] = details.name;
    texts[kAddress] = details.address;
    texts[kPhone] = details.phone;
    texts[kEmail] = details.email;
    texts[kInn] = details.inn;
    texts[kLines] = QString::number(details.otherLines.size());
    for (qsizetype i = 0; i < details.otherLines.size(); ++i)
        texts[kLine.arg(i + 1)] = details.otherLines[i];
    // No Logo key at all when there is no logo.
    if (!details.logo.isEmpty())
        texts[kLogo] = QString::fromLatin1(details.logo.toBase64());
    texts[kSigner] = details.signer;
    texts[kVat] = details.vat == VatMode::Included ? QStringLiteral("included") : QStringLiteral("none");
    texts[kVatRate] = QString::fromStdString(calc::FormatGeneral(details.vatRate));
    texts[kValidDays] = QString::number(details.validDays);
    return texts;
}

WorkshopDetails DetailsOf(const storage::IniGroup& texts) {
    WorkshopDetails details;
    details.name = TextOf(texts, kName);
    details.address = TextOf(texts, kAddress);
    details.phone = TextOf(texts, kPhone);
    details.email = TextOf(texts, kEmail);
    details.inn = TextOf(texts, kInn);
    bool ok = false;
    // A count that is no number reads no lines; a negative count reads none, and at most 100 lines
    // are read whatever the count says.
    const int lines = TextOf(texts, kLines).toInt(&ok);
    for (int i = 1; ok && i <= std::min(lines, 100); ++i)
        details.otherLines << TextOf(texts, kLine.arg(i));
    const auto logo = QByteArray::fromBase64Encoding(TextOf(texts, kLogo).toLatin1(),
                                                     QByteArray::AbortOnBase64DecodingErrors);
    // A logo that is not strict base64 or decodes to more than kMaxLogoBytes is dropped, leaving
    // no logo.
    if (logo && logo.decoded.size() <= kMaxLogoBytes)
        details.logo = logo.decoded;
    details.signer = TextOf(texts, kSigner);
    // Any text other than "included" means no VAT.
    details.vat = TextOf(texts, kVat) == QStringLiteral("included") ? VatMode::Included : VatMode::None;
    // A rate is kept only from 0 up to but not including 100; anything else leaves the default 20.
    if (const auto rate = calc::ParseNumber(TextOf(texts, kVatRate).toStdString());
        rate && *rate >= 0 && *rate < 100)
        details.vatRate = *rate;
    // ok is set again by this parse; a term outside 0 to 3660 days leaves the default 14.
    const int days = TextOf(texts, kValidDays).toInt(&ok);
    if (ok && days >= 0 && days <= 3660)
        details.validDays = days;
    return details;
}

double VatIncluded(double toPay, double rate) {
    // The VAT inside a gross sum: 1200 at 20 percent gives 1200 × 20 / 120 = 200.
    return calc::RoundTo(toPay * rate / (100 + rate), calc::kSumDecimals);
}

QDate ValidUntil(const QDate& date, const WorkshopDetails& details) {
    // An invalid date or a term of 0 gives an invalid date, which means no validity date.
    if (!date.isValid() || details.validDays <= 0)
        return {};
    return date.addDays(details.validDays);
}

} // namespace model
