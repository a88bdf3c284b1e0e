#pragma once
// The main window's menus, accelerators, toolbars and command texts as data. A new command
// is one row in each table it appears in; nothing else in the window changes.

#include <span>

namespace vorla::frame {

// Rows of the menu table: a menu title, a submenu title, the end of a submenu, a separator

// or a command; or the submenu of recently used files, which the window fills itself.
enum class MenuRow { kMenu, kSubmenu, kEndSubmenu, kSeparator, kCommand, kRecentFiles };
struct MenuEntry {
  MenuRow row;
  int id;            // the command (kCommand only)
  const char* text;  // the menu text with its mnemonic; the window adds the command's key
};

// A command's key, shown after a tab in its menu item as well.
struct Accelerator {
  int id;
  const char* keys;  // in QKeySequence's portable form
};

// A command's status bar prompt and tool tip.
struct CommandText {
  int id;
  const char* prompt;
  const char* tip;
};

// Toolbar entries: a command, a separator, or one of the controls placed in a toolbar.
inline constexpr int kSeparatorEntry = 0;
inline constexpr int kZoomBoxEntry = 1224;
inline constexpr int kThreshLabelEntry = 32826;
inline constexpr int kThreshSliderEntry = 32827;
inline constexpr int kThreshSpinEntry = 32855;  // the threshold as a number beside the slider

struct ToolBarDef {
  const char* objectName;
  int titleId;  // string table
  std::span<const int> entries;
};

std::span<const MenuEntry> MenuTable();
std::span<const Accelerator> AcceleratorTable();
// Further keys, some for commands that have one above already.
std::span<const Accelerator> EditorKeyTable();
std::span<const CommandText> CommandTexts();
// Main toolbar, image bar, symbol data bar: the order they stand in the docking row.
std::span<const ToolBarDef> ToolBarTable();

// Which ToolBarTable entry each bar is.
inline constexpr int kMainBar = 0;
inline constexpr int kImageBar = 1;
inline constexpr int kSymbolBar = 2;

}  // namespace vorla::frame
