// The saved inputs in their INI file: every stored property comes back as it was written, the
// properties sit at the top level, older files without the doors' vibration selector still load, and
// a file that cannot be read is an error.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QString>

#include <functional>
#include <string>
#include <utility>
#include <vector>
#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "storage/form_storage.h"
#ifndef Q_OS_WIN
#include "support/as_nobody.h"
#endif
#include "support/cases.h"
#include "support/config_dir.h"
#include "support/files.h"
#include "support/stored_names.h"

namespace {

using testsupport::ReadAll;
using testsupport::WriteAll;

using testsupport::PrintTo;

using storage::FormStorage;
using storage::StoredValues;

// Values under the window's property names, including characters that INI files quote or escape.
StoredValues AllValues() {
    StoredValues values;
    int n = 0;
    for (const char* key : testsupport::kWindowPropertyNames)
        values[key] = "v" + std::to_string(++n);
    values["EdFloorL.Text"] = "1500 ";
    values["EdFloorW.Text"] = "     ";
    values["EdHoodL.Text"] = "";
    values["CbHoodNoise.Text"] = "ФН ЛМ 12,5";
    values["CbDoorVibro.Text"] = "КД duo-lam 2.7";
    values["CbRoofVibro.Text"] = "КД plus 2";
    values["ChSeal.Checked"] = "true";
    values["SpNumDoors.Value"] = "4";
    values["StStorePrice.Caption"] = "150:0;0:12,5;0:0;";
    values["CbTailGateHeat.Text"] = "a=b \"quoted\" #hash \\slash";
    return values;
}

class Storage : public ::testing::Test {
  protected:
    testsupport::ScopedConfigDir config;
    QString File() const { return config.Path() + QStringLiteral("/inputs.ini"); }
    // Every file in the folder but the one named, to find copies set aside.
    QStringList OtherFiles() const {
        QStringList names = QDir(config.Path()).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
        names.removeAll(QStringLiteral("inputs.ini"));
        return names;
    }
};

TEST_F(Storage, EveryStoredPropertyComesBack) {
    const StoredValues values = AllValues();
    ASSERT_EQ(values.size(), 28u);
    FormStorage(File()).Store(values);
    EXPECT_EQ(FormStorage(File()).Restore(), values);
}

TEST_F(Storage, PropertiesAreStoredAtTheTopLevel) {
    FormStorage(File()).Store(AllValues());
    QSettings raw(File(), QSettings::IniFormat);
    EXPECT_EQ(raw.value(QStringLiteral("CbRoofVibro.Text")).toString(), QStringLiteral("КД plus 2"));
    EXPECT_EQ(raw.value(QStringLiteral("StStorePrice.Caption")).toString(),
              QStringLiteral("150:0;0:12,5;0:0;"));
    QFile file(File());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("[General]"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nEdRoofL.Text="))) << text.toStdString();
}

TEST_F(Storage, FileWithoutTheDoorsVibrationSelectorStillLoads) {
    StoredValues older = AllValues();
    older.erase("CbDoorVibro.Text");
    FormStorage(File()).Store(older);
    const StoredValues restored = FormStorage(File()).Restore();
    EXPECT_EQ(restored, older);
    EXPECT_EQ(restored.count("CbDoorVibro.Text"), 0u);
}

TEST_F(Storage, HandWrittenValuesAreTakenWhole) {
    QFile file(File());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[General]\n"
               "EdRoofL.Text=1500\n"
               "CbHoodNoise.Text=\"\xD0\xA4\xD0\x9D \xD0\x9B\xD0\x9C 12,5\"\n"
               "StStorePrice.Caption=\"0:0;7:8;\"\n"
               // without quotes Qt takes a comma for a list separator: the value is joined back
               "CbHoodHeat.Text=\xD0\xA4\xD0\x9D \xD0\x9B\xD0\x9C 12,5\n"
               "EdHoodL.Text=1,2,3\n");
    file.close();
    const StoredValues restored = FormStorage(File()).Restore();
    EXPECT_EQ(restored, (StoredValues{{"EdRoofL.Text", "1500"},
                                      {"CbHoodNoise.Text", "ФН ЛМ 12,5"},
                                      {"StStorePrice.Caption", "0:0;7:8;"},
                                      {"CbHoodHeat.Text", "ФН ЛМ 12,5"},
                                      {"EdHoodL.Text", "1,2,3"}}));
}

TEST_F(Storage, NothingStoredGivesNoValues) {
    EXPECT_TRUE(FormStorage().Restore().empty());
    EXPECT_TRUE(FormStorage(File()).Restore().empty());
}

TEST_F(Storage, UserStorageLivesInTheConfigurationDirectory) {
    FormStorage().Store(AllValues());
#ifdef Q_OS_WIN
    EXPECT_FALSE(QFile::exists(config.IniFile())) << "the registry keeps them";
#else
    EXPECT_TRUE(QFile::exists(config.IniFile()));
    EXPECT_EQ(FormStorage(config.IniFile()).Restore(), AllValues());
#endif
    EXPECT_EQ(FormStorage().Restore(), AllValues());
}

TEST_F(Storage, PlacementComesBack) {
    const QByteArray placement("\x01\x02geometry\xff", 12);
    FormStorage(File()).StorePlacement(placement);
    EXPECT_EQ(FormStorage(File()).Placement(), placement);
    EXPECT_TRUE(FormStorage(File()).Restore().empty()) << "the placement is no stored property";
}

TEST_F(Storage, DirectoryInPlaceOfTheFileIsAnError) {
    const QString dir = config.Path() + QStringLiteral("/not-a-file.ini");
    ASSERT_TRUE(QDir().mkpath(dir));
    EXPECT_THROW(FormStorage(dir).Restore(), storage::StorageError);
    EXPECT_THROW(FormStorage(dir).Store(AllValues()), storage::StorageError);
}

#ifndef Q_OS_WIN
// Unix file permissions (Wine runs the Windows tests as this machine's root, whom they do not stop).
TEST_F(Storage, UnreadableFileIsAnError) {
    FormStorage(File()).Store(AllValues());
    ASSERT_TRUE(testsupport::OpenFolderForReading(config.Path()));
    ASSERT_TRUE(QFile::setPermissions(File(), QFileDevice::Permissions{}));
    const int result = testsupport::RunAsOrdinaryUser([this] {
        try {
            FormStorage(File()).Restore();
            return 1;
        } catch (const storage::StorageError& e) {
            return e.Fault() == storage::StorageFault::Inaccessible ? 0 : 2;
        }
    });
    EXPECT_EQ(result, 0) << "1: read without an error, 2: taken for damaged";
    QFile::setPermissions(File(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
#endif

} // namespace

namespace {

// Files that cannot be read as the program's settings.
struct DamagedCase {
    const char* name;
    QByteArray content;
    const char* reason; // what the message says
};

QByteArray TooLarge() {
    QByteArray bytes("[General]\nEdRoofL.Text=1500\n");
    while (bytes.size() <= storage::kMaxSettingsFileSize)
        bytes += "; a comment line that makes the file grow past its limit\n";
    return bytes;
}

const DamagedCase kDamaged[] = {
    {"HeaderWithoutItsBracket", "[General\nEdRoofL.Text=1500\nSpNumDoors.Value=4\n", "ошибка формата"},
    {"BinaryWithNulBytes", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10", 20), "не текстовый файл"},
    {"NotUtf8", "[General]\nCbRoofVibro.Text=\xca\xc4 plus 2\n", "не текстовый файл"},
    {"LargerThanAMebibyte", TooLarge(), "больше 1 МБ"},
    {"SerializedObject",
     "[General]\nEdRoofL.Text=1500\nCbRoofVibro.Text=@Variant(\\0\\0\\0\\x46\\0\\0\\0\\x1)\n",
     "содержит сериализованные объекты"},
    {"SerializedDate", "[General]\nEdRoofL.Text=1500\nNote=@DateTime(\\0\\0\\0\\x10)\n",
     "содержит сериализованные объекты"},
};

class DamagedFile : public Storage, public ::testing::WithParamInterface<DamagedCase> {
  protected:
    void SetUp() override { WriteAll(File(), GetParam().content); }
};

TEST_P(DamagedFile, ReadingFailsAndLeavesTheFileAsItWas) {
    try {
        FormStorage(File()).Restore();
        ADD_FAILURE() << "read without an error";
    } catch (const storage::StorageError& e) {
        EXPECT_EQ(e.Fault(), storage::StorageFault::Damaged);
        const std::string expected =
            "Файл настроек " + File().toStdString() + " поврежден (" + GetParam().reason + ")";
        EXPECT_EQ(e.what(), expected);
    }
    EXPECT_EQ(ReadAll(File()), GetParam().content);
    EXPECT_TRUE(OtherFiles().isEmpty()) << OtherFiles().join(' ').toStdString();
}

TEST_P(DamagedFile, StoringIsRefusedAndWritesNothing) {
    EXPECT_THROW(FormStorage(File()).Store(AllValues()), storage::StorageError);
    EXPECT_THROW(FormStorage(File()).StorePlacement("geometry"), storage::StorageError);
    EXPECT_EQ(ReadAll(File()), GetParam().content);
}

TEST_P(DamagedFile, TheWindowSetsItAsideTellsWhereAndStoresAFreshFile) {
    FormStorage storage(File());
    const storage::OpenedState opened = storage::OpenStoredState(storage);
    EXPECT_TRUE(opened.values.empty());
    EXPECT_TRUE(opened.storeAllowed);
    const QStringList kept = OtherFiles();
    ASSERT_EQ(kept.size(), 1);
    const QString copy = config.Path() + QLatin1Char('/') + kept.first();
    EXPECT_TRUE(kept.first().startsWith(QStringLiteral("inputs.ini.damaged-"))) << kept.first().toStdString();
    EXPECT_EQ(ReadAll(copy), GetParam().content);
    EXPECT_TRUE(opened.problem.contains(copy)) << opened.problem.toStdString();
    EXPECT_TRUE(opened.problem.contains(QString::fromUtf8(GetParam().reason)))
        << opened.problem.toStdString();
    EXPECT_FALSE(QFile::exists(File()));

    FormStorage(File()).Store(AllValues());
    EXPECT_EQ(FormStorage(File()).Restore(), AllValues());
    EXPECT_EQ(ReadAll(copy), GetParam().content) << "the copy is never touched again";
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedFile, ::testing::ValuesIn(kDamaged), testsupport::CaseName{});

TEST_F(Storage, SettingAsideKeepsEveryEarlierCopy) {
    QStringList copies;
    for (int i = 0; i < 3; ++i) {
        const QByteArray content = "[General\nEdRoofL.Text=" + QByteArray::number(1000 + i) + "\n";
        WriteAll(File(), content);
        FormStorage storage(File());
        ASSERT_EQ(storage::OpenStoredState(storage).storeAllowed, true);
        copies = OtherFiles();
        ASSERT_EQ(copies.size(), i + 1);
    }
    QStringList contents;
    for (const QString& name : copies)
        contents << QString::fromUtf8(ReadAll(config.Path() + QLatin1Char('/') + name));
    contents.sort();
    EXPECT_EQ(contents, (QStringList{"[General\nEdRoofL.Text=1000\n", "[General\nEdRoofL.Text=1001\n",
                                     "[General\nEdRoofL.Text=1002\n"}));
}

#ifndef Q_OS_WIN
// Unix file permissions (Wine runs the Windows tests as this machine's root, whom they do not stop).
TEST_F(Storage, ADamagedFileThatCannotBeMovedIsNotWrittenOver) {
    const QByteArray content("[General\nEdRoofL.Text=1500\n");
    WriteAll(File(), content);
    // The folder can be read but takes no new names, so the file cannot be renamed.
    ASSERT_TRUE(testsupport::OpenFolderForReading(config.Path()));
    ASSERT_TRUE(QFile::setPermissions(File(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadOther | QFileDevice::WriteOther));
    const int result = testsupport::RunAsOrdinaryUser([this] {
        FormStorage storage(File());
        const storage::OpenedState opened = storage::OpenStoredState(storage);
        if (opened.storeAllowed)
            return 1;
        if (!opened.problem.contains(QStringLiteral("не сохранятся")))
            return 2;
        try {
            FormStorage(File()).Store(AllValues());
            return 3;
        } catch (const storage::StorageError&) {
            return 0;
        }
    });
    EXPECT_EQ(result, 0) << "1: storing allowed, 2: the user is not told, 3: written over";
    EXPECT_EQ(ReadAll(File()), content);
    EXPECT_TRUE(OtherFiles().isEmpty());
}
#endif

// Something that exists under the file's name but cannot be opened as a file.
struct InaccessibleCase {
    const char* name;
    bool (*make)(const QString& path);
};

const InaccessibleCase kInaccessible[] = {
    {"Folder", [](const QString& path) { return QDir().mkpath(path); }},
#ifndef Q_OS_WIN
    {"Fifo", [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }},
#endif
};

class InaccessibleFile : public Storage, public ::testing::WithParamInterface<InaccessibleCase> {};

TEST_P(InaccessibleFile, IsNeitherReadNorWrittenNorMoved) {
    ASSERT_TRUE(GetParam().make(File()));
    const QFileInfo before(File());
    EXPECT_THROW(FormStorage(File()).Restore(), storage::StorageError);
    EXPECT_THROW(FormStorage(File()).Store(AllValues()), storage::StorageError);
    FormStorage storage(File());
    const storage::OpenedState opened = storage::OpenStoredState(storage);
    EXPECT_FALSE(opened.storeAllowed);
    EXPECT_TRUE(opened.problem.contains(File())) << opened.problem.toStdString();
    EXPECT_TRUE(opened.problem.contains(QStringLiteral("не сохранятся"))) << opened.problem.toStdString();
    EXPECT_TRUE(OtherFiles().isEmpty());
    const QFileInfo after(File());
    EXPECT_EQ(after.isDir(), before.isDir());
    EXPECT_EQ(after.isFile(), before.isFile());
}

INSTANTIATE_TEST_SUITE_P(Kinds, InaccessibleFile, ::testing::ValuesIn(kInaccessible),
                         testsupport::CaseName{});

TEST_F(Storage, AFileAnEarlierVersionWroteIsRead) {
    // As the program wrote it: the placement as a byte array and the storage version beside the inputs.
    WriteAll(File(), "[General]\n"
                     "CbRoofVibro.Text=КД plus 2\n"
                     "EdRoofL.Text=1500\n"
                     "SpNumDoors.Value=4\n"
                     "StStorePrice.Caption=\"150:0;0:12.5;\"\n"
                     "\n"
                     "[MainForm]\n"
                     "Placement=@ByteArray(\\x1\\xd9\\xd0\\xcb\\0\\x3\\0\\0\\0\\0\\0\\x31)\n"
                     "StorageVersion=1\n");
    FormStorage storage(File());
    const storage::OpenedState opened = storage::OpenStoredState(storage);
    EXPECT_TRUE(opened.problem.isEmpty()) << opened.problem.toStdString();
    EXPECT_EQ(opened.values, (StoredValues{{"CbRoofVibro.Text", "КД plus 2"},
                                           {"EdRoofL.Text", "1500"},
                                           {"SpNumDoors.Value", "4"},
                                           {"StStorePrice.Caption", "150:0;0:12.5;"}}));
    EXPECT_EQ(opened.placement, QByteArray("\x01\xd9\xd0\xcb\x00\x03\x00\x00\x00\x00\x00\x31", 12));
}

// Lock files beside the settings file, as a save that was killed may leave them (every kind of lock
// is in folder_lock_test.cpp; here the way a store goes through them).
QString LockOf(const QString& file) {
    return file + QStringLiteral(".lock");
}

struct LeftLockCase {
    const char* name;
    int ageSeconds;
};

class LeftSettingsLock : public Storage, public ::testing::WithParamInterface<LeftLockCase> {};

// Qt itself would wait for its stale-lock time (30 s) with the window frozen.
TEST_P(LeftSettingsLock, AnEmptyLockLeftByAKilledSaveDoesNotHoldUpStoring) {
    FormStorage(File()).Store(AllValues());
    WriteAll(LockOf(File()), QByteArray());
    if (GetParam().ageSeconds > 0) {
        QFile lock(LockOf(File()));
        ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
        ASSERT_TRUE(lock.setFileTime(QDateTime::currentDateTime().addSecs(-GetParam().ageSeconds),
                                     QFileDevice::FileModificationTime));
    }
    QElapsedTimer clock;
    clock.start();
    StoredValues changed = AllValues();
    changed["EdRoofL.Text"] = "1234";
    FormStorage(File()).Store(changed);
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(FormStorage(File()).Restore(), changed);
    EXPECT_FALSE(QFile::exists(LockOf(File())));
}

INSTANTIATE_TEST_SUITE_P(Ages, LeftSettingsLock,
                         ::testing::Values(LeftLockCase{"Old", 5}, LeftLockCase{"Fresh", 0}),
                         testsupport::CaseName{});

// A lock that cannot be removed (a folder of that name) is reported within a few seconds, and the file
// is left as it was: closing the window never hangs on it.
TEST_F(Storage, ALockThatCannotBeRemovedIsReportedAndNothingIsWritten) {
    FormStorage(File()).Store(AllValues());
    const QByteArray before = ReadAll(File());
    ASSERT_TRUE(QDir().mkpath(LockOf(File())));
    QElapsedTimer clock;
    clock.start();
    StoredValues changed = AllValues();
    changed["EdRoofL.Text"] = "1234";
    try {
        FormStorage(File()).Store(changed);
        ADD_FAILURE() << "stored";
    } catch (const storage::StorageError& e) {
        EXPECT_EQ(e.Fault(), storage::StorageFault::Busy);
        EXPECT_NE(std::string(e.what()).find(LockOf(File()).toStdString()), std::string::npos) << e.what();
    }
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(ReadAll(File()), before);
}

// A file of exactly the size limit is still the program's (the limit is what is allowed).
TEST_F(Storage, AFileOfExactlyTheSizeLimitIsRead) {
    QByteArray bytes("[General]\nEdRoofL.Text=1500\n");
    bytes += ';';
    bytes += QByteArray(storage::kMaxSettingsFileSize - bytes.size() - 1, 'x');
    bytes += '\n';
    ASSERT_EQ(bytes.size(), storage::kMaxSettingsFileSize);
    WriteAll(File(), bytes);
    EXPECT_EQ(FormStorage(File()).Restore(), (StoredValues{{"EdRoofL.Text", "1500"}}));
    WriteAll(File(), bytes + "\n");
    EXPECT_THROW(FormStorage(File()).Restore(), storage::StorageError);
}

// Nothing is written that the reader would refuse: a store that would make the file one byte larger
// than the limit is refused whole, the file as it was; one that makes it exactly the limit is kept
// and read back. Whatever is stored (the values, a section, the placement) goes through the same check.
TEST_F(Storage, AStoreThatWouldPassTheSizeLimitWritesNothing) {
    FormStorage(File()).Store(AllValues());
    FormStorage(File()).Store({{"EdRoofL.Text", ""}});
    const qint64 room = storage::kMaxSettingsFileSize - QFileInfo(File()).size();
    const std::string fits(static_cast<std::size_t>(room), 'x');
    const QByteArray before = ReadAll(File());

    const std::vector<std::pair<const char*, std::function<void(FormStorage&)>>> tooLarge{
        {"Store",
         [&](FormStorage& s) {
             s.Store({{"EdRoofL.Text", fits + "x"}});
         }},
        {"StoreSection",
         [&](FormStorage& s) {
             s.StoreSection(QStringLiteral("ShopWorks"),
                            {{QStringLiteral("Name1"), QString(room, u'x')}}); // with "[ShopWorks]" etc.
         }},
        {"StorePlacement", [&](FormStorage& s) { s.StorePlacement(QByteArray(room + 1, 'p')); }},
    };
    for (const auto& [name, store] : tooLarge) {
        SCOPED_TRACE(name);
        FormStorage storage(File());
        try {
            store(storage);
            ADD_FAILURE() << "stored";
        } catch (const storage::StorageError& e) {
            EXPECT_EQ(e.Fault(), storage::StorageFault::Inaccessible);
            EXPECT_NE(std::string(e.what()).find("не больше 1 МБ"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(File().toStdString()), std::string::npos) << e.what();
        }
        EXPECT_EQ(ReadAll(File()), before);
        EXPECT_TRUE(OtherFiles().isEmpty()) << OtherFiles().join(u' ').toStdString();
    }

    FormStorage(File()).Store({{"EdRoofL.Text", fits}});
    EXPECT_EQ(QFileInfo(File()).size(), storage::kMaxSettingsFileSize);
    EXPECT_EQ(FormStorage(File()).Restore().at("EdRoofL.Text"), fits);
}

#ifndef Q_OS_WIN
// The file's folder lets anybody add files but only their owners replace them (as /tmp does), and the
// settings file belongs to somebody else: the new file is written aside but cannot be renamed over it.
// The store must say so rather than let the window close as if it had been saved.
TEST_F(Storage, AStoreThatCannotReplaceTheFileIsReported) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs a settings file of another user";
    FormStorage(File()).Store(AllValues());
    const QByteArray before = ReadAll(File());
    ASSERT_EQ(::chmod(QFile::encodeName(config.Path()).constData(), 01777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(File()).constData(), 0666), 0);
    const int result = testsupport::RunAsOrdinaryUser([this] {
        StoredValues changed = AllValues();
        changed["EdRoofL.Text"] = "1234";
        FormStorage storage(File());
        try {
            if (storage.Restore() != AllValues())
                return 3;
            storage.Store(changed);
            return 1;
        } catch (const storage::StorageError& e) {
            return e.Fault() == storage::StorageFault::Inaccessible ? 0 : 2;
        }
    });
    EXPECT_EQ(result, 0) << "1: reported as stored, 2: reported as something else, 3: not readable";
    EXPECT_EQ(ReadAll(File()), before);
    ::chmod(QFile::encodeName(config.Path()).constData(), 0700);
}
#endif

} // namespace
