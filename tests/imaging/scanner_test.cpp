// The kit's scanner operations on the tests' own SANE device (and SANE's test backend for
// the device list), in a configuration folder of the test's own: every frame format reaches
// the caller as the same 24-bit picture, the settings record reaches the device, and
// cancels, failures and missing devices end as they should.
#include "imaging/Scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "imaging/ImagingKit.h"
#include "imaging/SaneTestBackend.h"
#include "imaging/image_helpers.h"

namespace vorla {
namespace {

using test::SaneTestBackend;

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

// A session on a backend of the test's choosing, under a watchdog; skips when SANE's test
// backend is missing.
class ScannerTest : public ::testing::Test {
 protected:
  // The test backend: for listing and choosing devices only (see SaneTestBackend.h).
  void Open(bool listTest) {
    m_scanner.reset();
    SaneTestBackend::Get().Configure(listTest);
    m_scanner = IKScanInitialize({"VorlaScan", "QEN CO., LTD.", "Vorla", "VorlaPC"});
    ASSERT_TRUE(m_scanner);
  }
  // The tests' own device, describing and sending what setup asks (see sane/fake_backend.cpp).
  void OpenFake(const std::string& setup) {
    m_scanner.reset();
    SaneTestBackend::Get().ConfigureFake(setup);
    m_scanner = IKScanInitialize({"VorlaScan", "QEN CO., LTD.", "Vorla", "VorlaPC"});
    ASSERT_TRUE(m_scanner);
    std::string name;
    ASSERT_EQ(IKScanList(*m_scanner, &name), 1) << "the tests' own backend did not load";
    ASSERT_EQ(name, "vorlafake:0");
  }
  void SetUp() override { VORLA_SKIP_WITHOUT_SANE_TEST_BACKEND(); }

  test::ScanWatchdog m_watchdog;
  IKScannerHandle m_scanner;
};

// The colour the fake device's ramp pattern has at x, y.
test::Rgb RampColour(int32_t x, int32_t y) {
  const auto sample = [&](int channel) { return uint8_t((37 * x + 11 * y + 85 * channel) & 255); };
  return test::Rgb{sample(0), sample(1), sample(2)};
}

struct FormatCase {
  const char* name;
  const char* setup;               // the device, which follows its options (frames=mode)
  uint16_t recordBits;             // 0: the device's own mode and depth
  std::optional<test::Rgb> solid;  // every pixel this colour; none: the ramp pattern
  int32_t width, height;
};

class FrameFormatTest : public ScannerTest, public ::testing::WithParamInterface<FormatCase> {};

// The scan settings record, field by field: every field the program sets, and zero in every
// byte outside them.
struct RecordField {
  size_t offset;
  char kind;  // 'h' 16-bit, 'w' 32-bit, 'f' float
  double value;
};

TEST(ScanSettingsRecord, EveryFieldAsTheTableHasIt) {
  const IKScanSettings record = FillScanSettingsRecord();
  const RecordField fields[] = {
      {0, 'h', 128},  {2, 'h', 2},    {4, 'f', 0.0},  {8, 'f', 0.0},  {12, 'f', 0.0},
      {16, 'f', 0.0}, {20, 'w', 400}, {24, 'w', 400}, {28, 'f', 1.0}, {32, 'f', 1.0},
      {36, 'h', 24},  {38, 'h', 0},   {40, 'h', 0},   {44, 'f', 2.2}, {48, 'h', 255},
      {50, 'h', 128}, {52, 'h', 0},   {54, 'h', 1},   {56, 'h', 0},   {60, 'w', 0},
      {64, 'h', 1},   {66, 'h', 1},   {68, 'h', 0},   {70, 'h', 1},   {72, 'h', 0},
      {74, 'h', 0},   {78, 'h', 0},   {80, 'h', 0},   {96, 'h', 1},   {98, 'h', 1},
      {100, 'h', 3},  {102, 'h', 0},  {114, 'h', 0}};
  std::array<bool, kScanSettingsSize> covered{};
  for (const RecordField& f : fields) {
    const size_t width = f.kind == 'h' ? 2 : 4;
    uint32_t bits = 0;
    for (size_t i = 0; i < width; ++i) {
      bits |= uint32_t(record[f.offset + i]) << (8 * i);
      covered[f.offset + i] = true;
    }
    if (f.kind == 'f') {
      float stored = 0;
      std::memcpy(&stored, &bits, sizeof stored);
      EXPECT_EQ(stored, float(f.value)) << "offset " << f.offset;
    } else {
      EXPECT_EQ(bits, uint32_t(f.value)) << "offset " << f.offset;
    }
  }
  for (size_t i = 0; i < kScanSettingsSize; ++i) {
    if (!covered[i]) {
      EXPECT_EQ(record[i], 0) << "byte " << i;
    }
  }
}

TEST_P(FrameFormatTest, ArrivesAsOneTwentyFourBitPictureAtTheRequestedResolution) {
  const FormatCase& c = GetParam();
  // The device starts in grey at 50 dpi: the record has to reach it.
  OpenFake(std::string("frames=mode mode=Gray resolutions=50,400 ") + c.setup);
  const ScanOutcome out = Scan(*m_scanner, RecordWithBits(c.recordBits));
  ASSERT_EQ(out.result, 1) << out.why;
  ASSERT_EQ(out.calls, 1);
  ASSERT_FALSE(out.image.IsNull());
  IKImageInfo info;
  ASSERT_EQ(IKGetImageType(out.image, &info), 1);
  EXPECT_EQ(info.bitsPerPixel, 24);
  EXPECT_EQ(info.xDpi, 400);
  EXPECT_EQ(info.yDpi, 400);
  ASSERT_EQ(info.width, c.width);
  ASSERT_EQ(info.height, c.height);

  bool coloured = false;
  for (int32_t y = 0; y < info.height; ++y) {
    for (int32_t x = 0; x < info.width; ++x) {
      const test::Rgb got = test::ColourAt(out.image, x, y);
      ASSERT_EQ(got, c.solid ? *c.solid : RampColour(x, y)) << "at " << x << "," << y;
      coloured = coloured || got.r != got.g || got.g != got.b;
    }
  }
  if (!c.solid) {
    EXPECT_TRUE(coloured) << "the record asks for colour, the device was left in grey";
  }
}

const test::Rgb kWhite{255, 255, 255};
const test::Rgb kBlack{0, 0, 0};

INSTANTIATE_TEST_SUITE_P(
    Scanner, FrameFormatTest,
    ::testing::Values(
        // The record turns the grey default into colour.
        FormatCase{"ColourOnePass", "pattern=ramp ppl=40 lines=30", 24, {}, 40, 30},
        FormatCase{"ColourThreePassRGB", "pattern=ramp passes=RGB ppl=40 lines=30", 24, {}, 40, 30},
        FormatCase{"ColourThreePassGBR", "pattern=ramp passes=GBR ppl=40 lines=30", 24, {}, 40, 30},
        FormatCase{"ColourSixteenBitsWhite", "mode=Color depth=16 r=255 g=255 b=255", 0, kWhite, 16,
                   8},
        FormatCase{"GreyEightBitsBlack", "gray=0", 0, kBlack, 16, 8},
        FormatCase{"GreySixteenBitsWhite", "depth=16 gray=255", 0, kWhite, 16, 8},
        // One-bit grey marks ink with 1 (sent for samples of 128 and more).
        FormatCase{"LineArtBlack", "gray=255 ppl=13", 1, kBlack, 13, 8},
        FormatCase{"LineArtWhite", "gray=0 ppl=13", 1, kWhite, 13, 8},
        // In colour, 1 is full intensity.
        FormatCase{"ColourOneBitWhite", "mode=Color depth=1 r=255 g=255 b=255 ppl=13", 0, kWhite,
                   13, 8},
        // Length unknown until the end of the data.
        FormatCase{"HandScanner", "lines=-1 rows=20 r=0 g=0 b=0", 24, kBlack, 16, 20},
        // Lines padded with unused bytes.
        FormatCase{"PaddedLines", "pattern=ramp ppl=33 bpl=106 lines=20", 24, {}, 33, 20},
        FormatCase{"SmallReads", "pattern=ramp ppl=50 lines=40 chunk=333", 24, {}, 50, 40}),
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
  OpenFake(std::string("status=") + GetParam().status);
  const ScanOutcome out = Scan(*m_scanner);
  EXPECT_EQ(out.result, 0);
  EXPECT_EQ(out.calls, GetParam().calls);
  if (out.calls) {
    EXPECT_TRUE(out.image.IsNull());
    EXPECT_EQ(out.is32Bit, 0);
    EXPECT_NE(out.why.find("reading from the scanner failed"), std::string::npos) << out.why;
  }
}

INSTANTIATE_TEST_SUITE_P(Scanner, ReadFailureTest,
                         ::testing::Values(FailureCase{"IO_ERROR", 1}, FailureCase{"JAMMED", 1},
                                           FailureCase{"NO_DOCS", 1}, FailureCase{"CANCELLED", 0}),
                         [](const ::testing::TestParamInfo<FailureCase>& param) {
                           return std::string(param.param.status);
                         });

// A scan slow enough to be stopped in the middle: small reads with a pause before each.
const char kSlowScan[] = "frames=rgb ppl=100 lines=100 chunk=64 delay=20000";

TEST_F(ScannerTest, CancelFromAnotherThreadEndsTheScanWithoutCallingBack) {
  OpenFake(kSlowScan);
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
  EXPECT_EQ(out.why, "cancelled");

  // The session stays usable: the next scan starts afresh (and is stopped by its progress).
  int later = 0;
  progress.report = [&](int) { return ++later < 3; };
  const ScanOutcome again = Scan(*m_scanner, FillScanSettingsRecord(), progress);
  EXPECT_EQ(again.result, 0);
  EXPECT_EQ(again.calls, 0);
  EXPECT_GE(later, 3);
}

TEST_F(ScannerTest, ProgressRisesToTheEnd) {
  OpenFake("frames=rgb ppl=200 lines=100 chunk=4096");
  std::vector<int> seen;
  IKProgress progress;
  progress.report = [&](int percent) {
    seen.push_back(percent);
    return true;
  };
  ASSERT_EQ(Scan(*m_scanner, FillScanSettingsRecord(), progress).result, 1);
  ASSERT_GT(seen.size(), 10u);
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
  const char* setup;  // see sane/fake_backend.cpp
  bool delivered;
  int is32Bit;                 // when not delivered
  test::Rgb colour;            // every pixel, when delivered
  int32_t dpi, width, height;  // when delivered
};

class DeviceFrameTest : public ScannerTest, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(DeviceFrameTest, TakesWhatItCanAndRefusesTheRest) {
  const DeviceCase& c = GetParam();
  OpenFake(c.setup);
  const ScanOutcome out = Scan(*m_scanner);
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
