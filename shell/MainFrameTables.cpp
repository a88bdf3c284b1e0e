#include "shell/MainFrameTables_p.h"

#include "ui/CommandIds.h"
#include "ui/StringTable.h"

namespace vorla::frame {
namespace {

using R = MenuRow;

constexpr MenuEntry kMenus[] = {
    {R::kMenu, 0, "檔案(&F)"},
    {R::kCommand, cmd::kNewSymbol, "開啟新檔(&N)..."},
    {R::kSeparator, 0, nullptr},
    {R::kCommand, cmd::kReadSymbol, "取讀符號數據(&R)..."},
    {R::kCommand, cmd::kSaveSymbol, "保存符號數據(&S)..."},
    {R::kSeparator, 0, nullptr},
    {R::kCommand, cmd::kReadImage, "取讀影像數據(&I)..."},
    {R::kCommand, cmd::kSaveImage, "保存影像數據(&B)..."},
    {R::kSeparator, 0, nullptr},
    {R::kCommand, cmd::kExportDrawing, "匯出圖形(&E)..."},
    {R::kCommand, cmd::kSendToHost, "傳送符號數據到主程式(&T)"},
    {R::kSeparator, 0, nullptr},
    {R::kCommand, cmd::kSelectScanner, "選擇影像掃描器(&C)..."},
    {R::kCommand, cmd::kReadScanner, "取讀影像掃描器(&S)..."},
    {R::kSeparator, 0, nullptr},
    {R::kRecentFiles, 0, "最近使用的檔案(&J)"},
    {R::kSeparator, 0, nullptr},
    {R::kCommand, cmd::kExit, "結束(&X)"},

    {R::kMenu, 0, "編輯(&E)"},
    {R::kCommand, cmd::kUndo, "復原(&U)"},
    {R::kCommand, cmd::kRedo, "重做(&Y)"},
    {R::kSeparator, 0, nullptr},
    {R::kCommand, cmd::kTilt, "傾斜校正(&T)"},
    {R::kCommand, cmd::kAutoStraighten, "自動校正傾斜(&S)"},
    {R::kCommand, cmd::kTurnLeft, "向左旋轉 90°"},
    {R::kCommand, cmd::kTurnRight, "向右旋轉 90°"},
    {R::kCommand, cmd::kAutoThreshold, "自動臨界值(&H)"},
    {R::kCommand, cmd::kExtract, "抽出輪廓(&O)"},
    {R::kCommand, cmd::kFaithfulTrace, "忠實描繪輪廓(&F)"},
    {R::kSeparator, 0, nullptr},
    {R::kCommand, cmd::kEdit, "編輯(&E)"},
    {R::kCommand, cmd::kAddVertex, "追加頂點(&A)"},
    {R::kCommand, cmd::kDeleteVertex, "刪除頂點(&D)"},
    {R::kCommand, cmd::kToggleLineCurve, "直線/曲線切換(&C)"},
    {R::kCommand, cmd::kAddPolygon, "追加多邊形(&L)"},
    {R::kCommand, cmd::kDeleteLoop, "刪除輪廓(&K)"},
    {R::kCommand, cmd::kAddCircle, "追加圓形(&R)"},

    {R::kMenu, 0, "檢視(&V)"},
    {R::kCommand, cmd::kZoomStandard, "標準顯示(&N)"},
    {R::kCommand, cmd::kZoomFit, "符合視窗(&W)"},
    {R::kSubmenu, 0, "縮放(&Z)"},
    {R::kCommand, cmd::kZoomEnlarge, "放大(&I)"},
    {R::kCommand, cmd::kZoomReduce, "縮小(&O)"},
    {R::kSeparator, 0, nullptr},
    {R::kCommand, cmd::kZoomInTool, "放大工具(&P)"},
    {R::kCommand, cmd::kZoomOutTool, "縮小工具(&M)"},
    {R::kEndSubmenu, 0, nullptr},
    {R::kSubmenu, 0, "顯示倍率(&R)"},
    {R::kCommand, cmd::kZoom10, "10%(&1)"},
    {R::kCommand, cmd::kZoom20, "20%(&2)"},
    {R::kCommand, cmd::kZoom30, "30%(&3)"},
    {R::kCommand, cmd::kZoom40, "40%(&4)"},
    {R::kCommand, cmd::kZoom50, "50%(&5)"},
    {R::kCommand, cmd::kZoom60, "60%(&6)"},
    {R::kCommand, cmd::kZoom70, "70%(&7)"},
    {R::kCommand, cmd::kZoom80, "80%(&8)"},
    {R::kCommand, cmd::kZoom90, "90%(&9)"},
    {R::kCommand, cmd::kZoom100, "100%(&0)"},
    {R::kCommand, cmd::kZoom150, "150%(&A)"},
    {R::kCommand, cmd::kZoom200, "200%(&B)"},
    {R::kCommand, cmd::kZoom400, "400%(&C)"},
    {R::kCommand, cmd::kZoom800, "800%(&D)"},
    {R::kEndSubmenu, 0, nullptr},
    {R::kSeparator, 0, nullptr},
    {R::kCommand, cmd::kGridSettings, "方格點的設定(&G)..."},
    {R::kCommand, cmd::kToggleBackground, "顯示影像(&P)"},
    {R::kCommand, cmd::kToggleMarkers, "顯示標記(&M)"},
    {R::kSeparator, 0, nullptr},
    {R::kCommand, cmd::kImageBar, "影像欄(&I)"},
    {R::kCommand, cmd::kSymbolBar, "符號數據欄(&Y)"},
    {R::kCommand, cmd::kToolBar, "工具列(&T)"},
    {R::kCommand, cmd::kStatusBar, "狀態列(&S)"},

    {R::kMenu, 0, "說明(&H)"},
    {R::kCommand, cmd::kHelp, "目錄(&C)"},
    {R::kSeparator, 0, nullptr},
    {R::kCommand, cmd::kAbout, "關於 VorlaScan...(&A)"},
};

constexpr Accelerator kAccelerators[] = {
    {cmd::kAddVertex, "Ctrl+A"},    {cmd::kSaveImage, "Ctrl+B"}, {cmd::kToggleLineCurve, "Ctrl+C"},
    {cmd::kDeleteVertex, "Ctrl+D"}, {cmd::kReadImage, "Ctrl+I"}, {cmd::kAddPolygon, "Ctrl+L"},
    {cmd::kReadSymbol, "Ctrl+O"},   {cmd::kEdit, "Ctrl+P"},      {cmd::kSaveSymbol, "Ctrl+S"},
    {cmd::kUndo, "Ctrl+Z"},         {cmd::kHelp, "F1"},          {cmd::kToggleBackground, "F2"},
    {cmd::kZoomTool, "F3"},         {cmd::kExtract, "F5"},
};

// The keys every desktop editor has, beside those above; a command may have two, and its
// menu item shows the first.
constexpr Accelerator kEditorKeys[] = {
    {cmd::kRedo, "Ctrl+Y"},       {cmd::kRedo, "Ctrl+Shift+Z"}, {cmd::kZoomFit, "Ctrl+0"},
    {cmd::kZoomStepIn, "Ctrl+="}, {cmd::kZoomStepIn, "Ctrl++"}, {cmd::kZoomStepOut, "Ctrl+-"},
};

constexpr CommandText kTexts[] = {
    {cmd::kNewSymbol, "指定版幅，建立新的符號數據", "開啟新檔"},
    {cmd::kReadSymbol, "從符號檔案讀取符號數據", "取讀符號數據"},
    {cmd::kSaveSymbol, "把符號數據保存到符號檔案", "保存符號數據"},
    {cmd::kReadImage, "開啟影像檔案", "取讀影像數據"},
    {cmd::kSaveImage, "把二值化的影像保存為點陣圖檔案", "保存影像數據"},
    {cmd::kSelectScanner, "選擇要使用的掃描器", "選擇影像掃描器"},
    {cmd::kReadScanner, "從掃描器讀取影像", "取讀影像掃描器"},
    {cmd::kExit, "結束程式", "結束"},
    {cmd::kUndo, "復原上一個操作", "復原"},
    {cmd::kRedo, "重做上一個復原的操作", "重做"},
    {cmd::kTurnLeft, "把影像向左旋轉 90 度", "向左旋轉 90°"},
    {cmd::kTurnRight, "把影像向右旋轉 90 度", "向右旋轉 90°"},
    {cmd::kZoomFit, "以整個影像符合視窗的倍率顯示", "符合視窗"},
    {cmd::kZoomStepIn, "以視窗中央為準放大一級", "放大"},
    {cmd::kZoomStepOut, "以視窗中央為準縮小一級", "縮小"},
    {cmd::kToggleMarkers, "顯示或隱藏輪廓上每個點的標記", "顯示標記"},
    {cmd::kSendToHost, "現在把符號數據傳送到主程式", "傳送符號數據"},
    {cmd::kTilt, "沿著影像的邊緣畫一條線來校正傾斜", "傾斜校正"},
    {cmd::kAutoStraighten, "依文字行估計的傾斜角度旋轉影像", "自動校正傾斜"},
    {cmd::kAutoThreshold, "依影像的灰階分布選擇分開墨跡與紙張的臨界值", "自動臨界值"},
    {cmd::kExportDrawing, "把符號數據匯出為 SVG、PDF、EPS 或 DXF 圖形", "匯出圖形"},
    {cmd::kExtract, "從二值化的影像抽出輪廓", "抽出輪廓"},
    {cmd::kFaithfulTrace, "抽出輪廓時忠實描繪影像，保留每個墨點、孔洞與邊緣", "忠實描繪輪廓"},
    {cmd::kEdit, "選擇並移動頂點或輪廓", "編輯"},
    {cmd::kAddVertex, "在線段上追加頂點", "追加頂點"},
    {cmd::kDeleteVertex, "刪除目前的頂點", "刪除頂點"},
    {cmd::kToggleLineCurve, "把線段在直線與曲線之間切換", "直線/曲線切換"},
    {cmd::kAddPolygon, "逐點輸入多邊形，按兩下結束", "追加多邊形"},
    {cmd::kDeleteLoop, "刪除選擇的輪廓", "刪除輪廓"},
    {cmd::kAddCircle, "拖曳出一個圓形", "追加圓形"},
    {cmd::kZoomStandard, "以 100% 顯示", "標準顯示"},
    {cmd::kZoomEnlarge, "放大一級顯示", "放大"},
    {cmd::kZoomReduce, "縮小一級顯示", "縮小"},
    {cmd::kZoomInTool, "按一下放大顯示", "放大工具"},
    {cmd::kZoomOutTool, "按一下縮小顯示", "縮小工具"},
    {cmd::kZoomTool, "按一下放大顯示", "縮放工具"},
    {cmd::kGridSettings, "設定方格點的表示、間隔與調整", "方格點的設定"},
    {cmd::kToggleBackground, "顯示或隱藏影像", "顯示影像"},
    {cmd::kImageBar, "顯示或隱藏影像列", "影像欄"},
    {cmd::kSymbolBar, "顯示或隱藏編輯符號數據列", "符號數據欄"},
    {cmd::kToolBar, "顯示或隱藏工具列", "工具列"},
    {cmd::kStatusBar, "顯示或隱藏狀態列", "狀態列"},
    {cmd::kHelp, "開啟說明", "說明"},
    {cmd::kAbout, "顯示程式的版本", "關於 VorlaScan"},
};

constexpr int kMainBarEntries[] = {
    cmd::kNewSymbol,   cmd::kReadSymbol, cmd::kSaveSymbol, kSeparatorEntry, cmd::kReadScanner,
    kSeparatorEntry,   cmd::kUndo,       cmd::kRedo,       kSeparatorEntry, cmd::kZoomInTool,
    cmd::kZoomOutTool, kSeparatorEntry,  kZoomBoxEntry,    kSeparatorEntry, cmd::kHelp,
};
constexpr int kImageBarEntries[] = {
    kThreshLabelEntry,      kThreshSliderEntry, kThreshSpinEntry,
    cmd::kAutoThreshold,    kSeparatorEntry,    cmd::kTilt,
    cmd::kAutoStraighten,   cmd::kExtract,      cmd::kFaithfulTrace,
    cmd::kToggleBackground,
};
constexpr int kSymbolBarEntries[] = {
    cmd::kEdit,      cmd::kAddVertex,  cmd::kDeleteVertex, cmd::kToggleLineCurve, cmd::kAddPolygon,
    cmd::kAddCircle, cmd::kDeleteLoop, kSeparatorEntry,    cmd::kZoomTool,
};

constexpr ToolBarDef kBars[] = {
    {"mainToolBar", str::kToolBarTitle, kMainBarEntries},
    {"imageBar", str::kImageBarTitle, kImageBarEntries},
    {"symbolBar", str::kSymbolBarTitle, kSymbolBarEntries},
};

}  // namespace

std::span<const MenuEntry> MenuTable() { return kMenus; }
std::span<const Accelerator> AcceleratorTable() { return kAccelerators; }
std::span<const Accelerator> EditorKeyTable() { return kEditorKeys; }
std::span<const CommandText> CommandTexts() { return kTexts; }
std::span<const ToolBarDef> ToolBarTable() { return kBars; }

}  // namespace vorla::frame
