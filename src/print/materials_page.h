#pragma once
// The printed materials page as prepared pages: the layout step that turns the rows of the calculation
// sheet into positioned text boxes, page by page. Nothing here draws; page_renderer.h draws what this
// step produced, on paper, in a PDF file or in the preview.
//
// Every place and size is in the grid unit of the page template, 1/91.626 inch, measured from the
// paper's top left corner.

#include <QImage>
#include <QString>

#include <optional>
#include <vector>

#include "calc/sheet.h"
#include "calc/works.h"
#include "model/main_form_model.h"
#include "storage/quote_file.h"

class QLocale;

namespace print {

// Grid units per inch.
inline constexpr double kUnitsPerInch = 91.626;
inline constexpr double kUnitsPerMm = kUnitsPerInch / 25.4;

// A4 portrait.
inline constexpr double kA4WidthUnits = 210.0 * kUnitsPerMm;
inline constexpr double kA4HeightUnits = 297.0 * kUnitsPerMm;

// The top margin the flow starts at, and the distance kept free at the bottom. The page is the same on
// every device: a printer's own unprintable margins do not move it.
inline constexpr double kDefaultMarginUnits = 18;

// Band heights and the height of every text box.
inline constexpr double kTitleBandHeight = 40;   // ReportTitle1
inline constexpr double kCaptionBandHeight = 32; // Band1
inline constexpr double kRowBandHeight = 20;     // Band2
inline constexpr double kSummaryBandHeight = 32; // ReportSummary1
inline constexpr double kBoxHeight = 20;

// Inner gap of every box between its edges and its text, and the extra space between wrapped lines.
inline constexpr double kBoxGapLeft = 2;
inline constexpr double kBoxGapTop = 1;
inline constexpr double kExtraLineSpacing = 2;

// The template's font family; the renderer substitutes what is installed.
inline const QString kTemplateFontFamily = QStringLiteral("Times New Roman");

struct BoxFont {
    QString family = kTemplateFontFamily;
    int pointSize = 10;
    bool bold = false;
    bool operator==(const BoxFont&) const = default;
};

struct TextBox {
    QString name; // the template's box name: "Memo11", "Memo2", ...
    double x = 0;
    double y = 0;
    double width = 0;
    double height = kBoxHeight;
    BoxFont font;
    QString text;
    bool alignRight = false; // each line ends at the box's right edge (sums in a column)
    bool operator==(const TextBox&) const = default;
};

// A thin straight line: a table's rule, a line to sign on.
struct PageRule {
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
    bool operator==(const PageRule&) const = default;
};

// A picture drawn scaled into its place (a workshop's logo).
struct PageImage {
    QString name;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    QImage image;
};

struct PreparedPage {
    double width = kA4WidthUnits;
    double height = kA4HeightUnits;
    std::vector<TextBox> boxes; // in the order they were printed
    std::vector<PageRule> rules;
    std::vector<PageImage> images;
};

using PreparedPages = std::vector<PreparedPage>;

// Where the flow of bands may run on a page.
struct PageGeometry {
    double width = kA4WidthUnits;
    double height = kA4HeightUnits;
    double topMargin = kDefaultMarginUnits;    // the flow starts here
    double bottomMargin = kDefaultMarginUnits; // bands must end above height - bottomMargin

    double PrintableBottom() const { return height - bottomMargin; }
};

// Texts of the page.
QString TitleText();
// A row field that may be empty: 0 when empty, else the shortest decimal form. A number that is not
// finite (an overflowing sum) is left blank rather than printed as INF or NaN.
QString RowNumberText(const std::optional<double>& value, char decimalSeparator);
// Totals: the cost as 0.00, the mass as 0.000; blank when not finite.
QString CostTotalText(double total, char decimalSeparator);
QString WeightTotalText(double total, char decimalSeparator);

// What the page shows: the sheet's rows, and the totals as the window's model has them; for a saved
// quote, its header too.
struct SheetContents {
    std::vector<calc::SheetRow> rows;
    double costTotal = 0;   // the sum of the rows' Summa
    double weightTotal = 0; // the mass of all that the inputs add
    std::optional<storage::QuoteHeader> quote;
    // A quote's works and discount (printed only for a quote, only when not empty).
    calc::QuoteWorks works;
};

// The band a quote's page has under the totals: its number and date, its customer and car.
inline constexpr double kQuoteBandHeight = 48;
QString QuoteNumberText(const storage::QuoteHeader& quote);
QString QuoteCustomerText(const storage::QuoteHeader& quote);
// The document's title: the page's title line, or for a quote its number, customer and car.
QString DocumentTitle(const std::optional<storage::QuoteHeader>& quote);

// A quote's works under its band: a caption band with the works' columns, a row band per work, then
// one band with the lines of the totals (materials, works, the discount, «Итого к оплате»).
inline constexpr double kWorksGap = 12; // between the quote's band and the works' captions
inline constexpr double kWorksTotalsGap = 8;
inline constexpr double kWorksTotalsLineHeight = 20;
inline constexpr double kToPayLineHeight = 24;
// "Скидка 10 % на материалы и работы".
QString DiscountText(const calc::Discount& discount, char decimalSeparator);

// Builds the pages for the rows in their order: the title line and the title space on the first page,
// the column captions at the top of every page, one row band per row and the totals after the last;
// for a quote, its band under the totals, and for a quote with works or a discount, the works and the
// totals to pay under that. Bands run onto the next page when they do not fit above its bottom; a page
// the works run onto has the works' captions at its top.
PreparedPages BuildMaterialsPages(const SheetContents& contents, char decimalSeparator,
                                  const PageGeometry& geometry = {});

// The sheet's rows as the report reads them: a row still in edit is posted first, then the sheet is
// walked with its own cursor from the first row to the end, which leaves the last row current.
std::vector<calc::SheetRow> SheetRows(calc::DsMaterial& sheet);
// The model's sheet read so, with the model's totals (taken after the posting).
SheetContents ContentsOf(model::MainFormModel& model);

// What the model prints, as the preview, the PDFs and the headless command show it: for a quote its
// estimate (estimate_page.h, with the details of the book's workshop), otherwise the materials page;
// its pages and the document's title.
struct MaterialsPage {
    PreparedPages pages;
    QString title;
};
MaterialsPage MaterialsPageOf(model::MainFormModel& model, const PageGeometry& geometry = {});

// Where a text was found in prepared pages.
struct FoundText {
    int page = -1;
    int box = -1;
    bool operator==(const FoundText&) const = default;
};

// The first box after `after` (in page and box order, wrapping round to the start) whose text contains
// `text`, ignoring case; page -1 when no box does. Start with the default `after` to search from the
// first box.
FoundText FindText(const PreparedPages& pages, const QString& text, FoundText after = {});

} // namespace print
