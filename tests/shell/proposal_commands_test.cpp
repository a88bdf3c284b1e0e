// The window's commands for the automatic threshold, the automatic straightening and the
// drawing export: where they stand, when they are enabled, and what they do, through the
// real main window on the offscreen platform.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <cmath>

#include "FrameTestSupport.h"
#include "shell/ThreshOld.h"
#include "ui/CommandIds.h"

namespace vorla {
namespace {

using test::FrameFixture;

// A grey picture: level(x, y) per pixel, y from the top, at 300 dpi.
template <typename Level>
IKImage GreyPicture(int32_t w, int32_t h, Level level) {
  IKImage image = IKCreateImage(w, h, 8, 255, 255, 255);
  uint8_t* data = image.MutableData();
  const DibLayout& l = image.Layout();
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      data[l.pixelOffset + size_t(h - 1 - y) * l.stride + size_t(x)] = uint8_t(level(x, y));
  IKSetDpi(image, 300, 300);
  return image;
}

// Pale ink (190) on white: all paper at the default threshold of 128.
IKImage PaleSquares() {
  return GreyPicture(240, 160, [](int x, int y) { return (x / 20 + y / 20) % 2 ? 190 : 255; });
}

// Lines of word blocks sloping by degrees, dark on white.
IKImage SlantedText(double degrees) {
  const double slope = std::tan(degrees * 3.14159265358979 / 180);
  return GreyPicture(700, 500, [slope](int x, int y) {
    const double along = y - (x - 350) * slope - 40;
    const int line = int(std::floor(along / 28));
    const bool word = (x / 6 + line * 5) % 11 < 8;
    return line >= 0 && line < 14 && along - 28 * line < 13 && x > 40 && x < 660 && word ? 30 : 250;
  });
}

QAction* MenuAction(QMenuBar* bar, int id) {
  for (QAction* top : bar->actions())
    if (top->menu())
      for (QAction* a : top->menu()->actions())
        if (!a->isSeparator() && a->data().toInt() == id) return a;
  return nullptr;
}

QStringList BarIds(QToolBar* bar) {
  QStringList ids;
  for (QAction* a : bar->actions())
    ids << (a->isSeparator()     ? QStringLiteral("0")
            : a->data().isNull() ? bar->widgetForAction(a)->objectName()
                                 : QString::number(a->data().toInt()));
  return ids;
}

TEST(ProposalCommands, StandInTheMenusAndBars) {
  FrameFixture f;
  QMenuBar* bar = f.frame->menuBar();
  QAction* exportItem = MenuAction(bar, cmd::kExportDrawing);
  ASSERT_TRUE(exportItem);
  EXPECT_EQ(exportItem->text(), QStringLiteral("匯出圖形(&E)..."));
  EXPECT_EQ(bar->actions().front()->menu()->actions().contains(exportItem), true)
      << "in the file menu";
  ASSERT_TRUE(MenuAction(bar, cmd::kAutoStraighten));
  EXPECT_EQ(MenuAction(bar, cmd::kAutoStraighten)->text(), QStringLiteral("自動校正傾斜(&S)"));
  auto* image = f.frame->findChild<QToolBar*>(QStringLiteral("imageBar"));
  ASSERT_TRUE(image);
  // Beside the slider, and next to the tilt command.
  EXPECT_EQ(
      BarIds(image).join(QLatin1Char(' ')),
      QStringLiteral("threshLabel threshold thresholdValue 32844 0 32829 32845 32830 32847 32828"));
  EXPECT_EQ(f.frame->Router().Action(cmd::kAutoThreshold)->toolTip(), QStringLiteral("自動臨界值"));
  for (int id : {cmd::kAutoThreshold, cmd::kAutoStraighten})
    EXPECT_FALSE(f.frame->Router().Action(id)->icon().isNull()) << id;
}

TEST(ProposalCommands, EnabledAsTheThresholdAndTiltControls) {
  FrameFixture f;
  CCommandRouter& r = f.frame->Router();
  EXPECT_FALSE(r.IsEnabled(cmd::kAutoThreshold));
  EXPECT_FALSE(r.IsEnabled(cmd::kAutoStraighten));
  EXPECT_FALSE(r.IsEnabled(cmd::kExportDrawing));
  // A bilevel picture has no threshold to choose, but can be straightened.
  IKImage bilevel = IKConvertColor(PaleSquares(), 1, 200);
  ASSERT_EQ(f.doc.OpenPicture(bilevel, "bilevel"), 1);
  EXPECT_FALSE(r.IsEnabled(cmd::kAutoThreshold));
  EXPECT_TRUE(r.IsEnabled(cmd::kAutoStraighten));
  ASSERT_EQ(f.doc.OpenPicture(PaleSquares(), "pale"), 1);
  EXPECT_TRUE(r.IsEnabled(cmd::kAutoThreshold));
  EXPECT_EQ(r.IsEnabled(cmd::kThresholdSlider), r.IsEnabled(cmd::kAutoThreshold));
  // Once outlines exist, only the export is left.
  ASSERT_EQ(f.doc.SetThreshold(220), 1);
  ASSERT_EQ(f.doc.ExtractOutlines(), 1);
  EXPECT_FALSE(r.IsEnabled(cmd::kAutoThreshold));
  EXPECT_FALSE(r.IsEnabled(cmd::kAutoStraighten));
  EXPECT_TRUE(r.IsEnabled(cmd::kExportDrawing));
}

TEST(ProposalCommands, AutoThresholdMovesTheSliderAndAppliesInOneUndoStep) {
  FrameFixture f;
  ASSERT_EQ(f.doc.OpenPicture(PaleSquares(), "pale"), 1);
  const int expected = f.doc.ComputeAutoThreshold();
  ASSERT_GT(expected, 190);
  ASSERT_TRUE(f.frame->Router().Execute(cmd::kAutoThreshold));
  auto* slider = f.frame->findChild<CThreshOld*>();
  ASSERT_TRUE(slider);
  EXPECT_EQ(slider->value(), expected);
  EXPECT_EQ(f.doc.GetThreshold(), expected);
  EXPECT_EQ(f.doc.GetUndo().GetSize(), 1u);
  EXPECT_TRUE(f.boxes.asked.isEmpty());
  // The squares are ink now; undo gives the default back, slider included.
  ASSERT_TRUE(f.frame->Router().Execute(cmd::kUndo));
  EXPECT_EQ(f.doc.GetThreshold(), 128);
  EXPECT_EQ(slider->value(), 128);
}

TEST(ProposalCommands, AutoStraightenRotatesAndSaysByHowMuch) {
  FrameFixture f;
  f.frame->show();
  ASSERT_EQ(f.doc.OpenPicture(SlantedText(3.0), "slanted"), 1);
  const int32_t width = f.doc.GetImageWidth();
  ASSERT_TRUE(f.frame->Router().Execute(cmd::kAutoStraighten));
  EXPECT_TRUE(f.doc.IsRotated());
  EXPECT_EQ(f.doc.GetUndo().GetSize(), 1u);
  EXPECT_GT(f.doc.GetImageWidth(), width) << "the turned picture needs a larger canvas";
  const QString said = f.frame->statusBar()->currentMessage();
  EXPECT_TRUE(said.contains(QStringLiteral("3.0")) || said.contains(QStringLiteral("2.9")))
      << said.toStdString();
  // Straight now: a second run finds nothing and changes nothing.
  ASSERT_TRUE(f.frame->Router().Execute(cmd::kAutoStraighten));
  EXPECT_EQ(f.doc.GetUndo().GetSize(), 1u);
  EXPECT_EQ(f.frame->statusBar()->currentMessage(), QStringLiteral("找不到需要校正的傾斜"));
  EXPECT_TRUE(f.boxes.asked.isEmpty());
}

TEST(ProposalCommands, ExportWritesTheChosenFormat) {
  FrameFixture f;
  f.OpenAndExtract();
  f.chosen = {f.File("a.pdf"), f.File("b.DXF"), f.File("c")};
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(f.frame->Router().Execute(cmd::kExportDrawing));
  ASSERT_EQ(f.requests.size(), 3u);
  EXPECT_TRUE(f.requests[0].save);
  for (const char* pattern : {"*.svg", "*.pdf", "*.eps", "*.dxf"})
    EXPECT_TRUE(f.requests[0].filter.contains(QString::fromUtf8(pattern))) << pattern;
  auto head = [](const QString& path, int n) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.read(n)) : QString();
  };
  EXPECT_EQ(head(f.File("a.pdf"), 5), QStringLiteral("%PDF-"));
  EXPECT_EQ(head(f.File("b.DXF"), 10), QStringLiteral("0\r\nSECTION"));
  EXPECT_TRUE(head(f.File("c.svg"), 100).contains(QStringLiteral("<?xml")))
      << "a name without extension becomes an SVG drawing";
  EXPECT_TRUE(f.boxes.asked.isEmpty());
}

// A name typed without extension takes the one of the filter the user picked.
TEST(ProposalCommands, ExportDialogSuffixFollowsTheFilter) {
  FrameFixture f;
  f.OpenAndExtract();
  ASSERT_TRUE(f.frame->Router().Execute(cmd::kExportDrawing));
  ASSERT_EQ(f.requests.size(), 1u);
  EXPECT_TRUE(f.requests[0].suffixFollowsFilter);
  const QStringList filters = DialogFilter(f.requests[0].filter).split(QStringLiteral(";;"));
  ASSERT_EQ(filters.size(), 5);
  QStringList suffixes;
  for (const QString& filter : filters) suffixes << FilterSuffix(filter);
  EXPECT_EQ(suffixes.join(QLatin1Char(' ')), QStringLiteral("svg pdf eps dxf svg"));
  EXPECT_EQ(FilterSuffix(QStringLiteral("Everything (*)")), QString());
}

TEST(ProposalCommands, ExportRefusesOtherFormatsAndSaysWhyAWriteFailed) {
  FrameFixture f;
  f.OpenAndExtract();
  f.chosen = {f.File("a.png"), f.File("missing/a.pdf")};
  ASSERT_TRUE(f.frame->Router().Execute(cmd::kExportDrawing));
  ASSERT_TRUE(f.frame->Router().Execute(cmd::kExportDrawing));
  ASSERT_EQ(f.boxes.asked.size(), 2);
  EXPECT_TRUE(f.boxes.asked[0].contains(QStringLiteral("DXF"))) << f.boxes.asked[0].toStdString();
  EXPECT_TRUE(f.boxes.asked[1].startsWith(QStringLiteral("中止執行")));
  EXPECT_FALSE(QFile::exists(f.File("a.png")));
  EXPECT_FALSE(QFile::exists(f.File("missing/a.pdf")));
}

}  // namespace
}  // namespace vorla
