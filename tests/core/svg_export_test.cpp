#include <gtest/gtest.h>

#include <locale>
#include <string>

#include "core/SvgExport.h"

namespace vorla {
namespace {

SymbolRecord Outgoing(const BezierPath& path) {
  SymbolRecord r;
  BuildRecordFromPath(path, r);
  return MakeOutgoingRecord(r);
}

// The text between d=" and the next quote.
std::string PathData(const std::string& svg) {
  const auto start = svg.find(" d=\"");
  if (start == std::string::npos) return "<no path>";
  const auto end = svg.find('"', start + 4);
  return svg.substr(start + 4, end - start - 4);
}

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(SvgExport, OnePathWithEvenOddFillAndItsSize) {
  const SymbolRecord r = Outgoing(
      {{1000, 2000, PT_MOVETO}, {1350, 2000, PT_LINETO}, {1350, 2300, PT_LINETO | PT_CLOSEFIGURE}});
  const std::string svg = SymbolToSvg(r);
  EXPECT_EQ(svg.rfind("<?xml version=\"1.0\"", 0), 0u);
  EXPECT_NE(svg.find("xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos);
  // 351 x 301 units of 0.1 mm.
  EXPECT_NE(svg.find("width=\"35.1mm\" height=\"30.1mm\" viewBox=\"0 0 351 301\""),
            std::string::npos)
      << svg;
  EXPECT_NE(svg.find("fill-rule=\"evenodd\""), std::string::npos);
  EXPECT_EQ(Occurrences(svg, "<path "), 1u);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
}

TEST(SvgExport, SegmentsBecomeMoveLineCurveAndClose) {
  const BezierPath path = {{0, 0, PT_MOVETO},       {300, 0, PT_LINETO},
                           {350, 100, PT_BEZIERTO}, {350, 200, PT_BEZIERTO},
                           {300, 300, PT_BEZIERTO}, {0, 300, PT_LINETO | PT_CLOSEFIGURE},
                           {100, 100, PT_MOVETO},   {200, 100, PT_BEZIERTO},
                           {200, 200, PT_BEZIERTO}, {100, 200, PT_BEZIERTO | PT_CLOSEFIGURE}};
  EXPECT_EQ(PathData(SymbolToSvg(Outgoing(path))),
            "M0 0L300 0C350 100 350 200 300 300L0 300Z\n"
            "M100 100C200 100 200 200 100 200Z");
}

TEST(SvgExport, SizesInMillimetres) {
  struct Case {
    int32_t units;
    const char* text;
  };
  const Case cases[] = {{1, "0.1mm"}, {10, "1mm"}, {2970, "297mm"}, {12345, "1234.5mm"}};
  for (const auto& c : cases) {
    SymbolRecord r = Outgoing({});
    r.header.width = c.units;
    r.header.height = c.units;
    const std::string want = std::string("width=\"") + c.text + "\" height=\"" + c.text + "\"";
    EXPECT_NE(SymbolToSvg(r).find(want), std::string::npos) << c.units;
  }
}

TEST(SvgExport, EmptySymbolIsAValidEmptyDrawing) {
  const std::string svg = SymbolToSvg(Outgoing({}));
  EXPECT_NE(svg.find("viewBox=\"0 0 1 1\""), std::string::npos);
  EXPECT_EQ(PathData(svg), "");
}

TEST(SvgExport, StrayPointsAndSegmentsBeforeAStartDrawNothing) {
  // Path data must begin with a move; a stray type 0 or 1 is skipped as the walker skips it.
  SymbolRecord r = Outgoing({{5, 5, PT_LINETO},
                             {9, 9, 0},
                             {0, 0, PT_MOVETO},
                             {8, 1, 1},
                             {8, 8, PT_LINETO | PT_CLOSEFIGURE}});
  EXPECT_EQ(PathData(SymbolToSvg(r)), "M0 0L8 8Z");
}

TEST(SvgExport, NumbersDoNotFollowTheGlobalLocale) {
  // A locale that groups thousands with '.' and writes ',' for the decimal point.
  struct Punct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
  };
  const SymbolRecord r = Outgoing(
      {{0, 0, PT_MOVETO}, {12345, 0, PT_LINETO}, {12345, 6789, PT_LINETO | PT_CLOSEFIGURE}});
  const std::string plain = SymbolToSvg(r);
  const std::locale old = std::locale::global(std::locale(std::locale::classic(), new Punct));
  const std::string localized = SymbolToSvg(r);
  std::locale::global(old);
  EXPECT_EQ(localized, plain);
  EXPECT_NE(plain.find("width=\"1234.6mm\""), std::string::npos) << plain;
  EXPECT_EQ(PathData(plain), "M0 0L12345 0L12345 6789Z");
}

}  // namespace
}  // namespace vorla
