#include <gtest/gtest.h>

#include "image_helpers.h"
#include "imaging/ImagingKit.h"

namespace vorla {
namespace {

// Copies share the pixel bytes until one side changes; then only that side gets its own.
TEST(ImageSharing, CopiesShareUntilOneChanges) {
  IKImage source = IKCreateImage(400, 300, 24, 255, 255, 255);
  IKImage copy = IKCopyImage(source);
  ASSERT_TRUE(copy.SharesBytesWith(source));
  EXPECT_EQ(copy.Data(), source.Data());
  EXPECT_EQ(source.ShareCount(), 2);

  // Changing the resolution is a change: the copy detaches, the source keeps its value.
  IKSetDpi(copy, 300, 300);
  EXPECT_FALSE(copy.SharesBytesWith(source));
  EXPECT_EQ(source.XDpi(), 0);
  EXPECT_EQ(copy.XDpi(), 300);
  EXPECT_EQ(source.ShareCount(), 1);

  IKImage second = IKCopyImage(source);
  second.MutableData()[source.Layout().pixelOffset] = 0;
  EXPECT_EQ(source.Data()[source.Layout().pixelOffset], 255);
  EXPECT_FALSE(second.SharesBytesWith(source));

  IKFreeMemory(second);
  EXPECT_TRUE(second.IsNull());
  EXPECT_TRUE(source);
  IKImage none;
  IKFreeMemory(none);
  EXPECT_TRUE(IKCopyImage(none).IsNull());
}

// Reading operations never detach their input: an undo history holding copies of the
// source keeps one set of source bytes however many conversions are made from it.
TEST(ImageSharing, ConversionsAndRotationsLeaveTheSourceShared) {
  IKImage source = test::ColourImage(64, 48, std::vector<test::Rgb>(64 * 48, {90, 120, 200}));
  std::vector<IKImage> snapshots;
  for (int i = 0; i < 5; ++i) {
    snapshots.push_back(IKCopyImage(source));
    IKImage binary = IKConvertColor(source, 1, 100 + 10 * i);
    ASSERT_TRUE(binary);
    EXPECT_FALSE(binary.SharesBytesWith(source));
  }
  IKImage turned = IKRotation(source, 500, 0, 255, 255, 255, nullptr);
  ASSERT_TRUE(turned);
  EXPECT_EQ(source.ShareCount(), 6);
  for (const IKImage& s : snapshots) EXPECT_TRUE(s.SharesBytesWith(source));
  // A conversion to the depth the image already has is a copy, not new bytes.
  EXPECT_TRUE(IKConvertColor(source, 24, 0).SharesBytesWith(source));
}

}  // namespace
}  // namespace vorla
