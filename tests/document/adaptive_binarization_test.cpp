// The document's binarization choice: one threshold or the adaptive method, kept beside the
// threshold, taken and put back by undo, and applied to every picture the document binarizes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "document/VorlaScanDoc.h"
#include "imaging/AdaptiveBinarize.h"
#include "tests/document/DocFixtures.h"

namespace vorla {
namespace {

using test::BitAt;
using test::RecordingView;
using test::SameBytes;

// A colour page lit from the left: paper from 240 down to 70, four black-ish bars whose
// ink is 40 % of the paper beside it. One threshold cannot keep the bars and drop the dark
// paper on the right; the adaptive method does.
IKImage UnevenPage() {
  constexpr int32_t w = 240, h = 120;
  IKImage img = IKCreateImage(w, h, 24, 255, 255, 255);
  IKSetDpi(img, 300, 300);
  const DibLayout& l = img.Layout();
  uint8_t* px = img.MutableData() + l.pixelOffset;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = px + size_t(h - 1 - y) * l.stride;
    for (int32_t x = 0; x < w; ++x) {
      const int paper = 240 - 170 * x / w;
      const bool bar = y >= 40 && y < 80 && (x % 60) >= 20 && (x % 60) < 26;
      const auto v = uint8_t(bar ? paper * 2 / 5 : paper);
      row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = v;
    }
  }
  return img;
}

int64_t InkIn(const IKImage& bilevel, const IKArea& area) {
  int64_t ink = 0;
  for (int32_t y = area.top; y < area.bottom; ++y)
    for (int32_t x = area.left; x < area.right; ++x) ink += BitAt(bilevel, x, y) == 0 ? 1 : 0;
  return ink;
}

class AdaptiveDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    doc.SetView(&view);
    ASSERT_EQ(doc.OpenPicture(UnevenPage(), "uneven"), 1);
  }
  // One undoable step as the view makes it.
  template <class Change>
  int Step(Change change) {
    doc.PushUndo();
    const int r = change();
    if (r != 1) doc.RollBack();
    return r;
  }
  RecordingView view;
  CVorlaScanDoc doc;
};

// The bars are 4 × 6 × 40 = 960 pixels; at the threshold that keeps the left one, the dark
// paper on the right is ink as well.
TEST_F(AdaptiveDocument, KeepsTheInkThatNoThresholdSeparates) {
  const IKArea area = doc.GetPictureArea();
  ASSERT_EQ(doc.SetThreshold(100), 1);
  EXPECT_GT(InkIn(doc.GetBinaryImage(), area), 2000) << "dark paper taken as ink";
  ASSERT_EQ(doc.SetAdaptive(0), 1);
  EXPECT_TRUE(doc.IsAdaptive());
  EXPECT_EQ(doc.GetThreshold(), 100) << "kept for the return to it";
  EXPECT_EQ(InkIn(doc.GetBinaryImage(), area), 960);
  EXPECT_EQ(InkIn(doc.GetBinaryImage(), {0, 0, doc.GetImageWidth(), doc.GetImageHeight()}), 960)
      << "the margin is paper";
  EXPECT_TRUE(doc.IsImageModified());
}

// Every step of a mixed history comes back as it was: the kind, the offset, the threshold
// and the binarized picture.
TEST_F(AdaptiveDocument, UndoTakesAndRestoresTheChoice) {
  struct Seen {
    BinarizeChoice choice;
    uint8_t threshold;
    IKImage binary;
  };
  std::vector<Seen> seen;
  auto note = [&] {
    seen.push_back({doc.GetBinarization(), doc.GetThreshold(), doc.GetBinaryImage()});
  };
  note();
  ASSERT_EQ(Step([&] { return doc.SetThreshold(150); }), 1);
  note();
  ASSERT_EQ(Step([&] { return doc.SetAdaptive(0); }), 1);
  note();
  ASSERT_EQ(Step([&] { return doc.SetAdaptive(60); }), 1);
  note();
  ASSERT_EQ(Step([&] { return doc.SetThreshold(120); }), 1);
  EXPECT_FALSE(doc.IsAdaptive()) << "a threshold returns to one threshold";
  for (size_t i = seen.size(); i-- > 0;) {
    ASSERT_EQ(doc.Undo(), 1);
    EXPECT_TRUE(doc.GetBinarization() == seen[i].choice) << "step " << i;
    EXPECT_EQ(doc.GetThreshold(), seen[i].threshold) << "step " << i;
    EXPECT_TRUE(SameBytes(doc.GetBinaryImage(), seen[i].binary)) << "step " << i;
  }
  EXPECT_FALSE(doc.CanUndo());
}

TEST_F(AdaptiveDocument, OffsetIsClampedAndMovesTheInk) {
  const IKArea area = doc.GetPictureArea();
  ASSERT_EQ(doc.SetAdaptive(500), 1);
  EXPECT_EQ(doc.GetBinarization().offset, kAdaptiveOffsetHighest);
  const int64_t most = InkIn(doc.GetBinaryImage(), area);
  ASSERT_EQ(doc.SetAdaptive(-500), 1);
  EXPECT_EQ(doc.GetBinarization().offset, kAdaptiveOffsetLowest);
  EXPECT_LE(InkIn(doc.GetBinaryImage(), area), most);
}

// The picture saved as acquired is binarized as the canvas is.
TEST_F(AdaptiveDocument, SourceIsBinarizedAsTheCanvas) {
  ASSERT_EQ(doc.SetAdaptive(20), 1);
  const IKImage source = doc.BinarizeSource();
  ASSERT_TRUE(source);
  const IKArea area = doc.GetPictureArea();
  for (int32_t y = area.top; y < area.bottom; ++y)
    for (int32_t x = area.left; x < area.right; ++x)
      ASSERT_EQ(BitAt(source, x - area.left, y - area.top), BitAt(doc.GetBinaryImage(), x, y))
          << x << "," << y;
}

struct OpenCase {
  const char* name;
  CVorlaScanDoc::PictureSetup setup;
  bool startAdaptive;  // the document's choice before the opening
  bool adaptive;       // after it
};

// A setup with the fields that set gives, the others as they start.
template <class Set>
CVorlaScanDoc::PictureSetup Setup(Set set) {
  CVorlaScanDoc::PictureSetup setup;
  set(setup);
  return setup;
}

class AdaptiveOpening : public ::testing::TestWithParam<OpenCase> {};

// An opening keeps the document's choice unless the setup makes one.
TEST_P(AdaptiveOpening, SetsOrKeepsTheChoice) {
  const OpenCase& c = GetParam();
  RecordingView view;
  CVorlaScanDoc doc;
  doc.SetView(&view);
  ASSERT_EQ(doc.OpenPicture(UnevenPage(), "first"), 1);
  if (c.startAdaptive) {
    ASSERT_EQ(doc.SetAdaptive(10), 1);
  }
  ASSERT_EQ(doc.OpenPicture(UnevenPage(), "second", c.setup), 1);
  EXPECT_EQ(doc.IsAdaptive(), c.adaptive);
  // The binarized picture is the one the choice makes.
  CVorlaScanDoc again;
  RecordingView otherView;
  again.SetView(&otherView);
  ASSERT_EQ(again.OpenPicture(UnevenPage(), "again"), 1);
  ASSERT_EQ(c.adaptive ? again.SetAdaptive(doc.GetBinarization().offset)
                       : again.SetThreshold(doc.GetThreshold()),
            1);
  if (c.setup.angle != 0) {
    ASSERT_EQ(again.RotatePicture(c.setup.angle), 1);
  }
  EXPECT_TRUE(SameBytes(doc.GetBinaryImage(), again.GetBinaryImage()));
}

INSTANTIATE_TEST_SUITE_P(
    Setups, AdaptiveOpening,
    ::testing::Values(
        OpenCase{"PlainKeepsThreshold", {}, false, false},
        OpenCase{"PlainKeepsAdaptive", {}, true, true},
        OpenCase{"AdaptiveSetup", Setup([](auto& s) {
                   s.adaptive = true;
                   s.adaptiveOffset = 30;
                 }),
                 false, true},
        OpenCase{"ThresholdSetupReturns", Setup([](auto& s) { s.threshold = 140; }), true, false},
        OpenCase{"AutoSetupReturns", Setup([](auto& s) { s.autoThreshold = true; }), true, false},
        OpenCase{"AdaptiveWithTurn", Setup([](auto& s) {
                   s.angle = 250;
                   s.adaptive = true;
                 }),
                 false, true},
        OpenCase{"AdaptiveGreyStandIn", Setup([](auto& s) {
                   s.colourOnDemand = true;
                   s.adaptive = true;
                 }),
                 false, true}),
    [](const ::testing::TestParamInfo<OpenCase>& p) { return std::string(p.param.name); });

// A bilevel picture is taken as it is, whichever binarization is chosen: ink stays ink.
TEST(AdaptiveBilevel, PictureComesOutUnchanged) {
  RecordingView view;
  CVorlaScanDoc doc;
  doc.SetView(&view);
  const IKImage bilevel = IKConvertColor(UnevenPage(), 1, 100);
  ASSERT_EQ(doc.OpenPicture(bilevel, "bilevel"), 1);
  const IKImage plain = doc.GetBinaryImage();
  ASSERT_EQ(doc.SetAdaptive(0), 1);
  EXPECT_TRUE(SameBytes(doc.GetBinaryImage(), plain));
  EXPECT_FALSE(doc.IsImageModified());
  const IKImage source = doc.BinarizeSource();
  EXPECT_TRUE(SameBytes(source, bilevel));
}

}  // namespace
}  // namespace vorla
