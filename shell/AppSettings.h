#pragma once
// The values the program keeps between runs: folders, the host's endpoint name, the grid and
// the tracer. Loaded once at start (before the main window exists) and saved once at exit.

#include <QRect>
#include <QString>
#include <QStringList>

#include "document/VorlaScanDoc.h"
#include "ui/GridSettings.h"

namespace vorla {

struct AppSettings {
  QString appPath;       // folder of the executable, '/' appended
  QString symbolPath;    // folder of the symbol file dialogs, '/' appended
  QString imageLoadDir;  // first folder of the image open dialog, then the last one used
  QString imageSaveDir;  // likewise for the image save dialog (not kept between runs)
  QString transmitClass = QStringLiteral("Vorla");  // the host's endpoint name
  QString transmitName = QStringLiteral("Vorla");
  GridSettings grid;
  TraceMode traceMode = TraceMode::kStandard;  // the tracer the extraction uses
  int32_t despeckle = kDefaultDespeckle;       // faithful tracer: larger marks are kept, 0 up
  QStringList recentFiles;  // pictures and symbol files opened or saved, newest first
  bool showMarkers = true;  // every point of the outlines marked, or only the edited loops'
  // The main window's place and size when not maximized (empty: none kept), and whether it
  // was maximized.
  QRect windowRect;
  bool windowMaximized = false;
};

// How many recently used files the list keeps.
inline constexpr int kMaxRecentFiles = 8;

// path put first in list, once, the list cut to kMaxRecentFiles.
void NoteRecentFile(QStringList& list, const QString& path);

}  // namespace vorla
