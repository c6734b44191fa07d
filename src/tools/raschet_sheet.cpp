// raschet-sheet [--settings FILE] [--csv | --json] [--pdf FILE]
//
// Prints the calculation sheet for the stored inputs as the calculation window computes it after
// opening: the saved values are restored into the window's model and the opening tick is run. Without
// --settings the user's own stored state is read. The sheet goes to standard output as CSV (without an
// output option, or with --csv) or JSON (--json); --pdf writes the printed specification of that sheet
// as an A4 PDF to FILE ("-" for standard output) and, alone, prints no text. The texts write numbers
// with a point whatever the locale; the PDF shows the user's decimal separator, as the preview does.
//
// Exit codes: 0 done; 1 a stored dimension is no number; 2 a bad option, an unreadable settings file,
// a named settings file that holds no stored value, or a PDF that cannot be written; 3 standard output
// cannot be written.

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTranslator>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "model/main_form_model.h"
#include "model/sheet_text.h"
#include "model/stored_properties.h"
#include "prices/decimal_separator.h"
#include "storage/form_storage.h"

#include <QBuffer>
#include <QGuiApplication>

#include "print/page_renderer.h"
#include "print/specification_page.h"

namespace {

constexpr int kExitDone = 0;
constexpr int kExitConversion = 1;
constexpr int kExitUsage = 2;
constexpr int kExitOutput = 3;

const char* const kStandardOutputName = "-";
const char* const kUsage = "Использование: raschet-sheet [--settings ФАЙЛ] [--csv | --json] [--pdf ФАЙЛ]";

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
            // Both options that take a value take a file name.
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

void Say(const QString& message) {
    std::fprintf(stderr, "raschet-sheet: %s\n", message.toUtf8().constData());
}

int UsageError(const QString& message) {
    Say(message);
    std::fputs("Справка: raschet-sheet --help\n", stderr);
    return kExitUsage;
}

// Everything for standard output goes through here: written and flushed at once, so that a failure (a
// full disk, a reader that went away) is seen and reported rather than lost at exit.
bool WriteStandardOutput(const QByteArray& data) {
    const auto size = static_cast<std::size_t>(data.size());
    if (std::fwrite(data.constData(), 1, size, stdout) != size || std::fflush(stdout) != 0) {
        const int error = errno;
        Say(QStringLiteral("не удается записать в стандартный вывод: %1")
                .arg(QString::fromLocal8Bit(std::strerror(error))));
        return false;
    }
    return true;
}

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

// The stored values: of the named file, or the user's own. A named file must be readable and hold at
// least one stored value (an empty one stands for nothing stored yet); the user's own may be missing or
// hold nothing, as on the first run. Nothing is ever written or moved here.
std::optional<storage::StoredValues> ReadStored(const std::optional<QString>& settingsFile) {
    try {
        if (!settingsFile)
            return storage::FormStorage().Restore();
        const QFileInfo info(*settingsFile);
        if (!info.exists() || !info.isFile() || !info.isReadable()) {
            Say(QStringLiteral("не удается прочитать файл настроек '%1'").arg(*settingsFile));
            return std::nullopt;
        }
        storage::StoredValues stored = storage::FormStorage(*settingsFile).Restore();
        if (!model::HoldsAStoredProperty(stored) && HasContent(*settingsFile)) {
            Say(QStringLiteral("в файле настроек '%1' нет ни одного сохраненного значения (ожидаются ключи "
                               "программы, например EdRoofL.Text, в секции [General])")
                    .arg(*settingsFile));
            return std::nullopt;
        }
        return stored;
    } catch (const storage::StorageError& e) {
        Say(QString::fromStdString(e.what()));
        return std::nullopt;
    }
}

} // namespace

int main(int argc, char** argv) {
    // A reader that went away makes writing fail with an error, reported like any other failure.
    std::signal(SIGPIPE, SIG_IGN);
    // The PDF writer takes its fonts from the GUI application; without a display it runs offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("raschet-sheet"));
    QCoreApplication::setApplicationVersion(QStringLiteral(RASCHET_VERSION));
    CommandLineTexts texts;
    QCoreApplication::installTranslator(&texts);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Выводит лист расчета материалов для сохраненных значений так, как его считает окно расчета\n"
        "после открытия. Без --settings читаются сохраненные значения пользователя\n"
        "($XDG_CONFIG_HOME/Brovalin.ini, обычно ~/.config/Brovalin.ini). Без параметров вывода\n"
        "лист выводится в формате CSV. Числа в CSV и JSON пишутся с точкой при любом языке системы.\n"
        "\n"
        "Коды выхода: 0 - готово; 1 - сохраненный размер не число; 2 - неверный параметр, файл\n"
        "настроек не читается или не содержит сохраненных значений, PDF не удается записать;\n"
        "3 - не удается записать в стандартный вывод."));
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Показать эту справку."));
    const QCommandLineOption versionOption({QStringLiteral("v"), QStringLiteral("version")},
                                           QStringLiteral("Показать версию программы."));
    const QCommandLineOption settingsOption(
        QStringLiteral("settings"),
        QStringLiteral("Читать сохраненные значения из файла (INI-файл в формате программы)."),
        QStringLiteral("файл"));
    const QCommandLineOption csvOption(QStringLiteral("csv"), QStringLiteral("Вывести лист в формате CSV."));
    const QCommandLineOption jsonOption(QStringLiteral("json"),
                                        QStringLiteral("Вывести лист в формате JSON."));
    const QCommandLineOption pdfOption(
        QStringLiteral("pdf"),
        QStringLiteral("Записать печатную спецификацию (PDF, A4) в файл; \"-\" - в "
                       "стандартный вывод. Текст листа выводится только вместе с "
                       "--csv или --json."),
        QStringLiteral("файл"));
    parser.addOptions({helpOption, versionOption, settingsOption, csvOption, jsonOption, pdfOption});

    if (!parser.parse(QCoreApplication::arguments()))
        return UsageError(parser.errorText());
    if (parser.isSet(helpOption)) {
        // The parser's first line names the program by the path it was started with.
        QString help = parser.helpText();
        help.replace(0, help.indexOf(QLatin1Char('\n')), QString::fromUtf8(kUsage));
        return WriteStandardOutput(help.toUtf8()) ? kExitDone : kExitOutput;
    }
    if (parser.isSet(versionOption))
        return WriteStandardOutput(
                   QStringLiteral("raschet-sheet %1\n").arg(QCoreApplication::applicationVersion()).toUtf8())
                   ? kExitDone
                   : kExitOutput;
    if (!parser.positionalArguments().isEmpty())
        return UsageError(
            QStringLiteral("лишний аргумент '%1'").arg(parser.positionalArguments().constFirst()));
    if (parser.isSet(csvOption) && parser.isSet(jsonOption))
        return UsageError(QStringLiteral("лист выводится в одном формате: --csv или --json"));

    std::optional<QString> settingsFile;
    if (parser.isSet(settingsOption)) {
        settingsFile = parser.value(settingsOption);
        if (settingsFile->isEmpty())
            return UsageError(QStringLiteral("после --settings нужно имя файла"));
    }
    std::optional<QString> pdfFile;
    if (parser.isSet(pdfOption)) {
        pdfFile = parser.value(pdfOption);
        if (pdfFile->isEmpty())
            return UsageError(QStringLiteral("после --pdf нужно имя файла"));
    }
    const bool json = parser.isSet(jsonOption);
    const bool text = !pdfFile || json || parser.isSet(csvOption);
    if (text && pdfFile == QLatin1String(kStandardOutputName))
        return UsageError(
            QStringLiteral("в стандартный вывод идет что-то одно: PDF (--pdf -) или лист (--csv, --json)"));

    const std::optional<storage::StoredValues> stored = ReadStored(settingsFile);
    if (!stored)
        return kExitUsage;

    model::MainFormModel model(prices::UserDecimalSeparator());
    model.RestoreStoredValues(*stored);
    try {
        model.FinishOpening();
    } catch (const calc::ConversionError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return kExitConversion;
    }

    if (pdfFile) {
        const print::PreparedPages pages =
            print::BuildSpecificationPages(print::ContentsOf(model), model.DecimalSeparator());
        QString error;
        if (*pdfFile == QLatin1String(kStandardOutputName)) {
            QBuffer document;
            document.open(QIODevice::WriteOnly);
            if (!print::WriteSpecificationPdf(pages, document, &error)) {
                Say(error);
                return kExitUsage;
            }
            if (!WriteStandardOutput(document.data()))
                return kExitOutput;
        } else if (!print::WriteSpecificationPdf(pages, *pdfFile, &error)) {
            Say(error);
            return kExitUsage;
        }
    }

    if (text && !WriteStandardOutput(json ? model::SheetJson(model.State()) : model::SheetCsv(model.State())))
        return kExitOutput;
    return kExitDone;
}
