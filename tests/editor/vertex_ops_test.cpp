// Vertex operations: expected arrays worked out by hand from the rules for each kind of
// current point.

#include <gtest/gtest.h>

#include "EditorTestSupport.h"

namespace vorla::test {
namespace {

enum class Op { Delete, Add, Toggle };

struct VertexCase {
  const char* name;
  Op op;
  Pts path;
  int32_t vertex;
  int result;
  Pts expected;
  int32_t current;
};

class VertexOps : public ::testing::TestWithParam<VertexCase> {};

TEST_P(VertexOps, ExpectedArrayAndCurrentVertex) {
  const auto& c = GetParam();
  CEditBezier engine;
  engine.LoadPath(c.path);
  engine.SetCurVertex(c.vertex);
  int r = 0;
  switch (c.op) {
    case Op::Delete: r = engine.DeleteCurVertex(); break;
    case Op::Add: r = engine.AddVertex(); break;
    case Op::Toggle: r = engine.ToggleLineCurve(); break;
  }
  EXPECT_EQ(r, c.result);
  EXPECT_EQ(engine.Edit(), c.expected) << Dump(engine.Edit());
  EXPECT_EQ(engine.GetCurVertex(), c.current);
  EXPECT_TRUE(WellFormed(engine));
  EXPECT_EQ(engine.Base(), c.path) << "the committed copy waits for StorePath";
}

const Pts kTriangle = {{0, 0, PT_MOVETO}, {10, 0, PT_LINETO}, {0, 10, PT_LINETO | PT_CLOSEFIGURE}};
// Square whose last point repeats its start, as extracted loops do.
const Pts kClosedSquare = {{0, 0, PT_MOVETO},
                           {10, 0, PT_LINETO},
                           {10, 10, PT_LINETO},
                           {0, 10, PT_LINETO},
                           {0, 0, PT_LINETO | PT_CLOSEFIGURE}};
const Pts kCurveFirst = {{0, 0, PT_MOVETO},
                         {10, 0, PT_BEZIERTO},
                         {20, 0, PT_BEZIERTO},
                         {30, 0, PT_BEZIERTO},
                         {30, 30, PT_LINETO},
                         {0, 30, PT_LINETO},
                         {0, 15, PT_LINETO | PT_CLOSEFIGURE}};
const Pts kCurveLast = {{0, 0, PT_MOVETO},     {30, 0, PT_LINETO},
                        {30, 30, PT_LINETO},   {20, 40, PT_BEZIERTO},
                        {10, 40, PT_BEZIERTO}, {0, 30, PT_BEZIERTO | PT_CLOSEFIGURE}};
// Two curves meeting at 3, then straight segments.
const Pts kTwoCurves = {
    {0, 0, PT_MOVETO},    {1, -5, PT_BEZIERTO}, {9, -5, PT_BEZIERTO},
    {10, 0, PT_BEZIERTO}, {11, 5, PT_BEZIERTO}, {19, 5, PT_BEZIERTO},
    {20, 0, PT_BEZIERTO}, {20, 20, PT_LINETO},  {0, 20, PT_LINETO | PT_CLOSEFIGURE}};
const Pts kCurveThenLine = {{0, 0, PT_MOVETO},
                            {1, -5, PT_BEZIERTO},
                            {9, -5, PT_BEZIERTO},
                            {10, 0, PT_BEZIERTO},
                            {20, 0, PT_LINETO},
                            {20, 20, PT_LINETO},
                            {0, 20, PT_LINETO | PT_CLOSEFIGURE}};
const Pts kCurveThenClose = {{0, 0, PT_MOVETO},     {10, -10, PT_LINETO},
                             {12, 0, PT_BEZIERTO},  {18, 0, PT_BEZIERTO},
                             {20, 10, PT_BEZIERTO}, {0, 10, PT_LINETO | PT_CLOSEFIGURE}};

INSTANTIATE_TEST_SUITE_P(
    DeleteCurVertex, VertexOps,
    ::testing::Values(
        VertexCase{"TriangleStartGoesWhole", Op::Delete, kTriangle, 0, 1, {}, -1},
        VertexCase{"TriangleMiddleGoesWhole", Op::Delete, kTriangle, 1, 1, {}, -1},
        VertexCase{"TriangleLastGoesWhole", Op::Delete, kTriangle, 2, 1, {}, -1},
        VertexCase{"SquareStraight",
                   Op::Delete,
                   Square(),
                   1,
                   1,
                   {{0, 0, PT_MOVETO}, {100, 100, PT_LINETO}, {0, 100, PT_LINETO | PT_CLOSEFIGURE}},
                   0},
        VertexCase{"SquareBeforeLast",
                   Op::Delete,
                   Square(),
                   2,
                   1,
                   {{0, 0, PT_MOVETO}, {100, 0, PT_LINETO}, {0, 100, PT_LINETO | PT_CLOSEFIGURE}},
                   1},
        VertexCase{
            "SquareStart",
            Op::Delete,
            Square(),
            0,
            1,
            {{100, 0, PT_MOVETO}, {100, 100, PT_LINETO}, {0, 100, PT_LINETO | PT_CLOSEFIGURE}},
            0},
        VertexCase{"SquareLast",
                   Op::Delete,
                   Square(),
                   3,
                   1,
                   {{0, 0, PT_MOVETO}, {100, 0, PT_LINETO}, {100, 100, PT_LINETO | PT_CLOSEFIGURE}},
                   2},
        VertexCase{"StartOfCurveDropsItsControls",
                   Op::Delete,
                   kCurveFirst,
                   0,
                   1,
                   {{30, 0, PT_MOVETO},
                    {30, 30, PT_LINETO},
                    {0, 30, PT_LINETO},
                    {0, 15, PT_LINETO | PT_CLOSEFIGURE}},
                   0},
        VertexCase{"LastByCurveDropsTheCurve",
                   Op::Delete,
                   kCurveLast,
                   5,
                   1,
                   {{0, 0, PT_MOVETO}, {30, 0, PT_LINETO}, {30, 30, PT_LINETO | PT_CLOSEFIGURE}},
                   2},
        VertexCase{"BetweenTwoCurvesKeepsOuterControls",
                   Op::Delete,
                   kTwoCurves,
                   3,
                   1,
                   {{0, 0, PT_MOVETO},
                    {1, -5, PT_BEZIERTO},
                    {19, 5, PT_BEZIERTO},
                    {20, 0, PT_BEZIERTO},
                    {20, 20, PT_LINETO},
                    {0, 20, PT_LINETO | PT_CLOSEFIGURE}},
                   0},
        VertexCase{"CurveThenLineExtendsTheCurve",
                   Op::Delete,
                   kCurveThenLine,
                   3,
                   1,
                   {{0, 0, PT_MOVETO},
                    {1, -5, PT_BEZIERTO},
                    {9, -5, PT_BEZIERTO},
                    {20, 0, PT_BEZIERTO},
                    {20, 20, PT_LINETO},
                    {0, 20, PT_LINETO | PT_CLOSEFIGURE}},
                   2},
        VertexCase{"CurveThenLastPointClosesOnTheCurve",
                   Op::Delete,
                   kCurveThenClose,
                   4,
                   1,
                   {{0, 0, PT_MOVETO},
                    {10, -10, PT_LINETO},
                    {12, 0, PT_BEZIERTO},
                    {18, 0, PT_BEZIERTO},
                    {0, 10, PT_BEZIERTO | PT_CLOSEFIGURE}},
                   3},
        VertexCase{"RepeatedCornerStaysAsLastPoint",
                   Op::Delete,
                   kClosedSquare,
                   0,
                   1,
                   {{10, 0, PT_MOVETO},
                    {10, 10, PT_LINETO},
                    {0, 10, PT_LINETO},
                    {0, 0, PT_LINETO | PT_CLOSEFIGURE}},
                   0},
        VertexCase{"NoCurrentVertex", Op::Delete, Square(), -1, 0, Square(), -1},
        VertexCase{"ControlPointIsNoVertex", Op::Delete, kCurveFirst, 1, 0, kCurveFirst, 1},
        VertexCase{"SecondLoopTriangleGoes", Op::Delete,
                   Pts{{0, 0, PT_MOVETO},
                       {100, 0, PT_LINETO},
                       {100, 100, PT_LINETO},
                       {0, 100, PT_LINETO | PT_CLOSEFIGURE},
                       {200, 0, PT_MOVETO},
                       {210, 0, PT_LINETO},
                       {200, 10, PT_LINETO | PT_CLOSEFIGURE}},
                   5, 1, Square(), -1}),
    CaseName());

INSTANTIATE_TEST_SUITE_P(
    AddVertex, VertexOps,
    ::testing::Values(
        VertexCase{"AfterStart",
                   Op::Add,
                   Square(),
                   0,
                   1,
                   {{0, 0, PT_MOVETO},
                    {50, 0, PT_LINETO},
                    {100, 0, PT_LINETO},
                    {100, 100, PT_LINETO},
                    {0, 100, PT_LINETO | PT_CLOSEFIGURE}},
                   0},
        VertexCase{"LastPointSplitsTheClosingLine",
                   Op::Add,
                   Square(),
                   3,
                   1,
                   {{0, 0, PT_MOVETO},
                    {100, 0, PT_LINETO},
                    {100, 100, PT_LINETO},
                    {0, 100, PT_LINETO},
                    {0, 50, PT_LINETO | PT_CLOSEFIGURE}},
                   3},
        VertexCase{"CurveBecomesTwoStraights", Op::Add,
                   Pts{{0, 0, PT_MOVETO},
                       {3, 0, PT_BEZIERTO},
                       {8, 7, PT_BEZIERTO},
                       {11, 7, PT_BEZIERTO},
                       {11, 20, PT_LINETO},
                       {0, 20, PT_LINETO | PT_CLOSEFIGURE}},
                   0, 1,
                   Pts{{0, 0, PT_MOVETO},
                       {5, 3, PT_LINETO},
                       {11, 7, PT_LINETO},
                       {11, 20, PT_LINETO},
                       {0, 20, PT_LINETO | PT_CLOSEFIGURE}},
                   0},
        VertexCase{"CurveEndBeforeStraight",
                   Op::Add,
                   kCurveFirst,
                   3,
                   1,
                   {{0, 0, PT_MOVETO},
                    {10, 0, PT_BEZIERTO},
                    {20, 0, PT_BEZIERTO},
                    {30, 0, PT_BEZIERTO},
                    {30, 15, PT_LINETO},
                    {30, 30, PT_LINETO},
                    {0, 30, PT_LINETO},
                    {0, 15, PT_LINETO | PT_CLOSEFIGURE}},
                   3},
        VertexCase{"CurveEndBeforeLastCurve",
                   Op::Add,
                   kTwoCurves,
                   3,
                   1,
                   {{0, 0, PT_MOVETO},
                    {1, -5, PT_BEZIERTO},
                    {9, -5, PT_BEZIERTO},
                    {10, 0, PT_BEZIERTO},
                    {15, 0, PT_LINETO},
                    {20, 0, PT_LINETO},
                    {20, 20, PT_LINETO},
                    {0, 20, PT_LINETO | PT_CLOSEFIGURE}},
                   3},
        VertexCase{
            "TwoPointLoop", Op::Add, Pts{{0, 0, PT_MOVETO}, {10, 0, PT_LINETO | PT_CLOSEFIGURE}}, 0,
            1, Pts{{0, 0, PT_MOVETO}, {10, 0, PT_LINETO}, {5, 0, PT_LINETO | PT_CLOSEFIGURE}}, 0},
        VertexCase{"ZeroLength", Op::Add,
                   Pts{{0, 0, PT_MOVETO},
                       {0, 0, PT_LINETO},
                       {10, 10, PT_LINETO},
                       {0, 10, PT_LINETO | PT_CLOSEFIGURE}},
                   0, ADDVERTEX_ZERO_LENGTH,
                   Pts{{0, 0, PT_MOVETO},
                       {0, 0, PT_LINETO},
                       {10, 10, PT_LINETO},
                       {0, 10, PT_LINETO | PT_CLOSEFIGURE}},
                   0},
        VertexCase{"RepeatedStartAtLastPoint", Op::Add, kClosedSquare, 4, ADDVERTEX_ZERO_LENGTH,
                   kClosedSquare, 4},
        VertexCase{"ControlPoint", Op::Add, kCurveFirst, 1, ADDVERTEX_CONTROL_POINT, kCurveFirst,
                   1},
        VertexCase{"NoCurrentVertex", Op::Add, Square(), -1, ADDVERTEX_NO_CURRENT, Square(), -1}),
    CaseName());

INSTANTIATE_TEST_SUITE_P(
    ToggleLineCurve, VertexOps,
    ::testing::Values(
        VertexCase{
            "StraightToCurveThirds", Op::Toggle,
            Pts{{0, 0, PT_MOVETO}, {10, -5, PT_LINETO}, {0, -20, PT_LINETO | PT_CLOSEFIGURE}}, 0, 1,
            Pts{{0, 0, PT_MOVETO},
                {3, -1, PT_BEZIERTO},
                {6, -3, PT_BEZIERTO},
                {10, -5, PT_BEZIERTO},
                {0, -20, PT_LINETO | PT_CLOSEFIGURE}},
            0},
        VertexCase{"CurveToStraight",
                   Op::Toggle,
                   kCurveFirst,
                   0,
                   1,
                   {{0, 0, PT_MOVETO},
                    {30, 0, PT_LINETO},
                    {30, 30, PT_LINETO},
                    {0, 30, PT_LINETO},
                    {0, 15, PT_LINETO | PT_CLOSEFIGURE}},
                   0},
        VertexCase{"LastCurveToStraight",
                   Op::Toggle,
                   kCurveLast,
                   2,
                   1,
                   {{0, 0, PT_MOVETO},
                    {30, 0, PT_LINETO},
                    {30, 30, PT_LINETO},
                    {0, 30, PT_LINETO | PT_CLOSEFIGURE}},
                   2},
        VertexCase{"LastStraightToCurve",
                   Op::Toggle,
                   Square(),
                   2,
                   1,
                   {{0, 0, PT_MOVETO},
                    {100, 0, PT_LINETO},
                    {100, 100, PT_LINETO},
                    {67, 100, PT_BEZIERTO},
                    {34, 100, PT_BEZIERTO},
                    {0, 100, PT_BEZIERTO | PT_CLOSEFIGURE}},
                   2},
        VertexCase{"ClosingLineBecomesCurveToCopyOfStart",
                   Op::Toggle,
                   Square(),
                   3,
                   1,
                   {{0, 0, PT_MOVETO},
                    {100, 0, PT_LINETO},
                    {100, 100, PT_LINETO},
                    {0, 100, PT_LINETO},
                    {0, 67, PT_BEZIERTO},
                    {0, 34, PT_BEZIERTO},
                    {0, 0, PT_BEZIERTO | PT_CLOSEFIGURE}},
                   3},
        VertexCase{"RepeatedStartTogglesFirstSegment",
                   Op::Toggle,
                   kClosedSquare,
                   4,
                   1,
                   {{0, 0, PT_MOVETO},
                    {3, 0, PT_BEZIERTO},
                    {6, 0, PT_BEZIERTO},
                    {10, 0, PT_BEZIERTO},
                    {10, 10, PT_LINETO},
                    {0, 10, PT_LINETO},
                    {0, 0, PT_LINETO | PT_CLOSEFIGURE}},
                   0},
        VertexCase{"CurveEnd",
                   Op::Toggle,
                   kTwoCurves,
                   3,
                   1,
                   {{0, 0, PT_MOVETO},
                    {1, -5, PT_BEZIERTO},
                    {9, -5, PT_BEZIERTO},
                    {10, 0, PT_BEZIERTO},
                    {20, 0, PT_LINETO},
                    {20, 20, PT_LINETO},
                    {0, 20, PT_LINETO | PT_CLOSEFIGURE}},
                   3},
        VertexCase{"ControlPointStartsNoSegment", Op::Toggle, kCurveFirst, 2, 0, kCurveFirst, 2},
        VertexCase{"NoCurrentVertex", Op::Toggle, Square(), -1, 0, Square(), -1}),
    CaseName());

TEST(ToggleLineCurve, TwiceRestoresTheStraightSegment) {
  CEditBezier engine;
  const Pts path = {{0, 0, PT_MOVETO}, {10, -5, PT_LINETO}, {0, -20, PT_LINETO | PT_CLOSEFIGURE}};
  engine.LoadPath(path);
  engine.SetCurVertex(0);
  ASSERT_EQ(engine.ToggleLineCurve(), 1);
  ASSERT_EQ(engine.ToggleLineCurve(), 1);
  EXPECT_EQ(engine.Edit(), path);
}

TEST(ToggleLineCurve, NewLastPointTakesTheStartsFlags) {
  CEditBezier engine;
  engine.LoadPath(Square());
  engine.SelectLoopsInRect({0, 0, 1, 1});
  engine.SetCurVertex(3);
  ASSERT_EQ(engine.ToggleLineCurve(), 1);
  ASSERT_EQ(engine.Edit().size(), 7u);
  EXPECT_EQ(engine.Edit()[3].kind, 2 | PT_SELECTED);  // the close bit left, the mark stayed
  EXPECT_EQ(engine.Edit()[6].kind, 5 | PT_SELECTED);
  EXPECT_EQ(engine.Edit()[4].kind, 4 | PT_SELECTED);
}

struct ToggleSelectedCase {
  const char* name;
  int32_t cur;
};

class ToggleInSelectedLoop : public ::testing::TestWithParam<ToggleSelectedCase> {};

// Control points made inside a selected loop are selected with it: deleting the selected
// loops then takes them too and leaves the other loop well formed.
TEST_P(ToggleInSelectedLoop, DeletingTheLoopLeavesNoStrayPoints) {
  CEditBezier engine;
  const Pts other = {
      {300, 0, PT_MOVETO}, {400, 0, PT_LINETO}, {400, 100, PT_LINETO | PT_CLOSEFIGURE}};
  Pts path = Square();
  path.insert(path.end(), other.begin(), other.end());
  engine.LoadPath(path);
  engine.SelectLoopsInRect({0, 0, 1, 1});
  engine.SetCurVertex(GetParam().cur);
  ASSERT_EQ(engine.ToggleLineCurve(), 1);
  for (size_t k = 0; k + other.size() < engine.Edit().size(); ++k)
    EXPECT_TRUE(engine.Edit()[k].kind & PT_SELECTED) << "point " << k;
  ASSERT_EQ(engine.DeleteSelectedLoops(), 1);
  EXPECT_EQ(engine.Edit(), other);
}

INSTANTIATE_TEST_SUITE_P(ToggleLineCurve, ToggleInSelectedLoop,
                         ::testing::Values(ToggleSelectedCase{"FirstSegment", 0},
                                           ToggleSelectedCase{"MiddleSegment", 1},
                                           ToggleSelectedCase{"ClosingLine", 3}),
                         CaseName());

struct InsertCase {
  const char* name;
  Pts path;
  int32_t a, b;
  Pts expected;
};

class InsertVertexTable : public ::testing::TestWithParam<InsertCase> {};

TEST_P(InsertVertexTable, MidpointOfTheChordRoundedDown) {
  const auto& c = GetParam();
  CEditBezier engine;
  engine.LoadPath(c.path);
  engine.SetCurVertex(1);
  const auto handles = engine.Handles();
  EXPECT_EQ(engine.InsertVertex(c.a, c.b), 1);
  EXPECT_EQ(engine.Edit(), c.expected) << Dump(engine.Edit());
  EXPECT_TRUE(WellFormed(engine));
  EXPECT_EQ(engine.GetCurVertex(), 1);  // left as it was
  EXPECT_EQ(engine.Handles(), handles);
}

INSTANTIATE_TEST_SUITE_P(
    InsertVertex, InsertVertexTable,
    ::testing::Values(
        InsertCase{"Straight",
                   Square(),
                   1,
                   2,
                   {{0, 0, PT_MOVETO},
                    {100, 0, PT_LINETO},
                    {100, 50, PT_LINETO},
                    {100, 100, PT_LINETO},
                    {0, 100, PT_LINETO | PT_CLOSEFIGURE}}},
        InsertCase{
            "NegativeCoordinatesRoundDown",
            Pts{{-3, -3, PT_MOVETO}, {-10, 4, PT_LINETO}, {5, 5, PT_LINETO | PT_CLOSEFIGURE}}, 0, 1,
            Pts{{-3, -3, PT_MOVETO},
                {-7, 0, PT_LINETO},
                {-10, 4, PT_LINETO},
                {5, 5, PT_LINETO | PT_CLOSEFIGURE}}},
        InsertCase{"ClosingLineFromStartToLast",
                   Square(),
                   0,
                   3,
                   {{0, 0, PT_MOVETO},
                    {100, 0, PT_LINETO},
                    {100, 100, PT_LINETO},
                    {0, 100, PT_LINETO},
                    {0, 50, PT_LINETO | PT_CLOSEFIGURE}}},
        InsertCase{"ClosingLineFromLastToStart",
                   Square(),
                   3,
                   0,
                   {{0, 0, PT_MOVETO},
                    {100, 0, PT_LINETO},
                    {100, 100, PT_LINETO},
                    {0, 100, PT_LINETO},
                    {0, 50, PT_LINETO | PT_CLOSEFIGURE}}},
        InsertCase{"LastCurve",
                   kCurveLast,
                   2,
                   5,
                   {{0, 0, PT_MOVETO},
                    {30, 0, PT_LINETO},
                    {30, 30, PT_LINETO},
                    {15, 30, PT_LINETO},
                    {0, 30, PT_LINETO | PT_CLOSEFIGURE}}},
        // A loop of one curve: its start and last point are taken as the closing line.
        InsertCase{"SingleCurveLoop",
                   Pts{{0, 0, PT_MOVETO},
                       {0, 10, PT_BEZIERTO},
                       {10, 10, PT_BEZIERTO},
                       {10, 0, PT_BEZIERTO | PT_CLOSEFIGURE}},
                   0, 3,
                   Pts{{0, 0, PT_MOVETO},
                       {0, 10, PT_BEZIERTO},
                       {10, 10, PT_BEZIERTO},
                       {10, 0, PT_BEZIERTO},
                       {5, 0, PT_LINETO | PT_CLOSEFIGURE}}}),
    CaseName());

TEST(InsertVertex, NewPointSharesTheLoopsSelection) {
  CEditBezier engine;
  engine.LoadPath(Square());
  engine.SelectLoopsInRect({0, 0, 1, 1});
  ASSERT_EQ(engine.InsertVertex(1, 2), 1);
  EXPECT_EQ(engine.Edit()[2].kind, 2 | PT_SELECTED);
  // Deleting the selected loop then leaves nothing behind.
  ASSERT_EQ(engine.DeleteSelectedLoops(), 1);
  EXPECT_TRUE(engine.Edit().empty());
}

TEST(VertexOps, IndicesOutsideTheArrayAreRefusedWithoutAChange) {
  CEditBezier engine;
  engine.LoadPath(Square());
#ifdef NDEBUG
  EXPECT_EQ(engine.InsertVertex(2, 4), EDIT_INDEX_FAULT);
  EXPECT_EQ(engine.InsertVertex(-1, 1), EDIT_INDEX_FAULT);
  // A current vertex left stale by a shorter path loaded under it.
  engine.SetCurVertex(3);
  engine.LoadPath({{0, 0, PT_MOVETO}, {5, 0, PT_LINETO}, {5, 5, PT_LINETO | PT_CLOSEFIGURE}});
  EXPECT_EQ(engine.AddVertex(), EDIT_INDEX_FAULT);
  EXPECT_EQ(engine.ToggleLineCurve(), EDIT_INDEX_FAULT);
  EXPECT_EQ(engine.MoveCurVertex(1, 1), EDIT_INDEX_FAULT);
  EXPECT_EQ(engine.DeleteCurVertex(), 0);
  EXPECT_EQ(engine.IsCurVertexAnchor(), 0);
  EXPECT_EQ(engine.Edit(),
            (Pts{{0, 0, PT_MOVETO}, {5, 0, PT_LINETO}, {5, 5, PT_LINETO | PT_CLOSEFIGURE}}));
  // A truncated curve at the end of a path that was not well formed.
  engine.LoadPath({{0, 0, PT_MOVETO}, {1, 1, PT_BEZIERTO}, {2, 2, PT_BEZIERTO}});
  engine.SetCurVertex(0);
  EXPECT_EQ(engine.AddVertex(), ADDVERTEX_PAST_END);
  EXPECT_EQ(engine.ToggleLineCurve(), EDIT_INDEX_FAULT);
  EXPECT_EQ(engine.Edit().size(), 3u);
#else
  EXPECT_DEATH(engine.InsertVertex(2, 4), "");
#endif
}

}  // namespace
}  // namespace vorla::test
