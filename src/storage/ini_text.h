#pragma once
// INI text in Qt's format, written and checked without a file.
//
// Why the program keeps its own writer beside QSettings: QSettings writes only through a file of its
// own, places the top-level keys before every other section and takes an unbounded lock beside that
// file. A quote has to put its header first (a quote cut short keeps it), and its text is made before
// it goes to its place, so it is assembled here instead. What is written here reads back through
// QSettings to the same texts: keys, sections and values are escaped as QSettings escapes them.
//
// IniSyntaxOk gives QSettings' own verdict on a text (the two things its reader calls a format error)
// without parsing it through QSettings, whose cache keeps a verdict per file name and reports it only
// the first time a file is read in a process. IniTexts reads a text's values as QSettings reads them
// as texts, from the bytes already read and checked: a quote is read once, quickly (a book of ten
// thousand quotes is read when it opens), and never from a cache that may hold an older file of the
// same name, size and time.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace storage {

// One [section] with its keys and texts in the order they are written. The name "General" stands for
// the top level.
struct IniSection {
    QString name;
    std::vector<std::pair<QString, QString>> entries;
};

// The sections in the order given, separated by blank lines, "\n" line ends. Throws StorageError
// (TooLargeToStore, form_storage.h) instead of giving a text larger than its readers take
// (kMaxSettingsFileSize): what would be refused when read is never written.
QByteArray IniText(const std::vector<IniSection>& sections);

// False when Qt's INI reader would report a format error for `text`: a section line without its "]",
// or a line that is neither a comment nor a "key=value".
bool IniSyntaxOk(QByteArrayView text);

// Texts QSettings would make objects of, other than byte arrays and plain texts; a file holding one
// is no file of the program's (see FormStorage).
inline constexpr const char* kSerializedObjectMarks[] = {"@Variant(", "@DateTime("};

// The keys of one group and their texts.
using IniGroup = std::map<QString, QString>;

// The values of a syntactically sound text without serialized objects (IniSyntaxOk, no
// kSerializedObjectMarks), as QSettings reads them and as FormStorage turns them into texts: by group
// ("" for the top level, "Quote" for [Quote]) the keys that name no subgroup, each with its text (a
// list written without quotes is joined with ",", a byte array taken as UTF-8, what is no text empty).
std::map<QString, IniGroup> IniTexts(QByteArrayView text);

// The same values as IniTexts reads them, the top level's as UTF-8 (each key and text as
// QString::toStdString gives it: a settings file's stored values) and the other groups' as texts. A text
// in the layout the program writes (plain keys, values that need no unescaping, which is every quote a
// seat saved) is read without a QString made for each of its hundred values: a book of thousands of
// quotes reads them all when it opens. Any other text is read as IniTexts reads it.
struct IniValues {
    std::map<std::string, std::string> topLevel;
    std::map<QString, IniGroup> groups; // the others, by group ("Quote" for [Quote])
};
IniValues ReadIniValues(QByteArrayView text);

// The name of the first section of `text`, as written between the brackets ("" when the text starts
// with keys of the top level before any section, or holds nothing).
QByteArray FirstIniSection(QByteArrayView text);

// Whether `text` has a section line of `name`, as written between the brackets (an empty section
// too, which IniTexts does not show).
bool HasIniSection(QByteArrayView text, QByteArrayView name);

} // namespace storage
