// The kit's scanner operations against SANE's test backend in a configuration folder of the
// test's own: every frame format reaches the caller as the same 24-bit picture, the settings
// record reaches the device, and cancels, failures and missing devices end as they should.
#include "imaging/Scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "imaging/ImagingKit.h"
#include "imaging/SaneTestBackend.h"
#include "imaging/image_helpers.h"

namespace vorla {
namespace {

using testing::SaneTestBackend;

// What one scan gave: the result, whether and with what the callback was called.
struct ScanOutcome {
  int result = -1;
  int calls = 0;
  IKImage image;
  int is32Bit = -1;
  std::string why;
};

ScanOutcome Scan(IKScanner& scanner, const IKScanSettings& record = FillScanSettingsRecord(),
                 const IKProgress& progress = {}) {
  ScanOutcome out;
  out.result = IKScanExec(
      scanner, record, "",
      [&out](const IKImage& image, int is32Bit) {
        ++out.calls;
        out.image = image;
        out.is32Bit = is32Bit;
        return 0;
      },
      progress, &out.why);
  return out;
}

// The record with another bits-per-pixel field; 0 leaves mode and depth to the device.
IKScanSettings RecordWithBits(uint16_t bits) {
  IKScanSettings record = FillScanSettingsRecord();
  record[36] = uint8_t(bits);
  record[37] = uint8_t(bits >> 8);
  return record;
}

// One session on the test backend configured with settings; skips when it is missing.
class ScannerTest : public ::testing::Test {
 protected:
  void Open(bool listTest, const std::vector<std::string>& settings = {}) {
    m_scanner.reset();
    SaneTestBackend::Get().Configure(listTest, settings);
    m_scanner = IKScanInitialize({"VorlaScan", "QEN CO., LTD.", "Vorla", "VorlaPC"});
    ASSERT_TRUE(m_scanner);
  }
  void SetUp() override { VORLA_SKIP_WITHOUT_SANE_TEST_BACKEND(); }

  IKScannerHandle m_scanner;
};

// The test backend's colour pattern scanned in one pass at 8 bits, as every other way of
// delivering it must come out.
IKImage ColourPatternReference() {
  SaneTestBackend::Get().Configure(true, {"test-picture \"Color pattern\""});
  IKScannerHandle scanner = IKScanInitialize({"t", "t", "t", "t"});
  if (!scanner) return {};
  return Scan(*scanner).image;
}

struct FormatCase {
  const char* name;
  std::vector<std::string> settings;
  uint16_t recordBits;             // 0: the device's own mode and depth
  std::optional<test::Rgb> solid;  // every pixel this colour; none: the reference pattern
  int32_t lostPixels = 0;          // pixels the device drops at the end of each line
};

class FrameFormatTest : public ScannerTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FrameFormatTest, ArrivesAsOneTwentyFourBitPictureAtTheRequestedResolution) {
  const FormatCase& c = GetParam();
  const IKImage reference = c.solid ? IKImage() : ColourPatternReference();
  if (!c.solid) {
    ASSERT_FALSE(reference.IsNull());
  }

  Open(true, c.settings);
  const ScanOutcome out = Scan(*m_scanner, RecordWithBits(c.recordBits));
  ASSERT_EQ(out.result, 1) << out.why;
  ASSERT_EQ(out.calls, 1);
  ASSERT_FALSE(out.image.IsNull());
  IKImageInfo info;
  ASSERT_EQ(IKGetImageType(out.image, &info), 1);
  EXPECT_EQ(info.bitsPerPixel, 24);
  EXPECT_EQ(info.xDpi, 400);
  EXPECT_EQ(info.yDpi, 400);

  if (c.solid) {
    for (int32_t y = 0; y < info.height; y += 7)
      for (int32_t x = 0; x < info.width; x += 5)
        ASSERT_EQ(test::ColourAt(out.image, x, y), *c.solid) << "at " << x << "," << y;
    return;
  }
  IKImageInfo ref;
  IKGetImageType(reference, &ref);
  ASSERT_EQ(info.width, ref.width - c.lostPixels);
  ASSERT_EQ(info.height, ref.height);
  bool coloured = false;
  for (int32_t y = 0; y < info.height; ++y) {
    for (int32_t x = 0; x < info.width; ++x) {
      const test::Rgb got = test::ColourAt(out.image, x, y);
      ASSERT_EQ(got, test::ColourAt(reference, x, y)) << "at " << x << "," << y;
      coloured = coloured || got.r != got.g || got.g != got.b;
    }
  }
  EXPECT_TRUE(coloured) << "the record asks for colour, the device was left in grey";
}

INSTANTIATE_TEST_SUITE_P(
    Scanner, FrameFormatTest,
    ::testing::Values(
        // The record turns the grey default into colour.
        FormatCase{"ColourOnePass", {"test-picture \"Color pattern\""}, 24, {}},
        FormatCase{
            "ColourThreePassRGB", {"test-picture \"Color pattern\"", "three-pass true"}, 24, {}},
        FormatCase{"ColourThreePassGBR",
                   {"test-picture \"Color pattern\"", "three-pass true", "three-pass-order GBR"},
                   24,
                   {}},
        FormatCase{"ColourSixteenBitsWhite",
                   {"test-picture \"Solid white\"", "mode Color", "depth 16"},
                   0,
                   test::Rgb{255, 255, 255}},
        FormatCase{"GreyEightBitsBlack", {"test-picture \"Solid black\""}, 0, test::Rgb{0, 0, 0}},
        FormatCase{"GreySixteenBitsWhite",
                   {"test-picture \"Solid white\"", "depth 16"},
                   0,
                   test::Rgb{255, 255, 255}},
        // One-bit grey marks ink with 1.
        FormatCase{"LineArtBlack", {"test-picture \"Solid black\""}, 1, test::Rgb{0, 0, 0}},
        FormatCase{"LineArtWhite", {"test-picture \"Solid white\""}, 1, test::Rgb{255, 255, 255}},
        FormatCase{"ColourOneBitWhite",
                   {"test-picture \"Solid white\"", "mode Color", "depth 1"},
                   0,
                   test::Rgb{255, 255, 255}},
        // Length unknown until the end of the data.
        FormatCase{"HandScanner",
                   {"test-picture \"Solid black\"", "hand-scanner true"},
                   24,
                   test::Rgb{0, 0, 0}},
        // Lines padded with unused bytes.
        FormatCase{"PaddedLines", {"test-picture \"Color pattern\"", "ppl-loss 7"}, 24, {}, 7},
        FormatCase{"SmallReads",
                   {"test-picture \"Color pattern\"", "read-limit true", "read-limit-size 333"},
                   24,
                   {}}),
    [](const ::testing::TestParamInfo<FormatCase>& param) {
      return std::string(param.param.name);
    });

// Read failures reach the callback as no picture; a device that reports a cancel does not.
struct FailureCase {
  const char* status;
  int calls;
};

class ReadFailureTest : public ScannerTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ReadFailureTest, EndsWithoutAPicture) {
  Open(true, {std::string("read-status-code \"") + GetParam().status + "\""});
  // The test backend stops its reader thread with an asynchronous cancel, which deadlocks
  // the process when it lands while that thread is still starting (inside malloc); giving
  // it a moment before each read lets it reach its first blocking write.
  IKProgress progress;
  progress.report = [](int) {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    return true;
  };
  const ScanOutcome out = Scan(*m_scanner, FillScanSettingsRecord(), progress);
  EXPECT_EQ(out.result, 0);
  EXPECT_EQ(out.calls, GetParam().calls);
  if (out.calls) {
    EXPECT_TRUE(out.image.IsNull());
    EXPECT_EQ(out.is32Bit, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Scanner, ReadFailureTest,
                         ::testing::Values(FailureCase{"SANE_STATUS_IO_ERROR", 1},
                                           FailureCase{"SANE_STATUS_JAMMED", 1},
                                           FailureCase{"SANE_STATUS_NO_DOCS", 1},
                                           FailureCase{"SANE_STATUS_CANCELLED", 0}));

// A scan slow enough to be stopped in the middle: small reads with a pause after each.
const std::vector<std::string> kSlowScan = {"test-picture \"Color pattern\"",
                                            "br_x 40.0",
                                            "br_y 40.0",
                                            "read-limit true",
                                            "read-limit-size 64",
                                            "read-delay true",
                                            "read-delay-duration 20000"};

TEST_F(ScannerTest, CancelFromAnotherThreadEndsTheScanWithoutCallingBack) {
  Open(true, kSlowScan);
  std::atomic<int> reports{0};
  IKProgress progress;
  progress.report = [&](int) {
    ++reports;
    return true;
  };
  std::thread canceller([&] {
    while (reports.load() < 3) std::this_thread::yield();
    IKScanCancel(*m_scanner);
  });
  const ScanOutcome out = Scan(*m_scanner, FillScanSettingsRecord(), progress);
  canceller.join();
  EXPECT_EQ(out.result, 0);
  EXPECT_EQ(out.calls, 0);

  // The session stays usable: the next scan starts afresh (and is stopped by its progress).
  int later = 0;
  progress.report = [&](int) { return ++later < 3; };
  const ScanOutcome again = Scan(*m_scanner, FillScanSettingsRecord(), progress);
  EXPECT_EQ(again.result, 0);
  EXPECT_EQ(again.calls, 0);
  EXPECT_GE(later, 3);
}

TEST_F(ScannerTest, ProgressRisesToTheEnd) {
  Open(true, {"test-picture \"Color pattern\"", "read-limit true", "read-limit-size 4096"});
  std::vector<int> seen;
  IKProgress progress;
  progress.report = [&](int percent) {
    seen.push_back(percent);
    return true;
  };
  ASSERT_EQ(Scan(*m_scanner, FillScanSettingsRecord(), progress).result, 1);
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_GE(seen.front(), 0);
  EXPECT_GE(seen.back(), 90);
  EXPECT_LE(seen.back(), 100);
}

TEST_F(ScannerTest, WithoutDevicesNothingIsListedAndTheScanReportsNoPicture) {
  Open(false);
  std::string name = "stale";
  EXPECT_EQ(IKScanList(*m_scanner, &name), 0);
  EXPECT_EQ(name, "");
  const ScanOutcome out = Scan(*m_scanner);
  EXPECT_EQ(out.result, 0);
  EXPECT_EQ(out.calls, 1);
  EXPECT_TRUE(out.image.IsNull());
  EXPECT_EQ(out.is32Bit, 0);
}

TEST_F(ScannerTest, TheChosenDeviceIsUsedWhileItIsListed) {
  Open(true);
  std::vector<IKScanDevice> devices;
  ASSERT_EQ(IKScanDevices(*m_scanner, &devices), 1);
  ASSERT_EQ(devices.size(), 2u);
  std::string name;
  ASSERT_EQ(IKScanList(*m_scanner, &name), 1);
  EXPECT_EQ(name, devices[0].name);

  EXPECT_EQ(IKScanSelect(*m_scanner, devices[1].name), 1);
  ASSERT_EQ(IKScanList(*m_scanner, &name), 1);
  EXPECT_EQ(name, devices[1].name);
  // An unknown name leaves the choice alone.
  EXPECT_EQ(IKScanSelect(*m_scanner, "test:99"), 0);
  ASSERT_EQ(IKScanList(*m_scanner, &name), 1);
  EXPECT_EQ(name, devices[1].name);
}

TEST_F(ScannerTest, OneSessionAtATime) {
  Open(true);
  EXPECT_FALSE(IKScanInitialize({"t", "t", "t", "t"}));
  IKScanTerminate(m_scanner);
  EXPECT_FALSE(m_scanner);
  IKScannerHandle next = IKScanInitialize({"t", "t", "t", "t"});
  ASSERT_TRUE(next);
  std::string name;
  EXPECT_EQ(IKScanList(*next, &name), 1);
}

TEST_F(ScannerTest, ARecordOfAnotherSizeIsRefused) {
  Open(true);
  IKScanSettings record = FillScanSettingsRecord();
  record[0] = 152;
  const ScanOutcome out = Scan(*m_scanner, record);
  EXPECT_EQ(out.result, 0);
  EXPECT_EQ(out.calls, 1);
  EXPECT_TRUE(out.image.IsNull());
}

// A device of the tests' own sends what an unusual or a faulty device may: what it means is
// taken, what cannot be a picture is refused before anything is allocated for it.
struct DeviceCase {
  const char* name;
  const char* spec;  // see sane/fake_backend.cpp
  bool delivered;
  int is32Bit;                 // when not delivered
  test::Rgb colour;            // every pixel, when delivered
  int32_t dpi, width, height;  // when delivered
};

class DeviceFrameTest : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(DeviceFrameTest, TakesWhatItCanAndRefusesTheRest) {
  const DeviceCase& c = GetParam();
  SaneTestBackend::Get().ConfigureFake(c.spec);
  IKScannerHandle scanner = IKScanInitialize({"t", "t", "t", "t"});
  ASSERT_TRUE(scanner);
  std::string name;
  ASSERT_EQ(IKScanList(*scanner, &name), 1) << "the tests' own backend did not load";
  EXPECT_EQ(name, "vorlafake:0");

  const ScanOutcome out = Scan(*scanner);
  EXPECT_EQ(out.calls, 1);
  EXPECT_EQ(out.result, c.delivered ? 1 : 0) << out.why;
  if (!c.delivered) {
    EXPECT_TRUE(out.image.IsNull());
    EXPECT_EQ(out.is32Bit, c.is32Bit);
    return;
  }
  ASSERT_FALSE(out.image.IsNull());
  IKImageInfo info;
  ASSERT_EQ(IKGetImageType(out.image, &info), 1);
  EXPECT_EQ(info.bitsPerPixel, 24);
  EXPECT_EQ(info.xDpi, c.dpi);
  EXPECT_EQ(info.width, c.width);
  EXPECT_EQ(info.height, c.height);
  for (int32_t y = 0; y < info.height; ++y)
    for (int32_t x = 0; x < info.width; ++x)
      ASSERT_EQ(test::ColourAt(out.image, x, y), c.colour) << "at " << x << "," << y;
}

const test::Rgb kSent{10, 20, 30};
const test::Rgb kBlack{0, 0, 0};

INSTANTIATE_TEST_SUITE_P(
    Scanner, DeviceFrameTest,
    ::testing::Values(
        // 400 dpi is not offered: the nearest resolution the device has is used and stated.
        DeviceCase{"ChannelsInOrder", "frames=rgb", true, 0, kSent, 300, 16, 8},
        DeviceCase{"SixteenBitsByTheirHighByte", "frames=rgb depth=16", true, 0, kSent, 300, 16, 8},
        DeviceCase{"ColourPassesInAnyOrder", "frames=blue,red,green", true, 0, kSent, 300, 16, 8},
        DeviceCase{"OneBitGreyInk", "frames=gray depth=1 gray=255 ppl=13", true, 0, kBlack, 300, 13,
                   8},
        DeviceCase{"LengthKnownAtTheEnd", "lines=-1 rows=5", true, 0, kSent, 300, 16, 5},
        // Nothing to set: the device's own mode, and no resolution stated.
        DeviceCase{"NoOptions", "options=none", true, 0, kSent, 0, 16, 8},
        DeviceCase{"ThirtyTwoBitSamples", "depth=32", false, 1, {}, 0, 0, 0},
        DeviceCase{"LinesShorterThanTheirPixels", "bpl=10", false, 0, {}, 0, 0, 0},
        DeviceCase{"TooWide", "ppl=200000", false, 0, {}, 0, 0, 0},
        DeviceCase{"TooLarge", "ppl=100000 lines=100000", false, 0, {}, 0, 0, 0},
        DeviceCase{"MoreDataThanAnnounced", "extra=1000000", false, 0, {}, 0, 0, 0},
        DeviceCase{"NoLastFrame", "frames=gray last=0", false, 0, {}, 0, 0, 0},
        DeviceCase{"ColourPassRepeated", "frames=red,red,blue", false, 0, {}, 0, 0, 0},
        DeviceCase{"NoRowsAtAll", "lines=-1 rows=0", false, 0, {}, 0, 0, 0}),
    [](const ::testing::TestParamInfo<DeviceCase>& param) {
      return std::string(param.param.name);
    });

}  // namespace
}  // namespace vorla
