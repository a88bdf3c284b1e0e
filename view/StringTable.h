#pragma once
// The program's string table: every text the user reads, keyed by its resource number, in
// Traditional Chinese exactly as the resources hold it.

#include <QString>

namespace vorla {

// The text of string id; an empty string for an id the table does not hold.
QString VorlaString(int id);

// Frequently used ids.
namespace str {
inline constexpr int kAppTitle = 57344;
inline constexpr int kAbort = 34019;             // "中止執行"
inline constexpr int kCannotMakeSymbol = 34035;  // "無法新建符號數據。"
// The program's own texts, beyond the resources it was first written with.
inline constexpr int kOtherCopyNoAnswer = 35001;  // another copy holds the lock, no answer
inline constexpr int kLockNotWritable = 35002;    // %1 folder, %2 reason
inline constexpr int kCannotListen = 35003;       // %1 reason
inline constexpr int kFileNotFound = 35004;       // %1 path
inline constexpr int kHelpTitle = 35005;          // the help window's caption
inline constexpr int kAllPictures = 35006;        // the open dialog's every-type filter
// The threshold label while the slider moves the adaptive offset, and the status line's
// note of the binarization in use.
inline constexpr int kAdaptiveLabel = 35101;       // "自適應"
inline constexpr int kBinarizedThreshold = 35102;  // %1 threshold
inline constexpr int kBinarizedAdaptive = 35103;   // %1 offset, signed
inline constexpr int kBinarizedBilevel = 35104;    // a bilevel picture taken as it is
}  // namespace str

}  // namespace vorla
