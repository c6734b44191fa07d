/*
 * Lays out the calculation sheet, and for a quote its band, works and totals to pay, as text boxes
 * placed on prepared pages. Fixed templates give each box's x, its offset from the top of its band
 * and its width, and MakeBox turns one into a TextBox at a band's top. PageFlow keeps a running y
 * on the last page and opens a new page, with the current captions at its top, when a band would
 * pass the printable bottom. BuildMaterialsPages sends the rows, the totals, the quote's band and
 * then AddWorks through one PageFlow in that order. The remaining functions produce the texts,
 * gather the contents from the model, choose between the estimate and this page, and search the
 * finished pages.
 */
#include "print/materials_page.h"

#include <QLocale>
#include <QStringList>

#include <array>
#include <cmath>
#include <string>

#include "calc/number_format.h"
#include "print/estimate_page.h"

namespace print {

namespace {

// A box's fixed place within its band; `name` is copied into TextBox::name, and `y` is added to
// the band's top.
struct BoxTemplate {
    const char* name;
    double x;
    double y; // from the top of the band
    double width;
};

const BoxFont kTitleFont{kTemplateFontFamily, 12, true};
const BoxFont kCaptionFont{kTemplateFontFamily, 10, true};
const BoxFont kRowFont{kTemplateFontFamily, 10, false};
const BoxFont kTotalsFont{kTemplateFontFamily, 12, true};

// Memo11 stands on the paper itself, not in a band.
constexpr BoxTemplate kTitleBox{"Memo11", 28, 16, 676};

// Paired with kCaptionTexts by index: AddCaptions walks the boxes and reads the text at the same
// index, so both arrays must keep the same length and order.
constexpr std::array<BoxTemplate, 5> kCaptionBoxes{{
    {"Memo1", 26, 0, 108},
    {"Memo3", 202, 0, 64},
    {"Memo9", 356, 1, 76},
    {"Memo10", 472, 1, 104},
    {"Memo5", 622, 0, 58},
}};
const std::array<QString, 5> kCaptionTexts{
    QStringLiteral("Наименование"),  QStringLiteral("Размер"), QStringLiteral("Кол-во М2"),
    QStringLiteral("Кол-во листов"), QStringLiteral("Сумма"),
};

// Name, Size, AmountS, AmountN, Summa.
constexpr std::array<BoxTemplate, 5> kRowBoxes{{
    {"Memo2", 22, 0, 166},
    {"Memo4", 206, 0, 129},
    {"Memo7", 356, 1, 96},
    {"Memo8", 476, 1, 96},
    {"Memo6", 626, 0, 58},
}};

// A quote's number and date, then its customer and car, from the left edge of the rows' names.
constexpr BoxTemplate kQuoteNumberBox{"QuoteNumber", 22, 12, 680};
constexpr BoxTemplate kQuoteCustomerBox{"QuoteCustomer", 22, 30, 680};

// The works' captions and rows: name, quantity, unit, price, sum (the sum under the materials' sum).
constexpr std::array<BoxTemplate, 5> kWorksCaptionBoxes{{
    {"WorksCaption", 26, 0, 322},
    {"WorksQuantityCaption", 356, 0, 80},
    {"WorksUnitCaption", 440, 0, 56},
    {"WorksPriceCaption", 500, 0, 110},
    {"WorksSumCaption", 622, 0, 106},
}};
// Paired by index with kWorksCaptionBoxes, in the same way as kCaptionTexts is paired with
// kCaptionBoxes.
const std::array<QString, 5> kWorksCaptionTexts{
    QStringLiteral("Работы"), QStringLiteral("Кол-во"), QStringLiteral("Ед."),
    QStringLiteral("Цена"),   QStringLiteral("Сумма"),
};
constexpr std::array<BoxTemplate, 5> kWorkBoxes{{
    {"WorkName", 22, 0, 326},
    {"WorkQuantity", 356, 0, 80},
    {"WorkUnit", 440, 0, 56},
    {"WorkPrice", 500, 0, 110},
    {"WorkSum", 626, 0, 104},
}};
// The totals' lines: a label ending at the sums, the sum under the materials' total.
constexpr double kTotalsLabelX = 300;
constexpr double kTotalsLabelWidth = 316;
constexpr double kTotalsSumX = 624;
constexpr double kTotalsSumWidth = 106;

// The totals' boxes sit 8 units below the top of the summary band; with a band of 32 and a box of
// 20 they end at 28, inside the band.
constexpr double kTotalsY = 8;
// "Итого:", "Вес", the mass, "Сумма", the sum.
constexpr std::array<BoxTemplate, 5> kTotalsBoxes{{
    {"Memo13", 156, kTotalsY, 68},
    {"Memo15", 300, kTotalsY, 40},
    {"Memo14", 352, kTotalsY, 106},
    {"Memo16", 540, kTotalsY, 64},
    {"Memo12", 624, kTotalsY, 106},
}};

// The box's y is the band's top plus the template's offset: Memo9 in a row band at 130 lands at
// 131. Every box gets kBoxHeight and keeps the default left alignment.
TextBox MakeBox(const BoxTemplate& t, double bandTop, const BoxFont& font, QString text) {
    TextBox box;
    box.name = QString::fromLatin1(t.name);
    box.x = t.x;
    box.y = bandTop + t.y;
    box.width = t.width;
    box.height = kBoxHeight;
    box.font = font;
    box.text = std::move(text);
    return box;
}

// Replaces every '.' in the formatted number with the separator, so "12.50" with ',' becomes
// "12,50".
QString WithSeparator(std::string text, char decimalSeparator) {
    for (char& c : text)
        if (c == '.')
            c = decimalSeparator;
    return QString::fromStdString(text);
}

// The flow of bands down the pages.
class PageFlow {
  public:
    // The column captions at the top of a page: their boxes, their band's height.
    struct Captions {
        // Both pointers refer to the namespace's constant arrays, which live as long as the
        // program.
        const std::array<BoxTemplate, 5>* boxes;
        const std::array<QString, 5>* texts;
    };

    // Holds references only: the pages and the geometry must outlive the flow.
    PageFlow(PreparedPages& pages, const PageGeometry& geometry) : m_pages(pages), m_geometry(geometry) {}

    // With a top margin of 18, the first page puts the title box at 16 from the paper's top, moves
    // the flow to 58, and puts the captions from 58 to 90, so the first row starts at 90. Later
    // pages start their captions at 18.
    void StartPage(bool first) {
        PreparedPage page;
        page.width = m_geometry.width;
        page.height = m_geometry.height;
        m_pages.push_back(std::move(page));
        m_y = m_geometry.topMargin;
        if (first) {
            // The title line has its own place on the paper; only the title band moves the flow.
            Add(MakeBox(kTitleBox, 0, kTitleFont, TitleText()));
            m_y += kTitleBandHeight;
        }
        AddCaptions();
    }

    // The captions the pages to come start with, from now on.
    void SetCaptions(const Captions& captions) { m_captions = captions; }
    // The captions' band here.
    void AddCaptions() {
        // The text is taken from the same index as the box, which is why the two arrays of a
        // Captions must match.
        for (std::size_t i = 0; i < m_captions.boxes->size(); ++i)
            Add(MakeBox((*m_captions.boxes)[i], m_y, kCaptionFont, (*m_captions.texts)[i]));
        m_y += kCaptionBandHeight;
    }

    // Whether a band of `height` fits above the printable bottom of this page.
    bool Fits(double height) const { return m_y + height <= m_geometry.PrintableBottom(); }

    // The top of a band of `height`, on a new page when it no longer fits above the printable bottom.
    double PlaceBand(double height) {
        // A new page is started only when the band does not fit here. The band is then placed at
        // the new page's y, just below that page's captions.
        if (!Fits(height))
            StartPage(false);
        const double top = m_y;
        m_y += height;
        return top;
    }

    // Boxes go to the last page, so StartPage must have run before the first Add.
    void Add(TextBox box) { m_pages.back().boxes.push_back(std::move(box)); }

  private:
    PreparedPages& m_pages;
    const PageGeometry& m_geometry;
    // The materials' captions until AddWorks switches to the works' captions.
    Captions m_captions{&kCaptionBoxes, &kCaptionTexts};
    double m_y = 0;
};

QString SumText(double sum, char decimalSeparator) {
    return WithSeparator(calc::FormatFixed(sum, calc::kSumDecimals), decimalSeparator);
}

// A template with no offset of its own, so the box's top is exactly `top`.
TextBox LineBox(const char* name, double x, double width, double top, const BoxFont& font, QString text) {
    return MakeBox(BoxTemplate{name, x, 0, width}, top, font, std::move(text));
}

// The works' table and the totals to pay, under the quote's band.
void AddWorks(PageFlow& flow, const SheetContents& contents, char decimalSeparator) {
    const calc::QuoteWorks& works = contents.works;
    // With no work lines, no works table is made, but the totals block below is still printed.
    if (!works.lines.empty()) {
        // Set before any work row is placed, so a page that the works run onto starts with the
        // works' captions, not the materials' ones.
        flow.SetCaptions({&kWorksCaptionBoxes, &kWorksCaptionTexts});
        // The captions stay with the first work: on the next page when both do not fit here.
        if (flow.Fits(kWorksGap + kCaptionBandHeight + kRowBandHeight)) {
            flow.PlaceBand(kWorksGap);
            flow.AddCaptions();
        } else {
            flow.StartPage(false);
        }
        for (const calc::WorkLine& line : works.lines) {
            const double top = flow.PlaceBand(kRowBandHeight);
            const std::array<QString, 5> texts{
                QString::fromStdString(line.name),
                QString::fromStdString(calc::FormatGeneral(line.quantity, decimalSeparator)),
                QString::fromStdString(line.unit),
                SumText(line.price, decimalSeparator),
                SumText(calc::LineSum(line), decimalSeparator),
            };
            for (std::size_t i = 0; i < kWorkBoxes.size(); ++i)
                flow.Add(MakeBox(kWorkBoxes[i], top, kRowFont, texts[i]));
        }
    }

    // The materials line is always present; the works line only when there are work lines; the
    // discount line only for a positive percent.
    const calc::QuoteTotals totals = calc::TotalsOf(contents.costTotal, works);
    struct Line {
        const char* label;
        const char* sum;
        QString labelText;
        QString sumText;
    };
    std::vector<Line> lines{{"MaterialsLabel", "MaterialsSum", QStringLiteral("Материалы:"),
                             SumText(totals.materials, decimalSeparator)}};
    if (!works.lines.empty())
        lines.push_back(
            {"WorksLabel", "WorksSum", QStringLiteral("Работы:"), SumText(totals.works, decimalSeparator)});
    if (works.discount.percent > 0)
        lines.push_back({"DiscountLabel", "DiscountSum", DiscountText(works.discount, decimalSeparator) + ':',
                         QStringLiteral("−") + SumText(totals.discount, decimalSeparator)});
    // The block of totals moves as one band: the total to pay is never alone on a page.
    const double height =
        kWorksTotalsGap + kWorksTotalsLineHeight * static_cast<double>(lines.size()) + kToPayLineHeight;
    // The first line starts below the gap; each following line is kWorksTotalsLineHeight lower.
    double y = flow.PlaceBand(height) + kWorksTotalsGap;
    for (const Line& line : lines) {
        flow.Add(LineBox(line.label, kTotalsLabelX, kTotalsLabelWidth, y, kRowFont, line.labelText));
        flow.Add(LineBox(line.sum, kTotalsSumX, kTotalsSumWidth, y, kRowFont, line.sumText));
        y += kWorksTotalsLineHeight;
    }
    // The total to pay comes after the last line, in the bold totals font.
    flow.Add(LineBox("ToPayLabel", kTotalsLabelX, kTotalsLabelWidth, y, kTotalsFont,
                     QStringLiteral("Итого к оплате:")));
    flow.Add(LineBox("ToPaySum", kTotalsSumX, kTotalsSumWidth, y, kTotalsFont,
                     SumText(totals.toPay, decimalSeparator)));
}

} // namespace

QString TitleText() {
    return QStringLiteral("Стоимость материалов ООО 'ТОРМЕЛЬ' на ваш автомобиль");
}

QString RowNumberText(const std::optional<double>& value, char decimalSeparator) {
    // An empty field prints as "0"; infinity or NaN returns an empty string instead of a number.
    const double number = value.value_or(0.0);
    if (!std::isfinite(number))
        return {};
    return QString::fromStdString(calc::FormatGeneral(number, decimalSeparator));
}

QString CostTotalText(double total, char decimalSeparator) {
    return std::isfinite(total)
               ? WithSeparator(calc::FormatFixed(total, calc::kSumDecimals), decimalSeparator)
               : QString();
}

QString WeightTotalText(double total, char decimalSeparator) {
    return std::isfinite(total)
               ? WithSeparator(calc::FormatFixed(total, calc::kAmountDecimals), decimalSeparator)
               : QString();
}

PreparedPages BuildMaterialsPages(const SheetContents& contents, char decimalSeparator,
                                  const PageGeometry& geometry) {
    PreparedPages pages;
    PageFlow flow(pages, geometry);
    flow.StartPage(true);

    // Each row gets one band of kRowBandHeight. A box keeps that height, so the renderer drops any
    // wrapped line that would not fit inside it.
    for (const calc::SheetRow& row : contents.rows) {
        const double top = flow.PlaceBand(kRowBandHeight);
        const std::array<QString, 5> texts{
            QString::fromStdString(row.Name),
            QString::fromStdString(row.Size),
            RowNumberText(row.AmountS, decimalSeparator),
            RowNumberText(row.AmountN, decimalSeparator),
            RowNumberText(row.Summa, decimalSeparator),
        };
        for (std::size_t i = 0; i < kRowBoxes.size(); ++i)
            flow.Add(MakeBox(kRowBoxes[i], top, kRowFont, texts[i]));
    }

    // The summary band follows the last row and may be the only band on a new page.
    const double top = flow.PlaceBand(kSummaryBandHeight);
    const std::array<QString, 5> totals{
        QStringLiteral("Итого:"),
        QStringLiteral("Вес"),
        WeightTotalText(contents.weightTotal, decimalSeparator),
        QStringLiteral("Сумма"),
        CostTotalText(contents.costTotal, decimalSeparator),
    };
    for (std::size_t i = 0; i < kTotalsBoxes.size(); ++i)
        flow.Add(MakeBox(kTotalsBoxes[i], top, kTotalsFont, totals[i]));

    // The quote's band appears only for a quote, and the works only when the quote's works are not
    // Empty.
    if (contents.quote) {
        const double quoteTop = flow.PlaceBand(kQuoteBandHeight);
        flow.Add(MakeBox(kQuoteNumberBox, quoteTop, kCaptionFont, QuoteNumberText(*contents.quote)));
        flow.Add(MakeBox(kQuoteCustomerBox, quoteTop, kRowFont, QuoteCustomerText(*contents.quote)));
        if (!contents.works.Empty())
            AddWorks(flow, contents, decimalSeparator);
    }
    return pages;
}

QString DiscountText(const calc::Discount& discount, char decimalSeparator) {
    QString base;
    // An enum value not listed here leaves `base` empty, and the text then ends after the percent
    // sign.
    switch (discount.base) {
    case calc::DiscountBase::Materials:
        base = QStringLiteral("на материалы");
        break;
    case calc::DiscountBase::Works:
        base = QStringLiteral("на работы");
        break;
    case calc::DiscountBase::Both:
        base = QStringLiteral("на материалы и работы");
        break;
    }
    return QStringLiteral("Скидка %1 % %2")
        .arg(QString::fromStdString(calc::FormatGeneral(discount.percent, decimalSeparator)), base);
}

QString QuoteNumberText(const storage::QuoteHeader& quote) {
    QString text = QStringLiteral("Расчет № %1").arg(quote.number);
    // The date is added only when it is valid, written as dd.MM.yyyy.
    if (quote.date.isValid())
        text += QStringLiteral(" от %1").arg(quote.date.toString(QStringLiteral("dd.MM.yyyy")));
    return text;
}

QString QuoteCustomerText(const storage::QuoteHeader& quote) {
    QStringList parts;
    if (!quote.customer.trimmed().isEmpty())
        parts << QStringLiteral("Заказчик: %1").arg(quote.customer.trimmed());
    // The plate is joined to the car with ", ", or stands alone when there is no car. Blank parts
    // are left out, so all blank fields give an empty string.
    QString car = quote.car.trimmed();
    if (!quote.plate.trimmed().isEmpty())
        car += (car.isEmpty() ? QString() : QStringLiteral(", ")) + quote.plate.trimmed();
    if (!car.isEmpty())
        parts << QStringLiteral("Автомобиль: %1").arg(car);
    return parts.join(QStringLiteral(";   "));
}

QString DocumentTitle(const std::optional<storage::QuoteHeader>& quote) {
    if (!quote)
        return TitleText();
    // Only the customer and the car go into the title; the plate does not. Blank parts are
    // skipped.
    QStringList who;
    for (const QString& part : {quote->customer.trimmed(), quote->car.trimmed()})
        if (!part.isEmpty())
            who << part;
    QString title = QStringLiteral("Расчет № %1").arg(quote->number);
    if (!who.isEmpty())
        title += QStringLiteral(": ") + who.join(QStringLiteral(", "));
    return title;
}

std::vector<calc::SheetRow> SheetRows(calc::DsMaterial& sheet) {
    // Posting first lets the row-sum rule run for a row the user is still typing in, with the grid
    // following as it would for any post.
    sheet.CheckBrowseMode();
    std::vector<calc::SheetRow> rows;
    rows.reserve(static_cast<std::size_t>(sheet.RecordCount()));
    // Kept for the whole walk and released when the function returns.
    calc::ViewSuspension view(sheet);
    for (sheet.First(); !sheet.Eof(); sheet.Next())
        rows.push_back(sheet.Row(sheet.RecNo()));
    return rows;
}

SheetContents ContentsOf(model::MainFormModel& model) {
    SheetContents contents;
    // The rows are read first, so the totals below are taken after SheetRows has posted an edited
    // row.
    contents.rows = SheetRows(model.Sheet());
    contents.costTotal = model.CostTotal();
    contents.weightTotal = model.WeightTotal();
    // A quote is set only when its header is present. Otherwise `works` keeps its default value,
    // so no works are printed.
    if (model.Quote() && model.Quote()->header.present) {
        contents.quote = model.Quote()->header;
        contents.works = model.Works();
    }
    return contents;
}

MaterialsPage MaterialsPageOf(model::MainFormModel& model, const PageGeometry& geometry) {
    const SheetContents contents = ContentsOf(model);
    // A quote prints its estimate; a calculation without one, the materials page.
    if (contents.quote)
        return {BuildEstimatePages(contents, BookWorkshopDetails(), model.DecimalSeparator(), geometry),
                DocumentTitle(contents.quote)};
    return {BuildMaterialsPages(contents, model.DecimalSeparator(), geometry), DocumentTitle(contents.quote)};
}

FoundText FindText(const PreparedPages& pages, const QString& text, FoundText after) {
    // An empty search text, or pages with no boxes, return the default FoundText, whose page is
    // -1.
    if (text.isEmpty())
        return {};
    // Box positions in reading order; the search starts right after `after` and wraps round once.
    std::vector<FoundText> order;
    for (std::size_t p = 0; p < pages.size(); ++p)
        for (std::size_t b = 0; b < pages[p].boxes.size(); ++b)
            order.push_back({static_cast<int>(p), static_cast<int>(b)});
    if (order.empty())
        return {};
    std::size_t start = 0;
    // `after` is searched in the list, and the last match sets the start. The default {-1, -1}
    // matches no box, so the search starts at the first box.
    for (std::size_t i = 0; i < order.size(); ++i)
        if (order[i] == after)
            start = i + 1;
    // Each box is tried once, and `after` itself comes last: with three boxes and `after` at index
    // 1, the order is 2, 0, 1.
    for (std::size_t n = 0; n < order.size(); ++n) {
        const FoundText& at = order[(start + n) % order.size()];
        const TextBox& box = pages[static_cast<std::size_t>(at.page)].boxes[static_cast<std::size_t>(at.box)];
        if (box.text.contains(text, Qt::CaseInsensitive))
            return at;
    }
    return {};
}

} // namespace print
