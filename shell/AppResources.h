#pragma once
// The program's bundled resources: its icon, the toolbar icons and the help page.

#include <QIcon>
#include <QString>

class QCoreApplication;
class QTranslator;
class QWidget;

namespace vorla {

// The application icon.
QIcon AppIcon();
// The toolbar icon of a command; a null icon for a command that has none.
QIcon CommandIcon(int id);

// Where the help page is for a program running from appDir: beside an installed program
// (appDir/../share/vorlascan/help/index.html) or in the build tree, which copies it to the
// same place. Empty when it is not there.
QString HelpPagePath(const QString& appDir);
// Opens the help page in the desktop's browser, or in a window of the program's own (a child
// of owner) when no browser takes it; false when there is no page to open.
bool OpenHelpPage(const QString& appDir, QWidget* owner);

// Gives the toolkit's own dialogs (file dialogs, standard buttons) their Traditional Chinese
// texts from the system's Qt translations. The translator belongs to app; null when the
// translations are not installed, and the dialogs stay in English.
QTranslator* InstallToolkitTranslations(QCoreApplication& app);

}  // namespace vorla
