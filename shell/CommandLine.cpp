#include "shell/CommandLine.h"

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

QStringList FileArguments(const QStringList& arguments) {
  QStringList files;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    if (a.isEmpty() || a.startsWith(QLatin1Char('-'))) continue;
    // "/SRH" and its kin are the switch; a longer text such as "/SRV/page.tif" is a path.
    if (a.size() <= 4 && a.startsWith(QStringLiteral("/SR"))) continue;
    files << a;
  }
  return files;
}

}  // namespace vorla
