// raschet-sheet [--csv | --json] [--pdf FILE] [FILE | --settings FILE]
// raschet-sheet --pdf-dir DIR FILE...
// raschet-sheet --export-prices FILE.csv
// raschet-sheet --import-prices FILE.csv|FILE.xlsx [--skip-bad-lines] [--price-per m2|sheet] [--sheet SHEET]
//
// Prints the calculation sheet for the stored inputs as the calculation window computes it after
// opening: the saved values are restored into the window's model and the opening tick is run. Without
// a file the user's own stored state is read, with the shop's price list of the quote book's folder
// when that is in use (model/shop_lists.h), as the window opens with it. A file, named as an argument or with
// --settings, is a settings file or a quote: a settings file is read as the user's own state would be, a
// quote (a file with a [Quote] header) is shown as the window opens it, with its own prices as quoted. The
// sheet goes to standard output as CSV (without an output option, or with --csv) or JSON (--json; for a quote
// with its header as the object "quote", and for a quote with works or a discount with "works",
// "discount" and "totals" too; the CSV stays the sheet's); --pdf writes the printed materials page of that
// sheet as an A4 PDF to FILE ("-" for standard output) and, alone, prints no text. A quote's PDF has the
// quote's band and title, as the window's PDF of it. The texts write numbers with a point whatever the
// locale; the PDF shows the user's decimal separator, as the preview does.
//
// --pdf-dir writes one PDF per file into the folder DIR, which must exist, each named after its file
// (the name without its last suffix, plus ".pdf"), written aside and renamed. Several files are taken
// only so. Before anything is written the names are checked: two files whose PDFs would have the same
// name (letter case aside, as on a memory stick), or a PDF that would replace one of the files, refuse
// the whole run. A file that fails is reported on stderr with its name and the others are still
// written; the exit code is then that of the first file that failed.
//
// --export-prices and --import-prices work on the shop's price list, in the quote book's folder when
// that is in use, else in the user's own stored state (tools/price_commands.h).
//
// Exit codes: 0 done; 1 a stored dimension is no number; 2 a bad option, an unreadable or damaged file
// (a quote of a newer format too), a named file that holds no stored value, or a PDF or price list that
// cannot be written; 3 standard output cannot be written; 4 a price list that cannot be used as it is
// (nothing applied).

#include <QBuffer>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QTranslator>

#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "calc/number_format.h"
#include "calc/works.h"
#include "model/main_form_model.h"
#include "model/quote_check.h"
#include "model/sheet_text.h"
#include "model/shop_lists.h"
#include "model/stored_properties.h"
#include "prices/decimal_separator.h"
#include "print/materials_page.h"
#include "print/page_renderer.h"
#include "storage/form_storage.h"
#include "storage/quote_file.h"
#include "tools/command_output.h"
#include "tools/price_commands.h"
#include "tools/sheet_platform.h"
#include "version/file_version.h"

namespace {

using tools::kExitConversion;
using tools::kExitDone;
using tools::kExitOutput;
using tools::kExitUsage;
using tools::Say;
using tools::UsageError;
using tools::WriteStandardOutput;

const char* const kStandardOutputName = "-";
const char* const kUsage =
    "Использование: raschet-sheet [--csv | --json] [--pdf ФАЙЛ] [ФАЙЛ | --settings ФАЙЛ]\n"
    "               raschet-sheet --pdf-dir ПАПКА ФАЙЛ...\n"
    "               raschet-sheet --export-prices ФАЙЛ.csv\n"
    "               raschet-sheet --import-prices ФАЙЛ.csv|ФАЙЛ.xlsx [--skip-bad-lines] [--price-per "
    "m2|sheet]\n"
    "                             [--sheet ЛИСТ]";

// The command line parser's own texts in Russian, as the rest of the command speaks.
class CommandLineTexts : public QTranslator {
  public:
    QString translate(const char* context, const char* sourceText, const char* = nullptr,
                      int = -1) const override {
        if (std::strcmp(context, "QCommandLineParser") != 0)
            return {};
        static const struct {
            const char* source;
            const char* russian;
        } kTexts[] = {
            {"Unknown option '%1'.", "неизвестный параметр '%1'"},
            {"Unknown options: %1.", "неизвестные параметры: %1"},
            // The options that take a value take a file name, all but --pdf-dir (see main).
            {"Missing value after '%1'.", "после %1 нужно имя файла"},
            {"Unexpected value after '%1'.", "у параметра %1 не бывает значения"},
            {"Options:", "Параметры:"},
            {"Arguments:", "Аргументы:"},
        };
        for (const auto& text : kTexts)
            if (std::strcmp(sourceText, text.source) == 0)
                return QString::fromUtf8(text.russian);
        return {};
    }
    bool isEmpty() const override { return false; }
};

// False when the file holds nothing but blanks.
bool HasContent(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(64 * 1024);
        if (chunk.isEmpty())
            break;
        if (!chunk.trimmed().isEmpty())
            return true;
    }
    return false;
}

// Whether a file that could be read holds neither a quote's header nor a stored value.
bool HoldsNothingStored(const QString& fileName) {
    try {
        const storage::FormStorage stored(fileName);
        return stored.Restore().empty() && stored.Section(QStringLiteral("Quote")).isEmpty();
    } catch (const storage::StorageError&) {
        return false;
    }
}

// One file to show: named as an argument or with --settings (which names a settings file in the
// messages, as it always did).
struct Input {
    QString file;
    bool namedBySettings = false;
};

// The stored values of a named file, with its quote header when it is a quote. The file must be
// readable and hold a quote header or at least one stored value (an empty one stands for nothing
// stored yet). Nothing is ever written or moved here.
std::optional<storage::Quote> ReadNamed(const Input& input,
                                        const std::function<void(const QString&)>& report) {
    const QString what = input.namedBySettings ? QStringLiteral("файл настроек") : QStringLiteral("файл");
    const QFileInfo info(input.file);
    if (!info.exists() || !info.isFile() || !info.isReadable()) {
        report(QStringLiteral("не удается прочитать %1 '%2'").arg(what, input.file));
        return std::nullopt;
    }
    try {
        storage::Quote quote;
        try {
            quote = storage::ReadQuote(input.file);
        } catch (const storage::StorageError& e) {
            // A file with neither a quote header nor a stored value is no quote; as a settings file it
            // is an empty sheet when blank, and refused below otherwise. Every other fault stands.
            if (e.Fault() != storage::StorageFault::Damaged || !HoldsNothingStored(input.file))
                throw;
        }
        if (!quote.header.present && !model::HoldsAStoredProperty(quote.values) && HasContent(input.file)) {
            report(
                QStringLiteral("в %1 '%2' нет ни одного сохраненного значения (ожидаются ключи "
                               "программы, например EdRoofL.Text, в секции [General])")
                    .arg(input.namedBySettings ? QStringLiteral("файле настроек") : QStringLiteral("файле"),
                         input.file));
            return std::nullopt;
        }
        // A quote whose recorded totals its values do not give was changed outside the program or is
        // damaged inside its values: nothing of it is printed as if it were sound.
        if (const std::optional<QString> differs = model::QuoteTotalsDiffer(quote)) {
            report(QStringLiteral("расчет '%1' изменен вне программы или поврежден: %2")
                       .arg(input.file, *differs));
            return std::nullopt;
        }
        return quote;
    } catch (const storage::StorageError& e) {
        report(QString::fromStdString(e.what()));
        return std::nullopt;
    }
}

// The user's own stored values: they may be missing or hold nothing, as on the first run. With the
// quote book in use, the prices are the shop's of the book's folder, as the window opens with them.
std::optional<storage::Quote> ReadOwn() {
    try {
        storage::FormStorage seat;
        storage::Quote own{{}, seat.Restore()};
        const model::ShopLists lists(storage::QuoteBookFolder(), seat);
        if (lists.InBook())
            if (const std::optional<std::string> list = lists.PriceList())
                own.values[model::kPriceListProperty] = *list;
        return own;
    } catch (const storage::StorageError& e) {
        Say(QString::fromStdString(e.what()));
        return std::nullopt;
    }
}

// The quote's header in the JSON, under the keys of the file's [Quote] section; the date as ISO 8601
// (null when the file holds none), the totals as the quote saved them.
QJsonObject QuoteJson(const storage::QuoteHeader& header) {
    return QJsonObject{
        {QStringLiteral("FormatVersion"), header.formatVersion},
        {QStringLiteral("Number"), header.number},
        {QStringLiteral("Date"), header.date.isValid() ? QJsonValue(header.date.toString(Qt::ISODate))
                                                       : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("Customer"), header.customer},
        {QStringLiteral("Phone"), header.phone},
        {QStringLiteral("Car"), header.car},
        {QStringLiteral("Plate"), header.plate},
        {QStringLiteral("Note"), header.note},
        {QStringLiteral("TotalCost"), header.totalCost},
        {QStringLiteral("TotalWeight"), header.totalWeight},
    };
}

QString SumText(double sum) {
    return QString::fromStdString(calc::FormatFixed(sum, calc::kSumDecimals));
}

// The number as the file holds it, in its shortest form.
QJsonValue WorksNumber(double value) {
    return calc::ParseNumber(calc::FormatGeneral(value, '.'), '.').value_or(value);
}

// The sheet's JSON; for a quote, with the quote's header as "quote"; for a quote with works or a
// discount, the works lines as "works" (each with its sum), the discount as "discount" and the totals
// as "totals", the sums as texts with two decimals as the sheet's StSumma.
QByteArray JsonText(const model::MainFormModel& model) {
    if (!model.Quote() || !model.Quote()->header.present)
        return model::SheetJson(model.State());
    const storage::QuoteHeader& header = model.Quote()->header;
    QJsonObject quote = QuoteJson(header);
    QJsonObject more{{QStringLiteral("quote"), quote}};
    const calc::QuoteWorks& works = model.Works();
    if (!works.Empty()) {
        quote.insert(QStringLiteral("TotalWorks"), header.totalWorks);
        quote.insert(QStringLiteral("TotalDiscount"), header.totalDiscount);
        quote.insert(QStringLiteral("TotalToPay"), header.totalToPay);
        more.insert(QStringLiteral("quote"), quote);
        QJsonArray lines;
        for (const calc::WorkLine& line : works.lines)
            lines.append(QJsonObject{{QStringLiteral("Name"), QString::fromStdString(line.name)},
                                     {QStringLiteral("Unit"), QString::fromStdString(line.unit)},
                                     {QStringLiteral("Quantity"), WorksNumber(line.quantity)},
                                     {QStringLiteral("Price"), WorksNumber(line.price)},
                                     {QStringLiteral("Sum"), SumText(calc::LineSum(line))}});
        more.insert(QStringLiteral("works"), lines);
        more.insert(QStringLiteral("discount"),
                    QJsonObject{{QStringLiteral("Percent"), WorksNumber(works.discount.percent)},
                                {QStringLiteral("Base"),
                                 QString::fromLatin1(calc::DiscountBaseName(works.discount.base))}});
        const calc::QuoteTotals totals = model.Totals();
        more.insert(QStringLiteral("totals"),
                    QJsonObject{{QStringLiteral("Materials"), SumText(totals.materials)},
                                {QStringLiteral("Works"), SumText(totals.works)},
                                {QStringLiteral("Discount"), SumText(totals.discount)},
                                {QStringLiteral("ToPay"), SumText(totals.toPay)}});
    }
    return model::SheetJson(model.State(), more);
}

// The PDF's name in --pdf-dir: the file's name without its last suffix, plus ".pdf".
QString PdfName(const QString& file) {
    QString name = QFileInfo(file).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    return name + QStringLiteral(".pdf");
}

// What to make of each file.
struct Outputs {
    std::optional<QString> pdfFile; // --pdf
    QString pdfDir;                 // --pdf-dir
    bool text = false;
    bool json = false;
};

// Shows one file (the user's own stored state without one): reads it, opens it in a model of its own
// as the window would, and writes what was asked. Returns the exit code. Among several files each
// message starts with the file's name (`named`).
int Show(const std::optional<Input>& input, const Outputs& outputs, bool named = false) {
    const auto report = [&](const QString& message) {
        Say(named ? QStringLiteral("%1: %2").arg(input->file, message) : message);
    };
    const std::optional<storage::Quote> stored = input ? ReadNamed(*input, report) : ReadOwn();
    if (!stored)
        return kExitUsage;

    model::MainFormModel model(prices::UserDecimalSeparator());
    try {
        if (stored->header.present) {
            model.OpenOnlyQuote(input->file, *stored);
        } else {
            model.RestoreStoredValues(stored->values);
            model.FinishOpening();
        }
    } catch (const calc::ConversionError& e) {
        if (named)
            report(QString::fromUtf8(e.what()));
        else
            std::fprintf(stderr, "%s\n", e.what());
        return kExitConversion;
    }

    if (outputs.pdfFile || !outputs.pdfDir.isEmpty()) {
        const auto [pages, title] = print::MaterialsPageOf(model);
        QString error;
        if (!outputs.pdfDir.isEmpty()) {
            if (!print::WritePreparedPagesPdf(pages, QDir(outputs.pdfDir).filePath(PdfName(input->file)),
                                              &error, title, print::PdfLinks::Replace)) {
                report(error);
                return kExitUsage;
            }
        } else if (*outputs.pdfFile == QLatin1String(kStandardOutputName)) {
            QBuffer document;
            document.open(QIODevice::WriteOnly);
            if (!print::WritePreparedPagesPdf(pages, document, &error, title)) {
                report(error);
                return kExitUsage;
            }
            if (!WriteStandardOutput(document.data()))
                return kExitOutput;
        } else if (!print::WritePreparedPagesPdf(pages, *outputs.pdfFile, &error, title)) {
            report(error);
            return kExitUsage;
        }
    }

    if (outputs.text && !WriteStandardOutput(outputs.json ? JsonText(model) : model::SheetCsv(model.State())))
        return kExitOutput;
    return kExitDone;
}

// Checks --pdf-dir before anything is written: the folder exists, no two files give the same PDF name
// and no PDF would replace one of the files. A message for the user when the run cannot go on.
std::optional<QString> PdfDirProblem(const QString& dir, const std::vector<Input>& inputs) {
    const QFileInfo folder(dir);
    if (!folder.exists())
        return QStringLiteral("папки '%1' нет (создайте ее: PDF пишутся только в существующую папку)")
            .arg(dir);
    if (!folder.isDir())
        return QStringLiteral("'%1' - не папка").arg(dir);
    QHash<QString, QString> byPath; // each file that exists, by its canonical path
    for (const Input& input : inputs)
        if (const QString path = QFileInfo(input.file).canonicalFilePath(); !path.isEmpty())
            byPath.insert(path, input.file);
    QHash<QString, QString> byName; // the PDF's name, letter case aside -> its file
    for (const Input& input : inputs) {
        const QString name = PdfName(input.file);
        const QString key = name.toCaseFolded();
        if (const auto it = byName.constFind(key); it != byName.cend())
            return QStringLiteral("у файлов '%1' и '%2' PDF с одним именем '%3': ничего не записано")
                .arg(*it, input.file, name);
        byName.insert(key, input.file);
        // The name's own entry: a link there is replaced, never written through.
        const QString target = QFileInfo(QDir(folder.canonicalFilePath()).filePath(name)).absoluteFilePath();
        if (const auto replaced = byPath.constFind(target); !target.isEmpty() && replaced != byPath.cend())
            return QStringLiteral("PDF для '%1' заменил бы файл '%2': ничего не записано")
                .arg(input.file, *replaced);
    }
    return std::nullopt;
}

// The command line: every option, with the texts of --help.
struct CommandLine {
    QCommandLineParser parser;
    const QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Показать эту справку.")};
    const QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Показать версию программы.")};
    const QCommandLineOption settings{
        QStringLiteral("settings"),
        QStringLiteral("Читать сохраненные значения из файла (INI-файл в формате программы), как из "
                       "файла, названного аргументом."),
        QStringLiteral("файл")};
    const QCommandLineOption csv{QStringLiteral("csv"), QStringLiteral("Вывести лист в формате CSV.")};
    const QCommandLineOption json{QStringLiteral("json"), QStringLiteral("Вывести лист в формате JSON.")};
    const QCommandLineOption pdf{QStringLiteral("pdf"),
                                 QStringLiteral("Записать печатную спецификацию (PDF, A4) в файл; \"-\" - в "
                                                "стандартный вывод. Текст листа выводится только вместе с "
                                                "--csv или --json."),
                                 QStringLiteral("файл")};
    const QCommandLineOption pdfDir{
        QStringLiteral("pdf-dir"),
        QStringLiteral("Записать PDF каждого файла в существующую папку под именем "
                       "файла с расширением .pdf."),
        QStringLiteral("папка")};
    const QCommandLineOption exportPrices{
        QStringLiteral("export-prices"),
        QStringLiteral("Записать прайс-лист (цены, с которых начинаются новые расчеты) в файл CSV; \"-\" - "
                       "в стандартный вывод."),
        QStringLiteral("файл")};
    const QCommandLineOption importPrices{
        QStringLiteral("import-prices"),
        QStringLiteral("Проверить прайс-лист в файле CSV и применить его к сохраненным ценам."),
        QStringLiteral("файл")};
    const QCommandLineOption skipBadLines{
        QStringLiteral("skip-bad-lines"),
        QStringLiteral("С --import-prices: пропустить строки, которые нельзя использовать, и применить "
                       "остальные.")};
    const QCommandLineOption pricePer{
        QStringLiteral("price-per"),
        QStringLiteral("С --import-prices: цена в единственном столбце цен без уточнения («Цена») - за м2 "
                       "(m2) или за лист (sheet)."),
        QStringLiteral("m2|sheet")};
    const QCommandLineOption sheet{
        QStringLiteral("sheet"),
        QStringLiteral(
            "С --import-prices: лист книги Excel (.xlsx) - имя или номер с 1 (без него - первый)."),
        QStringLiteral("лист")};

    CommandLine();
};

CommandLine::CommandLine() {
    parser.setApplicationDescription(QStringLiteral(
        "Выводит лист расчета материалов для сохраненных значений так, как его считает окно расчета\n"
        "после открытия. Файл - файл настроек или расчет (.raschet); расчет показывается с его\n"
        "собственными ценами, как при открытии в окне. Без файла читаются сохраненные значения\n"
        "пользователя (%1). Без параметров\n"
        "вывода лист выводится в формате CSV. Числа в CSV и JSON пишутся с точкой при любом языке\n"
        "системы; в JSON расчета его заголовок - объект \"quote\", а у расчета с работами или скидкой\n"
        "еще \"works\", \"discount\" и \"totals\" (итого к оплате).\n"
        "\n"
        "Несколько файлов выводятся только в PDF: с --pdf-dir ПАПКА для каждого файла пишется\n"
        "ПАПКА/<имя файла без расширения>.pdf. Папка должна существовать. Если у двух файлов PDF\n"
        "получается с одним именем, не записывается ничего. Файл с ошибкой называется в сообщении,\n"
        "остальные файлы все равно выводятся; код выхода - код первого файла с ошибкой.\n"
        "\n"
        "Прайс-лист - цены, с которых начинаются новые расчеты, общие для всех рабочих мест журнала:\n"
        "файл .raschet-shop в папке журнала расчетов, когда она есть, иначе сохраненные значения\n"
        "пользователя. Импорт записывает его сразу; открытое окно расчета его не отменяет.\n"
        "--export-prices пишет его в CSV: заголовок и по строке на материал (наименование, размер,\n"
        "цена за м2, цена за лист; пустая ячейка - нет цены), с разделителями, как их пишет таблица\n"
        "при настройках чисел пользователя. --import-prices читает такой файл (разделители ';' или ',',\n"
        "десятичная запятая или точка, UTF-8 или Windows-1251): столбцы - по их названиям в строке\n"
        "заголовка в любом порядке (наименование, размер, цена за м2, цена за лист; другие не\n"
        "используются); единственный столбец «Цена» - с --price-per m2 или sheet. Материалы находятся\n"
        "по наименованию и размеру, цены применяются; материалы, которых нет в файле, сохраняют свои цены. "
        "Строка с обеими\n"
        "ценами - цена за лист. Если хоть одну строку нельзя использовать, не применяется ничего\n"
        "(с --skip-bad-lines такие строки пропускаются). Изменения выводятся в стандартный вывод.\n"
        "\n"
        "Коды выхода: 0 - готово; 1 - сохраненный размер не число; 2 - неверный параметр, файл\n"
        "не читается, поврежден, создан более новой версией программы или не содержит\n"
        "сохраненных значений, PDF или прайс-лист не удается записать; 3 - не удается записать\n"
        "в стандартный вывод; 4 - прайс-лист нельзя использовать как есть, цены не изменены."));
    // Where the user's own values are kept differs between Linux and Windows.
    parser.setApplicationDescription(parser.applicationDescription().arg(tools::UserStateLocation()));
    parser.addOptions({help, version, settings, csv, json, pdf, pdfDir, exportPrices, importPrices,
                       skipBadLines, pricePer, sheet});
    parser.addPositionalArgument(
        QStringLiteral("файл"),
        QStringLiteral("Файл настроек или расчет (.raschet); несколько - с --pdf-dir."),
        QStringLiteral("[файл...]"));
}

int ShowHelp(const QCommandLineParser& parser) {
    // The parser's first line names the program by the path it was started with.
    QString help = parser.helpText();
    help.replace(0, help.indexOf(QLatin1Char('\n')), QString::fromUtf8(kUsage));
    return WriteStandardOutput(help.toUtf8()) ? kExitDone : kExitOutput;
}

// The version of the record written into this program file, read as the calculation window reads it
// for its caption: "1.2.2.4"; "0.0.0.0" when the file carries none.
QString ProgramVersion() {
    quint16 major = 0, minor = 0, release = 0, build = 0;
    ReadFileVersion(QCoreApplication::applicationFilePath(), major, minor, release, build);
    return QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(release).arg(build);
}

int ShowVersion() {
    return WriteStandardOutput(QStringLiteral("raschet-sheet %1\n").arg(ProgramVersion()).toUtf8())
               ? kExitDone
               : kExitOutput;
}

// --export-prices or --import-prices: alone, on the user's own stored state.
int RunPriceCommand(const CommandLine& cl) {
    const QCommandLineParser& parser = cl.parser;
    if (parser.isSet(cl.exportPrices) && parser.isSet(cl.importPrices))
        return UsageError(QStringLiteral("прайс-лист либо выводится (--export-prices), либо загружается "
                                         "(--import-prices)"));
    const QCommandLineOption& option = parser.isSet(cl.exportPrices) ? cl.exportPrices : cl.importPrices;
    const QString name = QStringLiteral("--") + option.names().constFirst();
    for (const QCommandLineOption* other : {&cl.settings, &cl.csv, &cl.json, &cl.pdf, &cl.pdfDir})
        if (parser.isSet(*other))
            return UsageError(
                QStringLiteral("%1 не сочетается с --%2").arg(name, other->names().constFirst()));
    if (!parser.positionalArguments().isEmpty())
        return UsageError(
            QStringLiteral("лишний аргумент '%1': %2 работает с сохраненными ценами пользователя")
                .arg(parser.positionalArguments().constFirst(), name));
    const QString file = parser.value(option);
    if (file.isEmpty())
        return UsageError(QStringLiteral("после %1 нужно имя файла").arg(name));
    if (parser.isSet(cl.exportPrices)) {
        if (parser.isSet(cl.skipBadLines))
            return UsageError(QStringLiteral("--skip-bad-lines бывает только с --import-prices"));
        if (parser.isSet(cl.pricePer))
            return UsageError(QStringLiteral("--price-per бывает только с --import-prices"));
        if (parser.isSet(cl.sheet))
            return UsageError(QStringLiteral("--sheet бывает только с --import-prices"));
        return tools::ExportPrices(file);
    }
    std::optional<prices::PriceKind> pricePer;
    if (parser.isSet(cl.pricePer)) {
        const QString kind = parser.value(cl.pricePer);
        if (kind == QLatin1String("m2"))
            pricePer = prices::PriceKind::PerM2;
        else if (kind == QLatin1String("sheet"))
            pricePer = prices::PriceKind::PerSheet;
        else
            return UsageError(
                QStringLiteral("--price-per: m2 (за м2) или sheet (за лист), а не '%1'").arg(kind));
    }
    if (parser.isSet(cl.sheet) && parser.value(cl.sheet).isEmpty())
        return UsageError(QStringLiteral("после --sheet нужно имя или номер листа"));
    return tools::ImportPrices(file, parser.isSet(cl.skipBadLines), pricePer, parser.value(cl.sheet));
}

// The files to show, from --settings and the arguments; an exit code when they are refused.
std::optional<int> TakeInputs(const CommandLine& cl, std::vector<Input>& inputs) {
    const QCommandLineParser& parser = cl.parser;
    if (parser.isSet(cl.settings)) {
        const QString settingsFile = parser.value(cl.settings);
        if (settingsFile.isEmpty())
            return UsageError(QStringLiteral("после --settings нужно имя файла"));
        if (!parser.positionalArguments().isEmpty())
            return UsageError(QStringLiteral("лишний аргумент '%1': файл уже назван в --settings")
                                  .arg(parser.positionalArguments().constFirst()));
        inputs.push_back({settingsFile, true});
    }
    for (const QString& file : parser.positionalArguments()) {
        if (file.isEmpty())
            return UsageError(QStringLiteral("пустое имя файла"));
        inputs.push_back({file, false});
    }
    return std::nullopt;
}

// What to make of the files; an exit code when the options do not go together.
std::optional<int> TakeOutputs(const CommandLine& cl, const std::vector<Input>& inputs, Outputs& outputs) {
    const QCommandLineParser& parser = cl.parser;
    if (parser.isSet(cl.csv) && parser.isSet(cl.json))
        return UsageError(QStringLiteral("лист выводится в одном формате: --csv или --json"));
    if (parser.isSet(cl.skipBadLines))
        return UsageError(QStringLiteral("--skip-bad-lines бывает только с --import-prices"));
    if (parser.isSet(cl.pricePer))
        return UsageError(QStringLiteral("--price-per бывает только с --import-prices"));
    if (parser.isSet(cl.sheet))
        return UsageError(QStringLiteral("--sheet бывает только с --import-prices"));
    if (parser.isSet(cl.pdf)) {
        outputs.pdfFile = parser.value(cl.pdf);
        if (outputs.pdfFile->isEmpty())
            return UsageError(QStringLiteral("после --pdf нужно имя файла"));
    }
    if (parser.isSet(cl.pdfDir)) {
        outputs.pdfDir = parser.value(cl.pdfDir);
        if (outputs.pdfDir.isEmpty())
            return UsageError(QStringLiteral("после --pdf-dir нужно имя папки"));
        if (outputs.pdfFile)
            return UsageError(QStringLiteral("PDF пишется либо в файл (--pdf), либо в папку (--pdf-dir)"));
        if (inputs.empty())
            return UsageError(QStringLiteral("для --pdf-dir нужны файлы: PDF называются по их именам"));
    }
    outputs.json = parser.isSet(cl.json);
    outputs.text = (!outputs.pdfFile && outputs.pdfDir.isEmpty()) || outputs.json || parser.isSet(cl.csv);
    if (outputs.text && outputs.pdfFile == QLatin1String(kStandardOutputName))
        return UsageError(
            QStringLiteral("в стандартный вывод идет что-то одно: PDF (--pdf -) или лист (--csv, --json)"));

    if (inputs.size() > 1) {
        if (outputs.pdfDir.isEmpty())
            return UsageError(QStringLiteral("несколько файлов выводятся только в PDF, каждый в свой: "
                                             "укажите папку (--pdf-dir ПАПКА)"));
        if (outputs.text)
            return UsageError(QStringLiteral("лист в CSV или JSON выводится для одного файла; несколько "
                                             "файлов - только в PDF (--pdf-dir)"));
    }
    if (!outputs.pdfDir.isEmpty())
        if (const std::optional<QString> problem = PdfDirProblem(outputs.pdfDir, inputs))
            return UsageError(*problem);
    return std::nullopt;
}

// The sheet of each file (of the user's own stored state without one) in the outputs asked for.
int RunSheetCommand(const CommandLine& cl) {
    std::vector<Input> inputs;
    if (const std::optional<int> refused = TakeInputs(cl, inputs))
        return *refused;
    Outputs outputs;
    if (const std::optional<int> refused = TakeOutputs(cl, inputs, outputs))
        return *refused;

    if (inputs.size() <= 1)
        return Show(inputs.empty() ? std::nullopt : std::optional<Input>(inputs.front()), outputs);
    // Each file on its own: one that fails is named and the others are still written.
    int exitCode = kExitDone;
    for (const Input& input : inputs) {
        const int code = Show(input, outputs, true);
        if (exitCode == kExitDone)
            exitCode = code;
    }
    return exitCode;
}

} // namespace

int main(int argc, char** argv) {
    // A reader that went away makes writing fail with an error, reported like any other failure.
    tools::PrepareStandardStreams();
    tools::ChooseWindowlessPlatform();
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("raschet-sheet"));
    CommandLineTexts texts;
    QCoreApplication::installTranslator(&texts);

    CommandLine cl;
    if (!cl.parser.parse(QCoreApplication::arguments())) {
        // The parser has one text for a missing value, which speaks of a file.
        return UsageError(cl.parser.errorText().replace(QStringLiteral("после --pdf-dir нужно имя файла"),
                                                        QStringLiteral("после --pdf-dir нужно имя папки")));
    }
    if (cl.parser.isSet(cl.help))
        return ShowHelp(cl.parser);
    if (cl.parser.isSet(cl.version))
        return ShowVersion();
    if (cl.parser.isSet(cl.exportPrices) || cl.parser.isSet(cl.importPrices))
        return RunPriceCommand(cl);
    return RunSheetCommand(cl);
}
