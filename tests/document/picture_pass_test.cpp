// Opening a picture in one pass: nothing is built for a document without a view, a
// threshold and angle given up front give the document the state of the step-by-step
// opening with the picture binarized once, and an opening left without a binarized picture
// fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "core/CanvasLimit.h"
#include "document/VorlaScanDoc.h"
#include "tests/document/DocFixtures.h"

// The sizes of the large blocks asked for while a probe is armed: every picture buffer is
// one block, so they show what a step built. Kept in a fixed table: recording must not
// allocate.
namespace {

constexpr size_t kLargeBlock = 16 * 1024;
constexpr size_t kMaxRecorded = 256;
std::atomic<bool> g_armed{false};
std::atomic<size_t> g_recorded{0};
size_t g_sizes[kMaxRecorded];
// A block of this size is refused as if memory had run out (0: none is).
std::atomic<size_t> g_refused{0};

void* Allocate(size_t n) {
  if (g_armed.load(std::memory_order_relaxed) && n >= kLargeBlock) {
    const size_t at = g_recorded.fetch_add(1);
    if (at < kMaxRecorded) g_sizes[at] = n;
    if (n == g_refused.load()) throw std::bad_alloc();
  }
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(size_t n) { return Allocate(n); }
void* operator new[](size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace vorla {
namespace {

using test::MakeColourPicture;
using test::MakeDib;
using test::RecordingView;
using test::SameBytes;
using OpenStep = CVorlaScanDoc::OpenStep;
using PictureSetup = CVorlaScanDoc::PictureSetup;

// The large blocks one call asks for.
template <class Step>
std::vector<size_t> LargeBlocksOf(Step&& step) {
  g_recorded = 0;
  g_armed = true;
  step();
  g_armed = false;
  const size_t n = std::min(g_recorded.load(), kMaxRecorded);
  return std::vector<size_t>(g_sizes, g_sizes + n);
}

// A bilevel picture's packed size: header, two-colour table, rows padded to 32 bits.
size_t BilevelBytes(int32_t w, int32_t h) {
  return kDibHeaderSize + 8 + size_t((w + 31) / 32 * 4) * size_t(h);
}

size_t BilevelBytesOf(const IKImage& image) {
  return BilevelBytes(image.Layout().width, image.Layout().height);
}

TEST(PicturePass, WithoutAViewNothingIsBuilt) {
  CVorlaScanDoc doc;
  const IKImage picture = MakeColourPicture(1000, 800, 300, 100, 100, 200, 200);
  SymbolRecord symbol;
  symbol.header.width = 2000;
  symbol.header.height = 2000;
  EXPECT_TRUE(LargeBlocksOf([&] { EXPECT_EQ(doc.OpenPicture(picture, "p"), 0); }).empty())
      << "the canvas and its binarized picture were built for nobody";
  EXPECT_TRUE(LargeBlocksOf([&] {
                EXPECT_EQ(doc.OpenPicture(picture, "p", PictureSetup{100, 1500}), 0);
              }).empty());
  EXPECT_TRUE(LargeBlocksOf([&] { EXPECT_EQ(doc.LoadSymbolRecord(symbol, nullptr), 0); }).empty())
      << "a blank page was built for nobody";
  EXPECT_FALSE(doc.HasBinaryImage());
  EXPECT_TRUE(doc.GetSourceImage().IsNull());
}

TEST(PicturePass, ThresholdAndAngleBinarizeOnce) {
  const IKImage picture = MakeColourPicture(1000, 800, 300, 100, 100, 200, 200);
  RecordingView view;
  CVorlaScanDoc steps;
  steps.SetView(&view);
  size_t plainCanvas = 0;
  const std::vector<size_t> stepBlocks = LargeBlocksOf([&] {
    ASSERT_EQ(steps.OpenPicture(picture, "p"), 1);
    plainCanvas = BilevelBytesOf(steps.GetBinaryImage());
    ASSERT_EQ(steps.SetThreshold(90), 1);
    ASSERT_EQ(steps.RotatePicture(1500), 1);
  });
  const size_t turnedCanvas = BilevelBytesOf(steps.GetBinaryImage());
  ASSERT_NE(plainCanvas, turnedCanvas);
  const auto binarizations = [&](const std::vector<size_t>& blocks) {
    return std::count_if(blocks.begin(), blocks.end(),
                         [&](size_t n) { return n == plainCanvas || n == turnedCanvas; });
  };
  EXPECT_EQ(binarizations(stepBlocks), 3) << "at 128 when opened, at 90, after the rotation";

  CVorlaScanDoc once;
  once.SetView(&view);
  const std::vector<size_t> onceBlocks = LargeBlocksOf([&] {
    ASSERT_EQ(once.OpenPicture(picture, "p", PictureSetup{90, 1500}), 1);
  });
  EXPECT_EQ(binarizations(onceBlocks), 1);
  EXPECT_LT(onceBlocks.size(), stepBlocks.size());
  EXPECT_TRUE(SameBytes(once.GetBinaryImage(), steps.GetBinaryImage()));
}

// The automatic threshold is read from the canvas before the turn: that canvas is built, but
// only the turned one is binarized.
TEST(PicturePass, AutomaticThresholdAndAngleBinarizeOnce) {
  const IKImage picture = MakeColourPicture(1000, 800, 300, 100, 100, 200, 200);
  RecordingView view;
  CVorlaScanDoc probe;
  probe.SetView(&view);
  ASSERT_EQ(probe.OpenPicture(picture, "p"), 1);
  const size_t plainBinary = BilevelBytesOf(probe.GetBinaryImage());
  ASSERT_EQ(probe.RotatePicture(1500), 1);
  const size_t turnedBinary = BilevelBytesOf(probe.GetBinaryImage());

  CVorlaScanDoc doc;
  doc.SetView(&view);
  const std::vector<size_t> blocks = LargeBlocksOf([&] {
    ASSERT_EQ(doc.OpenPicture(picture, "p", PictureSetup{{}, 1500, true}), 1);
  });
  EXPECT_EQ(std::count(blocks.begin(), blocks.end(), plainBinary), 0)
      << "the unturned canvas was binarized";
  EXPECT_EQ(std::count(blocks.begin(), blocks.end(), turnedBinary), 1);
}

// ---------------------------------------------------------------------------------------
// The same state as the steps

struct PassCase {
  const char* name;
  IKImage (*picture)();
  PictureSetup setup;
};

void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

IKImage Colour() { return MakeColourPicture(600, 400, 300, 50, 150, 550, 250); }
IKImage ColourWithoutDpi() { return MakeColourPicture(300, 500, 0, 20, 20, 120, 400); }
IKImage Grey() {
  IKImage img = IKCreateImage(200, 150, 24, 100, 100, 100);
  IKSetDpi(img, 200, 200);
  return IKConvertColor(img, 8, 128);
}
IKImage Bilevel() {
  std::vector<uint8_t> px(4 * 40, 0xFF);
  for (size_t i = 40; i < 80; ++i) px[i] = 0x0F;
  return MakeDib(30, 40, 1, {0x000000, 0xFFFFFF}, px, 150);
}

class PicturePassTable : public ::testing::TestWithParam<PassCase> {};

TEST_P(PicturePassTable, GivesTheStateOfTheSteps) {
  const PassCase& c = GetParam();
  const IKImage picture = c.picture();
  RecordingView stepView;
  RecordingView onceView;
  CVorlaScanDoc steps;
  CVorlaScanDoc once;
  steps.SetView(&stepView);
  once.SetView(&onceView);
  ASSERT_EQ(steps.OpenPicture(picture, "p"), 1);
  if (c.setup.autoThreshold) {
    // As the user takes the proposal: read from the unturned canvas, applied when there is one.
    const int chosen = steps.ComputeAutoThreshold();
    if (chosen != 0) {
      ASSERT_EQ(steps.SetThreshold(static_cast<uint8_t>(chosen)), 1);
    }
  } else if (c.setup.threshold) {
    ASSERT_EQ(steps.SetThreshold(*c.setup.threshold), 1);
  }
  if (c.setup.angle != 0) {
    ASSERT_EQ(steps.RotatePicture(c.setup.angle), 1);
  }
  OpenStep failedAt = OpenStep::kCanvas;
  ASSERT_EQ(once.OpenPicture(picture, "p", c.setup, &failedAt), 1);
  EXPECT_EQ(failedAt, OpenStep::kDone);

  EXPECT_TRUE(SameBytes(once.GetSourceImage(), steps.GetSourceImage()));
  EXPECT_TRUE(SameBytes(once.GetCanvasImage(), steps.GetCanvasImage()));
  EXPECT_TRUE(SameBytes(once.GetBinaryImage(), steps.GetBinaryImage()));
  EXPECT_EQ(once.GetOrigin(), steps.GetOrigin());
  EXPECT_EQ(once.GetResolution(), steps.GetResolution());
  EXPECT_EQ(once.GetThreshold(), steps.GetThreshold());
  EXPECT_EQ(once.IsRotated(), steps.IsRotated());
  EXPECT_EQ(once.IsImageModified(), steps.IsImageModified());
  EXPECT_EQ(once.GetImageWidth(), steps.GetImageWidth());
  EXPECT_EQ(once.GetImageHeight(), steps.GetImageHeight());
  EXPECT_TRUE(once.HasPicture());
  EXPECT_EQ(once.GetTitle(), "p");
  EXPECT_FALSE(once.CanUndo()) << "an opening is not an undoable step";
  EXPECT_EQ(onceView.calls.back(), "Background 3");

  ASSERT_EQ(steps.ExtractOutlines(), 1);
  ASSERT_EQ(once.ExtractOutlines(), 1);
  EXPECT_EQ(once.GetPath(), steps.GetPath());
}

INSTANTIATE_TEST_SUITE_P(
    Setups, PicturePassTable,
    ::testing::Values(PassCase{"AsOpened", Colour, {}}, PassCase{"Threshold", Colour, {90, 0}},
                      PassCase{"Angle", Colour, {{}, -700}},
                      PassCase{"ThresholdAndAngle", Colour, {160, 1500}},
                      PassCase{"QuarterTurnWithoutDpi", ColourWithoutDpi, {200, 9000}},
                      PassCase{"GreyPalette", Grey, {110, 250}},
                      PassCase{"AutoThreshold", Colour, {{}, 0, true}},
                      PassCase{"AutoThresholdAndAngle", Colour, {{}, -700, true}},
                      PassCase{"AutoGreyTurned", Grey, {{}, 250, true}},
                      PassCase{"AutoBilevelTurned", Bilevel, {{}, 9000, true}},
                      PassCase{"BilevelKeepsItsPixels", Bilevel, {60, 4500}}),
    [](const ::testing::TestParamInfo<PassCase>& row) { return std::string(row.param.name); });

// ---------------------------------------------------------------------------------------
// Failures

TEST(PicturePass, RefusedRotationEmptiesTheDocumentAndKeepsItsSettings) {
  RecordingView view;
  CVorlaScanDoc doc;
  doc.SetView(&view);
  ASSERT_EQ(doc.OpenPicture(MakeColourPicture(64, 64, 300, 0, 0, 10, 10), "first"), 1);
  const uint16_t resolution = doc.GetResolution();
  const uint8_t threshold = doc.GetThreshold();
  // 100 x 29780 has a canvas the extraction walks; turned a quarter, its width does not.
  std::vector<uint8_t> px(size_t(16) * 29780, 0xFF);
  const IKImage tall = MakeDib(100, 29780, 1, {0x000000, 0xFFFFFF}, px, 600);
  view.calls.clear();
  OpenStep failedAt = OpenStep::kDone;
  EXPECT_EQ(doc.OpenPicture(tall, "tall", PictureSetup{70, 9000}, &failedAt), 0);
  EXPECT_EQ(failedAt, OpenStep::kRotation);
  EXPECT_NE(doc.GetRefusal().find("the rotated picture of 29780 x 100 pixels"), std::string::npos)
      << doc.GetRefusal();
  EXPECT_FALSE(doc.HasBinaryImage());
  EXPECT_TRUE(doc.GetSourceImage().IsNull());
  EXPECT_FALSE(doc.IsRotated());
  EXPECT_EQ(doc.GetThreshold(), threshold);
  EXPECT_EQ(doc.GetResolution(), resolution);
  EXPECT_EQ(view.calls, (std::vector<std::string>{"ResetView", "Refresh"}));
}

// A binarization that runs out of memory leaves no binarized picture: the opening fails
// rather than showing a canvas without one.
TEST(PicturePass, BinarizationOutOfMemoryFailsTheOpening) {
  const IKImage picture = MakeColourPicture(1000, 800, 300, 100, 100, 200, 200);
  const CanvasExtent canvas = MarginCanvasExtent(1000, 800, 300, 300);
  struct Case {
    const char* name;
    PictureSetup setup;
    size_t binary;
  };
  const IKImageInfo turned = [&] {
    IKImageInfo info;
    IKRotationSize(picture, 1500, &info);
    return info;
  }();
  const CanvasExtent turnedCanvas = MarginCanvasExtent(turned.width, turned.height, 300, 300);
  for (const Case& c :
       {Case{"plain", {}, BilevelBytes(int32_t(canvas.width), int32_t(canvas.height))},
        Case{"turned",
             {90, 1500},
             BilevelBytes(int32_t(turnedCanvas.width), int32_t(turnedCanvas.height))}}) {
    RecordingView view;
    CVorlaScanDoc doc;
    doc.SetView(&view);
    OpenStep failedAt = OpenStep::kDone;
    g_refused = c.binary;
    const std::vector<size_t> blocks = LargeBlocksOf(
        [&] { EXPECT_EQ(doc.OpenPicture(picture, "p", c.setup, &failedAt), 0) << c.name; });
    g_refused = 0;
    EXPECT_EQ(std::count(blocks.begin(), blocks.end(), c.binary), 1) << c.name;
    EXPECT_NE(failedAt, OpenStep::kDone) << c.name;
    EXPECT_FALSE(doc.HasBinaryImage()) << c.name;
    EXPECT_TRUE(doc.GetCanvasImage().IsNull()) << c.name;
    EXPECT_EQ(doc.GetThreshold(), 128) << c.name;
  }
}

// The same for the tilt correction: its failure leaves the picture as it was.
TEST(PicturePass, RotationWhoseBinarizationRunsOutOfMemoryChangesNothing) {
  const IKImage picture = MakeColourPicture(1000, 800, 300, 100, 100, 200, 200);
  IKImageInfo turned;
  ASSERT_EQ(IKRotationSize(picture, 1500, &turned), 1);
  const CanvasExtent canvas = MarginCanvasExtent(turned.width, turned.height, 300, 300);
  RecordingView view;
  CVorlaScanDoc doc;
  doc.SetView(&view);
  ASSERT_EQ(doc.OpenPicture(picture, "p"), 1);
  const IKImage source = doc.GetSourceImage();
  const IKImage binary = doc.GetBinaryImage();
  g_refused = BilevelBytes(int32_t(canvas.width), int32_t(canvas.height));
  const std::vector<size_t> blocks = LargeBlocksOf([&] { EXPECT_EQ(doc.RotatePicture(1500), 0); });
  EXPECT_EQ(std::count(blocks.begin(), blocks.end(), g_refused.load()), 1);
  g_refused = 0;
  EXPECT_TRUE(doc.GetSourceImage().SharesBytesWith(source));
  EXPECT_TRUE(doc.GetBinaryImage().SharesBytesWith(binary));
  EXPECT_FALSE(doc.IsRotated());
  EXPECT_FALSE(doc.CanUndo());
}

// A threshold whose conversion runs out of memory is refused: the picture made with the old
// one stays, and so does the old threshold.
TEST(PicturePass, ThresholdWhoseConversionRunsOutOfMemoryChangesNothing) {
  RecordingView view;
  CVorlaScanDoc doc;
  doc.SetView(&view);
  ASSERT_EQ(doc.OpenPicture(MakeColourPicture(1000, 800, 300, 100, 100, 200, 200), "p"), 1);
  doc.ClearImageModified();
  const IKImage binary = doc.GetBinaryImage();
  g_refused = BilevelBytesOf(binary);
  const std::vector<size_t> blocks = LargeBlocksOf([&] { EXPECT_EQ(doc.SetThreshold(60), 0); });
  EXPECT_EQ(std::count(blocks.begin(), blocks.end(), g_refused.load()), 1);
  g_refused = 0;
  EXPECT_EQ(doc.GetThreshold(), 128);
  EXPECT_TRUE(doc.GetBinaryImage().SharesBytesWith(binary));
  EXPECT_FALSE(doc.IsImageModified()) << "nothing new was made";
  EXPECT_EQ(doc.SetThreshold(60), 1) << "with memory, the same change is made";
  EXPECT_EQ(doc.GetThreshold(), 60);
  EXPECT_FALSE(doc.GetBinaryImage().SharesBytesWith(binary));
}

// Whatever was open before and wherever the opening stops, the document left behind is a
// new one's, with the threshold and resolution it had.
TEST(PicturePass, FailedOpeningLeavesANewDocument) {
  const IKImage picture = MakeColourPicture(1000, 800, 300, 100, 100, 200, 200);
  const CanvasExtent canvas = MarginCanvasExtent(1000, 800, 300, 300);
  const size_t binary = BilevelBytes(int32_t(canvas.width), int32_t(canvas.height));
  SymbolRecord square;
  square.header.width = 500;
  square.header.height = 300;
  square.count = 4;
  square.points = {{0, 0}, {500, 0}, {500, 300}, {0, 300}};
  square.kinds = {PT_MOVETO, PT_LINETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE};
  const CVorlaScanDoc fresh;
  for (const bool symbolFirst : {false, true}) {
    for (const bool outOfMemory : {false, true}) {
      SCOPED_TRACE(std::string(symbolFirst ? "symbol" : "picture") + " open, " +
                   (outOfMemory ? "binarization out of memory" : "no picture"));
      RecordingView view;
      CVorlaScanDoc doc;
      doc.SetView(&view);
      if (symbolFirst) {
        ASSERT_EQ(doc.LoadSymbolRecord(square, "sym"), 1);
      } else {
        ASSERT_EQ(doc.OpenPicture(MakeColourPicture(64, 64, 200, 0, 0, 10, 10), "first"), 1);
      }
      const uint16_t resolution = doc.GetResolution();
      g_refused = outOfMemory ? binary : 0;
      LargeBlocksOf([&] {
        EXPECT_EQ(doc.OpenPicture(outOfMemory ? picture : IKImage{}, "p", PictureSetup{90, 0}), 0);
      });
      g_refused = 0;
      EXPECT_FALSE(doc.HasPicture());
      EXPECT_FALSE(doc.HasBinaryImage());
      EXPECT_EQ(doc.GetImageWidth(), fresh.GetImageWidth());
      EXPECT_EQ(doc.GetImageHeight(), fresh.GetImageHeight());
      EXPECT_EQ(doc.GetImageExtent(0, 100), fresh.GetImageExtent(0, 100));
      EXPECT_EQ(doc.GetOrigin(), fresh.GetOrigin());
      EXPECT_EQ(doc.GetSymbol().count, 0);
      EXPECT_TRUE(doc.GetSymbol().points.empty());
      EXPECT_EQ(doc.GetSymbol().header.width, fresh.GetSymbol().header.width);
      EXPECT_FALSE(doc.HasPath());
      EXPECT_FALSE(doc.IsRotated());
      EXPECT_FALSE(doc.IsImageModified());
      EXPECT_FALSE(doc.IsSymbolModified());
      EXPECT_EQ(doc.GetThreshold(), 128);
      EXPECT_EQ(doc.GetResolution(), resolution);
      // A document without a picture proposes nothing.
      EXPECT_EQ(doc.ComputeAutoThreshold(), 0);
      EXPECT_EQ(doc.AutoStraighten(), 0);
    }
  }
}

TEST(PicturePass, MissingPictureStopsAtTheCanvas) {
  RecordingView view;
  CVorlaScanDoc doc;
  doc.SetView(&view);
  OpenStep failedAt = OpenStep::kDone;
  EXPECT_EQ(doc.OpenPicture(IKImage{}, "none", PictureSetup{90, 500}, &failedAt), 0);
  EXPECT_EQ(failedAt, OpenStep::kCanvas);
  EXPECT_EQ(doc.GetThreshold(), 128);
  EXPECT_TRUE(doc.GetRefusal().empty());
}

}  // namespace
}  // namespace vorla

namespace vorla {
namespace {

// A colour picture held as its grey alone traces as the colour one does: the binarized
// picture at several thresholds, after straightening twice and after undoing, is the same
// as a document holding the colour gives, and the grey is a fraction of the colour's size.
TEST(ColourOnDemand, TracesAsTheColourPictureDoes) {
  const std::string path = std::string(VORLA_SHARED_DIR) + "/corpus/lept_marge.jpg";
  const IKImage loaded = IKFileLoad(path, IKProgress{});
  if (!loaded) GTEST_SKIP() << path << " is missing";
  ASSERT_EQ(loaded.Layout().bitCount, 24);
  RecordingView viewColour, viewGrey;
  CVorlaScanDoc colour, grey;
  colour.SetView(&viewColour);
  grey.SetView(&viewGrey);
  CVorlaScanDoc::PictureSetup onDemand;
  onDemand.colourOnDemand = true;
  ASSERT_EQ(colour.OpenPicture(loaded, "marge"), 1);
  ASSERT_EQ(grey.OpenPicture(loaded, "marge", onDemand), 1);
  EXPECT_EQ(grey.GetSourceImage().Layout().bitCount, 8);
  EXPECT_LT(grey.GetSourceImage().Size(), loaded.Size() / 2);
  auto same = [&](const char* when) {
    EXPECT_TRUE(SameBytes(grey.GetBinaryImage(), colour.GetBinaryImage())) << when;
    EXPECT_EQ(grey.GetOrigin(), colour.GetOrigin()) << when;
  };
  for (const int t : {40, 128, 201}) {
    ASSERT_EQ(colour.SetThreshold(static_cast<uint8_t>(t)), 1);
    ASSERT_EQ(grey.SetThreshold(static_cast<uint8_t>(t)), 1);
    same("threshold");
  }
  for (const int32_t angle : {250, -1730}) {
    ASSERT_EQ(colour.RotatePicture(angle), 1);
    ASSERT_EQ(grey.RotatePicture(angle), 1);
    same("turned");
  }
  EXPECT_EQ(grey.GetSourceImage().Layout().bitCount, 8) << "the colour stays unmade";
  ASSERT_EQ(colour.Undo(), 1);
  ASSERT_EQ(grey.Undo(), 1);
  same("undone");
}

}  // namespace
}  // namespace vorla
