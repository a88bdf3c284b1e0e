#include <gtest/gtest.h>
#include <leptonica/allheaders.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/SymbolFile.h"
#include "DocFixtures.h"
#include "document/DrawingFiles.h"
#include "document/SymbolFileIO.h"
#include "document/VorlaScanDoc.h"
#include "core/FileIo.h"

namespace vorla {
namespace {

namespace fs = std::filesystem;

class SymbolFileIOTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() /
            ("vorla-symio-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(m_dir);
  }
  void TearDown() override { fs::remove_all(m_dir); }
  std::string PathOf(const std::string& name) const { return (m_dir / name).string(); }

  fs::path m_dir;
};

// Squares as closed polygon loops, all drawn in the same direction.
void AddSquare(BezierPath& path, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  path.push_back({x0, y0, PT_MOVETO});
  path.push_back({x1, y0, PT_LINETO});
  path.push_back({x1, y1, PT_LINETO});
  path.push_back({x0, y1, PT_LINETO});
  path.push_back({x0, y0, PT_LINETO | PT_CLOSEFIGURE});
}

// A circle of four Bezier quarters; the control distance is the usual 0.5523 r, rounded.
void AddCircle(BezierPath& path, int32_t cx, int32_t cy, int32_t r) {
  const auto k = static_cast<int32_t>(std::lround(0.5523 * r));
  path.push_back({cx + r, cy, PT_MOVETO});
  const int32_t quarters[4][6] = {{cx + r, cy + k, cx + k, cy + r, cx, cy + r},
                                  {cx - k, cy + r, cx - r, cy + k, cx - r, cy},
                                  {cx - r, cy - k, cx - k, cy - r, cx, cy - r},
                                  {cx + k, cy - r, cx + r, cy - k, cx + r, cy}};
  for (const auto& q : quarters)
    for (int i = 0; i < 3; ++i) path.push_back({q[2 * i], q[2 * i + 1], PT_BEZIERTO});
  path.back().kind |= PT_CLOSEFIGURE;
}

SymbolRecord RecordOf(const BezierPath& path) {
  SymbolRecord r;
  BuildRecordFromPath(path, r);
  return r;
}

TEST_F(SymbolFileIOTest, SavedFileLoadsAsTheOutgoingRecord) {
  BezierPath path;
  AddSquare(path, 500, 700, 900, 1000);
  AddCircle(path, 700, 850, 100);
  SymbolRecord symbol = RecordOf(path);
  symbol.header.reserved[17] = 0x42;
  const SymbolRecord outgoing = MakeOutgoingRecord(symbol);

  std::string why;
  ASSERT_EQ(SaveSymbolFile(PathOf("a.vsym"), symbol, &why), 1) << why;
  SymbolRecord back;
  ASSERT_EQ(LoadSymbolFile(PathOf("a.vsym"), &back, &why), 1) << why;
  EXPECT_EQ(back.count, outgoing.count);
  EXPECT_EQ(back.points, outgoing.points);
  EXPECT_EQ(back.kinds, outgoing.kinds);
  EXPECT_EQ(EncodeSymbolHeader(back.header), EncodeSymbolHeader(outgoing.header));
  EXPECT_EQ(back.points.front(), (Point{0, 0}));
  EXPECT_EQ(back.points[5], (Point{300, 150}));  // the circle starts on its right
  EXPECT_EQ(back.header.width, 401);

  // Saving what was loaded writes the same bytes.
  ASSERT_EQ(SaveSymbolFile(PathOf("b.vsym"), back, &why), 1) << why;
  std::vector<uint8_t> a, b;
  ASSERT_EQ(ReadWholeFile(PathOf("a.vsym"), &a, 1 << 20), 1);
  ASSERT_EQ(ReadWholeFile(PathOf("b.vsym"), &b, 1 << 20), 1);
  EXPECT_EQ(a, b);
}

// The writers take the record they are given as it is: the document's outgoing record
// written by each is what the deriving savers write from its symbol record.
TEST_F(SymbolFileIOTest, OneOutgoingRecordFeedsEveryWriter) {
  test::RecordingView view;
  CVorlaScanDoc doc;
  doc.SetView(&view);
  ASSERT_EQ(doc.OpenPicture(test::MakeColourPicture(300, 200, 300, 40, 50, 120, 150), "p"), 1);
  ASSERT_EQ(doc.ExtractOutlines(), 1);
  ASSERT_EQ(doc.AddCircle(10, 10, 60, 60), 1);
  ASSERT_NE(doc.GetSymbol().points.size(), doc.GetPath().size()) << "the record lags the path";
  const SymbolRecord outgoing = doc.BuildOutgoingRecord();
  EXPECT_EQ(doc.GetSymbol().points.size(), doc.GetPath().size())
      << "the path was copied into the record first";

  std::string why;
  ASSERT_EQ(WriteOutgoingSymbolFile(PathOf("w.vsym"), outgoing, &why), 1) << why;
  ASSERT_EQ(SaveSymbolFile(PathOf("s.vsym"), doc.GetSymbol(), &why), 1) << why;
  ASSERT_EQ(WriteOutgoingSvgFile(PathOf("w.svg"), outgoing, &why), 1) << why;
  ASSERT_EQ(SaveSvgFile(PathOf("s.svg"), doc.GetSymbol(), &why), 1) << why;
  ASSERT_EQ(WriteOutgoingPointList(PathOf("w.txt"), outgoing, &why), 1) << why;
  ASSERT_EQ(WriteOutgoingDxfFile(PathOf("w.dxf"), outgoing, &why), 1) << why;
  ASSERT_EQ(SaveDxfFile(PathOf("s.dxf"), doc.GetSymbol(), &why), 1) << why;
  const auto bytes = [&](const char* name) {
    std::vector<uint8_t> read;
    EXPECT_EQ(ReadWholeFile(PathOf(name), &read, 1 << 24), 1) << name;
    return read;
  };
  EXPECT_EQ(bytes("w.vsym"), bytes("s.vsym"));
  EXPECT_EQ(bytes("w.svg"), bytes("s.svg"));
  EXPECT_EQ(bytes("w.dxf"), bytes("s.dxf"));
  const std::string text = PointListText(outgoing);
  EXPECT_EQ(bytes("w.txt"), std::vector<uint8_t>(text.begin(), text.end()));

  // A record that is not outgoing is not made so: what is written is what was given.
  SymbolRecord shifted = outgoing;
  for (Point& p : shifted.points) p.x += 7;
  ++shifted.header.width;
  ASSERT_EQ(WriteOutgoingSvgFile(PathOf("shifted.svg"), shifted, &why), 1) << why;
  EXPECT_NE(bytes("shifted.svg"), bytes("w.svg"));
}

TEST_F(SymbolFileIOTest, LoadRefusals) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* reason;
  };
  const Case cases[] = {
      {"missing", [](const std::string&) {}, "cannot open"},
      {"folder", [](const std::string& p) { fs::create_directories(p); }, "not a regular file"},
      {"garbage",
       [](const std::string& p) { WriteFileAtomically(p, std::vector<uint8_t>(300, 'x')); },
       "signature"},
      {"damaged",
       [](const std::string& p) {
         BezierPath path;
         AddSquare(path, 0, 0, 10, 10);
         SaveSymbolFile(p, RecordOf(path));
         std::vector<uint8_t> bytes;
         ReadWholeFile(p, &bytes, 1 << 20);
         bytes[kSymbolFilePointsOffset + 9] ^= 1;
         WriteFileAtomically(p, bytes);
       },
       "checksum"},
      // Too large to be a symbol file: refused before anything is read.
      {"oversized",
       [](const std::string& p) {
         WriteFileAtomically(p, std::vector<uint8_t>{1});
         fs::resize_file(p, kMaxSymbolFileSize + 1);
       },
       "too large"},
  };
  for (const auto& c : cases) {
    const std::string path = PathOf(c.name);
    c.make(path);
    SymbolRecord record;
    record.count = 7;
    std::string why;
    EXPECT_EQ(LoadSymbolFile(path, &record, &why), 0) << c.name;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
    EXPECT_EQ(record.count, 7) << c.name;
  }
}

TEST_F(SymbolFileIOTest, FailedSaveKeepsTheFileThatWasThere) {
  BezierPath path;
  AddSquare(path, 0, 0, 30, 30);
  const SymbolRecord good = RecordOf(path);
  const std::string target = PathOf("keep.vsym");
  ASSERT_EQ(SaveSymbolFile(target, good), 1);
  std::vector<uint8_t> before;
  ASSERT_EQ(ReadWholeFile(target, &before, 1 << 20), 1);

  // A record whose loop is left open must not reach the disk.
  SymbolRecord open = good;
  open.kinds.back() = PT_LINETO;
  std::string why;
  EXPECT_EQ(SaveSymbolFile(target, open, &why), 0);
  EXPECT_NE(why.find("not well formed"), std::string::npos) << why;
  std::vector<uint8_t> after;
  ASSERT_EQ(ReadWholeFile(target, &after, 1 << 20), 1);
  EXPECT_EQ(after, before);

  why.clear();
  EXPECT_EQ(SaveSymbolFile(PathOf("no/such/folder/x.vsym"), good, &why), 0);
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(SaveSvgFile(PathOf("no/such/folder/x.svg"), good, &why), 0);
}

// Renders SVG files with the system's SVG tool and reads the pixels back.
class SvgRenderTest : public SymbolFileIOTest {
 protected:
  using PixPtr = std::unique_ptr<PIX, void (*)(PIX*)>;

  static void FreePix(PIX* p) { pixDestroy(&p); }

  void SetUp() override {
    if (std::system("command -v rsvg-convert >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "rsvg-convert is not installed";
    SymbolFileIOTest::SetUp();
  }

  // options: extra rsvg-convert options, such as an output size.
  PixPtr Render(const SymbolRecord& symbol, const std::string& options) {
    const std::string svg = PathOf("shape.svg"), png = PathOf("shape.png");
    std::string why;
    EXPECT_EQ(SaveSvgFile(svg, symbol, &why), 1) << why;
    const std::string command =
        "rsvg-convert -b white " + options + " -o '" + png + "' '" + svg + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return PixPtr(pixRead(png.c_str()), FreePix);
  }

  enum class Expect { Paper, Ink, Either };

  // Compares a rendering pixel by pixel with the expectation at the pixel's centre; pixels
  // the shape's edge crosses may go either way.
  static void ExpectPicture(PIX* pix, int w, int h,
                            const std::function<Expect(double, double)>& expect) {
    ASSERT_NE(pix, nullptr);
    ASSERT_EQ(pixGetWidth(pix), w);
    ASSERT_EQ(pixGetHeight(pix), h);
    PIX* grey = pixConvertTo8(pix, 0);
    ASSERT_NE(grey, nullptr);
    int wrong = 0, definite = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const Expect e = expect(x + 0.5, y + 0.5);
        if (e == Expect::Either) continue;
        ++definite;
        l_uint32 v = 0;
        pixGetPixel(grey, x, y, &v);
        const bool ink = v < 128;
        if (ink != (e == Expect::Ink)) ++wrong;
      }
    }
    pixDestroy(&grey);
    EXPECT_GT(definite, w * h / 2);
    EXPECT_LE(wrong, definite / 1000) << wrong << " of " << definite << " pixels differ";
  }

  static bool Inside(double v, double lo, double hi) { return v > lo && v < hi; }
  static bool Near(double v, double edge) { return std::abs(v - edge) < 1.0; }
};

TEST_F(SvgRenderTest, RingHoleIsEmptyUnderTheEvenOddRule) {
  // Both squares run the same way: a non-zero fill would paint the hole.
  BezierPath path;
  AddSquare(path, 1000, 1000, 1200, 1200);
  AddSquare(path, 1060, 1060, 1140, 1140);
  const auto pix = Render(RecordOf(path), "-w 201 -h 201");
  ExpectPicture(pix.get(), 201, 201, [](double x, double y) {
    for (double edge : {0.0, 60.0, 140.0, 200.0})
      if (Near(x, edge) || Near(y, edge)) return Expect::Either;
    const bool outer = Inside(x, 0, 200) && Inside(y, 0, 200);
    const bool hole = Inside(x, 60, 140) && Inside(y, 60, 140);
    return outer && !hole ? Expect::Ink : Expect::Paper;
  });
}

TEST_F(SvgRenderTest, BezierCircleInsideASquareIsAHole) {
  BezierPath path;
  AddSquare(path, 0, 0, 200, 160);
  AddCircle(path, 100, 80, 60);
  const auto pix = Render(RecordOf(path), "-w 201 -h 161");
  ExpectPicture(pix.get(), 201, 161, [](double x, double y) {
    const double d = std::hypot(x - 100, y - 80);
    if (Near(x, 0) || Near(x, 200) || Near(y, 0) || Near(y, 160) || std::abs(d - 60) < 1.5)
      return Expect::Either;
    const bool square = Inside(x, 0, 200) && Inside(y, 0, 160);
    return square && d > 60 ? Expect::Ink : Expect::Paper;
  });
}

TEST_F(SvgRenderTest, SizeIsReadInMillimetres) {
  // 508 units are 50.8 mm, two inches: 192 pixels at the tool's default 96 dpi.
  BezierPath path;
  AddSquare(path, 0, 0, 507, 253);
  const auto pix = Render(RecordOf(path), "");
  ASSERT_NE(pix, nullptr);
  EXPECT_EQ(pixGetWidth(pix.get()), 192);
  EXPECT_EQ(pixGetHeight(pix.get()), 96);
}

// Ink bounding box of a picture given as an ink test over its pixels; empty when blank.
struct InkBox {
  int left = 0, top = 0, right = -1, bottom = -1;
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
};

InkBox FindInk(int w, int h, const std::function<bool(int, int)>& ink) {
  InkBox b{w, h, -1, -1};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (!ink(x, y)) continue;
      b.left = std::min(b.left, x);
      b.top = std::min(b.top, y);
      b.right = std::max(b.right, x);
      b.bottom = std::max(b.bottom, y);
    }
  }
  return b;
}

// A traced page, written as SVG and rendered at the page's resolution, gives back the page:
// the fitted outlines stray from the pixel edges by about a pixel at most.
TEST_F(SvgRenderTest, TracedPageRendersBackToItsPicture) {
  // A ring, a square and a disc on white, at 200 dpi.
  const int w = 400, h = 300;
  IKImage picture = IKCreateImage(w, h, 24, 255, 255, 255);
  IKSetDpi(picture, 200, 200);
  const DibLayout& l = picture.Layout();
  uint8_t* px = picture.MutableData() + l.pixelOffset;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double ring = std::hypot(x + 0.5 - 100, y + 0.5 - 150);
      const double disc = std::hypot(x + 0.5 - 320, y + 0.5 - 200);
      const bool ink =
          (ring < 70 && ring > 40) || (x >= 200 && x < 280 && y >= 60 && y < 140) || disc < 50;
      if (ink) std::memset(px + size_t(h - 1 - y) * l.stride + 3 * x, 0, 3);
    }
  }
  test::RecordingView view;
  CVorlaScanDoc doc;
  doc.SetView(&view);
  ASSERT_EQ(doc.OpenPicture(picture, "sample"), 1);
  ASSERT_EQ(doc.ExtractOutlines(), 1);
  ASSERT_TRUE(doc.HasPath());
  const int dpi = doc.GetResolution();
  PixPtr rendered =
      Render(doc.GetSymbol(), "-d " + std::to_string(dpi) + " -p " + std::to_string(dpi));
  ASSERT_NE(rendered, nullptr);
  PIX* grey = pixConvertTo8(rendered.get(), 0);
  ASSERT_NE(grey, nullptr);
  const int rw = pixGetWidth(grey), rh = pixGetHeight(grey);
  auto renderedInk = [&](int x, int y) {
    l_uint32 v = 255;
    pixGetPixel(grey, x, y, &v);
    return v < 128;
  };
  const IKImage& bin = doc.GetBinaryImage();
  const int bw = doc.GetImageWidth(), bh = doc.GetImageHeight();
  auto pictureInk = [&](int x, int y) { return test::BitAt(bin, x, y) == 0; };

  const InkBox a = FindInk(bw, bh, pictureInk);
  const InkBox b = FindInk(rw, rh, renderedInk);
  ASSERT_GT(a.Width(), 0);
  EXPECT_NEAR(b.Width(), a.Width(), 3);
  EXPECT_NEAR(b.Height(), a.Height(), 3);
  // Aligned on the ink's top-left corner, pixels differ only along the picture's edges:
  // within two pixels of a pixel of the other colour.
  auto nearEdge = [&](int x, int y) {
    const bool centre = pictureInk(x, y);
    for (int dy = -2; dy <= 2; ++dy) {
      for (int dx = -2; dx <= 2; ++dx) {
        const int nx = x + dx, ny = y + dy;
        if (nx >= 0 && ny >= 0 && nx < bw && ny < bh && pictureInk(nx, ny) != centre) return true;
      }
    }
    return false;
  };
  int ink = 0, differ = 0, farFromEdge = 0;
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width(); ++x) {
      const bool p = pictureInk(a.left + x, a.top + y);
      const int rx = b.left + x, ry = b.top + y;
      const bool r = rx < rw && ry < rh && renderedInk(rx, ry);
      ink += p ? 1 : 0;
      if (p == r) continue;
      ++differ;
      if (!nearEdge(a.left + x, a.top + y)) ++farFromEdge;
    }
  }
  EXPECT_EQ(farFromEdge, 0);
  pixDestroy(&grey);
  EXPECT_LT(differ, ink / 10) << differ << " of " << ink << " ink pixels differ";
}

}  // namespace
}  // namespace vorla
