#include "shell/AppResources.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTextBrowser>
#include <QTranslator>
#include <QUrl>

#include "ui/StringTable.h"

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

bool OpenHelpPage(const QString& appDir, QWidget* owner) {
  const QString page = HelpPagePath(appDir);
  if (page.isEmpty()) return false;
  const QUrl url = QUrl::fromLocalFile(page);
  if (QDesktopServices::openUrl(url)) return true;
  // No browser took it: the page is plain HTML, which a window of our own shows as well.
  auto* window = owner ? owner->findChild<QTextBrowser*>(QStringLiteral("helpWindow")) : nullptr;
  if (!window) {
    window = new QTextBrowser(owner);
    window->setObjectName(QStringLiteral("helpWindow"));
    window->setWindowFlag(Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(VorlaString(str::kHelpTitle));
    window->resize(760, 640);
    window->setSource(url);
  }
  window->show();
  window->raise();
  window->activateWindow();
  return true;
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
