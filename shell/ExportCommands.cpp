#include "shell/ExportCommands.h"

#include <QFile>
#include <QFileInfo>
#include <string>

#include "document/DrawingFiles.h"
#include "document/SymbolFileIO.h"
#include "document/VorlaScanDoc.h"
#include "shell/AppSettings.h"
#include "shell/ShellContext.h"
#include "ui/AppMessageBox.h"
#include "ui/StringTable.h"

namespace vorla {
namespace {

enum class DrawingFormat { kNone, kSvg, kPdf, kEps, kDxf };

DrawingFormat FormatOf(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == QLatin1String("svg")) return DrawingFormat::kSvg;
  if (suffix == QLatin1String("pdf")) return DrawingFormat::kPdf;
  if (suffix == QLatin1String("eps")) return DrawingFormat::kEps;
  if (suffix == QLatin1String("dxf")) return DrawingFormat::kDxf;
  return DrawingFormat::kNone;
}

}  // namespace

int ExportDrawing(IShellContext& ctx, const FileChooser& choose) {
  CVorlaScanDoc* doc = ctx.ActiveDocument();
  if (!doc || !doc->HasPath()) return 0;
  FileDialogRequest request;
  request.title = VorlaString(str::kExportTitle);
  request.filter = VorlaString(str::kExportFilter);
  request.folder = ctx.Settings().symbolPath;
  request.save = true;
  request.defaultSuffix = QStringLiteral("svg");
  request.suffixFollowsFilter = true;
  const QString path = choose(ctx.Window(), request);
  if (path.isEmpty()) return 0;
  return ExportDrawingToPath(ctx, path);
}

int ExportDrawingToPath(IShellContext& ctx, const QString& chosen) {
  CVorlaScanDoc* doc = ctx.ActiveDocument();
  if (!doc || !doc->HasPath()) return 0;
  QString path = chosen;
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".svg");
  const DrawingFormat format = FormatOf(path);
  if (format == DrawingFormat::kNone) {
    AppMessageBox(VorlaString(str::kExportFormatsOnly) + path);
    return 0;
  }
  // The record as the save command makes it: the path copied in first.
  const SymbolRecord outgoing = doc->BuildOutgoingRecord();
  const std::string file = QFile::encodeName(path).toStdString();
  std::string why;
  int written = 0;
  switch (format) {
    case DrawingFormat::kSvg: written = WriteOutgoingSvgFile(file, outgoing, &why); break;
    case DrawingFormat::kPdf: written = WriteOutgoingPdfFile(file, outgoing, &why); break;
    case DrawingFormat::kEps: written = WriteOutgoingEpsFile(file, outgoing, &why); break;
    case DrawingFormat::kDxf: written = WriteOutgoingDxfFile(file, outgoing, &why); break;
    case DrawingFormat::kNone: break;
  }
  if (written != 1) {
    AppMessageBox(VorlaString(str::kAbort) + QLatin1Char('\n') + path +
                  (why.empty() ? QString() : QLatin1Char('\n') + QString::fromStdString(why)));
    return 0;
  }
  return 1;
}

}  // namespace vorla
