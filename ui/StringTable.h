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
// Texts of the windows the resources' numbers do not cover.
inline constexpr int kAboutTitle = 35001;  // the about box
inline constexpr int kAboutLine = 35002;
inline constexpr int kExportTitle = 35011;        // the drawing export dialog
inline constexpr int kExportFilter = 35012;       // each format, then all four
inline constexpr int kExportFormatsOnly = 35013;  // a name of another type; the path follows
inline constexpr int kNoHelpPage = 35021;         // the help page is missing
inline constexpr int kSymbolReadError =
    35022;                                   // a symbol file that cannot be read; the path follows
inline constexpr int kErrorCaption = 35023;  // the caption of the exchange's errors
inline constexpr int kPasteFailed = 35024;
inline constexpr int kNoHost = 35025;           // nobody listens; the endpoint's name follows
inline constexpr int kNoPrivateFolder = 35026;  // the reason follows
inline constexpr int kSheetTitle = 35031;       // the new sheet dialog
inline constexpr int kSheetPrompt = 35032;
inline constexpr int kSheetWidth = 35033;
inline constexpr int kSheetLength = 35034;
inline constexpr int kSheetUnit = 35035;
inline constexpr int kUnitInch = 35036;
inline constexpr int kUnitCentimetre = 35037;
inline constexpr int kUnitPixel = 35038;
inline constexpr int kEnterNumber = 35039;
inline constexpr int kNumberRange = 35040;         // %1 and %2: the bounds
inline constexpr int kScannerSelectTitle = 35051;  // the scanner dialog
inline constexpr int kScannerSelectPrompt = 35052;
inline constexpr int kScannerSearching = 35053;
inline constexpr int kSymbolOpenTitle = 35061;  // the symbol file dialogs
inline constexpr int kSymbolSaveTitle = 35062;
inline constexpr int kSymbolFilter = 35063;    // %1: the suffix
inline constexpr int kSymbolNotFound = 35064;  // %1: the path, in these four
inline constexpr int kSymbolCannotRead = 35065;
inline constexpr int kSymbolDamaged = 35066;
inline constexpr int kSymbolCannotSave = 35067;
inline constexpr int kSymbolInvalid = 35068;
inline constexpr int kGridTitle = 35071;  // the grid dialog
inline constexpr int kGridGroup = 35072;
inline constexpr int kGridShow = 35073;
inline constexpr int kGridHide = 35074;
inline constexpr int kGridSpacingGroup = 35075;
inline constexpr int kGridSnapGroup = 35076;
inline constexpr int kGridSnap = 35077;
inline constexpr int kGridNoSnap = 35078;
inline constexpr int kEnterInteger = 35079;
inline constexpr int kIntegerRange = 35080;  // %1 and %2: the bounds
inline constexpr int kStraightened = 35091;  // %1: degrees
inline constexpr int kNothingToStraighten = 35092;
inline constexpr int kFidelitySummary =
    35093;  // %1 the tracer, %2 pixels, %3 per cent, %4 mm, %5 marks, %6 holes
inline constexpr int kFaithfulTracer = 35094;
inline constexpr int kStandardTracer = 35095;
inline constexpr int kAppTitle = 57344;  // the application title, every message box's caption
}  // namespace str

}  // namespace vorla
