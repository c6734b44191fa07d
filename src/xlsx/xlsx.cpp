/*
 * Reads and writes .xlsx workbooks held in memory, using Qt's ZIP classes and XML streams.
 * ReadSheet takes sheet names and relationship ids from xl/workbook.xml, and resolves the chosen
 * id to a sheet part through xl/_rels/workbook.xml.rels. It then loads the shared strings and
 * walks the sheet's rows and cells into Row records. Each structural failure becomes a refusal
 * text. Workbook does the reverse for one sheet: it builds five fixed XML parts through Xml,
 * linked by the id rId1, and zips them.
 */
#include "xlsx/xlsx.h"

#include <QBuffer>
#include <QHash>
#include <QLocale>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtGui/private/qzipreader_p.h>
#include <QtGui/private/qzipwriter_p.h>

#include <cmath>
#include <functional>

namespace xlsx {

namespace {

// A part larger than this once unpacked is no sheet of a price list (and may be a ZIP bomb).
constexpr qint64 kMaxPartSize = 64 * 1024 * 1024;
// A column past this one is no column of a price list («XFD» is the last a spreadsheet has).
constexpr int kMaxColumn = 16384;

// The refusal for structural failures: an unreadable archive, a missing workbook, relationship or
// sheet part, broken XML, or a workbook without sheets.
const QString kNotWorkbook = QStringLiteral(
    "файл не книга Excel (.xlsx) или поврежден: откройте его в таблице и сохраните заново (.xlsx или CSV)");

// One part of the archive; nothing when it is missing or too large.
std::optional<QByteArray> Part(const QZipReader& zip, const QString& name) {
    // The first file entry with exactly this name is taken, and its recorded size is checked
    // before fileData unpacks it; a directory entry of that name does not count.
    for (const QZipReader::FileInfo& info : zip.fileInfoList()) {
        if (info.isFile && info.filePath == name) {
            if (info.size > kMaxPartSize)
                return std::nullopt;
            return zip.fileData(name);
        }
    }
    return std::nullopt;
}

// The text of an element, its own and its children's <t> elements (a shared string may be a run of
// formatted pieces), without the phonetic readings <rPh>.
QString Text(QXmlStreamReader& xml) {
    QString text;
    // Called with the reader on the element's start tag; depth counts the elements open since
    // then, so the loop ends having consumed that element's end tag.
    int depth = 1;
    bool skipping = false;
    int skipDepth = 0;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            // Inside <rPh> nothing is collected until its own end tag, which is recognised by the
            // depth it started at.
            if (!skipping && xml.name() == QLatin1String("rPh")) {
                skipping = true;
                skipDepth = depth;
            } else if (!skipping && xml.name() == QLatin1String("t")) {
                // readElementText consumes the end tag of <t>, which the loop then never sees, so
                // depth is lowered here. Example: <si><r><t>ab</t></r><r><t>c</t></r></si> gives
                // "abc".
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
                --depth;
            }
        } else if (xml.isEndElement()) {
            if (skipping && depth == skipDepth)
                skipping = false;
            --depth;
        }
    }
    return text;
}

QStringList SharedStrings(const QByteArray& part) {
    QStringList strings;
    QXmlStreamReader xml(part);
    while (!xml.atEnd()) {
        xml.readNext();
        // One entry per <si>, in order, so a cell of type s indexes this list by its value; an
        // empty part gives an empty list.
        if (xml.isStartElement() && xml.name() == QLatin1String("si"))
            strings << Text(xml);
    }
    return strings;
}

// "C12" → 2 (columns from 0); -1 when it names no column.
int ColumnOf(QStringView reference) {
    int column = 0;
    qsizetype i = 0;
    // Letters count in bijective base 26, and reading stops at the first non-letter: "C12" gives
    // 3, so column 2, and "AA1" gives 27, so column 26. A letter outside A–Z, a value past
    // kMaxColumn (checked at each step, so it cannot overflow) or no letter at all gives -1.
    for (; i < reference.size() && reference[i].isLetter(); ++i) {
        const char16_t c = reference[i].toUpper().unicode();
        if (c < u'A' || c > u'Z')
            return -1;
        column = column * 26 + (c - u'A' + 1);
        if (column > kMaxColumn)
            return -1;
    }
    return i == 0 ? -1 : column - 1;
}

// The path in the archive of the sheet a relationship of the workbook points to.
QString SheetPath(const QByteArray& rels, const QString& id) {
    QXmlStreamReader xml(rels);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("Relationship") &&
            xml.attributes().value(QLatin1String("Id")) == id) {
            const QString target = xml.attributes().value(QLatin1String("Target")).toString();
            // A Target starting with a slash is absolute within the archive, and any other is
            // relative to xl/: "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml". When no
            // Id matches, the path is empty.
            return target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
        }
    }
    return {};
}

} // namespace

std::optional<QByteArray> ReadPart(const QByteArray& bytes, const QString& name) {
    // QBuffer needs a non-const QByteArray, hence the local one; the reader reads through the
    // buffer, which lives until the function returns.
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    const QZipReader zip(&buffer);
    return Part(zip, name);
}

bool IsZip(const QByteArray& bytes) {
    return bytes.startsWith("PK\x03\x04");
}

Sheet ReadSheet(const QByteArray& bytes, int index) {
    Sheet sheet;
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    const QZipReader zip(&buffer);
    const std::optional<QByteArray> workbook = Part(zip, QStringLiteral("xl/workbook.xml"));
    const std::optional<QByteArray> rels = Part(zip, QStringLiteral("xl/_rels/workbook.xml.rels"));
    // An archive the reader reports as damaged, or one lacking either part a workbook needs, is
    // refused.
    if (zip.status() != QZipReader::NoError || !workbook || !rels) {
        sheet.refusal = kNotWorkbook;
        return sheet;
    }
    QStringList ids;
    QXmlStreamReader book(*workbook);
    while (!book.atEnd()) {
        book.readNext();
        if (book.isStartElement() && book.name() == QLatin1String("sheet")) {
            sheet.sheets << book.attributes().value(QLatin1String("name")).toString();
            // The relationship id is the attribute named id whose namespace ends in
            // /relationships, whatever prefix the file gives it.
            for (const QXmlStreamAttribute& attribute : book.attributes())
                if (attribute.name() == QLatin1String("id") &&
                    attribute.namespaceUri().endsWith(QLatin1String("/relationships")))
                    ids << attribute.value().toString();
            // A sheet without such an attribute gets an empty id, so ids is never shorter than
            // sheets and ids[index] stays in range.
            if (ids.size() < sheet.sheets.size())
                ids << QString();
        }
    }
    if (book.hasError() || sheet.sheets.isEmpty()) {
        sheet.refusal = kNotWorkbook;
        return sheet;
    }
    if (index < 0 || index >= sheet.sheets.size()) {
        // The message counts sheets from 1: index 3 in a two-sheet book gives "в книге нет листа 4
        // (листов: 2)".
        sheet.refusal =
            QStringLiteral("в книге нет листа %1 (листов: %2)").arg(index + 1).arg(sheet.sheets.size());
        return sheet;
    }
    // Set before the part is read, so the caller also learns which sheet a later refusal concerns.
    sheet.sheet = index;
    const std::optional<QByteArray> part = Part(zip, SheetPath(*rels, ids[index]));
    if (!part) {
        sheet.refusal = kNotWorkbook;
        return sheet;
    }
    const QStringList strings =
        SharedStrings(Part(zip, QStringLiteral("xl/sharedStrings.xml")).value_or(QByteArray()));

    QXmlStreamReader xml(*part);
    Row* row = nullptr;
    // A row without a usable r (missing, not a number, or not positive) takes the number after the
    // previous row's: a row with r=3 followed by one with no r gives 3 and 4.
    int nextRow = 1;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("row")) {
            bool read = false;
            const int number = xml.attributes().value(QLatin1String("r")).toInt(&read);
            sheet.rows.push_back({read && number > 0 ? number : nextRow, {}});
            // row points at the last element and is reset after each push_back, which may move the
            // vector. Cells that come before the first <row> are skipped while row is null.
            row = &sheet.rows.back();
            nextRow = row->number + 1;
        } else if (xml.name() == QLatin1String("c") && row != nullptr) {
            const QXmlStreamAttributes attributes = xml.attributes();
            const QStringView reference = attributes.value(QLatin1String("r"));
            // A cell without r goes just past the cells so far: after a cell in C (size 3), it
            // becomes column 3, which is D.
            const int column =
                reference.isEmpty() ? static_cast<int>(row->cells.size()) : ColumnOf(reference);
            const QString type = attributes.value(QLatin1String("t")).toString();
            QString value;
            QString inlineText;
            // The cell's children: its value <v>, an inline string <is>, a formula <f> (passed over).
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isEndElement() && xml.name() == QLatin1String("c"))
                    break;
                if (!xml.isStartElement())
                    continue;
                if (xml.name() == QLatin1String("v"))
                    value = xml.readElementText();
                else if (xml.name() == QLatin1String("is"))
                    inlineText = Text(xml);
                else
                    xml.skipCurrentElement();
            }
            // A cell whose reference names no column is dropped only now, after its children are
            // consumed and the reader stands past it.
            if (column < 0)
                continue;
            QString text;
            if (type == QLatin1String("s")) {
                bool read = false;
                const int i = value.toInt(&read);
                // A non-numeric or out-of-range shared-string index gives an empty text.
                text = read && i >= 0 && i < strings.size() ? strings[i] : QString();
            } else if (type == QLatin1String("inlineStr")) {
                text = inlineText;
            } else if (type == QLatin1String("e")) {
                text = value; // "#N/A": no price, and said so where a price should stand
            } else {
                text = value; // a number, a boolean (0 or 1), a formula's text, a date
            }
            // Skipped columns are filled with empty texts: a row holding only C3 gets the cells
            // "", "" and the text. A repeated column overwrites the earlier cell.
            if (static_cast<std::size_t>(column) >= row->cells.size())
                row->cells.resize(static_cast<std::size_t>(column) + 1);
            row->cells[static_cast<std::size_t>(column)] = text;
        }
    }
    if (xml.hasError()) {
        sheet.refusal = kNotWorkbook;
        // Broken XML discards every row read so far, while sheets and sheet are kept.
        sheet.rows.clear();
    }
    return sheet;
}

namespace {

QString ColumnName(int column) {
    QString name;
    // The inverse of ColumnOf: 0 gives "A", 25 gives "Z", and 26 gives "AA" (27 → 'A', then
    // (27-1)/26 = 1 → 'A').
    for (++column; column > 0; column = (column - 1) / 26)
        name.prepend(QChar(u'A' + (column - 1) % 26));
    return name;
}

QByteArray Xml(const std::function<void(QXmlStreamWriter&)>& body) {
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.writeStartDocument(QStringLiteral("1.0"), true);
    body(xml);
    xml.writeEndDocument();
    return bytes;
}

const QString kMain = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
const QString kRelationships =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString kPackageRelationships =
    QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");

} // namespace

QByteArray Workbook(const QString& sheetName, const std::vector<std::vector<Value>>& rows,
                    const std::vector<double>& widths) {
    const QByteArray contentTypes = Xml([](QXmlStreamWriter& xml) {
        // The default content types cover every .rels and every .xml file; the workbook and the
        // sheet get their own through Override.
        xml.writeStartElement(QStringLiteral("Types"));
        xml.writeDefaultNamespace(
            QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types"));
        xml.writeEmptyElement(QStringLiteral("Default"));
        xml.writeAttribute(QStringLiteral("Extension"), QStringLiteral("rels"));
        xml.writeAttribute(QStringLiteral("ContentType"),
                           QStringLiteral("application/vnd.openxmlformats-package.relationships+xml"));
        xml.writeEmptyElement(QStringLiteral("Default"));
        xml.writeAttribute(QStringLiteral("Extension"), QStringLiteral("xml"));
        xml.writeAttribute(QStringLiteral("ContentType"), QStringLiteral("application/xml"));
        const QString parts[][2] = {
            {QStringLiteral("/xl/workbook.xml"),
             QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml")},
            {QStringLiteral("/xl/worksheets/sheet1.xml"),
             QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml")},
        };
        for (const auto& part : parts) {
            xml.writeEmptyElement(QStringLiteral("Override"));
            xml.writeAttribute(QStringLiteral("PartName"), part[0]);
            xml.writeAttribute(QStringLiteral("ContentType"), part[1]);
        }
        xml.writeEndElement();
    });
    // One relationship, always rId1. It is used for the package-to-workbook link and for the
    // workbook-to-sheet link, whose target is relative to xl/, as SheetPath resolves it.
    const auto relationships = [](const QString& type, const QString& target) {
        return Xml([&](QXmlStreamWriter& xml) {
            xml.writeStartElement(QStringLiteral("Relationships"));
            xml.writeDefaultNamespace(kPackageRelationships);
            xml.writeEmptyElement(QStringLiteral("Relationship"));
            xml.writeAttribute(QStringLiteral("Id"), QStringLiteral("rId1"));
            xml.writeAttribute(QStringLiteral("Type"), type);
            xml.writeAttribute(QStringLiteral("Target"), target);
            xml.writeEndElement();
        });
    };
    const QByteArray packageRels =
        relationships(kRelationships + QStringLiteral("/officeDocument"), QStringLiteral("xl/workbook.xml"));
    const QByteArray workbookRels =
        relationships(kRelationships + QStringLiteral("/worksheet"), QStringLiteral("worksheets/sheet1.xml"));
    const QByteArray workbook = Xml([&sheetName](QXmlStreamWriter& xml) {
        xml.writeStartElement(QStringLiteral("workbook"));
        xml.writeDefaultNamespace(kMain);
        xml.writeNamespace(kRelationships, QStringLiteral("r"));
        xml.writeStartElement(QStringLiteral("sheets"));
        xml.writeEmptyElement(QStringLiteral("sheet"));
        xml.writeAttribute(QStringLiteral("name"), sheetName);
        xml.writeAttribute(QStringLiteral("sheetId"), QStringLiteral("1"));
        // r:id in the relationships namespace, set to rId1 to match workbookRels; ReadSheet
        // recognises the id by this namespace.
        xml.writeAttribute(kRelationships, QStringLiteral("id"), QStringLiteral("rId1"));
        xml.writeEndElement();
        xml.writeEndElement();
    });
    const QByteArray worksheet = Xml([&rows, &widths](QXmlStreamWriter& xml) {
        xml.writeStartElement(QStringLiteral("worksheet"));
        xml.writeDefaultNamespace(kMain);
        if (!widths.empty()) {
            xml.writeStartElement(QStringLiteral("cols"));
            for (std::size_t c = 0; c < widths.size(); ++c) {
                xml.writeEmptyElement(QStringLiteral("col"));
                xml.writeAttribute(QStringLiteral("min"), QString::number(c + 1));
                xml.writeAttribute(QStringLiteral("max"), QString::number(c + 1));
                xml.writeAttribute(QStringLiteral("width"), QString::number(widths[c]));
                xml.writeAttribute(QStringLiteral("customWidth"), QStringLiteral("1"));
            }
            xml.writeEndElement();
        }
        xml.writeStartElement(QStringLiteral("sheetData"));
        for (std::size_t r = 0; r < rows.size(); ++r) {
            xml.writeStartElement(QStringLiteral("row"));
            // Every row is written, empty ones too, numbered consecutively from 1.
            xml.writeAttribute(QStringLiteral("r"), QString::number(r + 1));
            for (std::size_t c = 0; c < rows[r].size(); ++c) {
                const Value& value = rows[r][c];
                // An empty cell is left out; the cells after it keep their columns through their r
                // reference, so row 1's third value is still C1.
                if (std::holds_alternative<std::monostate>(value))
                    continue;
                xml.writeStartElement(QStringLiteral("c"));
                xml.writeAttribute(QStringLiteral("r"),
                                   ColumnName(static_cast<int>(c)) + QString::number(r + 1));
                if (const double* number = std::get_if<double>(&value)) {
                    xml.writeAttribute(QStringLiteral("t"), QStringLiteral("n"));
                    xml.writeTextElement(QStringLiteral("v"),
                                         QString::number(*number, 'g', QLocale::FloatingPointShortest));
                } else {
                    xml.writeAttribute(QStringLiteral("t"), QStringLiteral("inlineStr"));
                    xml.writeStartElement(QStringLiteral("is"));
                    xml.writeStartElement(QStringLiteral("t"));
                    // Keeps the leading and trailing blanks of the text.
                    xml.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
                    xml.writeCharacters(std::get<QString>(value));
                    xml.writeEndElement();
                    xml.writeEndElement();
                }
                xml.writeEndElement();
            }
            xml.writeEndElement();
        }
        xml.writeEndElement();
        xml.writeEndElement();
    });

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QZipWriter zip(&buffer);
    zip.setCompressionPolicy(QZipWriter::AutoCompress);
    zip.addFile(QStringLiteral("[Content_Types].xml"), contentTypes);
    zip.addFile(QStringLiteral("_rels/.rels"), packageRels);
    zip.addFile(QStringLiteral("xl/workbook.xml"), workbook);
    zip.addFile(QStringLiteral("xl/_rels/workbook.xml.rels"), workbookRels);
    zip.addFile(QStringLiteral("xl/worksheets/sheet1.xml"), worksheet);
    // close writes the archive's central directory, so the bytes are a complete .xlsx only after
    // it.
    zip.close();
    return bytes;
}

} // namespace xlsx
