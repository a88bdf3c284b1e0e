#include "shell/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

namespace vorla {
namespace {

const QString kAppPathKey = QStringLiteral("V1.00/Path/AppPath");
const QString kImagePathKey = QStringLiteral("V1.00/Path/ImagePath");
const QString kSymbolPathKey = QStringLiteral("V1.00/Path/SymbolPath");
const QString kTransmitClassKey = QStringLiteral("V1.00/Transmit/TransmitClass");
const QString kTransmitNameKey = QStringLiteral("V1.00/Transmit/TransmitName");
const QString kGridColorKey = QStringLiteral("V1.00/Grid/GridColor");
const QString kGridSnapKey = QStringLiteral("V1.00/Grid/GridSnap");
const QString kGridDispKey = QStringLiteral("V1.00/Grid/GridDisp");
const QString kGridCntKey = QStringLiteral("V1.00/Grid/GridCnt");
const QString kTraceModeKey = QStringLiteral("V1.00/Trace/Mode");
const QString kDespeckleKey = QStringLiteral("V1.00/Trace/Despeckle");
const QString kRecentGroup = QStringLiteral("V1.00/Recent");
const QString kMarkersKey = QStringLiteral("V1.00/View/Markers");
const QString kWindowLeftKey = QStringLiteral("V1.00/Window/Left");
const QString kWindowTopKey = QStringLiteral("V1.00/Window/Top");
const QString kWindowWidthKey = QStringLiteral("V1.00/Window/Width");
const QString kWindowHeightKey = QStringLiteral("V1.00/Window/Height");
const QString kWindowMaximizedKey = QStringLiteral("V1.00/Window/Maximized");
// The longest file path a recent entry may hold.
constexpr int kMaxRecentChars = 4096;

const QString kTransmitDefault = QStringLiteral("Vorla");

// Longest folder text held (what a 260-byte buffer with its NUL took).
constexpr int kMaxPathChars = 259;

// Settings files hold a few dozen short lines; anything far larger is not one of ours, and
// parsing it would cost seconds and hundreds of megabytes at every start.
constexpr qint64 kMaxIniBytes = qint64{1} << 20;

// Opens an INI file. One that cannot be parsed, or is larger than any settings file, is
// moved aside as FILE.broken (so nothing the user had is lost) when it is ours, and then
// counts as empty.
std::unique_ptr<QSettings> OpenIni(const QString& file, bool moveAsideWhenBroken) {
  std::unique_ptr<QSettings> settings;
  if (QFileInfo(file).size() <= kMaxIniBytes) {
    settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
    if (settings->status() != QSettings::FormatError) return settings;
    settings.reset();
  } else if (!moveAsideWhenBroken) {
    // Another program's file is never touched: read nothing from it.
    return std::make_unique<QSettings>(QString(), QSettings::IniFormat);
  }
  if (moveAsideWhenBroken) {
    const QString aside = file + QStringLiteral(".broken");
    QFile::remove(aside);
    if (!QFile::rename(file, aside)) QFile::remove(file);
  }
  settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
  if (settings->status() == QSettings::FormatError) settings->clear();
  return settings;
}

// A stored text of at most maxChars characters; anything else (a list, a number kept as a
// typed variant, a longer text) is missing.
std::optional<QString> ReadText(const QSettings& s, const QString& key, int maxChars) {
  const QVariant v = s.value(key);
  if (v.typeId() != QMetaType::QString) return std::nullopt;
  QString text = v.toString();
  if (text.size() > maxChars) return std::nullopt;
  return text;
}

// A stored 32-bit number, signed or unsigned as written; anything else is missing.
std::optional<uint32_t> ReadNumber(const QSettings& s, const QString& key) {
  const QVariant v = s.value(key);
  bool ok = false;
  qlonglong n = 0;
  switch (v.typeId()) {
    case QMetaType::QString: n = v.toString().trimmed().toLongLong(&ok, 0); break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: n = v.toLongLong(&ok); break;
    default: break;
  }
  if (!ok || n < INT32_MIN || n > qlonglong(UINT32_MAX)) return std::nullopt;
  return static_cast<uint32_t>(n);
}

// A number read with its default written and used when missing.
uint32_t NumberOrDefault(QSettings& s, const QString& key, uint32_t fallback) {
  if (std::optional<uint32_t> n = ReadNumber(s, key)) return *n;
  s.setValue(key, qulonglong(fallback));
  return fallback;
}

QString WithSeparator(QString folder) {
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}

QString WithoutSeparator(QString folder) {
  while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
  return folder;
}

QString RecentKey(int i);
void LoadHabits(const QSettings& s, AppSettings& out);
void SaveHabits(QSettings& s, const AppSettings& settings);

}  // namespace

void NoteRecentFile(QStringList& list, const QString& path) {
  if (path.isEmpty()) return;
  list.removeAll(path);
  list.prepend(path);
  while (list.size() > kMaxRecentFiles) list.removeLast();
}

SettingsLocations SettingsLocations::ForUser() {
  SettingsLocations where;
  where.configDir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  where.dataDir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  where.appDir = QCoreApplication::applicationDirPath();
  return where;
}

CSettingsStore::CSettingsStore(SettingsLocations where) : m_where(std::move(where)) {}

QString CSettingsStore::ProgramFile() const {
  return m_where.configDir + QStringLiteral("/Qen/VorlaScan.ini");
}

QString CSettingsStore::HostFile() const {
  return m_where.configDir + QStringLiteral("/Qen/VorlaPC.ini");
}

AppSettings CSettingsStore::LoadSettings() {
  std::unique_ptr<QSettings> ours = OpenIni(ProgramFile(), true);
  AppSettings out;

  // AppPath is never taken from the file: it is where the program runs from, rewritten when
  // the stored text differs.
  const QString appDir = WithoutSeparator(m_where.appDir);
  if (ReadText(*ours, kAppPathKey, kMaxPathChars) != appDir) ours->setValue(kAppPathKey, appDir);
  out.appPath = WithSeparator(appDir);

  // The symbol folder is the host application's; ours is only the fallback, never read. The
  // host's file is only read: writing into another program's settings is not ours to do.
  const QString dataDir = WithoutSeparator(m_where.dataDir) + QStringLiteral("/VorlaScan");
  std::optional<QString> symbolPath;
  if (QFile::exists(HostFile())) {
    std::unique_ptr<QSettings> host = OpenIni(HostFile(), false);
    symbolPath = ReadText(*host, kSymbolPathKey, kMaxPathChars);
  }
  if (!symbolPath || symbolPath->isEmpty()) {
    symbolPath = dataDir + QStringLiteral("/Symbol");
    ours->setValue(kSymbolPathKey, *symbolPath);
    QDir().mkpath(*symbolPath);
  }
  out.symbolPath = WithSeparator(*symbolPath);

  out.grid.color = NumberOrDefault(*ours, kGridColorKey, 0x00FFFF80u);
  out.grid.snap = NumberOrDefault(*ours, kGridSnapKey, 0) == 1 ? 1 : 0;
  out.grid.disp = NumberOrDefault(*ours, kGridDispKey, 1) == 1 ? 1 : 0;
  // A spacing of 0 would leave no grid to draw or snap to; it loads as the default, like
  // anything above 50.
  const uint32_t cnt = NumberOrDefault(*ours, kGridCntKey, 5);
  out.grid.cnt = (cnt == 0 || cnt > 50) ? 5 : static_cast<int>(cnt);

  // The host is always found under "Vorla"; whatever else was stored is put right.
  ours->setValue(kTransmitClassKey, kTransmitDefault);
  ours->setValue(kTransmitNameKey, kTransmitDefault);
  out.transmitClass = kTransmitDefault;
  out.transmitName = kTransmitDefault;

  std::optional<QString> imagePath = ReadText(*ours, kImagePathKey, kMaxPathChars);
  if (!imagePath || imagePath->isEmpty()) {
    imagePath = dataDir + QStringLiteral("/Image");
    ours->setValue(kImagePathKey, *imagePath);
    QDir().mkpath(*imagePath);
  }
  out.imageLoadDir = WithSeparator(*imagePath);
  out.imageSaveDir = out.imageLoadDir;

  // The tracer: a name it does not know, or a negative area, loads as the default.
  const std::optional<QString> mode = ReadText(*ours, kTraceModeKey, kMaxPathChars);
  if (!mode || !ParseTraceMode(mode->trimmed().toStdString(), out.traceMode)) {
    out.traceMode = TraceMode::kStandard;
    ours->setValue(kTraceModeKey, QString::fromLatin1(TraceModeName(out.traceMode)));
  }
  const std::optional<uint32_t> despeckle = ReadNumber(*ours, kDespeckleKey);
  if (despeckle && *despeckle <= uint32_t(INT32_MAX)) {
    out.despeckle = static_cast<int32_t>(*despeckle);
  } else {
    out.despeckle = kDefaultDespeckle;
    ours->setValue(kDespeckleKey, out.despeckle);
  }

  LoadHabits(*ours, out);
  ours->sync();
  return out;
}

namespace {

QString RecentKey(int i) { return kRecentGroup + QStringLiteral("/File%1").arg(i + 1); }

// What the window remembers of the user's habits: each value is taken only when it is of its
// kind and in its range; anything else is left out (the window then does as on a first start).
void LoadHabits(const QSettings& s, AppSettings& out) {
  out.recentFiles.clear();
  for (int i = 0; i < kMaxRecentFiles; ++i) {
    const std::optional<QString> path = ReadText(s, RecentKey(i), kMaxRecentChars);
    if (path && !path->isEmpty() && QFileInfo(*path).isAbsolute() &&
        !out.recentFiles.contains(*path))
      out.recentFiles << *path;
  }
  const std::optional<uint32_t> markers = ReadNumber(s, kMarkersKey);
  out.showMarkers = !markers || *markers != 0;
  const std::optional<uint32_t> left = ReadNumber(s, kWindowLeftKey);
  const std::optional<uint32_t> top = ReadNumber(s, kWindowTopKey);
  const std::optional<uint32_t> width = ReadNumber(s, kWindowWidthKey);
  const std::optional<uint32_t> height = ReadNumber(s, kWindowHeightKey);
  out.windowRect = QRect();
  // Sizes from a window that could exist: positive and below any screen's 32767.
  if (left && top && width && height && *width > 0 && *width <= 32767 && *height > 0 &&
      *height <= 32767) {
    const auto signedOf = [](uint32_t v) { return static_cast<int32_t>(v); };
    if (std::abs(signedOf(*left)) <= 32767 && std::abs(signedOf(*top)) <= 32767)
      out.windowRect = QRect(signedOf(*left), signedOf(*top), signedOf(*width), signedOf(*height));
  }
  const std::optional<uint32_t> maximized = ReadNumber(s, kWindowMaximizedKey);
  out.windowMaximized = maximized && *maximized == 1;
}

void SaveHabits(QSettings& s, const AppSettings& settings) {
  for (int i = 0; i < kMaxRecentFiles; ++i) {
    if (i < settings.recentFiles.size())
      s.setValue(RecentKey(i), settings.recentFiles[i]);
    else
      s.remove(RecentKey(i));
  }
  s.setValue(kMarkersKey, settings.showMarkers ? 1 : 0);
  if (settings.windowRect.isValid()) {
    s.setValue(kWindowLeftKey, settings.windowRect.x());
    s.setValue(kWindowTopKey, settings.windowRect.y());
    s.setValue(kWindowWidthKey, settings.windowRect.width());
    s.setValue(kWindowHeightKey, settings.windowRect.height());
    s.setValue(kWindowMaximizedKey, settings.windowMaximized ? 1 : 0);
  }
}

}  // namespace

bool CSettingsStore::SaveSettings(const AppSettings& settings) {
  if (!QDir().mkpath(QFileInfo(ProgramFile()).absolutePath())) return false;
  std::unique_ptr<QSettings> ours = OpenIni(ProgramFile(), true);
  ours->setValue(kAppPathKey, settings.appPath);
  ours->setValue(kSymbolPathKey, settings.symbolPath);
  ours->setValue(kGridColorKey, qulonglong(settings.grid.color));
  ours->setValue(kGridSnapKey, settings.grid.snap == 1 ? 1 : 0);
  ours->setValue(kGridDispKey, settings.grid.disp == 1 ? 1 : 0);
  ours->setValue(kGridCntKey, settings.grid.cnt);
  ours->setValue(kTransmitClassKey, settings.transmitClass);
  ours->setValue(kTransmitNameKey, settings.transmitName);
  ours->setValue(kImagePathKey, settings.imageLoadDir);  // the save folder is not kept
  ours->setValue(kTraceModeKey, QString::fromLatin1(TraceModeName(settings.traceMode)));
  ours->setValue(kDespeckleKey, settings.despeckle < 0 ? 0 : settings.despeckle);
  SaveHabits(*ours, settings);
  ours->sync();
  return ours->status() == QSettings::NoError && ours->isWritable();
}

}  // namespace vorla
