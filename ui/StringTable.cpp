#include "ui/StringTable.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace vorla {
namespace {

struct Entry {
  int id;
  const char* text;  // UTF-8
};

// Sorted by id.
constexpr Entry kStrings[] = {
    {str::kOpenImageTitle, "選擇影像檔案"},
    {str::kOpenImageFilter,
     "點陣圖 (*.bmp)|*.bmp|影像檔案(*.tif)|*.tif|JPEG(*.jpg)|*.jpg|所有的檔案(*.*)|*.*||"},
    {str::kCannotRead, "不能讀取此格式的檔案。"},
    {str::kSaveImageTitle, "保存影像檔案"},
    {str::kSaveImageFilter, "點陣圖 (*.bmp)|*.bmp|所有的檔案(*.*)|*.*||"},
    {str::kProgressTitle, "VorlaScan"},
    {str::kWorking, "執行中..."},
    {str::kStop, "中止"},
    {str::kAbort, "中止執行"},
    {str::kCannot32Bit, "不能處理32位數據。"},
    {str::kScanFailed, "掃描器讀取失敗。"},
    {str::kSaving, "檔案儲存中"},
    {str::kBitmapOnly, "只能以點陣圖格式儲存。"},
    {str::kImageModified, "影像數據已被修改。\n是否儲存？"},
    {str::kPasteQuestion, "您想貼上符號數據嗎？"},
    {str::kExitQuestion, "您希望退出嗎？"},
    {str::kSymbolModified, "符號數據已被修改。\n是否儲存？"},
    {str::kSaveSettingsFailed, "向系統資料庫中保存時失敗。"},
    {str::kInvalidInput, "輸入的數據無效。"},
    {str::kCannotMakeSymbol, "無法新建符號數據。"},
    {str::kNoScanner, "沒有找到掃描器。"},
    {str::kSymbolBarTitle, "編輯符號數據"},
    {str::kThresholdLabel, "臨界值"},
    {str::kImageBarTitle, "影像列"},
    {str::kBarFontFace, "Arial"},
    {str::kToolBarTitle, "工具列"},
    {str::kSettingsKey, "Qen\\VorlaScan\\V1.00"},
    {str::kOk, "確定"},
    {str::kCancel, "取消"},
    {str::kYes, "是(&Y)"},
    {str::kNo, "否(&N)"},
    {str::kAppTitle, "VorlaScan"},
};

// The lookup below is a binary search.
constexpr bool SortedById() {
  for (size_t i = 1; i < std::size(kStrings); ++i)
    if (kStrings[i - 1].id >= kStrings[i].id) return false;
  return true;
}
static_assert(SortedById(), "the string table must be sorted by id, each id once");

}  // namespace

QString VorlaString(int id) {
  const auto* it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                                    [](const Entry& e, int key) { return e.id < key; });
  if (it == std::end(kStrings) || it->id != id) return QString();
  return QString::fromUtf8(it->text);
}

}  // namespace vorla
