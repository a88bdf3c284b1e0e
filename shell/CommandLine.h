#pragma once
// What the program reads from its command line: the host application's start switch, which
// asks for symbol data to be read once the window is up, and the files to open.

#include <QString>
#include <QStringList>
#include <string_view>

namespace vorla {

// True when the text holds the start switch: '-' or '/' followed by "SR" (the letter after
// it, H or C, is passed over). Case matters: "/srh" is not the switch. The scan steps over
// what it matched, so "--SRH" is not the switch either (the second '-' is skipped as the
// character after the first), and it never reads past the end of the text.
bool HasStartSwitch(std::u16string_view text);

// The raw command line as one text: the program's arguments joined by spaces.
QString RawCommandLine(const QStringList& arguments);

// True when one argument is the start switch: a whole argument of at most four characters
// that the scan above accepts ("/SRH", "-SRC", ...), and that names no existing file or
// folder. A path such as "~/SRC/page.png", or a folder called "/SRC", is never the switch.
bool IsStartSwitchArgument(const QString& argument);

// True when any argument after the program's own name is the start switch.
bool StartSwitchRequested(const QStringList& arguments);

// The arguments that name files to open: every one after the program's own name that names
// an existing file or folder, or else is neither an option (beginning with '-') nor the
// start switch.
QStringList FileArguments(const QStringList& arguments);

}  // namespace vorla
