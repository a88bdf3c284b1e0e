#pragma once
// Command identifiers shared by the view and the main window. The numbers are the ones the
// menus, toolbars, accelerators and string table use, so they stay as they are.

namespace vorla::cmd {

// File menu and picture/symbol acquisition (answered by the main window).
inline constexpr int kSelectScanner = 32771;
inline constexpr int kReadScanner = 32772;
inline constexpr int kReadImage = 32773;
inline constexpr int kReadSymbol = 32774;
inline constexpr int kSaveSymbol = 32775;
inline constexpr int kSaveImage = 32776;
inline constexpr int kNewSymbol = 32816;
inline constexpr int kExportDrawing = 32846;  // SVG, PDF, EPS or DXF of the symbol data
inline constexpr int kSendToHost = 32854;     // the symbol data to the host, without closing
inline constexpr int kExit = 57665;

// Zoom (answered by the view).
inline constexpr int kZoomEnlarge = 32778;
inline constexpr int kZoomReduce = 32779;
inline constexpr int kZoom10 = 32780;
inline constexpr int kZoom20 = 32781;
inline constexpr int kZoom30 = 32837;
inline constexpr int kZoom40 = 32838;
inline constexpr int kZoom50 = 32782;
inline constexpr int kZoom60 = 32839;
inline constexpr int kZoom70 = 32783;
inline constexpr int kZoom80 = 32840;
inline constexpr int kZoom90 = 32841;
inline constexpr int kZoom100 = 32784;
inline constexpr int kZoom150 = 32785;
inline constexpr int kZoom200 = 32786;
inline constexpr int kZoom400 = 32787;
inline constexpr int kZoom800 = 32788;
inline constexpr int kZoomStandard = 32791;
inline constexpr int kZoomInTool = 32789;
inline constexpr int kZoomOutTool = 32790;
inline constexpr int kZoomTool = 32804;
inline constexpr int kZoomBox = 1224;

// The fourteen fixed zoom commands with their levels, in ascending order.
struct ZoomCommand {
  int id;
  int zoom;
};
inline constexpr ZoomCommand kZoomCommands[] = {
    {kZoom10, 10},   {kZoom20, 20},   {kZoom30, 30},   {kZoom40, 40},   {kZoom50, 50},
    {kZoom60, 60},   {kZoom70, 70},   {kZoom80, 80},   {kZoom90, 90},   {kZoom100, 100},
    {kZoom150, 150}, {kZoom200, 200}, {kZoom400, 400}, {kZoom800, 800},
};

// Display and editing (answered by the view).
inline constexpr int kGridSettings = 32794;
inline constexpr int kToggleBackground = 32828;
inline constexpr int kToggleBackgroundAlt = 32809;  // no menu item
inline constexpr int kTilt = 32829;
inline constexpr int kExtract = 32830;
inline constexpr int kExtractAlt = 32810;     // no menu item
inline constexpr int kFaithfulTrace = 32847;  // checked: the extraction keeps every mark and edge
inline constexpr int kThresholdLabel = 32826;
inline constexpr int kThresholdSlider = 32827;
inline constexpr int kAutoThreshold = 32844;   // the slider moved to the picture's own split
inline constexpr int kAutoStraighten = 32845;  // the picture turned by its estimated lean
inline constexpr int kEdit = 32831;
inline constexpr int kAddVertex = 32832;
inline constexpr int kDeleteVertex = 32833;
inline constexpr int kToggleLineCurve = 32834;
inline constexpr int kAddPolygon = 32835;
inline constexpr int kDeleteLoop = 32836;
inline constexpr int kAddCircle = 32843;
inline constexpr int kUndo = 57643;
inline constexpr int kRedo = 57644;           // what the last undo took back, again
inline constexpr int kTurnLeft = 32851;       // the picture a quarter turn anticlockwise
inline constexpr int kTurnRight = 32852;      // and clockwise
inline constexpr int kToggleMarkers = 32853;  // checked: every point of the outlines marked
inline constexpr int kZoomFit = 32848;        // the largest level at which the page fits
inline constexpr int kZoomStepIn = 32849;     // one level up about the view's centre
inline constexpr int kZoomStepOut = 32850;    // one level down about the view's centre

// Bars (checked by the view from the main window's bar visibility).
inline constexpr int kImageBar = 32801;
inline constexpr int kSymbolBar = 32802;
inline constexpr int kToolBar = 59392;
inline constexpr int kStatusBar = 59393;

// Help.
inline constexpr int kHelp = 57666;
inline constexpr int kAbout = 57664;

// Printing: routed to the view's standard printing, never issued by our own menus.
inline constexpr int kPrint = 57607;
inline constexpr int kPrintDirect = 57608;
inline constexpr int kPrintPreview = 57609;

// Status bar pane of the pointer readout.
inline constexpr int kReadoutPane = 59143;

}  // namespace vorla::cmd
