#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include "shell/SettingsStore.h"

namespace vorla {
namespace {

// A user with empty configuration and data folders, and a program folder.
class SettingsFolders {
 public:
  SettingsFolders() {
    m_where.configDir = m_root.filePath(QStringLiteral("config"));
    m_where.dataDir = m_root.filePath(QStringLiteral("data"));
    m_where.appDir = m_root.filePath(QStringLiteral("opt/vorlascan/bin"));
    QDir().mkpath(m_where.configDir + QStringLiteral("/Qen"));
  }
  const SettingsLocations& where() const { return m_where; }
  QString Data(const char* rest) const { return m_where.dataDir + QString::fromUtf8(rest); }
  void Write(const QString& file, const char* text) const {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }

 private:
  QTemporaryDir m_root;
  SettingsLocations m_where;
};

struct LoadCase {
  const char* name;
  const char* ours;        // our INI file, or null for none
  const char* host;        // the host application's INI file, or null for none
  const char* symbolPath;  // expected; a leading '~' stands for the data folder
  const char* imagePath;
  GridSettings grid;
};

class SettingsLoad : public ::testing::TestWithParam<LoadCase> {};

QString Expand(const SettingsFolders& f, const char* text) {
  return text[0] == '~' ? f.Data(text + 1) : QString::fromUtf8(text);
}

TEST_P(SettingsLoad, ReadRulesAndDefaults) {
  const LoadCase& c = GetParam();
  SettingsFolders folders;
  CSettingsStore store(folders.where());
  if (c.ours) folders.Write(store.ProgramFile(), c.ours);
  if (c.host) folders.Write(store.HostFile(), c.host);

  const AppSettings s = store.LoadSettings();

  EXPECT_EQ(s.appPath, folders.where().appDir + QStringLiteral("/"));
  EXPECT_EQ(s.symbolPath, Expand(folders, c.symbolPath));
  EXPECT_EQ(s.imageLoadDir, Expand(folders, c.imagePath));
  EXPECT_EQ(s.imageSaveDir, s.imageLoadDir);
  EXPECT_EQ(s.transmitClass, QStringLiteral("Vorla"));
  EXPECT_EQ(s.transmitName, QStringLiteral("Vorla"));
  EXPECT_EQ(s.grid.snap, c.grid.snap);
  EXPECT_EQ(s.grid.disp, c.grid.disp);
  EXPECT_EQ(s.grid.cnt, c.grid.cnt);
  EXPECT_EQ(s.grid.color, c.grid.color);

  // What was loaded is what the file says now: defaults and corrections were written back,
  // and a second start reads the same.
  const AppSettings again = CSettingsStore(folders.where()).LoadSettings();
  EXPECT_EQ(again.imageLoadDir, s.imageLoadDir);
  EXPECT_EQ(again.symbolPath, s.symbolPath);
  EXPECT_EQ(again.grid.cnt, s.grid.cnt);
  QSettings file(store.ProgramFile(), QSettings::IniFormat);
  EXPECT_EQ(file.value(QStringLiteral("V1.00/Transmit/TransmitClass")).toString(),
            QStringLiteral("Vorla"));
  EXPECT_EQ(file.value(QStringLiteral("V1.00/Path/AppPath")).toString(), folders.where().appDir);
}

constexpr GridSettings kDefaultGrid{0, 1, 5, 0x00FFFF80u};

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsLoad,
    ::testing::Values(
        LoadCase{"FirstStart", nullptr, nullptr, "~/VorlaScan/Symbol/", "~/VorlaScan/Image/",
                 kDefaultGrid},
        LoadCase{"StoredValues",
                 "[V1.00]\nPath\\ImagePath=/srv/pictures\nGrid\\GridColor=255\n"
                 "Grid\\GridSnap=1\nGrid\\GridDisp=0\nGrid\\GridCnt=50\n",
                 "[V1.00]\nPath\\SymbolPath=/srv/symbols\n", "/srv/symbols/", "/srv/pictures/",
                 GridSettings{1, 0, 50, 255}},
        LoadCase{"GridCntAbove50LoadsAs5", "[V1.00]\nGrid\\GridCnt=51\n", nullptr,
                 "~/VorlaScan/Symbol/", "~/VorlaScan/Image/", kDefaultGrid},
        LoadCase{"GridCntNegativeIsHugeUnsigned", "[V1.00]\nGrid\\GridCnt=-1\n", nullptr,
                 "~/VorlaScan/Symbol/", "~/VorlaScan/Image/", kDefaultGrid},
        LoadCase{"GridCntZeroWouldDrawNoGrid", "[V1.00]\nGrid\\GridCnt=0\n", nullptr,
                 "~/VorlaScan/Symbol/", "~/VorlaScan/Image/", kDefaultGrid},
        LoadCase{"FlagsOnOnlyForOne", "[V1.00]\nGrid\\GridSnap=2\nGrid\\GridDisp=2\n", nullptr,
                 "~/VorlaScan/Symbol/", "~/VorlaScan/Image/", GridSettings{0, 0, 5, 0x00FFFF80u}},
        LoadCase{"OtherTransmitClassBecomesVorla",
                 "[V1.00]\nTransmit\\TransmitClass=Other\nTransmit\\TransmitName=Other\n", nullptr,
                 "~/VorlaScan/Symbol/", "~/VorlaScan/Image/", kDefaultGrid},
        LoadCase{"OurOwnSymbolPathIsNeverRead", "[V1.00]\nPath\\SymbolPath=/mine\n", nullptr,
                 "~/VorlaScan/Symbol/", "~/VorlaScan/Image/", kDefaultGrid},
        LoadCase{"EmptyHostSymbolPathFallsBack", nullptr, "[V1.00]\nPath\\SymbolPath=\n",
                 "~/VorlaScan/Symbol/", "~/VorlaScan/Image/", kDefaultGrid},
        LoadCase{"WrongKindsCountAsMissing",
                 "[V1.00]\nGrid\\GridCnt=abc\nGrid\\GridColor=1, 2\nPath\\ImagePath=a, b\n",
                 "[V1.00]\nPath\\SymbolPath=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n",
                 "~/VorlaScan/Symbol/", "~/VorlaScan/Image/", kDefaultGrid},
        LoadCase{"TextLongerThanTheBufferIsMissing",
                 "[V1.00]\nPath\\ImagePath=/"
                 "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
                 "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
                 "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
                 "aaaaaaaaaaaaaaaa\n",
                 nullptr, "~/VorlaScan/Symbol/", "~/VorlaScan/Image/", kDefaultGrid},
        LoadCase{"BrokenFileCountsAsEmpty", "\x01\xff[V1.00\nGrid\\GridCnt=7\n[[\n==\n", nullptr,
                 "~/VorlaScan/Symbol/", "~/VorlaScan/Image/", kDefaultGrid}),
    [](const ::testing::TestParamInfo<LoadCase>& p) { return std::string(p.param.name); });

TEST(SettingsStore, FirstStartWritesEveryDefaultAndMakesTheFolders) {
  SettingsFolders folders;
  CSettingsStore store(folders.where());
  store.LoadSettings();

  QSettings file(store.ProgramFile(), QSettings::IniFormat);
  EXPECT_EQ(file.value(QStringLiteral("V1.00/Grid/GridColor")).toUInt(), 0x00FFFF80u);
  EXPECT_EQ(file.value(QStringLiteral("V1.00/Grid/GridSnap")).toInt(), 0);
  EXPECT_EQ(file.value(QStringLiteral("V1.00/Grid/GridDisp")).toInt(), 1);
  EXPECT_EQ(file.value(QStringLiteral("V1.00/Grid/GridCnt")).toInt(), 5);
  EXPECT_EQ(file.value(QStringLiteral("V1.00/Path/ImagePath")).toString(),
            folders.Data("/VorlaScan/Image"));
  EXPECT_EQ(file.value(QStringLiteral("V1.00/Path/SymbolPath")).toString(),
            folders.Data("/VorlaScan/Symbol"));
  EXPECT_TRUE(QDir(folders.Data("/VorlaScan/Image")).exists());
  EXPECT_TRUE(QDir(folders.Data("/VorlaScan/Symbol")).exists());
  // The host application's settings are read, never made.
  EXPECT_FALSE(QFile::exists(store.HostFile()));
}

TEST(SettingsStore, BrokenFileIsKeptAside) {
  SettingsFolders folders;
  CSettingsStore store(folders.where());
  folders.Write(store.ProgramFile(), "[V1.00\nGrid\\GridCnt=7\n");
  store.LoadSettings();
  EXPECT_TRUE(QFile::exists(store.ProgramFile() + QStringLiteral(".broken")));
  QSettings file(store.ProgramFile(), QSettings::IniFormat);
  EXPECT_EQ(file.status(), QSettings::NoError);
}

TEST(SettingsStore, OversizedFileIsKeptAsideAndDefaultsUsed) {
  SettingsFolders folders;
  CSettingsStore store(folders.where());
  // Well-formed, but padded far past any real settings file by comment lines.
  std::string text = "[V1.00]\nGrid\\GridCnt=7\n";
  const std::string filler = "; " + std::string(98, 'x') + "\n";
  while (text.size() <= (size_t{1} << 20)) text += filler;
  folders.Write(store.ProgramFile(), text.c_str());
  const AppSettings s = store.LoadSettings();
  EXPECT_EQ(s.grid.cnt, kDefaultGrid.cnt);
  EXPECT_TRUE(QFile::exists(store.ProgramFile() + QStringLiteral(".broken")));
  EXPECT_LT(QFileInfo(store.ProgramFile()).size(), 4096);
}

TEST(SettingsStore, SavedValuesComeBackAndAppPathLosesItsSeparator) {
  SettingsFolders folders;
  CSettingsStore store(folders.where());
  AppSettings s = store.LoadSettings();
  s.grid = GridSettings{1, 0, 12, 0x00112233u};
  s.imageLoadDir = QStringLiteral("/srv/in/");
  s.imageSaveDir = QStringLiteral("/srv/out/");
  ASSERT_TRUE(store.SaveSettings(s));

  QSettings file(store.ProgramFile(), QSettings::IniFormat);
  EXPECT_EQ(file.value(QStringLiteral("V1.00/Path/AppPath")).toString(), s.appPath);
  file.sync();

  const AppSettings back = store.LoadSettings();
  EXPECT_EQ(back.grid.snap, 1);
  EXPECT_EQ(back.grid.disp, 0);
  EXPECT_EQ(back.grid.cnt, 12);
  EXPECT_EQ(back.grid.color, 0x00112233u);
  // Only the open folder is kept; the save dialog starts there next time too.
  EXPECT_EQ(back.imageLoadDir, QStringLiteral("/srv/in/"));
  EXPECT_EQ(back.imageSaveDir, QStringLiteral("/srv/in/"));
  // The symbol folder written at exit is ours and is not read back.
  EXPECT_EQ(back.symbolPath, folders.Data("/VorlaScan/Symbol/"));
  QSettings reread(store.ProgramFile(), QSettings::IniFormat);
  EXPECT_EQ(reread.value(QStringLiteral("V1.00/Path/AppPath")).toString(), folders.where().appDir);
}

TEST(SettingsStore, SaveReportsAFolderItCannotWriteTo) {
  SettingsFolders folders;
  CSettingsStore store(folders.where());
  AppSettings s = store.LoadSettings();
  // The configuration folder's Qen entry is a file: nothing can be written below it.
  QDir(folders.where().configDir).removeRecursively();
  QDir().mkpath(folders.where().configDir);
  folders.Write(folders.where().configDir + QStringLiteral("/Qen"), "x");
  EXPECT_FALSE(store.SaveSettings(s));
}

}  // namespace
}  // namespace vorla
