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
// The program's own texts, beyond the resources it was first written with.
inline constexpr int kOtherCopyNoAnswer = 35001;  // another copy holds the lock, no answer
inline constexpr int kLockNotWritable = 35002;    // %1 folder, %2 reason
inline constexpr int kCannotListen = 35003;       // %1 reason
inline constexpr int kFileNotFound = 35004;       // %1 path
inline constexpr int kHelpTitle = 35005;          // the help window's caption
inline constexpr int kAllPictures = 35006;        // the open dialog's every-type filter
// Texts of the windows the resources' numbers do not cover.
inline constexpr int kAboutTitle = 36001;  // the about box
inline constexpr int kAboutLine = 36002;
inline constexpr int kExportTitle = 36011;        // the drawing export dialog
inline constexpr int kExportFilter = 36012;       // each format, then all four
inline constexpr int kExportFormatsOnly = 36013;  // a name of another type; the path follows
inline constexpr int kNoHelpPage = 36021;         // the help page is missing
inline constexpr int kSymbolReadError = 36022;    // a symbol file unread; the path follows
inline constexpr int kErrorCaption = 36023;       // the caption of the exchange's errors
inline constexpr int kPasteFailed = 36024;
inline constexpr int kNoHost = 36025;           // nobody listens; the endpoint's name follows
inline constexpr int kNoPrivateFolder = 36026;  // the reason follows
inline constexpr int kSheetTitle = 36031;       // the new sheet dialog
inline constexpr int kSheetPrompt = 36032;
inline constexpr int kSheetWidth = 36033;
inline constexpr int kSheetLength = 36034;
inline constexpr int kSheetUnit = 36035;
inline constexpr int kUnitInch = 36036;
inline constexpr int kUnitCentimetre = 36037;
inline constexpr int kUnitPixel = 36038;
inline constexpr int kEnterNumber = 36039;
inline constexpr int kNumberRange = 36040;         // %1 and %2: the bounds
inline constexpr int kScannerSelectTitle = 36051;  // the scanner dialog
inline constexpr int kScannerSelectPrompt = 36052;
inline constexpr int kScannerSearching = 36053;
inline constexpr int kSymbolOpenTitle = 36061;  // the symbol file dialogs
inline constexpr int kSymbolSaveTitle = 36062;
inline constexpr int kSymbolFilter = 36063;    // %1: the suffix
inline constexpr int kSymbolNotFound = 36064;  // %1: the path, in these four
inline constexpr int kSymbolCannotRead = 36065;
inline constexpr int kSymbolDamaged = 36066;
inline constexpr int kSymbolCannotSave = 36067;
inline constexpr int kSymbolInvalid = 36068;
inline constexpr int kGridTitle = 36071;  // the grid dialog
inline constexpr int kGridGroup = 36072;
inline constexpr int kGridShow = 36073;
inline constexpr int kGridHide = 36074;
inline constexpr int kGridSpacingGroup = 36075;
inline constexpr int kGridSnapGroup = 36076;
inline constexpr int kGridSnap = 36077;
inline constexpr int kGridNoSnap = 36078;
inline constexpr int kEnterInteger = 36079;
inline constexpr int kIntegerRange = 36080;  // %1 and %2: the bounds
inline constexpr int kStraightened = 36091;  // %1: degrees
inline constexpr int kNothingToStraighten = 36092;
inline constexpr int kFidelitySummary = 36093;  // %1 tracer, %2-%6 the measures
inline constexpr int kFaithfulTracer = 36094;
inline constexpr int kStandardTracer = 36095;
// Texts of the editor's habits beside the listed commands.
inline constexpr int kExtracting = 36101;  // long work under way, in its progress window
inline constexpr int kRotating = 36102;
inline constexpr int kBinarizing = 36103;
inline constexpr int kExporting = 36104;
inline constexpr int kAutoThresholdChosen = 36105;  // %1: the threshold
inline constexpr int kSentToHost = 36106;
inline constexpr int kRecentGone = 36107;  // a recent file no longer there; the path follows
inline constexpr int kBlockReceived = 36108;
inline constexpr int kBlockRefused = 36109;
inline constexpr int kAppTitle = 57344;  // the application title, every message box's caption
}  // namespace str

}  // namespace vorla
