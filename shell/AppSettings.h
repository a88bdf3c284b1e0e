#pragma once
// The values the program keeps between runs: folders, the host's endpoint name, the grid and
// the tracer. Loaded once at start (before the main window exists) and saved once at exit.

#include <QString>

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
};

}  // namespace vorla
