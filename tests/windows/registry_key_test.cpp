// The stored values in the registry, as the Windows program keeps them: under its key as texts, with
// the window's placement one key below; a key holding anything Qt did not write as a text (or more
// than the program ever stores) is damaged: it is never read or written over, the window moves it
// aside and says where, and the next closing stores a fresh key. Each test works on a key of its own
// under HKEY_CURRENT_USER\Software, removed with its copies afterwards.
#include <QCoreApplication>
#include <QDateTime>
#include <QString>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include <windows.h>

#include "storage/form_storage.h"
#include "support/cases.h"

namespace {

using testsupport::PrintTo;

using storage::FormStorage;
using storage::StorageError;
using storage::StorageFault;
using storage::StoredValues;

// Gives the wide strings that the W registry functions take.
std::wstring Wide(const QString& text) {
    return text.toStdWString();
}

// The raw values of a key: name -> (type, bytes).
struct RawValue {
    // Compared by the defaulted ==, so a value differs once either its registry type or any of its
    // bytes changes.
    DWORD type = REG_NONE;
    QByteArray bytes;
    bool operator==(const RawValue&) const = default;
};
using RawValues = std::map<std::wstring, RawValue>;

class RegistryStorage : public ::testing::Test {
  protected:
    // The name is built from the process id and the current milliseconds so that repeated or
    // parallel runs do not share a key; it sits directly under Software, where KeysStartingWith
    // looks.
    void SetUp() override {
        m_subkey = QStringLiteral("Software\\Brovalin-test-%1-%2")
                       .arg(QCoreApplication::applicationPid())
                       .arg(QDateTime::currentMSecsSinceEpoch());
    }
    void TearDown() override {
        // Deletes the key together with every .damaged- copy, because all of them start with its
        // name.
        for (const QString& key : KeysStartingWith(m_subkey))
            ::RegDeleteTreeW(HKEY_CURRENT_USER, Wide(key).c_str());
    }

    QString Key() const { return QStringLiteral("HKEY_CURRENT_USER\\") + m_subkey; }
    // A fresh FormStorage on each call; tests open several in turn to see what survives between
    // them.
    FormStorage Storage() const { return FormStorage(FormStorage::RegistryKey{Key()}); }

    // The subkeys of HKEY_CURRENT_USER\Software whose names begin with `prefix`'s last part.
    static std::vector<QString> KeysStartingWith(const QString& prefix) {
        std::vector<QString> keys;
        HKEY software = nullptr;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &software) != ERROR_SUCCESS)
            return keys;
        // Only the last segment is matched: Software\Brovalin-test-42-9 gives Brovalin-test-42-9,
        // which is also a prefix of its .damaged- copies.
        const QString start = prefix.section(QLatin1Char('\\'), -1);
        wchar_t name[256];
        // Enumeration stops at the first call that does not succeed, normally when no keys are
        // left.
        for (DWORD i = 0;; ++i) {
            // Reset on each pass because the call takes the buffer size in and gives the name
            // length back without the NUL; 256 covers the 255-character limit on key names.
            DWORD length = 256;
            if (::RegEnumKeyExW(software, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS)
                break;
            const QString found = QString::fromWCharArray(name, int(length));
            if (found.startsWith(start))
                keys.push_back(QStringLiteral("Software\\") + found);
        }
        ::RegCloseKey(software);
        return keys;
    }

    static bool Exists(const QString& subkey) {
        HKEY handle = nullptr;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, Wide(subkey).c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
            return false;
        ::RegCloseKey(handle);
        return true;
    }

    // Creates the key and any missing parents, then writes the value with exactly the given type
    // and bytes, so tests can plant values that Qt would never write.
    static void SetRaw(const QString& subkey, const QString& name, DWORD type, const QByteArray& bytes) {
        HKEY handle = nullptr;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, Wide(subkey).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                    nullptr, &handle, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(::RegSetValueExW(handle, Wide(name).c_str(), 0, type,
                                   reinterpret_cast<const BYTE*>(bytes.constData()), DWORD(bytes.size())),
                  ERROR_SUCCESS);
        ::RegCloseKey(handle);
    }

    // Lists every value with its type and bytes, or nothing when the key cannot be opened.
    static RawValues Raw(const QString& subkey) {
        RawValues values;
        HKEY handle = nullptr;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, Wide(subkey).c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
            return values;
        std::vector<wchar_t> name(16384);
        // Big enough for the largest planted value: 600 * 1024 characters take 1,228,802 bytes
        // with the NUL.
        std::vector<BYTE> data(4 * 1024 * 1024);
        for (DWORD i = 0;; ++i) {
            // Both sizes are in-out parameters and are reset before each value.
            DWORD nameLength = DWORD(name.size());
            DWORD size = DWORD(data.size());
            DWORD type = 0;
            if (::RegEnumValueW(handle, i, name.data(), &nameLength, nullptr, &type, data.data(), &size) !=
                ERROR_SUCCESS)
                break;
            values[std::wstring(name.data(), nameLength)] =
                RawValue{type, QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(size))};
        }
        ::RegCloseKey(handle);
        return values;
    }

    QString m_subkey;
};

// UTF-16 bytes of a text, with the terminating NUL a REG_SZ carries when `terminated`.
QByteArray Utf16(const QString& text, bool terminated = true) {
    // Two bytes per UTF-16 unit, so "1500" gives 8 bytes, or 10 with the NUL.
    QByteArray bytes(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    if (terminated)
        bytes.append(2, '\0');
    return bytes;
}

// The values carry Cyrillic, quotes, #, = and backslashes, all of which must come back unchanged.
StoredValues CarValues() {
    return {{"EdRoofL.Text", "1500"},
            {"EdRoofW.Text", "1200"},
            {"CbRoofVibro.Text", "КД plus 2"},
            {"CbHoodNoise.Text", "ФН ЛМ 12,5"},
            {"CbTailGateHeat.Text", "a=b \"quoted\" #hash \\slash"},
            {"StStorePrice.Caption", "0:0;100,5:0;0:0;"}};
}

TEST_F(RegistryStorage, StoredValuesComeBackAsTheyWereWritten) {
    QByteArray placement("\x01\xd9\xd0\xcb\x00\x03\x00\x00\x00\x00\x00\x10", 12); // NULs in it
    {
        FormStorage storage = Storage();
        storage.Store(CarValues());
        storage.StorePlacement(placement);
    }
    // A second storage over the same key reads what the first wrote before it went out of scope.
    const FormStorage storage = Storage();
    EXPECT_EQ(storage.Restore(), CarValues());
    EXPECT_EQ(storage.Placement(), placement);
}

TEST_F(RegistryStorage, ValuesAreTextsUnderTheKeyAndThePlacementOneKeyBelow) {
    FormStorage storage = Storage();
    storage.Store(CarValues());
    storage.StorePlacement(QByteArray("\x01\x00\x02", 3));
    const RawValues values = Raw(m_subkey);
    ASSERT_EQ(values.count(L"EdRoofL.Text"), 1u);
    EXPECT_EQ(values.at(L"EdRoofL.Text"), (RawValue{REG_SZ, Utf16(QStringLiteral("1500"))}));
    EXPECT_EQ(values.at(L"CbRoofVibro.Text"), (RawValue{REG_SZ, Utf16(QStringLiteral("КД plus 2"))}));
    // The placement lives in the MainForm subkey, not next to the texts.
    EXPECT_EQ(Raw(m_subkey + QStringLiteral("\\MainForm")).count(L"Placement"), 1u);
}

TEST_F(RegistryStorage, AMissingKeyHoldsNothingYet) {
    const FormStorage storage = Storage();
    EXPECT_TRUE(storage.Restore().empty());
    EXPECT_TRUE(storage.Placement().isEmpty());
    EXPECT_FALSE(Exists(m_subkey)) << "reading makes no key";
}

// --- damaged keys ---

struct DamageCase {
    const char* name;
    DWORD type;
    QByteArray bytes;
    const char* why; // in the message
};

// Every damage case runs on a fresh key from RegistryStorage's SetUp.
class DamagedKey : public RegistryStorage, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedKey, IsNeitherReadNorWrittenOver) {
    // A valid text next to the damaged one shows that a single bad value makes the whole key
    // damaged.
    SetRaw(m_subkey, QStringLiteral("EdRoofW.Text"), REG_SZ, Utf16(QStringLiteral("1200")));
    SetRaw(m_subkey, QStringLiteral("EdRoofL.Text"), GetParam().type, GetParam().bytes);
    // Snapshot showing that neither the refused read nor the refused store changed anything.
    const RawValues before = Raw(m_subkey);
    FormStorage storage = Storage();
    try {
        storage.Restore();
        ADD_FAILURE() << "a damaged key was read";
    } catch (const StorageError& e) {
        EXPECT_EQ(e.Fault(), StorageFault::Damaged) << e.what();
        EXPECT_NE(std::string(e.what()).find(GetParam().why), std::string::npos) << e.what();
    }
    EXPECT_THROW(storage.Store(CarValues()), StorageError);
    EXPECT_EQ(Raw(m_subkey), before) << "the key is left as it was";
}

TEST_P(DamagedKey, IsMovedAsideWhenTheWindowOpensAndAFreshKeyIsStoredAtClosing) {
    SetRaw(m_subkey, QStringLiteral("EdRoofW.Text"), REG_SZ, Utf16(QStringLiteral("1200")));
    SetRaw(m_subkey, QStringLiteral("EdRoofL.Text"), GetParam().type, GetParam().bytes);
    const RawValues before = Raw(m_subkey);
    FormStorage storage = Storage();
    // Instead of throwing, OpenStoredState reports the damage: it returns no values, allows
    // storing, and moves the key to a .damaged- name.
    const storage::OpenedState opened = storage::OpenStoredState(storage);
    EXPECT_TRUE(opened.values.empty());
    EXPECT_TRUE(opened.storeAllowed);
    const std::string message = opened.problem.toStdString();
    EXPECT_NE(message.find("Раздел реестра " + Key().toStdString() + " поврежден"), std::string::npos)
        << message;
    EXPECT_NE(message.find("при закрытии будет записан новый раздел реестра"), std::string::npos) << message;

    const std::vector<QString> copies = KeysStartingWith(m_subkey + QStringLiteral(".damaged-"));
    // Exactly one copy is made per damaged opening.
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_NE(message.find("HKEY_CURRENT_USER\\" + copies[0].toStdString()), std::string::npos) << message;
    EXPECT_EQ(Raw(copies[0]), before) << "the copy holds the damaged values as they were";
    // After the move the original key is gone, so the next store starts a fresh key.
    EXPECT_FALSE(Exists(m_subkey));

    // Storing now succeeds, and a new storage reads the values back.
    storage.Store(CarValues());
    EXPECT_EQ(Storage().Restore(), CarValues());
}

// A text of `count` characters.
QByteArray LongText(int count) {
    // count characters of '7' with a NUL, 2 * count + 2 bytes in all.
    return Utf16(QString(count, QLatin1Char('7')));
}

// Each case plants one bad EdRoofL.Text; the why text must appear in the error, and the serialized
// cases differ only in whether the @Variant( text comes as REG_SZ or as binary without a NUL.
INSTANTIATE_TEST_SUITE_P(
    Registry, DamagedKey,
    ::testing::Values(
        DamageCase{"Number", REG_DWORD, QByteArray("\xdc\x05\x00\x00", 4), "значение EdRoofL.Text не текст"},
        DamageCase{"NumberOfTwoBytes", REG_DWORD, QByteArray("\xdc\x05", 2),
                   "значение EdRoofL.Text не текст"},
        DamageCase{"LargeNumber", REG_QWORD, QByteArray(8, '\x01'), "не текст"},
        DamageCase{"ListOfTexts", REG_MULTI_SZ,
                   Utf16(QStringLiteral("15")) + Utf16(QStringLiteral("00")) + QByteArray(2, '\0'),
                   "не текст"},
        DamageCase{"NoType", REG_NONE, Utf16(QStringLiteral("1500")), "не текст"},
        DamageCase{"BytesOfOddLength", REG_BINARY, QByteArray("\x31\x00\x35", 3), "не текст"},
        DamageCase{"LoneSurrogate", REG_BINARY, QByteArray("\x31\x00\x00\xd8\x35\x00", 6), "не текст"},
        DamageCase{"TextCutByANul", REG_SZ, Utf16(QStringLiteral("15")) + Utf16(QStringLiteral("00")),
                   "не текст"},
        DamageCase{"SerializedObject", REG_SZ,
                   Utf16(QStringLiteral("@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x18QFont\\0)")),
                   "содержит сериализованный объект"},
        DamageCase{"SerializedObjectAsBytes", REG_BINARY,
                   Utf16(QStringLiteral("@Variant(") + QChar(0) + QStringLiteral(")"), false),
                   "содержит сериализованный объект"},
        DamageCase{"LargerThanOneMebibyte", REG_SZ, LongText(600 * 1024), "больше 1 МБ"}),
    testsupport::CaseName{});

// Forty values of 16 * 1024 characters take 40 * 32,770 = 1,310,800 bytes, over 1 MiB together
// though each alone is small, so the limit applies to the key as a whole.
TEST_F(RegistryStorage, ManySmallValuesOverOneMebibyteAreDamaged) {
    for (int i = 0; i < 40; ++i)
        SetRaw(m_subkey, QStringLiteral("Value%1").arg(i), REG_SZ, LongText(16 * 1024));
    try {
        Storage().Restore();
        ADD_FAILURE() << "read";
    } catch (const StorageError& e) {
        EXPECT_EQ(e.Fault(), StorageFault::Damaged);
        EXPECT_NE(std::string(e.what()).find("больше 1 МБ"), std::string::npos) << e.what();
    }
}

// Twelve Level segments go far deeper than the MainForm subkey the program writes, so the key
// counts as damaged.
TEST_F(RegistryStorage, KeysNestedDeeperThanTheProgramWritesAreDamaged) {
    QString deep = m_subkey;
    for (int i = 0; i < 12; ++i)
        deep += QStringLiteral("\\Level");
    SetRaw(deep, QStringLiteral("Value"), REG_SZ, Utf16(QStringLiteral("1")));
    EXPECT_THROW(Storage().Restore(), StorageError);
}

TEST_F(RegistryStorage, TextsTheProgramWritesArePassed) {
    // REG_EXPAND_SZ is a text too; a REG_SZ without its terminating NUL is read whole.
    SetRaw(m_subkey, QStringLiteral("EdRoofL.Text"), REG_EXPAND_SZ, Utf16(QStringLiteral("1500")));
    SetRaw(m_subkey, QStringLiteral("EdRoofW.Text"), REG_SZ, Utf16(QStringLiteral("1200"), false));
    // The emoji is a complete surrogate pair and passes, unlike the LoneSurrogate case.
    SetRaw(m_subkey, QStringLiteral("CbRoofVibro.Text"), REG_SZ, Utf16(QStringLiteral("КД plus 2 😀")));
    const StoredValues values = Storage().Restore();
    EXPECT_EQ(values.at("EdRoofL.Text"), "1500");
    EXPECT_EQ(values.at("EdRoofW.Text"), "1200");
    EXPECT_EQ(values.at("CbRoofVibro.Text"), "КД plus 2 😀");
}

// Three damaged openings in a row each move the key aside; each round writes different bytes so
// the copies can be told apart.
TEST_F(RegistryStorage, EveryCopyOfADamagedKeyIsKept) {
    for (int round = 0; round < 3; ++round) {
        SetRaw(m_subkey, QStringLiteral("EdRoofL.Text"), REG_DWORD, QByteArray(4, char(round)));
        FormStorage storage = Storage();
        EXPECT_FALSE(storage::OpenStoredState(storage).problem.isEmpty());
    }
    const std::vector<QString> copies = KeysStartingWith(m_subkey + QStringLiteral(".damaged-"));
    ASSERT_EQ(copies.size(), 3u);
    std::set<QByteArray> kept;
    for (const QString& copy : copies)
        kept.insert(Raw(copy).at(L"EdRoofL.Text").bytes);
    // Three distinct byte sets mean that no copy overwrote an earlier one.
    EXPECT_EQ(kept.size(), 3u) << "each copy holds its own values";
}

// A key outside HKEY_CURRENT_USER is refused as Inaccessible, not as Damaged.
TEST_F(RegistryStorage, OnlyKeysOfTheCurrentUserAreTaken) {
    FormStorage storage(FormStorage::RegistryKey{QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Brovalin")});
    try {
        storage.Restore();
        ADD_FAILURE() << "read";
    } catch (const StorageError& e) {
        EXPECT_EQ(e.Fault(), StorageFault::Inaccessible);
    }
}

} // namespace
