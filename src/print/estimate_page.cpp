/*
 * Lays out a quote's estimate as prepared pages. Each block is first built as a Band, with its
 * boxes, rules and images placed from the band's own top: the workshop's details, the heading with
 * customer and car, each table row, the totals and the signatures. EstimateFlow then moves each
 * band down to the current height, or starts a new page when the band would reach the room kept
 * for the footer. While a table runs, the flow repeats that table's caption band at the top of
 * each new page. Footers are added last, once the number of pages is known.
 */
#include "print/estimate_page.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "artwork/jpeg_picture.h"
#include "calc/money_words.h"
#include "calc/number_format.h"
#include "model/shop_lists.h"
#include "print/page_renderer.h"
#include "print/send_document.h"
#include "storage/form_storage.h"
#include "storage/quote_file.h"

namespace print {

namespace {

const BoxFont kBodyFont{kTemplateFontFamily, 10, false};
const BoxFont kBoldFont{kTemplateFontFamily, 10, true};
const BoxFont kSmallFont{kTemplateFontFamily, 9, false};
const BoxFont kNameFont{kTemplateFontFamily, 13, true};
const BoxFont kTitleFont{kTemplateFontFamily, 15, true};
const BoxFont kToPayFont{kTemplateFontFamily, 12, true};

constexpr double kWidth = kEstimateRight - kEstimateLeft;
constexpr double kLogoMaxWidth = 150;
constexpr double kLogoMaxHeight = 76;
constexpr double kLogoGap = 14;
constexpr double kSectionGap = 14;
constexpr double kCellPad = 3; // between a row's text and the rule under it

// A column of a table: its box's place and width, its caption, whether its texts end at the right.
struct Column {
    // Also the prefix of every box name in the column: a row's cell takes it as is, its caption
    // adds "Caption", and the first column's adds "Title" for the table's title.
    const char* name;
    double x;
    double width;
    const char* caption;
    bool right;
};

// №, name, size, quantity, unit, whole sheets to buy, price, sum.
constexpr std::array<Column, 8> kMaterialColumns{{
    {"MaterialNo", kEstimateLeft, 24, "№", false},
    {"MaterialName", kEstimateLeft + 24, 186, "Материал", false},
    {"MaterialSize", kEstimateLeft + 210, 92, "Размер", false},
    {"MaterialQuantity", kEstimateLeft + 302, 60, "Кол-во", true},
    {"MaterialUnit", kEstimateLeft + 366, 40, "Ед.", false},
    {"MaterialSheets", kEstimateLeft + 406, 60, "Купить, листов", true},
    {"MaterialPrice", kEstimateLeft + 466, 86, "Цена, руб.", true},
    {"MaterialSum", kEstimateLeft + 552, kWidth - 552, "Сумма, руб.", true},
}};

// №, name, quantity, unit, price, sum.
constexpr std::array<Column, 6> kWorkColumns{{
    {"WorkNo", kEstimateLeft, 24, "№", false},
    {"WorkName", kEstimateLeft + 24, 278, "Работа", false},
    {"WorkQuantity", kEstimateLeft + 302, 60, "Кол-во", true},
    {"WorkUnit", kEstimateLeft + 366, 100, "Ед.", false},
    {"WorkPrice", kEstimateLeft + 466, 86, "Цена, руб.", true},
    {"WorkSum", kEstimateLeft + 552, kWidth - 552, "Сумма, руб.", true},
}};

// The totals: labels end where the sums' column starts.
constexpr double kTotalsLabelX = kEstimateLeft + 180;
// Ends the labels at kEstimateLeft + 548, 4 units before the sums' column begins at kEstimateLeft
// + 552, so right-aligned labels stop just short of their sums.
constexpr double kTotalsLabelWidth = 368;
constexpr double kTotalsSumX = kEstimateLeft + 552;
constexpr double kTotalsSumWidth = kWidth - 552;

// Replaces every '.' in the formatted number with the caller's separator, so "26698.89" with ','
// becomes "26698,89".
QString Decimal(std::string text, char decimalSeparator) {
    for (char& c : text)
        if (c == '.')
            c = decimalSeparator;
    return QString::fromStdString(text);
}

// Rounds to calc::kSumDecimals places; a NaN or infinite sum gives an empty cell rather than a
// printed non-number.
QString SumText(double sum, char decimalSeparator) {
    return std::isfinite(sum) ? Decimal(calc::FormatFixed(sum, calc::kSumDecimals), decimalSeparator)
                              : QString();
}

// The box's height is worked out here from the text wrapped at `width` in `font`. A long name
// therefore makes its row taller, and the band grows with it.
TextBox Box(const QString& name, double x, double y, double width, const BoxFont& font, QString text,
            bool right = false) {
    TextBox box;
    box.name = name;
    box.x = x;
    box.y = y;
    box.width = width;
    box.font = font;
    box.text = std::move(text);
    box.height = WrappedBoxHeight(box.text, font, width);
    box.alignRight = right;
    return box;
}

// A band: boxes placed from its top, moved as one.
struct Band {
    std::vector<TextBox> boxes;
    std::vector<PageRule> rules;
    std::vector<PageImage> images;
    // The distance from the band's top to its lowest box bottom or rule; the flow moves down by
    // exactly this after placing the band.
    double height = 0;

    // Grows the band to the box's bottom only if that is lower than anything already in it, so
    // boxes placed side by side at one y count once.
    void Add(TextBox box) {
        height = std::max(height, box.y + box.height);
        boxes.push_back(std::move(box));
    }
    // A horizontal rule at `y` also counts as content reaching `y`. A rule drawn under the last
    // box therefore becomes the band's bottom.
    void Rule(double x1, double y, double x2) {
        rules.push_back({x1, y, x2, y});
        height = std::max(height, y);
    }
};

// The flow of bands down the estimate's pages.
class EstimateFlow {
  public:
    // Opens the first page at once, so Place and Put always have a page at the back of `m_pages`
    // to write into.
    EstimateFlow(PreparedPages& pages, const PageGeometry& geometry) : m_pages(pages), m_geometry(geometry) {
        NewPage();
    }

    // The band heading every page started from now on (a table's captions); none when empty.
    void SetHeading(std::function<Band()> heading) { m_heading = std::move(heading); }

    // Compares against Bottom(), not the printable bottom, so no band runs into the room kept for
    // the footer.
    bool Fits(double height) const { return m_y + height <= Bottom(); }

    // Places `band` here, or at the top of a new page when it does not fit (a band taller than a whole
    // page is placed anyway).
    void Place(const Band& band) {
        // A page that is still empty never breaks. A band taller than a whole page would otherwise
        // open one empty page after another without end.
        if (!Fits(band.height) && !m_pageEmpty)
            NewPage();
        Put(band);
    }
    // A gap that would cross the bottom is dropped rather than opening a page, so a new page never
    // starts with blank space.
    void Skip(double height) {
        if (Fits(height))
            m_y += height;
    }
    void NewPage() {
        PreparedPage page;
        page.width = m_geometry.width;
        page.height = m_geometry.height;
        m_pages.push_back(std::move(page));
        // Content starts 18 units below the top margin on every page.
        m_y = m_geometry.topMargin + 18;
        m_pageEmpty = true;
        if (m_heading) {
            Put(m_heading());
            // The repeated heading alone does not count as content. A row too tall for the space
            // under the heading is still placed there instead of opening yet another page.
            m_pageEmpty = true;
        }
    }

  private:
    // kEstimateFooterRoom is taken off the printable bottom here; BuildEstimatePages later writes
    // each footer into that room.
    double Bottom() const { return m_geometry.PrintableBottom() - kEstimateFooterRoom; }
    // Copies each box, rule and image with the current m_y added to its y. The band keeps its own
    // coordinates, so the same band can be placed again, as CaptionBand's heading is on each new
    // page.
    void Put(const Band& band) {
        PreparedPage& page = m_pages.back();
        for (TextBox box : band.boxes) {
            box.y += m_y;
            page.boxes.push_back(std::move(box));
        }
        for (PageRule rule : band.rules) {
            rule.y1 += m_y;
            rule.y2 += m_y;
            page.rules.push_back(rule);
        }
        for (PageImage image : band.images) {
            image.y += m_y;
            page.images.push_back(std::move(image));
        }
        m_y += band.height;
        m_pageEmpty = false;
    }

    PreparedPages& m_pages;
    const PageGeometry& m_geometry;
    std::function<Band()> m_heading;
    double m_y = 0;
    bool m_pageEmpty = true;
};

template <std::size_t N> Band CaptionBand(const std::array<Column, N>& columns, const QString& title) {
    Band band;
    band.Add(Box(QStringLiteral("%1Title").arg(QString::fromLatin1(columns[0].name)), kEstimateLeft, 0,
                 kWidth, kBoldFont, title));
    // The caption strip starts 2 units under the title, framed by one rule above the captions and
    // one a unit below the tallest caption.
    const double top = band.height + 2;
    band.Rule(kEstimateLeft, top, kEstimateRight);
    for (const Column& column : columns)
        band.Add(Box(QString::fromLatin1(column.name) + QStringLiteral("Caption"), column.x, top + 2,
                     column.width, kSmallFont, QString::fromUtf8(column.caption), column.right));
    band.Rule(kEstimateLeft, band.height + 1, kEstimateRight);
    // The band ends 1 unit below the tallest caption, on the closing rule, which Rule has already
    // made the band's bottom.
    band.height += 1;
    return band;
}

template <std::size_t N>
Band RowBand(const std::array<Column, N>& columns, const std::array<QString, N>& texts) {
    // Cells start kCellPad down and the rule goes kCellPad below the tallest cell. For example,
    // 12-unit cells end at 15, and the rule and the band's height are at 18.
    Band band;
    for (std::size_t i = 0; i < N; ++i)
        band.Add(Box(QString::fromLatin1(columns[i].name), columns[i].x, kCellPad, columns[i].width,
                     kBodyFont, texts[i], columns[i].right));
    band.height += kCellPad;
    band.Rule(kEstimateLeft, band.height, kEstimateRight);
    return band;
}

// The workshop's block: its logo at the left, its lines beside it, a rule under them.
Band WorkshopBand(const model::WorkshopDetails& details) {
    Band band;
    double textX = kEstimateLeft;
    // A logo that is neither PNG nor JPEG comes back null, and the text then starts at the left
    // edge.
    const QImage logo = LogoImage(details.logo);
    if (!logo.isNull()) {
        // Fits the logo inside 150 x 76 without changing its proportions, and also enlarges small
        // logos. For example, 300 x 100 gives min(0.5, 0.76) = 0.5, so 150 x 50; 50 x 38 gives
        // min(3, 2) = 2, so 100 x 76.
        const double scale =
            std::min(kLogoMaxWidth / logo.width(), kLogoMaxHeight / static_cast<double>(logo.height()));
        PageImage image{QStringLiteral("WorkshopLogo"), kEstimateLeft,         0,
                        logo.width() * scale,           logo.height() * scale, logo};
        band.height = std::max(band.height, image.height);
        textX += image.width + kLogoGap;
        band.images.push_back(std::move(image));
    }
    const double width = kEstimateRight - textX;
    double y = 0;
    // Blank lines are skipped and take no height, so a missing address does not leave a gap. The
    // text beside the logo stacks from y = 0.
    auto line = [&](const char* name, const BoxFont& font, const QString& text) {
        if (text.trimmed().isEmpty())
            return;
        TextBox box = Box(QString::fromLatin1(name), textX, y, width, font, text.trimmed());
        y += box.height;
        band.Add(std::move(box));
    };
    line("WorkshopName", kNameFont, details.name);
    line("WorkshopAddress", kBodyFont, details.address);
    QStringList contacts;
    if (!details.phone.trimmed().isEmpty())
        contacts << QStringLiteral("Тел.: %1").arg(details.phone.trimmed());
    if (!details.email.trimmed().isEmpty())
        contacts << QStringLiteral("E-mail: %1").arg(details.email.trimmed());
    line("WorkshopContacts", kBodyFont, contacts.join(QStringLiteral(", ")));
    if (!details.inn.trimmed().isEmpty())
        line("WorkshopInn", kBodyFont, QStringLiteral("ИНН %1").arg(details.inn.trimmed()));
    for (const QString& other : details.otherLines)
        line("WorkshopLine", kSmallFont, other);
    // The rule runs 6 units under whichever is taller, the logo or the stacked text.
    band.Rule(kEstimateLeft, band.height + 6, kEstimateRight);
    band.height += 6;
    return band;
}

QString CustomerText(const storage::QuoteHeader& quote) {
    QString text = QStringLiteral("Заказчик: %1").arg(quote.customer.trimmed());
    if (!quote.phone.trimmed().isEmpty())
        text += QStringLiteral(", тел. %1").arg(quote.phone.trimmed());
    return text;
}

QString CarText(const storage::QuoteHeader& quote) {
    QString car = quote.car.trimmed();
    if (!quote.plate.trimmed().isEmpty())
        car += (car.isEmpty() ? QString() : QStringLiteral(", ")) + quote.plate.trimmed();
    return QStringLiteral("Автомобиль: %1").arg(car);
}

// A row the customer buys something in: an amount or a sum that is not zero.
bool Used(const calc::SheetRow& row) {
    // A value counts only when present, non-zero and finite, so a row holding only NaN, zeros or
    // nothing stays off the estimate.
    auto some = [](const std::optional<double>& value) {
        return value && *value != 0 && std::isfinite(*value);
    };
    return some(row.Summa) || some(row.AmountS) || some(row.AmountN);
}

std::array<QString, 8> MaterialTexts(const calc::SheetRow& row, int number, char separator) {
    // Priced by the sheet when it has a sheet's price (the price rule keeps one of the two).
    const bool perSheet = row.PriceN.value_or(0.0) != 0;
    const std::optional<double> quantity = perSheet ? row.AmountN : row.AmountS;
    const std::optional<double> price = perSheet ? row.PriceN : row.PriceS;
    // The sheets to buy always come from the sheet amount, even when the row is priced by the
    // square metre.
    const long long whole = WholeSheets(row.AmountN.value_or(0.0));
    return {
        QString::number(number),
        QString::fromStdString(row.Name),
        QString::fromStdString(row.Size),
        quantity ? QString::fromStdString(calc::FormatGeneral(*quantity, separator)) : QString(),
        quantity ? (perSheet ? QStringLiteral("лист.") : QStringLiteral("м²")) : QString(),
        whole > 0 ? QString::number(whole) : QString(),
        price && *price != 0 ? SumText(*price, separator) : QString(),
        SumText(row.Summa.value_or(0.0), separator),
    };
}

// Every line is right-aligned in two columns. A line's height is the taller of its label and its
// sum, so a wrapped label pushes the next line down.
void AddTotals(EstimateFlow& flow, const SheetContents& contents, const storage::QuoteHeader& quote,
               const model::WorkshopDetails& details, char separator) {
    const calc::QuoteWorks& works = contents.works;
    const calc::QuoteTotals totals = calc::TotalsOf(contents.costTotal, works);
    Band band;
    // The band starts with the section gap inside it. The gap moves with the totals, so a page
    // never ends in a gap alone.
    double y = kSectionGap;
    auto line = [&](const QString& name, const BoxFont& font, const QString& label, const QString& sum) {
        TextBox labelBox =
            Box(name + QStringLiteral("Label"), kTotalsLabelX, y, kTotalsLabelWidth, font, label, true);
        TextBox sumBox = Box(name + QStringLiteral("Sum"), kTotalsSumX, y, kTotalsSumWidth, font, sum, true);
        y += std::max(labelBox.height, sumBox.height);
        band.Add(std::move(labelBox));
        band.Add(std::move(sumBox));
    };
    line(QStringLiteral("Materials"), kBodyFont, QStringLiteral("Материалы:"),
         MoneyText(totals.materials, separator));
    if (!works.lines.empty())
        line(QStringLiteral("Works"), kBodyFont, QStringLiteral("Работы:"),
             MoneyText(totals.works, separator));
    // A discount line appears only for a positive percent; its sum is printed with a leading minus
    // sign.
    if (works.discount.percent > 0)
        line(QStringLiteral("Discount"), kBodyFont,
             DiscountText(works.discount, separator) + QLatin1Char(':'),
             QStringLiteral("−") + MoneyText(totals.discount, separator));
    // A little extra space sets the total to pay apart from the lines above it.
    y += 2;
    line(QStringLiteral("ToPay"), kToPayFont, QStringLiteral("Итого к оплате:"),
         MoneyText(totals.toPay, separator));
    // With VAT included, the line names the rate and the VAT contained in the total. Otherwise it
    // says "Без НДС" and leaves the sum empty.
    if (details.vat == model::VatMode::Included) {
        line(QStringLiteral("Vat"), kBodyFont,
             QStringLiteral("В том числе НДС %1 %:")
                 .arg(QString::fromStdString(calc::FormatGeneral(details.vatRate, separator))),
             MoneyText(model::VatIncluded(totals.toPay, details.vatRate), separator));
    } else {
        line(QStringLiteral("Vat"), kBodyFont, QStringLiteral("Без НДС"), QString());
    }
    y += 6;
    // A total too large to say (or not finite) is left to its figures.
    if (const std::string words = calc::MoneyInWords(totals.toPay); !words.empty()) {
        TextBox box = Box(QStringLiteral("ToPayInWords"), kEstimateLeft, y, kWidth, kBodyFont,
                          QStringLiteral("Итого к оплате: %1").arg(QString::fromStdString(words)));
        y += box.height;
        band.Add(std::move(box));
    }
    // The validity line is left out when model::ValidUntil gives an invalid date.
    const QDate until = model::ValidUntil(quote.date, details);
    if (until.isValid())
        band.Add(Box(
            QStringLiteral("ValidUntil"), kEstimateLeft, y, kWidth, kBodyFont,
            QStringLiteral("Смета действительна до %1").arg(until.toString(QStringLiteral("dd.MM.yyyy")))));
    // The block of totals moves as one: the total to pay is never alone on a page.
    flow.Place(band);
}

void AddSignatures(EstimateFlow& flow, const storage::QuoteHeader& quote,
                   const model::WorkshopDetails& details) {
    Band band;
    constexpr double kLabelWidth = 200;
    constexpr double kLineWidth = 150;
    // Starts 12 units further down than the other sections, leaving room above the first
    // signature.
    double y = kSectionGap + 12;
    // Each party gets its label at the left and a 150-unit line starting 6 units after the
    // 200-unit label, with "(подпись)" under it. When the name is not blank, it follows the line
    // as "/ name /".
    auto party = [&](const QString& name, const QString& label, const QString& who) {
        TextBox labelBox =
            Box(name + QStringLiteral("Label"), kEstimateLeft, y, kLabelWidth, kBodyFont, label);
        const double lineX = kEstimateLeft + kLabelWidth + 6;
        band.Rule(lineX, y + 16, lineX + kLineWidth);
        band.Add(Box(name + QStringLiteral("Hint"), lineX, y + 17, kLineWidth, kSmallFont,
                     QStringLiteral("(подпись)")));
        if (!who.trimmed().isEmpty())
            band.Add(Box(name, lineX + kLineWidth + 8, y, kEstimateRight - lineX - kLineWidth - 8, kBodyFont,
                         QStringLiteral("/ %1 /").arg(who.trimmed())));
        // Each party takes at least 20 units plus 24 of space, so short labels still leave room to
        // sign.
        y += std::max(labelBox.height, 20.0) + 24;
        band.Add(std::move(labelBox));
    };
    party(QStringLiteral("WorkshopSignature"), QStringLiteral("От исполнителя:"), details.signer);
    party(QStringLiteral("CustomerSignature"), QStringLiteral("Со сметой согласен, заказчик:"),
          quote.customer);
    flow.Place(band);
}

} // namespace

QString EstimateTitle(const storage::QuoteHeader& quote) {
    // The date part is added only when the quote's date is valid, so an undated quote prints just
    // its number.
    QString text = QStringLiteral("Смета № %1").arg(quote.number);
    if (quote.date.isValid())
        text += QStringLiteral(" от %1").arg(quote.date.toString(QStringLiteral("dd.MM.yyyy")));
    return text;
}

QString EstimateFooter(const storage::QuoteHeader& quote, int page, int pages) {
    return QStringLiteral("Смета № %1 · лист %2 из %3").arg(quote.number).arg(page).arg(pages);
}

QString EstimateSubject(const storage::QuoteHeader& quote) {
    QString subject = EstimateTitle(quote);
    if (!quote.car.trimmed().isEmpty())
        subject += QStringLiteral(", ") + quote.car.trimmed();
    return subject;
}

QString CustomerEmail(const storage::QuoteHeader& quote) {
    // The space keeps the end of the phone and the start of the note from running together into
    // one address.
    return EmailIn(quote.phone + QLatin1Char(' ') + quote.note);
}

// The finite check makes a non-finite sum blank as a whole, with no " руб." standing alone.
QString MoneyText(double sum, char decimalSeparator) {
    return std::isfinite(sum) ? SumText(sum, decimalSeparator) + QStringLiteral(" руб.") : QString();
}

// NaN, infinity, zero and negative amounts all give 0. The RoundTo and 1e-9 below keep
// floating-point noise from adding a sheet: 20.65 gives 21.
long long WholeSheets(double sheets) {
    if (!std::isfinite(sheets) || sheets <= 0)
        return 0;
    // The amounts are kept to three decimals: 21.0000000001 is 21 sheets, not 22.
    return static_cast<long long>(std::ceil(calc::RoundTo(sheets, calc::kAmountDecimals) - 1e-9));
}

// Only the leading bytes decide the format. PNG data is read by QImage, JPEG data by
// shell::DecodeJpeg, and anything else gives a null image that WorkshopBand simply leaves out.
QImage LogoImage(const QByteArray& bytes) {
    if (bytes.startsWith("\x89PNG"))
        return QImage::fromData(bytes, "PNG");
    if (bytes.startsWith("\xFF\xD8"))
        return shell::DecodeJpeg(bytes);
    return {};
}

PreparedPages BuildEstimatePages(const SheetContents& contents, const model::WorkshopDetails& details,
                                 char decimalSeparator, const PageGeometry& geometry) {
    PreparedPages pages;
    // A missing quote is printed from an empty header rather than failing.
    const storage::QuoteHeader quote = contents.quote.value_or(storage::QuoteHeader{});
    EstimateFlow flow(pages, geometry);

    // Empty details leave out the workshop's block and the gap under it, so the title opens the
    // page.
    if (!details.Empty()) {
        flow.Place(WorkshopBand(details));
        flow.Skip(kSectionGap);
    }
    {
        Band head;
        head.Add(
            Box(QStringLiteral("EstimateTitle"), kEstimateLeft, 0, kWidth, kTitleFont, EstimateTitle(quote)));
        double y = head.height + 8;
        auto line = [&](const char* name, const QString& text) {
            TextBox box = Box(QString::fromLatin1(name), kEstimateLeft, y, kWidth, kBodyFont, text);
            y += box.height;
            head.Add(std::move(box));
        };
        line("EstimateCustomer", CustomerText(quote));
        line("EstimateCar", CarText(quote));
        if (!quote.note.trimmed().isEmpty())
            line("EstimateNote", QStringLiteral("Примечание: %1").arg(quote.note.trimmed()));
        flow.Place(head);
    }

    std::vector<const calc::SheetRow*> used;
    for (const calc::SheetRow& row : contents.rows)
        if (Used(row))
            used.push_back(&row);
    if (!used.empty()) {
        flow.Skip(kSectionGap);
        const Band captions = CaptionBand(kMaterialColumns, QStringLiteral("Материалы"));
        Band first = RowBand(kMaterialColumns, MaterialTexts(*used.front(), 1, decimalSeparator));
        // The captions stay with the first row.
        if (!flow.Fits(captions.height + first.height))
            flow.NewPage();
        flow.Place(captions);
        // From here until the table ends, each new page begins with the captions marked as a
        // continuation.
        flow.SetHeading(
            [] { return CaptionBand(kMaterialColumns, QStringLiteral("Материалы (продолжение)")); });
        for (std::size_t i = 0; i < used.size(); ++i)
            flow.Place(RowBand(kMaterialColumns,
                               MaterialTexts(*used[i], static_cast<int>(i) + 1, decimalSeparator)));
        // Clearing the heading keeps the material captions off pages opened later by the works,
        // totals or signatures.
        flow.SetHeading({});
    }

    const calc::QuoteWorks& works = contents.works;
    if (!works.lines.empty()) {
        flow.Skip(kSectionGap);
        auto texts = [&](std::size_t i) {
            const calc::WorkLine& line = works.lines[i];
            return std::array<QString, 6>{
                QString::number(i + 1),
                QString::fromStdString(line.name),
                QString::fromStdString(calc::FormatGeneral(line.quantity, decimalSeparator)),
                QString::fromStdString(line.unit),
                SumText(line.price, decimalSeparator),
                SumText(calc::LineSum(line), decimalSeparator),
            };
        };
        const Band captions = CaptionBand(kWorkColumns, QStringLiteral("Работы"));
        // Same keep-together check as for the materials: the captions and the first work row must
        // fit together.
        if (!flow.Fits(captions.height + RowBand(kWorkColumns, texts(0)).height))
            flow.NewPage();
        flow.Place(captions);
        flow.SetHeading([] { return CaptionBand(kWorkColumns, QStringLiteral("Работы (продолжение)")); });
        for (std::size_t i = 0; i < works.lines.size(); ++i)
            flow.Place(RowBand(kWorkColumns, texts(i)));
        flow.SetHeading({});
    }

    AddTotals(flow, contents, quote, details, decimalSeparator);
    AddSignatures(flow, quote, details);

    // Every page names the quote and its place among the pages, so that a loose page is known.
    const int count = static_cast<int>(pages.size());
    for (int p = 0; p < count; ++p) {
        PreparedPage& page = pages[static_cast<std::size_t>(p)];
        // Inside the footer room, 10 units below where Bottom() stops the bands.
        const double y = geometry.PrintableBottom() - kEstimateFooterRoom + 10;
        page.boxes.push_back(Box(QStringLiteral("EstimateFooter"), kEstimateLeft, y, kWidth, kSmallFont,
                                 EstimateFooter(quote, p + 1, count), true));
    }
    return pages;
}

// A storage error while reading gives empty details. BuildEstimatePages then prints without the
// workshop's block instead of failing.
model::WorkshopDetails BookWorkshopDetails() {
    try {
        storage::FormStorage seat;
        return model::ShopLists(storage::QuoteBookFolder(), seat).Details();
    } catch (const storage::StorageError&) {
        // The book's window says what is wrong with the file; the estimate is printed without them.
        return {};
    }
}

} // namespace print
