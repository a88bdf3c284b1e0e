// Drawings for print and CAD, read back by programs that know nothing of ours: the PDF
// rendered by poppler's pdftoppm and the EPS by ghostscript, each compared with the
// binarized canvas the outlines came from; the DXF by the tests' own reader.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/SymbolRecord.h"
#include "document/DrawingFiles.h"
#include "document/HeadlessView.h"
#include "document/VorlaScanDoc.h"
#include "tests/core/DxfReader.h"

namespace vorla {
namespace {

namespace fs = std::filesystem;

bool HaveProgram(const char* name) {
  return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

int Shell(const std::string& command) {
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// A binary PGM (P5, 8 bits) as rows of grey levels.
struct Grey {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  bool Ink(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)] < 128; }
};

bool ReadPgm(const fs::path& file, Grey* out) {
  std::ifstream in(file, std::ios::binary);
  std::string magic;
  int maxval = 0;
  // Header fields may be separated by comment lines.
  auto field = [&](auto* value) {
    while (in >> std::ws && in.peek() == '#') in.ignore(1 << 20, '\n');
    in >> *value;
  };
  field(&magic);
  field(&out->width);
  field(&out->height);
  field(&maxval);
  in.get();
  if (in && magic == "P5" && maxval == 255 && out->width > 0 && out->height > 0) {
    out->pixels.resize(size_t(out->width) * size_t(out->height));
    in.read(reinterpret_cast<char*>(out->pixels.data()), std::streamsize(out->pixels.size()));
    if (in) return true;
  }
  *out = Grey{};
  return false;
}

bool CanvasInk(const IKImage& bilevel, int x, int y) {
  const DibLayout& l = bilevel.Layout();
  if (x < 0 || y < 0 || x >= l.width || y >= l.height) return false;
  return !((bilevel.RowFromTop(y)[x >> 3] >> (7 - (x & 7))) & 1);
}

// The box of the canvas's ink, in pixels.
struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};
Box InkBox(const IKImage& bilevel) {
  Box b;
  const DibLayout& l = bilevel.Layout();
  for (int y = 0; y < l.height; ++y)
    for (int x = 0; x < l.width; ++x)
      if (CanvasInk(bilevel, x, y)) {
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x + 1);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y + 1);
      }
  return b;
}

// Where the drawing's corner lies on the canvas, in pixels at dpi: the outgoing record
// counts from the smallest point of the path (control points included).
struct Offset {
  int x = 0, y = 0;
};
Offset DrawingCorner(const SymbolRecord& symbol, int dpi) {
  int32_t mx = INT32_MAX, my = INT32_MAX;
  for (const Point& p : symbol.points) {
    mx = std::min(mx, p.x);
    my = std::min(my, p.y);
  }
  return {int(std::lround(mx * dpi / 254.0)), int(std::lround(my * dpi / 254.0))};
}

// How a rendering agrees with the canvas, pixel for pixel from the drawing's corner: the
// pixels that differ, and those that differ although the canvas has the same colour all
// around them (not an edge the fitted outline may cut either way).
struct Agreement {
  long ink = 0, differing = 0, awayFromEdges = 0;
};
Agreement Compare(const Grey& rendered, const IKImage& canvas, Offset corner, int reach) {
  Agreement a;
  for (int y = 0; y < rendered.height; ++y)
    for (int x = 0; x < rendered.width; ++x) {
      const int cx = corner.x + x, cy = corner.y + y;
      const bool expected = CanvasInk(canvas, cx, cy);
      a.ink += expected;
      if (rendered.Ink(x, y) == expected) continue;
      ++a.differing;
      bool edge = false;
      for (int dy = -reach; dy <= reach && !edge; ++dy)
        for (int dx = -reach; dx <= reach && !edge; ++dx)
          edge = CanvasInk(canvas, cx + dx, cy + dy) != expected;
      a.awayFromEdges += !edge;
    }
  return a;
}

// The agreement at the best placement within 3 pixels of corner: the renderers round the
// page to whole points (EPS) or pixels differently, which moves the drawing by a pixel or two.
Agreement BestAgreement(const Grey& rendered, const IKImage& canvas, Offset corner, int reach) {
  Agreement best;
  best.differing = -1;
  for (int dy = -3; dy <= 3; ++dy)
    for (int dx = -3; dx <= 3; ++dx) {
      const Agreement a = Compare(rendered, canvas, {corner.x + dx, corner.y + dy}, reach);
      if (best.differing < 0 || a.differing < best.differing) best = a;
    }
  return best;
}

class DrawingFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder of this process's own: other checkouts may run the same tests at once.
    std::string name = (fs::path(::testing::TempDir()) / "drawing_files_XXXXXX").string();
    ASSERT_NE(::mkdtemp(name.data()), nullptr);
    dir = name;
    doc.SetView(&view);
  }
  void TearDown() override {
    if (!getenv("KEEP")) fs::remove_all(dir);
  }

  // Opens the picture and extracts its outlines, as the program does.
  void Trace(const IKImage& picture) {
    ASSERT_EQ(doc.OpenPicture(picture, "drawing"), 1);
    ASSERT_EQ(doc.ExtractOutlines(), 1);
    doc.CopyPathToSymbolRecord();
  }

  // Renders the PDF at the resolution; the page must be the record's size at it.
  Grey RenderPdf(const fs::path& pdf, int dpi) {
    Grey g;
    const fs::path prefix = dir / "pdf";
    EXPECT_EQ(Shell("pdftoppm -r " + std::to_string(dpi) + " -gray -singlefile '" + pdf.string() +
                    "' '" + prefix.string() + "'"),
              0);
    EXPECT_TRUE(ReadPgm(prefix.string() + ".pgm", &g));
    return g;
  }
  // Renders the EPS onto a page of the record's size at the resolution.
  Grey RenderEps(const fs::path& eps, int dpi, int width, int height) {
    Grey g;
    const fs::path out = dir / "eps.pgm";
    EXPECT_EQ(
        Shell("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pgmraw -dGraphicsAlphaBits=4 -r" +
              std::to_string(dpi) + " -g" + std::to_string(width) + "x" + std::to_string(height) +
              " -sOutputFile='" + out.string() + "' '" + eps.string() + "'"),
        0);
    EXPECT_TRUE(ReadPgm(out, &g));
    return g;
  }

  fs::path dir;
  HeadlessView view;
  CVorlaScanDoc doc;
};

// A ring and a bar at 254 dpi, so that one pixel is one document unit.
IKImage RingAndBar() {
  const int w = 240, h = 160;
  IKImage picture = IKCreateImage(w, h, 1, 255, 255, 255);
  IKSetDpi(picture, 254, 254);
  uint8_t* data = picture.MutableData();
  const DibLayout& l = picture.Layout();
  for (int y = 0; y < h; ++y) {
    uint8_t* row = data + l.pixelOffset + size_t(h - 1 - y) * l.stride;
    for (int x = 0; x < w; ++x) {
      const double r = std::hypot(x - 70.5, y - 80.5);
      const bool ring = r >= 30 && r <= 55;
      const bool bar = x >= 150 && x < 220 && y >= 40 && y < 70;
      if (ring || bar) row[x >> 3] = uint8_t(row[x >> 3] & ~(0x80 >> (x & 7)));
    }
  }
  return picture;
}

TEST_F(DrawingFilesTest, PdfAndEpsRenderBackAsTheCanvas) {
  if (!HaveProgram("pdftoppm") || !HaveProgram("gs")) GTEST_SKIP() << "pdftoppm or gs missing";
  Trace(RingAndBar());
  const SymbolRecord outgoing = MakeOutgoingRecord(doc.GetSymbol());
  const fs::path pdf = dir / "d.pdf", eps = dir / "d.eps";
  std::string why;
  ASSERT_EQ(SavePdfFile(pdf.string(), doc.GetSymbol(), &why), 1) << why;
  ASSERT_EQ(SaveEpsFile(eps.string(), doc.GetSymbol(), &why), 1) << why;
  const Box box = InkBox(doc.GetBinaryImage());
  // The record holds the ink's corners and a little more where curves bulge.
  EXPECT_GE(outgoing.header.width, box.right - box.left + 1);
  EXPECT_LE(outgoing.header.width, box.right - box.left + 8);
  const Offset corner = DrawingCorner(doc.GetSymbol(), 254);

  const Grey fromPdf = RenderPdf(pdf, 254);
  // True size: a unit is a pixel at 254 dpi (the renderer rounds the page up).
  EXPECT_NEAR(fromPdf.width, outgoing.header.width, 1);
  EXPECT_NEAR(fromPdf.height, outgoing.header.height, 1);
  const Grey fromEps = RenderEps(eps, 254, outgoing.header.width, outgoing.header.height);
  ASSERT_GT(fromPdf.width, 0);
  ASSERT_GT(fromEps.width, 0);
  for (const Grey* g : {&fromPdf, &fromEps}) {
    const Agreement a = BestAgreement(*g, doc.GetBinaryImage(), corner, 2);
    EXPECT_EQ(a.awayFromEdges, 0) << (g == &fromPdf ? "pdf" : "eps");
    // The hole of the ring, 55 pixels in from the ink's corner, is paper: even-odd fill.
    EXPECT_FALSE(g->Ink(box.left + 55 - corner.x, box.top + 55 - corner.y));
    EXPECT_LT(a.differing, a.ink / 10) << (g == &fromPdf ? "pdf" : "eps");
  }
}

TEST_F(DrawingFilesTest, CorpusPageRendersBackAsTheCanvas) {
  if (!HaveProgram("pdftoppm")) GTEST_SKIP() << "pdftoppm missing";
  const std::string path = std::string(VORLA_SHARED_DIR) + "/corpus/tess_phototest.tif";
  if (!fs::exists(path)) GTEST_SKIP() << "corpus file missing: " << path;
  Trace(IKFileLoad(path, IKProgress{}));
  const fs::path pdf = dir / "page.pdf";
  ASSERT_EQ(SavePdfFile(pdf.string(), doc.GetSymbol()), 1);
  // At the picture's own 200 dpi the rendering has the canvas's pixels again, give or take
  // what the outlines make of them: their fit runs up to a pixel or two outside thin strokes,
  // and specks of a few pixels are not traced. A wrong scale, place or fill rule would put
  // most of the page away from any edge.
  const Grey g = RenderPdf(pdf, 200);
  ASSERT_GT(g.width, 0);
  const Box box = InkBox(doc.GetBinaryImage());
  EXPECT_NEAR(g.width, box.right - box.left, 8);
  EXPECT_NEAR(g.height, box.bottom - box.top, 8);
  const Agreement a =
      BestAgreement(g, doc.GetBinaryImage(), DrawingCorner(doc.GetSymbol(), 200), 2);
  EXPECT_LT(a.awayFromEdges, a.ink / 100);
  EXPECT_LT(a.differing, a.ink / 2);
}

TEST_F(DrawingFilesTest, DxfIsTheDrawingOfTheOutgoingRecord) {
  Trace(RingAndBar());
  const fs::path file = dir / "d.dxf";
  ASSERT_EQ(SaveDxfFile(file.string(), doc.GetSymbol()), 1);
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  test::DxfDrawing d;
  std::string why;
  ASSERT_TRUE(test::ReadDxf(text.str(), &d, &why)) << why;
  // The ring's two loops and the bar, each closed, inside the extents.
  ASSERT_EQ(d.polylines.size(), 3u);
  const double w = std::stod(test::HeaderValue(d, "$EXTMAX", 10));
  const double h = std::stod(test::HeaderValue(d, "$EXTMAX", 20));
  for (const auto& p : d.polylines) {
    EXPECT_EQ(p.flags & 1, 1);
    for (const auto& [x, y] : p.vertices) {
      EXPECT_GE(x, 0);
      EXPECT_LE(x, w);
      EXPECT_GE(y, 0);
      EXPECT_LE(y, h);
    }
  }
}

TEST_F(DrawingFilesTest, FailedWriteLeavesNothingAndSaysWhy) {
  Trace(RingAndBar());
  const fs::path missing = dir / "no such folder" / "d";
  for (const char* ext : {".pdf", ".eps", ".dxf"}) {
    std::string why;
    const std::string file = missing.string() + ext;
    const int r = std::string(ext) == ".pdf"   ? SavePdfFile(file, doc.GetSymbol(), &why)
                  : std::string(ext) == ".eps" ? SaveEpsFile(file, doc.GetSymbol(), &why)
                                               : SaveDxfFile(file, doc.GetSymbol(), &why);
    EXPECT_EQ(r, 0) << ext;
    EXPECT_FALSE(why.empty()) << ext;
    EXPECT_FALSE(fs::exists(file)) << ext;
  }
}

}  // namespace
}  // namespace vorla
