// INI text made without QSettings: what it writes, QSettings reads back to the same texts, byte for
// byte as QSettings would have written it; its syntax check gives QSettings' own verdict.

#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include "storage/form_storage.h"
#include "storage/ini_text.h"
#include "support/cases.h"
#include "support/files.h"
#include "support/qt_print.h"

namespace {

using testsupport::PrintTo;

// The file QSettings wrote, with its lines ended as the program ends them: QSettings ends them with
// CR LF on Windows, the program with LF everywhere (a quote folder is shared between systems).
QByteArray WrittenByQSettings(const QString& file) {
    QByteArray text = testsupport::ReadAll(file);
#ifdef Q_OS_WIN
    text.replace("\r\n", "\n");
#endif
    return text;
}

struct ValueCase {
    const char* name;
    QString value;
};

const ValueCase kValues[] = {
    {"Plain", QStringLiteral("1500")},
    {"Empty", QString()},
    {"Cyrillic", QStringLiteral("КД plus 2")},
    {"Separators", QStringLiteral("0:0;12,5:0;a=b")},
    {"QuotesAndBackslashes", QStringLiteral("\"Шумоff\" \\ \\\\ \"")},
    {"LeadingAndTrailingBlanks", QStringLiteral("  1500  ")},
    {"LineBreaksAndTabs", QStringLiteral("одна\nдругая\r\nтретья\tконец")},
    {"ControlFollowedByHexDigits", QStringLiteral("\x01"
                                                  "abc\x1f"
                                                  "F0")},
    {"Nul", QString::fromUtf16(u"a\0b1", 4)},
    {"StartsWithAt", QStringLiteral("@ByteArray(x)")},
    {"Emoji", QStringLiteral("Ёлкин 😀👍🏽 👨‍👩‍👧")},
    {"Delete", QStringLiteral("a\x7f"
                              "b")},
    {"CommentMarks", QStringLiteral("; not a comment # either")},
    {"SectionLike", QStringLiteral("[Quote]")},
};

class IniValue : public ::testing::TestWithParam<ValueCase> {
  protected:
    QTemporaryDir dir;
};

// Read back through QSettings (as the settings file and quotes are read), the text is the one written,
// and no serialized object can be made to appear in the file.
TEST_P(IniValue, ReadsBackThroughQSettings) {
    const QString file = dir.filePath(QStringLiteral("values.ini"));
    const QByteArray text =
        storage::IniText({{QStringLiteral("Quote"), {{QStringLiteral("Note"), GetParam().value}}},
                          {QStringLiteral("General"), {{QStringLiteral("EdRoofL.Text"), GetParam().value}}}});
    testsupport::WriteAll(file, text);
    QSettings read(file, QSettings::IniFormat);
    EXPECT_EQ(read.status(), QSettings::NoError);
    EXPECT_EQ(read.value(QStringLiteral("EdRoofL.Text")), QVariant(GetParam().value)) << text.toStdString();
    EXPECT_EQ(read.value(QStringLiteral("Quote/Note")), QVariant(GetParam().value)) << text.toStdString();
    EXPECT_FALSE(text.contains("@Variant(")) << text.toStdString();
    EXPECT_TRUE(storage::IniSyntaxOk(text));
}

// What QSettings writes for a text, the program writes too: files look as they always did.
TEST_P(IniValue, IsWrittenAsQSettingsWritesIt) {
    const QString file = dir.filePath(QStringLiteral("qt.ini"));
    {
        QSettings qt(file, QSettings::IniFormat);
        qt.setValue(QStringLiteral("EdRoofL.Text"), GetParam().value);
        qt.setValue(QStringLiteral("Quote/Note"), GetParam().value);
    }
    EXPECT_EQ(
        storage::IniText({{QStringLiteral("General"), {{QStringLiteral("EdRoofL.Text"), GetParam().value}}},
                          {QStringLiteral("Quote"), {{QStringLiteral("Note"), GetParam().value}}}}),
        WrittenByQSettings(file));
}

INSTANTIATE_TEST_SUITE_P(Values, IniValue, ::testing::ValuesIn(kValues), testsupport::CaseName{});

// The one thing written otherwise than QSettings writes it: the "@" of "@Variant(" or "@DateTime("
// inside a text, as an escape, so that a customer's note never makes the quote a file of serialized objects
// (refused when read). It reads back as the same text.
TEST(IniText, TheAtOfASerializedObjectIsAnEscape) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("qt.ini")); // what QSettings writes: the mark itself
    const QStringList texts{QStringLiteral("почта @Variant(\\0\\0\\0\\x7f) и @Variant("),
                            QStringLiteral("@Variant(\\0\\0\\0\\x7f)"), QStringLiteral("дата @DateTime(x)")};
    for (const QString& text : texts) {
        {
            QSettings qt(file, QSettings::IniFormat);
            qt.setValue(QStringLiteral("Note"), text);
        }
        const QByteArray ours =
            storage::IniText({{QStringLiteral("General"), {{QStringLiteral("Note"), text}}}});
        EXPECT_FALSE(ours.contains("@Variant(") || ours.contains("@DateTime(")) << ours.toStdString();
        EXPECT_NE(ours, WrittenByQSettings(file));
        const QString ourFile = dir.filePath(QStringLiteral("ours-%1.ini").arg(texts.indexOf(text)));
        testsupport::WriteAll(ourFile, ours);
        EXPECT_EQ(QSettings(ourFile, QSettings::IniFormat).value(QStringLiteral("Note")).toString(), text);
    }
}

// A byte order mark in a value (first, or after an escaped character) comes back: QSettings would have
// written it as it is, and its reader, like the program's, drops a mark that starts a run of text.
TEST(IniText, AByteOrderMarkInAValueReadsBack) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("values.ini"));
    const QString bom(QChar(0xfeff));
    const QStringList values{bom + QStringLiteral("Иванов"),
                             QStringLiteral("\x02") + bom + QStringLiteral("a;b"), QStringLiteral("a") + bom};
    for (const QString& value : values) {
        const QByteArray text =
            storage::IniText({{QStringLiteral("Quote"), {{QStringLiteral("Note"), value}}}});
        testsupport::WriteAll(file, text);
        EXPECT_EQ(QSettings(file, QSettings::IniFormat).value(QStringLiteral("Quote/Note")).toString(), value)
            << text.toStdString();
        EXPECT_EQ(storage::IniTexts(text)[QStringLiteral("Quote")][QStringLiteral("Note")], value)
            << text.toStdString();
    }
}

TEST(IniText, KeysAndSectionsAreEscapedAsQSettingsEscapesThem) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("qt.ini"));
    // Set in their sorted order: QSettings writes a section's keys sorted on Linux and in the order
    // they were set on Windows.
    QStringList keys{QStringLiteral("a b"), QStringLiteral("ключ"), QStringLiteral("50%"),
                     QStringLiteral("x=y;z"), QStringLiteral("[s]")};
    keys.sort();
    {
        QSettings qt(file, QSettings::IniFormat);
        for (const QString& key : keys)
            qt.setValue(QStringLiteral("Раздел 1/") + key, key);
    }
    storage::IniSection section{QStringLiteral("Раздел 1"), {}};
    for (const QString& key : keys)
        section.entries.emplace_back(key, key);
    EXPECT_EQ(storage::IniText({section}).toStdString(), WrittenByQSettings(file).toStdString());
}

// Every file of the format is read within the settings file's bound: a text one byte larger is never
// given, so never written.
TEST(IniText, IsNeverLargerThanItsReadersTake) {
    const auto text = [](qsizetype size) {
        // "[General]\n", "K=", the value and "\n".
        return storage::IniText(
            {{QStringLiteral("General"), {{QStringLiteral("K"), QString(size - 13, QLatin1Char('x'))}}}});
    };
    EXPECT_EQ(text(storage::kMaxSettingsFileSize).size(), storage::kMaxSettingsFileSize);
    try {
        text(storage::kMaxSettingsFileSize + 1);
        ADD_FAILURE() << "a text larger than the bound";
    } catch (const storage::StorageError& e) {
        EXPECT_EQ(e.Fault(), storage::StorageFault::Inaccessible);
        EXPECT_NE(std::string(e.what()).find(std::to_string(storage::kMaxSettingsFileSize + 1) + " байт"),
                  std::string::npos)
            << e.what();
    }
}

// ---------------------------------------------------------------------------------------------------
// The syntax check against QSettings' own verdict, each text read by a fresh QSettings from a file of
// its own name (QSettings reports a format error only the first time it reads a file).

bool QSettingsTakes(const QString& file, const QByteArray& text) {
    testsupport::WriteAll(file, text);
    QSettings settings(file, QSettings::IniFormat);
    for (const QString& key : settings.allKeys())
        if (!key.isEmpty())
            settings.value(key);
    return settings.status() != QSettings::FormatError;
}

struct SyntaxCase {
    const char* name;
    QByteArray text;
    bool ok;
};

const SyntaxCase kSyntax[] = {
    {"Empty", "", true},
    {"Sections", "[General]\na=1\n\n[Quote]\nb=2\n", true},
    {"SectionWithoutBracket", "[General\na=1\n", false},
    {"LineWithoutEquals", "[General]\nabc\n", false},
    {"CommentLine", "; comment\n[General]\n;x\na=1\n", true},
    {"CommentAfterValue", "a=1 ; comment without equals\n", true},
    {"QuotedLineBreak", "a=\"one\ntwo\"\n", true},
    {"UnclosedQuoteSwallowsTheRest", "a=\"one\n[Broken\nb\n", true},
    {"BackslashJoinsLines", "a=one\\\ntwo\n", true},
    {"CrLf", "[General]\r\na=1\r\nb=2\r\n", true},
    {"KeysBeforeAnySection", "a=1\nlonely\n", false},
    {"BracketLaterInLine", "[General x]y\na=1\n", true},
    {"CutInsideAKey", "[Quote]\nFormatVersion=1\nNum", false},
    // Qt finds sections after a byte order mark, and reads the keys before them from the mark on.
    {"ByteOrderMarkThenKeys",
     "\xef\xbb\xbf"
     "a=1\n[General]\nb=2\n",
     true},
    {"ByteOrderMarkThenSection", "\xef\xbb\xbf[General]\na=1\n", false},
    {"ByteOrderMarkThenSectionAndKeyOnALine",
     "\xef\xbb\xbf[General]\x04"
     "a=1\n",
     false},
    {"ByteOrderMarkThenUnclosedSectionWithEquals", "\xef\xbb\xbf[General=1\n", false},
    {"ByteOrderMarkThenBlankAndSectionWithEquals", "\xef\xbb\xbf [Quote]=1\n", false},
};

class IniSyntax : public ::testing::TestWithParam<SyntaxCase> {};

TEST_P(IniSyntax, AgreesWithQSettings) {
    QTemporaryDir dir;
    EXPECT_EQ(storage::IniSyntaxOk(GetParam().text), GetParam().ok);
    EXPECT_EQ(QSettingsTakes(dir.filePath(QStringLiteral("case.ini")), GetParam().text), GetParam().ok);
}

INSTANTIATE_TEST_SUITE_P(Texts, IniSyntax, ::testing::ValuesIn(kSyntax), testsupport::CaseName{});

// The tests that give QSettings a file of its own for each of thousands of texts take a quarter as
// many under Wine, where a file costs some 8 ms against 0.3 ms on Linux.
#ifdef Q_OS_WIN
constexpr int kFewerFilesOnWindows = 4;
#else
constexpr int kFewerFilesOnWindows = 1;
#endif

// Texts made of the characters that matter to the reader, many of them.
TEST(IniSyntax, AgreesWithQSettingsOnMixedTexts) {
    static const char kAlphabet[] = "[]=;\"\\\n\r\t a#%";
    QRandomGenerator random(20261212);
    QTemporaryDir dir;
    for (int n = 0; n < 3000 / kFewerFilesOnWindows; ++n) {
        QByteArray text;
        const int size = random.bounded(1, 24);
        for (int i = 0; i < size; ++i)
            text += kAlphabet[random.bounded(int(sizeof(kAlphabet) - 1))];
        const bool qt = QSettingsTakes(dir.filePath(QStringLiteral("%1.ini").arg(n)), text);
        ASSERT_EQ(storage::IniSyntaxOk(text), qt) << testing::PrintToString(text.toStdString());
    }
}

// The same after a UTF-8 byte order mark, as an editor on Windows may begin the file.
TEST(IniSyntax, AgreesWithQSettingsAfterAByteOrderMark) {
    static const char kAlphabet[] = "[]=;\"\\\n\r\t a";
    QRandomGenerator random(20261213);
    QTemporaryDir dir;
    for (int n = 0; n < 2000 / kFewerFilesOnWindows; ++n) {
        QByteArray text = "\xef\xbb\xbf";
        const int size = random.bounded(1, 16);
        for (int i = 0; i < size; ++i)
            text += kAlphabet[random.bounded(int(sizeof(kAlphabet) - 1))];
        const bool qt = QSettingsTakes(dir.filePath(QStringLiteral("%1.ini").arg(n)), text);
        ASSERT_EQ(storage::IniSyntaxOk(text), qt) << testing::PrintToString(text.toStdString());
    }
}

// ---------------------------------------------------------------------------------------------------
// The texts read from the bytes are what FormStorage reads through QSettings: the top level's values
// and a section's.

// Whether IniTexts agrees with FormStorage on `text`, written to `file` (a name QSettings has never
// read); the difference otherwise.
std::string DifferenceFromQSettings(const QString& file, const QByteArray& text) {
    testsupport::WriteAll(file, text);
    const storage::FormStorage stored(file);
    std::map<QString, storage::IniGroup> ours = storage::IniTexts(text);
    storage::StoredValues top;
    for (const auto& [key, value] : ours[QString()])
        top[key.toStdString()] = value.toStdString();
    std::string difference;
    if (top != stored.Restore())
        difference += "top level differs; ";
    QMap<QString, QString> quote;
    for (const auto& [key, value] : ours[QStringLiteral("Quote")])
        quote.insert(key, value);
    if (quote != stored.Section(QStringLiteral("Quote")))
        difference += "[Quote] differs; ";
    // The stored values read straight to UTF-8, by the way a quote is read.
    storage::IniValues values = storage::ReadIniValues(text);
    if (values.topLevel != stored.Restore())
        difference += "top level read to UTF-8 differs; ";
    QMap<QString, QString> quoteRead;
    for (const auto& [key, value] : values.groups[QStringLiteral("Quote")])
        quoteRead.insert(key, value);
    if (quoteRead != stored.Section(QStringLiteral("Quote")))
        difference += "[Quote] read with the values differs; ";
    return difference;
}

struct TextsCase {
    const char* name;
    QByteArray text;
};

const TextsCase kTexts[] = {
    {"Plain", "[General]\nEdRoofL.Text=1500\n[Quote]\nNumber=2026-001\n"},
    {"KeysBeforeAnySection", "a=1\n[General]\nb=2\n"},
    {"Lists", "a=1, 2 ,3\nb=\"1,2\",3\nc=\"x\" , \"y\"\nd= ,\ne=@@x,@@y\nf=@x,y\n"},
    {"Objects", "a=@ByteArray(\xd0\x96x)\nb=@String(s)\nc=@Invalid()\nd=@Rect(1 2 3 4)\ne=@Rect(1 2)\n"
                "f=@Size(1 2)\ng=@Point(1 2)\nh=@@x\ni=@other\nj=@\n"},
    {"Escapes", "a=\\101\\x41\\x\\z\\q\\\"\\'\\?\nb=x\\\nc=\\x4A1\nd=\\0\\12345\n"},
    {"Blanks", "a=  x  \nb=\"  x  \"\nc=\\t x \\t\nd=\t\t\n"},
    {"QuotesAcrossLines", "a=\"one\ntwo\"\nb=2\n"},
    {"JoinedLines", "a=one\\\ntwo\r\nb=2\r\n"},
    {"Comments", "; c\n[Quote]\n;x=1\nNumber=7 ; after\n"},
    {"LaterKeyWins", "[General]\na=1\n[Quote]\nb=1\n[General]\na=2\n[Quote]\nb=2\n"},
    {"EscapedKeys", "%41b=1\n%U0416=2\n%zz=3\n%=4\n%4=5\n%U04=6\n[Quote]\n%4Eumber=7\n"},
    {"Subgroups", "a\\b=1\nQuote\\Number=2\n\\x=3\n[Quote]\nc\\d=4\nNumber=5\n[Quote\\Sub]\ne=6\n"},
    {"GeneralSpellings", "[general]\na=1\n[%General]\nb=2\n[ Quote ]\nc=3\n[Quote] x\nd=4\n"},
    {"EmptyKeys", "=1\n[Quote]\n=2\n = 3\n"},
    {"Cyrillic", "[Quote]\nCustomer=Ёлкин \"Ж\"\nNote=а,б\n[Раздел]\nx=1\n"},
    {"ByteOrderMarkThenKeys", "\xef\xbb\xbf a=1\n[Quote]\nNumber=7\n"},
    // The program's own layout, read without unescaping, and what looks like it but is not.
    {"OwnLayout",
     "[Quote]\nNumber=2026-001\nCustomer=\xd0\x81\xd0\xbb\xd0\xba\xd0\xb8\xd0\xbd\nNote=\"a, b; c\"\n"
     "Plate=\" A 1 \"\nPhone=\nCar=  Kia  \t\n\n[General]\nEdRoofL.Text=1500\nCb-x_y.Text=\xd0\x9a\xd0\x94\n"
     "\n[End]\n"},
    {"OwnLayoutButOneValue", "[Quote]\nNumber=1\nNote=x\\ny\n[General]\na=1\n"},
    {"OwnLayoutWithEmptyQuotesAndEquals", "[General]\nb=\"\"\nd=x=y\ne=x;y\n"},
    {"OwnLayoutWithTextAfterQuotes", "[General]\na=\"x\" y\nc=\"\n"},
    {"OwnLayoutWithByteOrderMarkInValue", "[General]\na=\xef\xbb\xbfx\nb=\"\xef\xbb\xbfy\"\n"},
    {"OwnLayoutWithSectionsAgain",
     "[Quote]\nNumber=1\n[General]\na=1\n[quote]\nNumber=2\n[GENERAL]\na=2\n[Quote]\nNumber=3\n"},
};

class IniTextsCase : public ::testing::TestWithParam<TextsCase> {};

TEST_P(IniTextsCase, AreWhatQSettingsReads) {
    QTemporaryDir dir;
    ASSERT_TRUE(storage::IniSyntaxOk(GetParam().text));
    EXPECT_EQ(DifferenceFromQSettings(dir.filePath(QStringLiteral("case.ini")), GetParam().text), "");
}

INSTANTIATE_TEST_SUITE_P(Texts, IniTextsCase, ::testing::ValuesIn(kTexts), testsupport::CaseName{});

TEST(IniTexts, AreWhatQSettingsReadsOfMixedTexts) {
    static const char kAlphabet[] = "[]=;,\"\\\n \tab@()%UQuote01x7";
    constexpr int kTexts = 2000 / kFewerFilesOnWindows;
    QRandomGenerator random(20261213);
    QTemporaryDir dir;
    int compared = 0;
    for (int n = 0; compared < kTexts && n < 100000; ++n) {
        QByteArray text = "[Quote]\n";
        const int size = random.bounded(1, 40);
        for (int i = 0; i < size; ++i)
            text += kAlphabet[random.bounded(int(sizeof(kAlphabet) - 1))];
        if (!storage::IniSyntaxOk(text))
            continue;
        ++compared;
        ASSERT_EQ(DifferenceFromQSettings(dir.filePath(QStringLiteral("%1.ini").arg(n)), text), "")
            << testing::PrintToString(text.toStdString());
    }
    EXPECT_EQ(compared, kTexts);
}

struct FirstSectionCase {
    const char* name;
    QByteArray text;
    QByteArray section;
};

class IniFirstSection : public ::testing::TestWithParam<FirstSectionCase> {};

TEST_P(IniFirstSection, IsTheFirstLinesSection) {
    EXPECT_EQ(storage::FirstIniSection(GetParam().text), GetParam().section);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, IniFirstSection,
    ::testing::Values(FirstSectionCase{"HeaderFirst", "[Quote]\nNumber=1\n[General]\na=1\n", "Quote"},
                      FirstSectionCase{"ValuesFirst", "[General]\na=1\n[Quote]\nNumber=1\n", "General"},
                      FirstSectionCase{"AfterCommentsAndBlanks", "\n; c\n\n [Quote]\n", "Quote"},
                      FirstSectionCase{"KeysFirst", "a=1\n[Quote]\n", ""},
                      FirstSectionCase{"Nothing", "", ""}),
    testsupport::CaseName{});

} // namespace
