// The version caption: the BCD arithmetic of major and minor, the examples of the caption, and
// ReadFileVersion on programs with and without the version record the build writes into them.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <ostream>

#include <elf.h>

#include <cstring>

#include "support/cases.h"
#include "version/elf_section.h"
#include "version/file_version.h"
#include "widgets/common.h"
#include "widgets/stdbuilder.h"

namespace {

using testsupport::PrintTo;

// --- the arithmetic ---

struct SuffixCase {
    // One example of the caption's suffix: the four numbers as ReadFileVersion would give them,
    // and the exact text FormatVersionSuffix must produce from them.
    const char* name;
    quint16 major, minor, release, build;
    const char* suffix;
};

class VersionSuffix : public ::testing::TestWithParam<SuffixCase> {};

TEST_P(VersionSuffix, FollowsTheBaseText) {
    const SuffixCase& c = GetParam();
    EXPECT_EQ(FormatVersionSuffix(c.major, c.minor, c.release, c.build), QString::fromUtf8(c.suffix));
}

// Major and minor show only their last two decimal digits: 100 shows as 0, 105 as 5 and 65535 as
// 35. Release and build are printed in full. The all-zero case is the suffix an unreadable version
// falls back to.
INSTANTIATE_TEST_SUITE_P(
    Examples, VersionSuffix,
    ::testing::Values(SuffixCase{"OneDigitEach", 1, 2, 2, 4, " v 1.2 (Rel.-2 Bld.-4)"},
                      SuffixCase{"LargestBuild", 10, 0, 300, 65535, " v 10.0 (Rel.-300 Bld.-65535)"},
                      SuffixCase{"MajorOfThreeDigits", 100, 7, 0, 0, " v 0.7 (Rel.-0 Bld.-0)"},
                      SuffixCase{"Unreadable", 0, 0, 0, 0, " v 0.0 (Rel.-0 Bld.-0)"},
                      SuffixCase{"TwoDigitsEach", 12, 34, 1, 1, " v 12.34 (Rel.-1 Bld.-1)"},
                      SuffixCase{"MinorOfThreeDigits", 1, 105, 0, 0, " v 1.5 (Rel.-0 Bld.-0)"},
                      SuffixCase{"LargestNumbers", 65535, 65535, 65535, 65535,
                                 " v 35.35 (Rel.-65535 Bld.-65535)"}),
    testsupport::CaseName{});

// Each number keeps its last two decimal digits, one per nibble, with major in the high byte: 12
// and 34 give 0x1234. 100 keeps 00, so the high byte is 0.
TEST(VersionWord, PacksDecimalDigitsAsBcdBytes) {
    EXPECT_EQ(PackVersionWord(1, 2), 0x0102);
    EXPECT_EQ(PackVersionWord(12, 34), 0x1234);
    EXPECT_EQ(PackVersionWord(100, 7), 0x0007);
}

// Each byte is printed in hex, not decimal, so a byte that is not BCD shows letters: 0x0a0b gives
// "a.b" and 0xff10 gives "ff.10".
TEST(VersionWord, PrintsEachByteInHexWithoutLeadingZeros) {
    EXPECT_EQ(FormatMajorMinor(0x0102), QStringLiteral("1.2"));
    EXPECT_EQ(FormatMajorMinor(0x0a0b), QStringLiteral("a.b"));
    EXPECT_EQ(FormatMajorMinor(0x0000), QStringLiteral("0.0"));
    EXPECT_EQ(FormatMajorMinor(0xff10), QStringLiteral("ff.10"));
}

TEST(VersionWord, EveryMajorAndMinorShowsModulo100) {
    // All 65536 values go through both functions. ASSERT stops at the first mismatch and prints
    // the value, so one bad digit does not flood the log. For example, 1234 packs to 0x3434 and
    // prints "34.34".
    for (int value = 0; value <= 0xFFFF; ++value) {
        const QString shown = FormatMajorMinor(PackVersionWord(quint16(value), quint16(value)));
        const QString part = QString::number(value % 100);
        ASSERT_EQ(shown, part + QLatin1Char('.') + part) << value;
    }
}

// --- reading the record ---

// This test program links the version record, so it carries the record as the program does.
QString OwnProgram() {
    // The path of the running test executable, which carries the same linked-in record as the
    // program.
    return QCoreApplication::applicationFilePath();
}

// Each field starts at 7 so a Read that fails without writing can be told apart from one that
// wrote zeros. Read passes the four fields by reference to ReadFileVersion.
struct FileVersion {
    quint16 major = 7, minor = 7, release = 7, build = 7; // not a version: shows that nothing was written
    bool Read(const QString& path) { return ReadFileVersion(path, major, minor, release, build); }
    bool Untouched() const { return major == 7 && minor == 7 && release == 7 && build == 7; }
    QString Text() const {
        return QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(release).arg(build);
    }
};

// The expected numbers are the build's RASCHET_VERSION_* macros, so this test follows any change
// of the project version.
TEST(ReadFileVersion, ReadsTheRecordOfAProgramThatLinksTheShell) {
    FileVersion v;
    ASSERT_TRUE(v.Read(OwnProgram()));
    EXPECT_EQ(v.major, RASCHET_VERSION_MAJOR);
    EXPECT_EQ(v.minor, RASCHET_VERSION_MINOR);
    EXPECT_EQ(v.release, RASCHET_VERSION_RELEASE);
    EXPECT_EQ(v.build, RASCHET_VERSION_BUILD);
}

// RASCHET_PROJECT_VERSION is the four numbers joined by dots, the same form Text builds from the
// record.
TEST(ReadFileVersion, ReadsTheRecordOfTheProgramItself) {
    const QString program = QStringLiteral(RASCHET_PROGRAM);
    ASSERT_TRUE(QFile::exists(program)) << "raschet is not built: " << program.toStdString();
    FileVersion v;
    ASSERT_TRUE(v.Read(program));
    EXPECT_EQ(v.Text(), QStringLiteral(RASCHET_PROJECT_VERSION));
}

// Copies of this program, altered, in a private folder.
class DamagedProgram : public ::testing::Test {
  protected:
    // This uses EXPECT, not ASSERT, because gtest's ASSERT macros return from the function, which
    // only works in a function returning void. On failure the test goes on with whatever readAll
    // returns.
    QByteArray Original() const {
        QFile file(OwnProgram());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }
    // The file goes into m_dir, which is removed with its contents when the fixture is destroyed.
    // The path is returned even if opening failed, so a later Read fails instead of the helper.
    QString Write(const QString& name, const QByteArray& bytes) const {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // Every occurrence: the name or magic also stands in the program's own constants.
    static QByteArray Replaced(QByteArray bytes, const QByteArray& from, const QByteArray& to) {
        // Checking that the pattern occurs first ensures the copy really differs from the
        // original. Otherwise a test expecting refusal would be reading an unchanged program.
        EXPECT_GE(bytes.indexOf(from), 0) << from.constData();
        return bytes.replace(from, to);
    }

    QTemporaryDir m_dir;
};

// The temporary folder gives a path well under the 255-character limit tested below, so this copy
// differs from the original only in where it lies.
TEST_F(DamagedProgram, ACopyAtAShortPathStillCarriesTheRecord) {
    FileVersion v;
    EXPECT_TRUE(v.Read(Write(QStringLiteral("copy"), Original())));
}

TEST_F(DamagedProgram, ASectionOfAnotherNameIsNoRecord) {
    FileVersion v;
    // Both names are sixteen characters long, so every offset in the file stays the same and only
    // the section name stops matching.
    EXPECT_FALSE(v.Read(
        Write(QStringLiteral("renamed"), Replaced(Original(), ".raschet_version", ".raschet_xersion"))));
    EXPECT_TRUE(v.Untouched());
}

TEST_F(DamagedProgram, ARecordWithoutItsMagicIsRefused) {
    FileVersion v;
    // The magic and its replacement are both eight bytes long, so the layout is kept and only the
    // magic check can cause the refusal.
    EXPECT_FALSE(v.Read(Write(QStringLiteral("nomagic"), Replaced(Original(), "RASCHETV", "XXXXXXXX"))));
    EXPECT_TRUE(v.Untouched());
}

TEST_F(DamagedProgram, ATruncatedProgramIsUnreadable) {
    FileVersion v;
    // The first 4096 bytes still begin with the header, but the section table lies beyond them.
    EXPECT_FALSE(v.Read(Write(QStringLiteral("head"), Original().left(4096))));
    EXPECT_TRUE(v.Untouched());
}

TEST_F(DamagedProgram, AFileThatIsNoProgramIsUnreadable) {
    FileVersion v;
    // All three inputs share one FileVersion: a text file that starts with the magic, a path that
    // does not exist, and a folder. None of them may write any number.
    EXPECT_FALSE(v.Read(Write(QStringLiteral("notes.txt"), "RASCHETV is not a program\n")));
    EXPECT_FALSE(v.Read(m_dir.filePath(QStringLiteral("missing"))));
    EXPECT_FALSE(v.Read(m_dir.path())); // a folder
    EXPECT_TRUE(v.Untouched());
}

TEST_F(DamagedProgram, AFullNameLongerThan255CharactersIsRefused) {
    QString folder = m_dir.path();
    // QString::size counts UTF-16 units, and each Cyrillic letter here is one unit. Segments are
    // appended until the folder reaches at least 250 characters, and adding "/raschet" then passes
    // 255.
    while (folder.size() < 250)
        folder += QStringLiteral("/папка_с_длинным_именем");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/raschet");
    ASSERT_TRUE(QFile::copy(OwnProgram(), path));
    // This guards the premise: if the loop ever stopped short, a refusal here would prove nothing
    // about the limit.
    ASSERT_GT(path.size(), 255);
    FileVersion v;
    EXPECT_FALSE(v.Read(path));
    EXPECT_TRUE(v.Untouched());
}

// --- the headless command ---

// raschet-sheet --version says the version its own program file carries: a copy whose record was
// given other numbers says those.
TEST(HeadlessCommandVersion, IsTheRecordOfItsProgramFile) {
    QFile program(QStringLiteral(RASCHET_SHEET_PROGRAM));
    ASSERT_TRUE(program.open(QIODevice::ReadOnly)) << "build the raschet-sheet target first";
    QByteArray bytes = program.readAll();
    // Copies each quint16 in this machine's byte order. The program file was built for this
    // machine, so the bytes match the record in the file.
    const auto numbers = [](const QList<quint16>& values) {
        QByteArray packed;
        for (const quint16 value : values) // the file's byte order, which is this machine's
            packed.append(reinterpret_cast<const char*>(&value), sizeof value);
        return packed;
    };
    QList<quint16> project;
    for (const QString& part : QStringLiteral(RASCHET_PROJECT_VERSION).split(QLatin1Char('.')))
        project.append(part.toUShort());
    ASSERT_EQ(project.size(), 4);
    // The search looks for the magic followed by the current numbers. The bare magic also appears
    // among the program's constants, and only this full form picks out the record.
    const QByteArray record = QByteArray("RASCHETV") + numbers(project);
    const qsizetype at = bytes.indexOf(record);
    ASSERT_GE(at, 0) << "the program file carries no version record";
    // This skips the eight magic bytes and overwrites the eight bytes of numbers with bytes of the
    // same size, so the file's layout is unchanged.
    bytes.replace(at + 8, 8, numbers({9, 8, 7, 6}));

    QTemporaryDir dir;
    QFile copy(dir.filePath(QStringLiteral("raschet-sheet")));
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    ASSERT_EQ(copy.write(bytes), bytes.size());
    copy.close();
    // A file written through QFile is not executable, so the owner's execute bit must be added
    // before QProcess can start it.
    ASSERT_TRUE(copy.setPermissions(copy.permissions() | QFileDevice::ExeOwner));
    QProcess run;
    run.start(copy.fileName(), {QStringLiteral("--version")});
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    EXPECT_EQ(run.readAllStandardOutput().toStdString(), "raschet-sheet 9.8.7.6\n");
}

// --- the record in files of the other ELF kinds, built by hand ---

struct ElfKind {
    // One ELF variant: is64 picks the Elf64 or Elf32 header and section layouts, and bigEndian
    // picks the byte order of every multi-byte field.
    const char* name;
    bool is64;
    bool bigEndian;
};

class HandMadeElf : public ::testing::TestWithParam<ElfKind> {
  protected:
    // The value is converted to the file's byte order and then copied without any alignment need.
    // The caller must leave sizeof(T) bytes at that position.
    template <typename T> void Put(QByteArray& bytes, qsizetype at, T value) const {
        value = GetParam().bigEndian ? qToBigEndian(value) : qToLittleEndian(value);
        std::memcpy(bytes.data() + at, &value, sizeof value);
    }

    // An ELF file of three sections: none, the section names, and the version record.
    QByteArray Build(quint16 major, quint16 minor, quint16 release, quint16 build) const {
        // The layout is: header, then the section names at ehsize, then the record, then the
        // section table. For a 64-bit file that puts names at 64, the record at 92, the table at
        // 108, and the file at 300 bytes. For 32 bits it is 52, 80, 96 and 216.
        const bool is64 = GetParam().is64;
        // An explicit length is needed because of the embedded NULs. ".shstrtab" starts at offset
        // 1 and ".raschet_version" at 11, which are the sh_name values used below.
        const QByteArray names("\0.shstrtab\0.raschet_version\0", 28);
        QByteArray record("RASCHETV", 8);
        // resize zero-fills the eight bytes after the magic, and the four numbers then fill
        // offsets 8, 10, 12 and 14.
        record.resize(16);
        Put<quint16>(record, 8, major);
        Put<quint16>(record, 10, minor);
        Put<quint16>(record, 12, release);
        Put<quint16>(record, 14, build);

        const qsizetype ehsize = is64 ? sizeof(Elf64_Ehdr) : sizeof(Elf32_Ehdr);
        const qsizetype shentsize = is64 ? sizeof(Elf64_Shdr) : sizeof(Elf32_Shdr);
        const qsizetype namesAt = ehsize;
        const qsizetype recordAt = namesAt + names.size();
        const qsizetype tableAt = recordAt + record.size();
        // The buffer is zero-filled, so section 0 and every header field not set below stay zero.
        QByteArray file(tableAt + 3 * shentsize, '\0');
        std::memcpy(file.data(), ELFMAG, SELFMAG);
        file[EI_CLASS] = is64 ? ELFCLASS64 : ELFCLASS32;
        file[EI_DATA] = GetParam().bigEndian ? ELFDATA2MSB : ELFDATA2LSB;
        file[EI_VERSION] = EV_CURRENT;
        file.replace(namesAt, names.size(), names);
        file.replace(recordAt, record.size(), record);
        if (is64) {
            Put<quint64>(file, offsetof(Elf64_Ehdr, e_shoff), tableAt);
            Put<quint16>(file, offsetof(Elf64_Ehdr, e_shentsize), shentsize);
            Put<quint16>(file, offsetof(Elf64_Ehdr, e_shnum), 3);
            // e_shstrndx 1 names the section that holds the section names.
            Put<quint16>(file, offsetof(Elf64_Ehdr, e_shstrndx), 1);
        } else {
            Put<quint32>(file, offsetof(Elf32_Ehdr, e_shoff), tableAt);
            Put<quint16>(file, offsetof(Elf32_Ehdr, e_shentsize), shentsize);
            Put<quint16>(file, offsetof(Elf32_Ehdr, e_shnum), 3);
            Put<quint16>(file, offsetof(Elf32_Ehdr, e_shstrndx), 1);
        }
        const struct {
            quint32 name;
            qsizetype offset, size;
        } sections[] = {{1, namesAt, names.size()}, {11, recordAt, record.size()}};
        // Only entries 1 and 2 are written. Entry 0 stays the all-zero null section that ELF
        // expects first.
        for (int i = 0; i < 2; ++i) {
            const qsizetype at = tableAt + (i + 1) * shentsize;
            if (is64) {
                Put<quint32>(file, at + offsetof(Elf64_Shdr, sh_name), sections[i].name);
                Put<quint32>(file, at + offsetof(Elf64_Shdr, sh_type), i == 0 ? SHT_STRTAB : SHT_PROGBITS);
                Put<quint64>(file, at + offsetof(Elf64_Shdr, sh_offset), sections[i].offset);
                Put<quint64>(file, at + offsetof(Elf64_Shdr, sh_size), sections[i].size);
            } else {
                Put<quint32>(file, at + offsetof(Elf32_Shdr, sh_name), sections[i].name);
                Put<quint32>(file, at + offsetof(Elf32_Shdr, sh_type), i == 0 ? SHT_STRTAB : SHT_PROGBITS);
                Put<quint32>(file, at + offsetof(Elf32_Shdr, sh_offset), sections[i].offset);
                Put<quint32>(file, at + offsetof(Elf32_Shdr, sh_size), sections[i].size);
            }
        }
        return file;
    }

    QString Write(const QByteArray& bytes) const {
        const QString path = m_dir.filePath(QStringLiteral("program"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }

    QTemporaryDir m_dir;
};

TEST_P(HandMadeElf, ReadsTheNumbersInTheFilesByteOrder) {
    FileVersion v;
    // 300 and 65535 use both bytes of a word, so a reader that ignored the file's byte order would
    // read other numbers.
    ASSERT_TRUE(v.Read(Write(Build(10, 0, 300, 65535))));
    EXPECT_EQ(v.major, 10);
    EXPECT_EQ(v.minor, 0);
    EXPECT_EQ(v.release, 300);
    EXPECT_EQ(v.build, 65535);
}

TEST_P(HandMadeElf, RefusesASectionTableThatRunsPastTheEnd) {
    QByteArray file = Build(3, 1, 4, 1);
    // In both sizes the last eight bytes of the table lie past every field Build writes. The
    // refusal therefore rests on the table running past the end of the file alone.
    file.chop(8);
    FileVersion v;
    EXPECT_FALSE(v.Read(Write(file)));
    EXPECT_TRUE(v.Untouched());
}

INSTANTIATE_TEST_SUITE_P(Kinds, HandMadeElf,
                         ::testing::Values(ElfKind{"Elf64LittleEndian", true, false},
                                           ElfKind{"Elf32BigEndian", false, true},
                                           ElfKind{"Elf32LittleEndian", false, false},
                                           ElfKind{"Elf64BigEndian", true, true}),
                         testsupport::CaseName{});

// --- the caption ---

class VersionCaption : public ::testing::Test {
  protected:
    void SetUp() override {
        // SetErrorPresenter returns the presenter it replaces. TearDown puts it back, so later
        // tests get the real box again.
        m_previous = shell::SetErrorPresenter(
            [this](const QString&, const QString& text) { m_errors.push_back(text); });
    }
    void TearDown() override { shell::SetErrorPresenter(m_previous); }

    const QString m_base = QString::fromUtf8(kMainCaptionBase);
    QStringList m_errors;

  private:
    shell::ErrorPresenter m_previous;
};

TEST_F(VersionCaption, NamesTheProgramsVersion) {
    // The project's major and minor are below 100: the caption shows them as they are.
    static_assert(RASCHET_VERSION_MAJOR < 100 && RASCHET_VERSION_MINOR < 100);
    EXPECT_EQ(
        BuildVersionCaption(OwnProgram(), m_base),
        QStringLiteral("ООО 'ТОРМЕЛЬ' - Программа расчета стоимости материалов  v %1.%2 (Rel.-%3 Bld.-%4)")
            .arg(RASCHET_VERSION_MAJOR)
            .arg(RASCHET_VERSION_MINOR)
            .arg(RASCHET_VERSION_RELEASE)
            .arg(RASCHET_VERSION_BUILD));
    EXPECT_TRUE(m_errors.isEmpty());
}

TEST_F(VersionCaption, AnUnreadableVersionShowsTheErrorEachTimeAndZeros) {
    const QString missing = QStringLiteral("/nonexistent/raschet");
    // Two calls check that the error is shown on every failed read, not only on the first. Each
    // call adds one text, and the caption falls back to the all-zero suffix.
    for (int time = 1; time <= 2; ++time) {
        EXPECT_EQ(BuildVersionCaption(missing, m_base), m_base + QStringLiteral(" v 0.0 (Rel.-0 Bld.-0)"));
        ASSERT_EQ(m_errors.size(), time);
        EXPECT_EQ(m_errors.back(), QStringLiteral("Ошибка: Невозможно получить информацию о версии модуля."));
    }
}

} // namespace
