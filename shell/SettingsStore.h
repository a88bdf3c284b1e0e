#pragma once
// Reading and writing the AppSettings record: two INI files in the user's configuration folder,
// ours (Qen/VorlaScan.ini) and the host application's (Qen/VorlaPC.ini, read for its symbol
// folder only). Keys are grouped as V1.00/Path/AppPath and so on. A value that is missing, of
// the wrong kind or too long counts as missing and gets its default; a file that cannot be
// parsed counts as empty. Nothing here shows a message.

#include <QString>

#include "shell/AppSettings.h"

namespace vorla {

// Where the settings and the default folders live.
struct SettingsLocations {
  QString configDir;  // the user's configuration folder ($XDG_CONFIG_HOME)
  QString dataDir;    // the user's data folder ($XDG_DATA_HOME); Image and Symbol go below it
  QString appDir;     // folder of the executable, without a trailing '/'

  // The current user's folders and this executable's folder.
  static SettingsLocations ForUser();
};

class CSettingsStore {
 public:
  explicit CSettingsStore(SettingsLocations where);

  // Reads every value in the stored order, writing defaults where values are missing.
  AppSettings LoadSettings();
  // Writes every value back; false when any of them could not be written.
  bool SaveSettings(const AppSettings& settings);

  QString ProgramFile() const;  // our INI file
  QString HostFile() const;     // the host application's INI file

 private:
  SettingsLocations m_where;
};

}  // namespace vorla
