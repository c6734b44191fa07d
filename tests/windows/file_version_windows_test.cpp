// The version record of the Windows program file: the VERSIONINFO resource that the build writes into
// every program linking the version record, read back by ReadFileVersion and shown in the caption; its texts
// and translation as the program file keeps them; and the files that carry no readable record.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

#include "version/file_version.h"
#include "widgets/common.h"
#include "widgets/stdbuilder.h"

namespace {

QString OwnProgram() {
    return QCoreApplication::applicationFilePath();
}

// The programs as the build makes them.
const QString kProgram = QStringLiteral(RASCHET_PROGRAM);
// Path of the headless command that the build makes, checked alongside the main program so both
// carry the same record.
const QString kSheetProgram = QStringLiteral(RASCHET_SHEET_PROGRAM);

// What the caption shows for the project's version (its major and minor are below 100: as they are).
QString ProjectCaptionSuffix() {
    // Path of the running test executable, which the tests treat as a program carrying the version
    // record, so it serves both as a readable sample and as the source of every altered copy
    // below.
    static_assert(RASCHET_VERSION_MAJOR < 100 && RASCHET_VERSION_MINOR < 100);
    // For version 1.2, release 3, build 4 this gives " v 1.2 (Rel.-3 Bld.-4)", with a leading
    // space, so "Base " plus it contains two spaces.
    return QStringLiteral(" v %1.%2 (Rel.-%3 Bld.-%4)")
        .arg(RASCHET_VERSION_MAJOR)
        .arg(RASCHET_VERSION_MINOR)
        .arg(RASCHET_VERSION_RELEASE)
        .arg(RASCHET_VERSION_BUILD);
}

// Wraps ReadFileVersion's four out-parameters; each starts at 7 so that after a failed read a test
// can tell whether any part was written.
struct FileVersion {
    quint16 major = 7, minor = 7, release = 7, build = 7; // not a version: shows that nothing was written
    // Returns ReadFileVersion's result unchanged and keeps whatever it wrote, so a failed Read
    // followed by Untouched checks that failure leaves all four parts alone.
    bool Read(const QString& path) { return ReadFileVersion(path, major, minor, release, build); }
    bool Untouched() const { return major == 7 && minor == 7 && release == 7 && build == 7; }
    QString Text() const {
        return QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(release).arg(build);
    }
};

TEST(ReadFileVersion, ReadsTheResourceOfAProgramThatLinksTheShell) {
    FileVersion v;
    ASSERT_TRUE(v.Read(OwnProgram()));
    EXPECT_EQ(v.Text(), QStringLiteral(RASCHET_PROJECT_VERSION));
}

TEST(ReadFileVersion, ReadsTheResourceOfTheProgramItself) {
    const QString program = kProgram;
    ASSERT_TRUE(QFile::exists(program)) << program.toStdString();
    FileVersion v;
    ASSERT_TRUE(v.Read(program));
    EXPECT_EQ(v.Text(), QStringLiteral(RASCHET_PROJECT_VERSION));
}

TEST(ReadFileVersion, ReadsTheResourceOfTheHeadlessCommand) {
    const QString program = kSheetProgram;
    ASSERT_TRUE(QFile::exists(program)) << program.toStdString();
    FileVersion v;
    ASSERT_TRUE(v.Read(program));
    EXPECT_EQ(v.Text(), QStringLiteral(RASCHET_PROJECT_VERSION));
}

TEST(ReadFileVersion, AProgramWithoutTheResourceIsUnreadable) {
    // The tests' helper that saves quotes links the storage alone and carries no version record.
    const QString program = QStringLiteral(QUOTE_SAVER);
    ASSERT_TRUE(QFile::exists(program)) << program.toStdString();
    FileVersion v;
    // Failure must leave the parts at 7 rather than zero them or fill them partly.
    EXPECT_FALSE(v.Read(program));
    EXPECT_TRUE(v.Untouched());
}

// Swaps in a presenter that only records the text, so the failure path can be checked without a
// dialog; the previous presenter is kept for restoring.
TEST(BuildVersionCaption, ShowsTheVersionOfTheProgramFile) {
    QString error;
    const shell::ErrorPresenter previous =
        shell::SetErrorPresenter([&](const QString&, const QString& text) { error = text; });
    // A readable file gives the base text followed by the project suffix and reports no error.
    EXPECT_EQ(BuildVersionCaption(OwnProgram(), QStringLiteral("Base ")),
              QStringLiteral("Base ") + ProjectCaptionSuffix());
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    // A file without the record still yields a caption, with every part shown as 0, and reports
    // the Russian error text through the presenter.
    EXPECT_EQ(BuildVersionCaption(QStringLiteral(QUOTE_SAVER), QStringLiteral("Base ")),
              QStringLiteral("Base  v 0.0 (Rel.-0 Bld.-0)"));
    EXPECT_EQ(error, QStringLiteral("Ошибка: Невозможно получить информацию о версии модуля."));
    // Restoring matters because the installed lambda captures this test's local error, which goes
    // out of scope when the test ends.
    shell::SetErrorPresenter(previous);
}

// The record as Windows' own version functions give it: the texts and the translation entry.
class VersionResource : public ::testing::Test {
  protected:
    // Loads the whole version block once per test through the Windows API, independently of
    // ReadFileVersion, so the record itself is checked and not only the reader.
    void SetUp() override {
        const std::wstring path = QDir::toNativeSeparators(OwnProgram()).toStdWString();
        DWORD ignored = 0;
        const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
        // A size of 0 means the file has no version record; the fatal assertion in SetUp skips the
        // test body.
        ASSERT_GT(size, 0u);
        m_info.resize(size);
        ASSERT_TRUE(::GetFileVersionInfoW(path.c_str(), 0, size, m_info.data()));
    }
    // A text of the Russian (0x0419), code page 1251 table; nullopt when the record has no such entry.
    std::optional<QString> Text(const wchar_t* name) {
        // 041904E3 is the language 0x0419 followed by code page 0x04E3, which is 1251 in hex; a
        // block kept under any other pair makes every lookup here return nullopt.
        const std::wstring query = std::wstring(L"\\StringFileInfo\\041904E3\\") + name;
        void* value = nullptr;
        UINT length = 0;
        if (!::VerQueryValueW(m_info.data(), query.c_str(), &value, &length))
            return std::nullopt;
        // The length reported for a string value counts its terminating NUL, so one character is
        // dropped; a length of 0 gives an empty text instead of -1.
        return QString::fromWCharArray(static_cast<const wchar_t*>(value), int(length > 0 ? length - 1 : 0));
    }

    // The raw version block owned by the fixture; the pointers VerQueryValueW hands out point into
    // it.
    std::vector<unsigned char> m_info;
};

TEST_F(VersionResource, HoldsTheFileAndProductVersions) {
    void* fixed = nullptr;
    UINT size = 0;
    // The root path gives the fixed-size VS_FIXEDFILEINFO part of the record.
    ASSERT_TRUE(::VerQueryValueW(m_info.data(), L"\\", &fixed, &size));
    const auto* record = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    const DWORD high = DWORD(RASCHET_VERSION_MAJOR) << 16 | DWORD(RASCHET_VERSION_MINOR);
    const DWORD low = DWORD(RASCHET_VERSION_RELEASE) << 16 | DWORD(RASCHET_VERSION_BUILD);
    EXPECT_EQ(record->dwFileVersionMS, high);
    EXPECT_EQ(record->dwFileVersionLS, low);
    EXPECT_EQ(record->dwProductVersionMS, high);
    EXPECT_EQ(record->dwProductVersionLS, low);
    EXPECT_EQ(Text(L"FileVersion"), QStringLiteral(RASCHET_PROJECT_VERSION));
    EXPECT_EQ(Text(L"ProductVersion"), QStringLiteral("1.0.0.0"));
}

TEST_F(VersionResource, OtherTextsAreEmpty) {
    for (const wchar_t* name : {L"CompanyName", L"FileDescription", L"InternalName", L"LegalCopyright",
                                L"OriginalFilename", L"ProductName"}) {
        const std::optional<QString> text = Text(name);
        // An absent entry and an empty one both count as empty.
        EXPECT_TRUE(!text || text->isEmpty()) << QString::fromWCharArray(name).toStdString();
    }
}

TEST_F(VersionResource, HasOneTranslationRussianInCodePage1251) {
    void* value = nullptr;
    UINT size = 0;
    // The translation value is an array of language and code-page WORD pairs, so four bytes means
    // exactly one pair.
    ASSERT_TRUE(::VerQueryValueW(m_info.data(), L"\\VarFileInfo\\Translation", &value, &size));
    ASSERT_EQ(size, 4u);
    const auto* entry = static_cast<const WORD*>(value);
    EXPECT_EQ(entry[0], 0x0419);
    EXPECT_EQ(entry[1], 1251);
}

// Copies of this program, altered, in a private folder.
class DamagedProgram : public ::testing::Test {
  protected:
    // Reads the whole test executable; each test alters its own in-memory copy, and the running
    // file is never written.
    QByteArray Original() const {
        QFile file(OwnProgram());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }
    // Writes into the fixture's temporary folder, which QTemporaryDir removes with the fixture;
    // the path is returned even if opening failed, so the later read fails as well.
    QString Write(const QString& name, const QByteArray& bytes) const {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir m_dir;
};

TEST_F(DamagedProgram, ACopyStillCarriesTheRecord) {
    FileVersion v;
    EXPECT_TRUE(v.Read(Write(QStringLiteral("copy.exe"), Original())));
    EXPECT_EQ(v.Text(), QStringLiteral(RASCHET_PROJECT_VERSION));
}

TEST_F(DamagedProgram, ARecordWithoutItsSignatureIsRefused) {
    // VS_FIXEDFILEINFO begins with the signature 0xFEEF04BD, stored little-endian.
    const QByteArray signature("\xBD\x04\xEF\xFE", 4);
    // Fails the test if the signature is absent, so the replacement below is known to change
    // something.
    QByteArray bytes = Original();
    ASSERT_GE(bytes.indexOf(signature), 0);
    // replace changes every occurrence and clears only the last byte of each, so the file keeps
    // its size and layout while the signature no longer matches.
    bytes.replace(signature, QByteArray("\xBD\x04\xEF\x00", 4));
    FileVersion v;
    EXPECT_FALSE(v.Read(Write(QStringLiteral("nosignature.exe"), bytes)));
    EXPECT_TRUE(v.Untouched());
}

TEST_F(DamagedProgram, ATruncatedProgramIsUnreadable) {
    FileVersion v;
    // Only the first 4096 bytes are kept, so the file starts like a program but is cut short.
    EXPECT_FALSE(v.Read(Write(QStringLiteral("head.exe"), Original().left(4096))));
    EXPECT_TRUE(v.Untouched());
}

TEST_F(DamagedProgram, AFileThatIsNoProgramIsUnreadable) {
    FileVersion v;
    // A text file that merely contains the resource's name, a missing file and a folder are all
    // refused, and after three failures the parts are still 7.
    EXPECT_FALSE(v.Read(Write(QStringLiteral("notes.txt"), "VS_VERSION_INFO is not a program\n")));
    EXPECT_FALSE(v.Read(m_dir.filePath(QStringLiteral("missing.exe"))));
    EXPECT_FALSE(v.Read(m_dir.path())); // a folder
    EXPECT_TRUE(v.Untouched());
}

TEST_F(DamagedProgram, AFullNameLongerThan255CharactersIsRefused) {
    QString folder = m_dir.path();
    // Cyrillic segments are appended until the folder reaches 250 characters, so adding the file
    // name pushes the full path past 255; sizes count UTF-16 characters, not bytes.
    while (folder.size() < 250)
        folder += QStringLiteral("/папка_с_длинным_именем");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/raschet.exe");
    ASSERT_TRUE(QFile::copy(OwnProgram(), path));
    // Confirms the length before reading, so a refusal cannot come from a path that is too short.
    ASSERT_GT(path.size(), 255);
    FileVersion v;
    EXPECT_FALSE(v.Read(path));
    EXPECT_TRUE(v.Untouched());
}

// A copy under a non-Latin folder and file name must be read like the original.
TEST_F(DamagedProgram, ACopyInACyrillicFolderIsRead) {
    const QString folder = m_dir.filePath(QStringLiteral("Программы"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/Расчет.exe");
    ASSERT_TRUE(QFile::copy(OwnProgram(), path));
    FileVersion v;
    EXPECT_TRUE(v.Read(path));
    EXPECT_EQ(v.Text(), QStringLiteral(RASCHET_PROJECT_VERSION));
}

} // namespace
