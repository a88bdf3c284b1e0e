#include "shell/CommandLine.h"

#include <QFileInfo>

namespace vorla {

bool HasStartSwitch(std::u16string_view text) {
  bool requested = false;
  size_t i = 0;
  // Each step looks at most three characters ahead and stops at the end of the text.
  while (i < text.size()) {
    const char16_t c = text[i];
    if ((c == u'-' || c == u'/') && i + 1 < text.size() && text[i + 1] == u'S') {
      if (i + 2 < text.size() && text[i + 2] == u'R') {
        requested = true;
        i += 4;
      } else {
        i += 3;
      }
    } else if (c == u'-' || c == u'/') {
      i += 2;
    } else {
      i += 1;
    }
  }
  return requested;
}

QString RawCommandLine(const QStringList& arguments) { return arguments.join(QLatin1Char(' ')); }

bool IsStartSwitchArgument(const QString& argument) {
  if (argument.size() < 3 || argument.size() > 4) return false;
  if (!argument.startsWith(QLatin1Char('-')) && !argument.startsWith(QLatin1Char('/')))
    return false;
  if (QFileInfo::exists(argument)) return false;
  return HasStartSwitch(std::u16string_view(reinterpret_cast<const char16_t*>(argument.utf16()),
                                            static_cast<size_t>(argument.size())));
}

bool StartSwitchRequested(const QStringList& arguments) {
  for (qsizetype i = 1; i < arguments.size(); ++i)
    if (IsStartSwitchArgument(arguments[i])) return true;
  return false;
}

QStringList FileArguments(const QStringList& arguments) {
  QStringList files;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    if (a.isEmpty()) continue;
    if (!QFileInfo::exists(a) && (a.startsWith(QLatin1Char('-')) || IsStartSwitchArgument(a)))
      continue;
    files << a;
  }
  return files;
}

}  // namespace vorla
