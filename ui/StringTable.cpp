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
    {str::kOtherCopyNoAnswer, "另一個 VorlaScan 正在執行，但沒有回應。\n請關閉它後再試一次。"},
    {str::kLockNotWritable, "無法在程式資料夾中建立鎖定檔案，程式無法啟動。\n%1\n%2"},
    {str::kCannotListen, "無法接收其他程式的連線，程式無法啟動。\n%1"},
    {str::kFileNotFound, "找不到檔案。\n%1"},
    {str::kHelpTitle, "VorlaScan 說明"},
    {str::kAllPictures, "所有的影像檔案"},
    {str::kAboutTitle, "關於 VorlaScan"},
    {str::kAboutLine, "把掃描的圖形轉換成可編輯的符號輪廓。"},
    {str::kExportTitle, "匯出圖形"},
    {str::kExportFilter,
     "SVG 圖形 (*.svg)|*.svg|PDF 文件 (*.pdf)|*.pdf|EPS 圖形 (*.eps)|*.eps|"
     "DXF 圖面 (*.dxf)|*.dxf|所有圖形 (*.svg *.pdf *.eps *.dxf)|*.svg;*.pdf;*.eps;*.dxf||"},
    {str::kExportFormatsOnly, "只能匯出 SVG、PDF、EPS 或 DXF 圖形。\n"},
    {str::kNoHelpPage, "找不到說明網頁。"},
    {str::kSymbolReadError, "符號檔案讀取中出誤。"},
    {str::kErrorCaption, "錯誤！！"},
    {str::kPasteFailed, "數據貼上失敗。"},
    {str::kNoHost, "沒有找到應用軟體。"},
    {str::kNoPrivateFolder, "無法建立只有您能使用的程式資料夾，程式無法啟動。\n"},
    {str::kSheetTitle, "指定版幅"},
    {str::kSheetPrompt, "請指定用紙尺寸"},
    {str::kSheetWidth, "寬度："},
    {str::kSheetLength, "長度："},
    {str::kSheetUnit, "單位"},
    {str::kUnitInch, "英尺"},
    {str::kUnitCentimetre, "厘米"},
    {str::kUnitPixel, "像素"},
    {str::kEnterNumber, "請輸入數字。"},
    {str::kNumberRange, "請輸入介於 %1 和 %2 之間的數字。"},
    {str::kScannerSelectTitle, "選擇影像掃描器"},
    {str::kScannerSelectPrompt, "下一次掃描使用的影像掃描器："},
    {str::kScannerSearching, "正在尋找掃描器..."},
    {str::kSymbolOpenTitle, "選擇符號檔案"},
    {str::kSymbolSaveTitle, "保存符號檔案"},
    {str::kSymbolFilter, "符號檔案 (*.%1)|*.%1|所有的檔案 (*)|*.*||"},
    {str::kSymbolNotFound, "找不到符號檔案：%1"},
    {str::kSymbolCannotRead, "無法讀取符號檔案：%1"},
    {str::kSymbolDamaged, "這不是符號檔案，或檔案已損壞：%1"},
    {str::kSymbolCannotSave, "無法保存符號檔案：%1"},
    {str::kSymbolInvalid, "符號數據無效，無法保存。"},
    {str::kGridTitle, "方格點的設定"},
    {str::kGridGroup, "方格點的設定(&G)"},
    {str::kGridShow, "表示"},
    {str::kGridHide, "非表示"},
    {str::kGridSpacingGroup, "表示間隔(&S)"},
    {str::kGridSnapGroup, "方格點的調整(&A)"},
    {str::kGridSnap, "調整"},
    {str::kGridNoSnap, "無調整"},
    {str::kEnterInteger, "請輸入整數。"},
    {str::kIntegerRange, "請輸入介於 %1 和 %2 之間的整數。"},
    {str::kStraightened, "已自動校正傾斜 %1 度"},
    {str::kNothingToStraighten, "找不到需要校正的傾斜"},
    {str::kFidelitySummary,
     "%1：與影像相差 %2 像素（墨跡的 %3%），最大偏差 %4 mm，"
     "遺失墨點 %5 個、填滿孔洞 %6 個"},
    {str::kFaithfulTracer, "忠實描繪"},
    {str::kStandardTracer, "抽出輪廓"},
    {str::kExtracting, "正在抽出輪廓…"},
    {str::kRotating, "正在旋轉影像…"},
    {str::kBinarizing, "正在二值化影像…"},
    {str::kExporting, "正在匯出圖形…"},
    {str::kAutoThresholdChosen, "自動臨界值：%1"},
    {str::kSentToHost, "符號數據已傳送到主程式"},
    {str::kRecentGone, "找不到檔案，已從最近使用的檔案中移除。"},
    {str::kBlockReceived, "已收到主程式傳來的符號數據"},
    {str::kBlockRefused, "主程式傳來的符號數據無法使用"},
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
