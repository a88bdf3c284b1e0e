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
inline constexpr int kAdaptiveLabel =
    34120;  // "自適應": the label while the slider moves the offset
inline constexpr int kBinarizedThreshold = 34121;  // "二值化：臨界值 %1"
inline constexpr int kBinarizedAdaptive = 34122;   // "二值化：自適應臨界值，偏移 %1"
inline constexpr int kBinarizedBilevel = 34123;    // "二值化：二值影像原樣使用"
}  // namespace str

}  // namespace vorla
