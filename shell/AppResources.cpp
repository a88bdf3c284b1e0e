#include "shell/AppResources.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>
#include <QUrl>

namespace vorla {

QIcon AppIcon() { return QIcon(QStringLiteral(":/vorlascan/icons/vorlascan.svg")); }

QIcon CommandIcon(int id) {
  const QString path = QStringLiteral(":/vorlascan/icons/%1.svg").arg(id);
  if (!QFileInfo::exists(path)) return QIcon();
  return QIcon(path);
}

QString HelpPagePath(const QString& appDir) {
  const QString page =
      QDir(appDir).absoluteFilePath(QStringLiteral("../share/vorlascan/help/index.html"));
  const QFileInfo info(page);
  return info.isFile() ? info.canonicalFilePath() : QString();
}

bool OpenHelpPage(const QString& appDir) {
  const QString page = HelpPagePath(appDir);
  if (page.isEmpty()) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(page));
}

QTranslator* InstallToolkitTranslations(QCoreApplication& app) {
  auto* translator = new QTranslator(&app);
  if (!translator->load(QStringLiteral("qtbase_zh_TW"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return nullptr;
  }
  return translator;
}

}  // namespace vorla
