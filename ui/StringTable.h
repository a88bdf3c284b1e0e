#pragma once
// The program's string table: every text the user reads, keyed by its resource number, in
// Traditional Chinese exactly as the resources hold it.

#include <QString>

namespace vorla {

// The text of string id; an empty string for an id the table does not hold.
QString VorlaString(int id);

// Every id the table holds, each written once here.
namespace str {
inline constexpr int kOpenImageTitle = 34001;      // the picture open dialog's title
inline constexpr int kOpenImageFilter = 34002;     // its file types
inline constexpr int kCannotRead = 34003;          // a picture in a format that cannot be read
inline constexpr int kSaveImageTitle = 34004;      // the picture save dialog's title
inline constexpr int kSaveImageFilter = 34005;     // its file types
inline constexpr int kProgressTitle = 34016;       // the progress window's title
inline constexpr int kWorking = 34017;             // the progress window's text
inline constexpr int kStop = 34018;                // its stop button
inline constexpr int kAbort = 34019;               // a step that failed
inline constexpr int kCannot32Bit = 34020;         // a scanner frame of 32 bits
inline constexpr int kScanFailed = 34021;          // a scan that failed
inline constexpr int kSaving = 34022;              // the progress text while saving
inline constexpr int kBitmapOnly = 34023;          // a picture saved under another type
inline constexpr int kImageModified = 34024;       // the picture changed, save it?
inline constexpr int kPasteQuestion = 34025;       // paste the symbol data?
inline constexpr int kExitQuestion = 34029;        // exit?
inline constexpr int kSymbolModified = 34030;      // the symbol data changed, save it?
inline constexpr int kSaveSettingsFailed = 34033;  // the settings could not be saved
inline constexpr int kInvalidInput = 34034;        // a number that is not valid
inline constexpr int kCannotMakeSymbol = 34035;    // no symbol data could be made
inline constexpr int kNoScanner = 34036;           // no scanner found
inline constexpr int kSymbolBarTitle = 34102;      // the symbol data bar
inline constexpr int kThresholdLabel = 34103;      // the threshold slider's label
inline constexpr int kImageBarTitle = 34104;       // the image bar
inline constexpr int kBarFontFace = 34105;         // the bars' font
inline constexpr int kToolBarTitle = 34106;        // the main toolbar
inline constexpr int kSettingsKey = 34201;         // the settings' key
inline constexpr int kOk = 34301;                  // button texts
inline constexpr int kCancel = 34302;
inline constexpr int kYes = 34303;
inline constexpr int kNo = 34304;
inline constexpr int kAppTitle = 57344;  // the application title, every message box's caption
}  // namespace str

}  // namespace vorla
