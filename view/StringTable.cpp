#include "view/StringTable.h"

#include <algorithm>
#include <iterator>

namespace vorla {
namespace {

struct Entry {
  int id;
  const char* text;  // UTF-8
};

// Sorted by id.
constexpr Entry kStrings[] = {
    {34001, "選擇影像檔案"},
    {34002, "點陣圖 (*.bmp)|*.bmp|影像檔案(*.tif)|*.tif|JPEG(*.jpg)|*.jpg|所有的檔案(*.*)|*.*||"},
    {34003, "不能讀取此格式的檔案。"},
    {34004, "保存影像檔案"},
    {34005, "點陣圖 (*.bmp)|*.bmp|所有的檔案(*.*)|*.*||"},
    {34016, "VorlaScan"},
    {34017, "執行中..."},
    {34018, "中止"},
    {34019, "中止執行"},
    {34020, "不能處理32位數據。"},
    {34021, "掃描器讀取失敗。"},
    {34022, "檔案儲存中"},
    {34023, "只能以點陣圖格式儲存。"},
    {34024, "影像數據已被修改。\n是否儲存？"},
    {34025, "您想貼上符號數據嗎？"},
    {34029, "您希望退出嗎？"},
    {34030, "符號數據已被修改。\n是否儲存？"},
    {34033, "向系統資料庫中保存時失敗。"},
    {34034, "輸入的數據無效。"},
    {34035, "無法新建符號數據。"},
    {34036, "沒有找到掃描器。"},
    {34102, "編輯符號數據"},
    {34103, "臨界值"},
    {34104, "影像列"},
    {34105, "Arial"},
    {34106, "工具列"},
    {34201, "Qen\\VorlaScan\\V1.00"},
    {35001, "另一個 VorlaScan 正在執行，但沒有回應。\n請關閉它後再試一次。"},
    {35002, "無法在程式資料夾中建立鎖定檔案，程式無法啟動。\n%1\n%2"},
    {35003, "無法接收其他程式的連線，程式無法啟動。\n%1"},
    {35004, "找不到檔案。\n%1"},
    {35005, "VorlaScan 說明"},
    {35006, "所有的影像檔案"},
    {35101, "自適應"},
    {35102, "二值化：臨界值 %1"},
    {35103, "二值化：自適應臨界值，偏移 %1"},
    {35104, "二值化：二值影像原樣使用"},
    {57344, "VorlaScan"},
};

}  // namespace

QString VorlaString(int id) {
  const auto* it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                                    [](const Entry& e, int key) { return e.id < key; });
  if (it == std::end(kStrings) || it->id != id) return QString();
  return QString::fromUtf8(it->text);
}

}  // namespace vorla
