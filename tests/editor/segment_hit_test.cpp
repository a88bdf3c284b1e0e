// The anchor bitmap and the pixel hit test of segments, and adding a vertex on a clicked
// segment. The host is 200 × 200 pixels at 254 dpi, so units are pixels.

#include <gtest/gtest.h>

#include "EditorTestSupport.h"
#include "editor/RecordingSurface.h"

namespace vorla::test {
namespace {

// (20,20) (120,20) (120,120) (20,120).
Pts Square20() {
  return {{20, 20, PT_MOVETO},
          {120, 20, PT_LINETO},
          {120, 120, PT_LINETO},
          {20, 120, PT_LINETO | PT_CLOSEFIGURE}};
}

class SegmentHitTest : public ::testing::Test {
 protected:
  void SetUp() override { engine.SetHost(&host); }
  void Commit() { engine.StorePath(doc); }
  std::pair<int32_t, int32_t> Hit(int32_t x, int32_t y, int32_t d = 6) {
    int32_t first = 7, last = 7;
    engine.HitTestSegment(x, y, d, &first, &last);
    return {first, last};
  }
  FakeHost host;
  CEditBezier engine;
  BezierPath doc;
};

TEST_F(SegmentHitTest, AnchorSquaresAreCutAtThePictureEdges) {
  engine.LoadPath({{0, 0, PT_MOVETO},
                   {50, 50, PT_LINETO},
                   {60, 10, PT_BEZIERTO},
                   {70, 10, PT_BEZIERTO},
                   {80, 50, PT_BEZIERTO | PT_CLOSEFIGURE}});
  const MonoRaster& bmp = engine.AnchorBitmap();
  ASSERT_EQ(bmp.Width(), 224);  // whole bytes of the picture's rows
  ASSERT_EQ(bmp.Height(), 200);
  // Anchors: (0,0) cut to 2 × 2, (50,50) and the curve's end (80,50) whole; no squares on
  // the control points.
  EXPECT_EQ(bmp.BlackCount(), 4u + 9u + 9u);
  EXPECT_TRUE(bmp.IsBlack(0, 0));
  EXPECT_TRUE(bmp.IsBlack(1, 1));
  EXPECT_FALSE(bmp.IsBlack(2, 2));
  EXPECT_TRUE(bmp.IsBlack(49, 51));
  EXPECT_TRUE(bmp.IsBlack(81, 49));
  EXPECT_FALSE(bmp.IsBlack(60, 10));
}

TEST_F(SegmentHitTest, AnchorBitmapFollowsTheCommittedCopy) {
  engine.LoadPath(Square20());
  engine.SetCurVertex(1);
  engine.MoveCurVertex(150, 60);
  EXPECT_TRUE(engine.AnchorBitmap().IsBlack(120, 20));
  Commit();
  EXPECT_FALSE(engine.AnchorBitmap().IsBlack(120, 20));
  EXPECT_TRUE(engine.AnchorBitmap().IsBlack(150, 60));
  host.m_hasView = false;
  engine.RenderAnchorBitmap();
  EXPECT_TRUE(engine.AnchorBitmap().IsEmpty());
}

TEST_F(SegmentHitTest, StraightSegmentsVerticesAndMisses) {
  engine.LoadPath(Square20());
  struct Case {
    int32_t x, y;
    int32_t first, last;
  };
  const Case cases[] = {
      {70, 21, 0, 1},     // just below the top edge
      {70, 22, 0, 1},     // two below: inside the box widened by 3
      {70, 23, -1, -1},   // three below: on the box's excluded bottom edge
      {70, 17, -1, -1},   // three above: in the box, but the disc covers rows 14..19
      {121, 70, 1, 2},    // right edge
      {70, 118, 2, 3},    // bottom edge
      {20, 70, 0, 3},     // the implied closing line: start and last point
      {120, 20, -1, -1},  // on a vertex, though two segments meet there
      {22, 22, -1, -1},   // next to a vertex
      {70, 70, -1, -1},   // inside, away from everything
      {70, 24, -1, -1},   // four pixels below the top edge
      {70, 16, -1, -1},   // four pixels above it
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Hit(c.x, c.y), std::make_pair(c.first, c.last)) << c.x << "," << c.y;
  }
}

TEST_F(SegmentHitTest, EarlierSegmentInThePathWins) {
  // A vertical line at x = 71 crosses the square's top edge under the disc.
  const Pts cross = {{71, 0, PT_MOVETO}, {71, 60, PT_LINETO}, {90, 60, PT_LINETO | PT_CLOSEFIGURE}};
  Pts squareFirst = Square20();
  squareFirst.insert(squareFirst.end(), cross.begin(), cross.end());
  engine.LoadPath(squareFirst);
  EXPECT_EQ(Hit(70, 21), std::make_pair(0, 1));

  Pts crossFirst = cross;
  const Pts sq = Square20();
  crossFirst.insert(crossFirst.end(), sq.begin(), sq.end());
  engine.LoadPath(crossFirst);
  EXPECT_EQ(Hit(70, 21), std::make_pair(0, 1));   // the vertical line, now first
  EXPECT_EQ(Hit(100, 21), std::make_pair(3, 4));  // only the square's top edge
}

TEST_F(SegmentHitTest, CurveIsTestedOnItsPixels) {
  // Apex of the curve at (70, 55); the chord lies at y = 100.
  engine.LoadPath({{20, 100, PT_MOVETO},
                   {20, 40, PT_BEZIERTO},
                   {120, 40, PT_BEZIERTO},
                   {120, 100, PT_BEZIERTO},
                   {70, 160, PT_LINETO | PT_CLOSEFIGURE}});
  EXPECT_EQ(Hit(70, 56), std::make_pair(0, 3));
  EXPECT_EQ(Hit(70, 75), std::make_pair(-1, -1));  // inside the box, off the curve
  EXPECT_EQ(Hit(95, 130), std::make_pair(3, 4));
  EXPECT_EQ(Hit(45, 130), std::make_pair(0, 4));  // closing line
}

TEST_F(SegmentHitTest, ClickAtTheBottomEdgeWithABoxFarRight) {
  // The box reaches the last row and starts at byte 7: the row band would run past the end
  // of the bitmaps. It must still find the segment (and ASan sees no overread).
  engine.LoadPath(
      {{60, 198, PT_MOVETO}, {150, 198, PT_LINETO}, {150, 150, PT_LINETO | PT_CLOSEFIGURE}});
  EXPECT_EQ(Hit(100, 199), std::make_pair(0, 1));
}

TEST_F(SegmentHitTest, ClosingLineOffThePictureAfterACurveIsReported) {
  // A curve above the picture whose closing line runs along y = -2: the click at the top
  // row is inside both boxes, yet nothing can be drawn.
  engine.LoadPath({{20, -2, PT_MOVETO},
                   {20, -50, PT_BEZIERTO},
                   {60, -50, PT_BEZIERTO},
                   {60, -2, PT_BEZIERTO | PT_CLOSEFIGURE}});
  int32_t first = 0, last = 0;
  bool failed = false;
  EXPECT_EQ(engine.HitTestSegment(40, 0, 6, &first, &last, &failed), 0);
  EXPECT_TRUE(failed);
  EXPECT_EQ(first, -1);
  EXPECT_EQ(last, -1);
  // A straight closing line off the picture is no such failure.
  engine.LoadPath(
      {{20, -2, PT_MOVETO}, {40, -40, PT_LINETO}, {60, -2, PT_LINETO | PT_CLOSEFIGURE}});
  EXPECT_EQ(engine.HitTestSegment(40, 0, 6, &first, &last, &failed), 0);
  EXPECT_FALSE(failed);
}

TEST_F(SegmentHitTest, NoViewOrNoPictureMeansNoHit) {
  engine.LoadPath(Square20());
  host.m_hasPicture = false;
  EXPECT_EQ(Hit(70, 21), std::make_pair(-1, -1));
  host.m_hasPicture = true;
  host.m_hasView = false;
  EXPECT_EQ(Hit(70, 21), std::make_pair(-1, -1));
}

TEST_F(SegmentHitTest, ResolutionZeroMeansFourHundredDpi) {
  host.m_resolution = 0;
  // 127 units at 400 dpi are 200 pixels; 63 units are 99 pixels.
  engine.LoadPath({{13, 13, PT_MOVETO}, {63, 13, PT_LINETO}, {63, 63, PT_LINETO | PT_CLOSEFIGURE}});
  EXPECT_EQ(Hit(60, 21), std::make_pair(0, 1));
}

TEST_F(SegmentHitTest, AddVertexAtPointInsertsOnTheHitSegment) {
  engine.LoadPath(Square20());
  engine.SetCurVertex(2);
  EXPECT_EQ(engine.AddVertexAtPoint(70, 70, 6), 0);
  EXPECT_EQ(engine.Edit(), Square20());
  SegmentHit hit;
  EXPECT_EQ(engine.AddVertexAtPoint(70, 21, 6, &hit), 1);
  EXPECT_EQ(hit.first, 0);
  EXPECT_EQ(hit.last, 1);
  EXPECT_EQ(engine.Edit(), (Pts{{20, 20, PT_MOVETO},
                                {70, 20, PT_LINETO},
                                {120, 20, PT_LINETO},
                                {120, 120, PT_LINETO},
                                {20, 120, PT_LINETO | PT_CLOSEFIGURE}}));
  EXPECT_EQ(engine.GetCurVertex(), 3);  // still (120, 120), now one place on
  EXPECT_TRUE(WellFormed(engine));
}

struct FollowCase {
  const char* name;
  Pts path;
  Point click;
  int32_t before, after;
};

class CurrentVertexAfterAddAtPoint : public SegmentHitTest,
                                     public ::testing::WithParamInterface<FollowCase> {};

// An index left as it was would name another point once points went in before it.
TEST_P(CurrentVertexAfterAddAtPoint, NamesTheSamePointOrNone) {
  const FollowCase& c = GetParam();
  engine.LoadPath(c.path);
  ASSERT_EQ(engine.SetCurVertex(c.before), 1);
  const TAG_BezierArrayEx was = engine.Edit()[static_cast<size_t>(c.before)];
  ASSERT_EQ(engine.AddVertexAtPoint(c.click.x, c.click.y, 6), 1);
  ASSERT_EQ(engine.GetCurVertex(), c.after);
  if (c.after != -1) {
    const auto& now = engine.Edit()[static_cast<size_t>(c.after)];
    EXPECT_EQ((Point{now.x, now.y}), (Point{was.x, was.y}));
  }
  // The handle list is that of the new index, not the old one.
  CEditBezier same;
  same.LoadPath(engine.Edit());
  same.SetCurVertex(c.after);
  EXPECT_EQ(engine.Handles(), same.Handles());
}

const Pts kArch = {{20, 100, PT_MOVETO},
                   {20, 40, PT_BEZIERTO},
                   {120, 40, PT_BEZIERTO},
                   {120, 100, PT_BEZIERTO},
                   {70, 160, PT_LINETO | PT_CLOSEFIGURE}};

INSTANTIATE_TEST_SUITE_P(
    AddVertexAtPoint, CurrentVertexAfterAddAtPoint,
    ::testing::Values(FollowCase{"BeforeTheSegment", Square20(), {70, 21}, 0, 0},
                      FollowCase{"EndOfTheSegment", Square20(), {70, 21}, 1, 2},
                      FollowCase{"LastPoint", Square20(), {70, 21}, 3, 4},
                      FollowCase{"ClosingLineKeepsTheLastPoint", Square20(), {20, 70}, 3, 3},
                      FollowCase{"ClosingLineKeepsTheStart", Square20(), {20, 70}, 0, 0},
                      FollowCase{"ControlPointOfTheSplitCurveGoes", kArch, {70, 56}, 1, -1},
                      FollowCase{"EndOfTheSplitCurve", kArch, {70, 56}, 3, 2},
                      FollowCase{"AfterTheSplitCurve", kArch, {70, 56}, 4, 3}),
    CaseName());

// Points whose pixels saturate at the int32 limit (a received block carried such points to
// the engine, found by the exchange block fuzz target): the anchor squares, the hit test and
// the markers cut their sums at the range instead of overflowing (UBSan checks).
TEST_F(SegmentHitTest, PointsAtTheInt32LimitDoNotOverflow) {
  FakeHost farHost(200, 200, 65535);
  engine.SetHost(&farHost);
  constexpr int32_t kMax = 2147483647, kMin = -2147483647 - 1;
  engine.LoadPath({{kMax, kMax, PT_MOVETO},
                   {kMin, kMax, PT_LINETO},
                   {kMin, kMin, PT_LINETO},
                   {kMax, kMin, PT_LINETO | PT_CLOSEFIGURE}});
  EXPECT_TRUE(engine.AnchorBitmap().IsAllWhite());
  int32_t first = 0, last = 0;
  EXPECT_EQ(engine.HitTestSegment(kMax, kMax, 6, &first, &last), 0);
  EXPECT_EQ(engine.HitTestSegment(kMin, 10, 65535, &first, &last), 0);
  RecordingSurface surface;
  engine.SetCurVertex(0);
  engine.DrawPath(surface, 65535, 800);
  engine.DrawCurVertex(surface, 65535, 800);
  EXPECT_FALSE(surface.Calls().empty());
}

TEST_F(SegmentHitTest, VertexAddedToASelectedLoopGoesWithIt) {
  // Select a loop, click its segment in the add-vertex mode, delete the selected loops:
  // nothing may stay behind.
  engine.LoadPath(Square20());
  engine.SelectLoopsInRect({0, 0, 200, 200});
  ASSERT_EQ(engine.AddVertexAtPoint(20, 70, 6), 1);
  Commit();
  ASSERT_EQ(engine.DeleteSelectedLoops(), 1);
  EXPECT_TRUE(engine.Edit().empty());
  EXPECT_TRUE(WellFormed(engine));
}

TEST(FlattenBezierMember, TwentyTwoPointsFromStartToEnd) {
  Point out[22];
  EXPECT_EQ(CEditBezier::FlattenBezier({3, 4}, {10, 50}, {90, 50}, {100, 4}, 21, out), 22);
  EXPECT_EQ(out[0], (Point{3, 4}));
  EXPECT_EQ(out[21], (Point{100, 4}));
}

}  // namespace
}  // namespace vorla::test
