#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/SymbolFile.h"

namespace vorla {
namespace {

using Bytes = std::vector<uint8_t>;

uint32_t U32(const Bytes& b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
         uint32_t{b[at + 3]} << 24;
}

void PutU32(Bytes& b, size_t at, uint32_t v) {
  for (size_t k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

// Recomputes the checksum after a deliberate change, so that the check behind it is reached.
void Reseal(Bytes& b) { PutU32(b, b.size() - 4, Crc32(b.data(), b.size() - 4)); }

// Offset of point i's fields in a file.
size_t PointAt(size_t i) { return kSymbolFilePointsOffset + kSymbolFilePointSize * i; }

// Two loops: a square with a Bezier side, and a triangle inside it.
SymbolRecord Sample() {
  const BezierPath path = {
      {100, 100, PT_MOVETO},   {400, 100, PT_LINETO},   {450, 200, PT_BEZIERTO},
      {450, 300, PT_BEZIERTO}, {400, 400, PT_BEZIERTO}, {100, 400, PT_LINETO | PT_CLOSEFIGURE},
      {200, 200, PT_MOVETO},   {300, 200, PT_LINETO},   {250, 300, PT_LINETO | PT_CLOSEFIGURE}};
  SymbolRecord r;
  BuildRecordFromPath(path, r);
  r.header.reserved[0] = 0x11;
  r.header.reserved[167] = 0xEE;
  r.header.name[40] = 'z';  // behind the terminator: passed through untouched
  return MakeOutgoingRecord(r);
}

Bytes Encoded(const SymbolRecord& r) {
  Bytes b;
  std::string why;
  EXPECT_EQ(EncodeSymbolFile(r, &b, &why), 1) << why;
  return b;
}

void ExpectSameRecord(const SymbolRecord& a, const SymbolRecord& b) {
  EXPECT_EQ(EncodeSymbolHeader(a.header), EncodeSymbolHeader(b.header));
  EXPECT_EQ(a.count, b.count);
  EXPECT_EQ(a.points, b.points);
  EXPECT_EQ(a.kinds, b.kinds);
}

TEST(Crc32, StandardCheckValue) {
  const char* text = "123456789";
  EXPECT_EQ(Crc32(reinterpret_cast<const uint8_t*>(text), 9), 0xCBF43926u);
  EXPECT_EQ(Crc32(nullptr, 0), 0u);
}

TEST(SymbolFile, LayoutOfTheBytes) {
  const SymbolRecord r = Sample();
  const Bytes b = Encoded(r);
  ASSERT_EQ(b.size(), 276u + 9u * 9u);
  EXPECT_EQ(SymbolFileSize(9), b.size());
  EXPECT_TRUE(std::equal(kSymbolFileSignature.begin(), kSymbolFileSignature.end(), b.begin()));
  EXPECT_EQ(b[0], 0x89);
  EXPECT_EQ(U32(b, 8), 1u);
  EXPECT_EQ(U32(b, 12), 9u);
  const auto header = EncodeSymbolHeader(r.header);
  EXPECT_TRUE(std::equal(header.begin(), header.end(), b.begin() + 16));
  EXPECT_EQ(U32(b, 16 + 80), 351u);  // width: 100..450 inclusive
  // Point 1 is (300, 0), a line.
  EXPECT_EQ(U32(b, 281), 300u);
  EXPECT_EQ(U32(b, 285), 0u);
  EXPECT_EQ(b[289], PT_LINETO);
  EXPECT_EQ(U32(b, b.size() - 4), Crc32(b.data(), b.size() - 4));
}

TEST(SymbolFile, RoundTrips) {
  SymbolRecord empty;
  BuildRecordFromPath({}, empty);
  // A long single loop, with coordinates that need every byte of the field.
  BezierPath big;
  for (int32_t i = 0; i < 20000; ++i) big.push_back({i * 3000, (i % 7) * 1000, PT_LINETO});
  big.front().kind = PT_MOVETO;
  big.back().kind = PT_LINETO | PT_CLOSEFIGURE;
  SymbolRecord large;
  BuildRecordFromPath(big, large);

  for (const SymbolRecord& r : {Sample(), MakeOutgoingRecord(empty), MakeOutgoingRecord(large)}) {
    const Bytes b = Encoded(r);
    SymbolRecord back;
    std::string why;
    ASSERT_EQ(DecodeSymbolFile(b, &back, &why), 1) << why;
    ExpectSameRecord(back, r);
    // Encoding what was read gives the same bytes.
    EXPECT_EQ(Encoded(back), b);
  }
}

TEST(SymbolFile, EncoderRefusesWhatTheDecoderWouldRefuse) {
  struct Case {
    const char* name;
    std::function<void(SymbolRecord&)> change;
    const char* reason;
  };
  const Case cases[] = {
      {"countAboveBuffers", [](SymbolRecord& r) { r.count += 1; }, "does not match"},
      {"kindsShort", [](SymbolRecord& r) { r.kinds.pop_back(); }, "does not match"},
      {"negativeCount", [](SymbolRecord& r) { r.count = -1; }, "point count"},
      {"openLoop", [](SymbolRecord& r) { r.kinds.back() = PT_LINETO; }, "not well formed"},
      // A record whose points were never made relative to their box.
      {"notOutgoing", [](SymbolRecord& r) { r.points[3].x += r.header.width; }, "outside"},
      {"nameFull", [](SymbolRecord& r) { std::memset(r.header.name, 'n', 64); }, "creator name"},
  };
  for (const auto& c : cases) {
    SymbolRecord r = Sample();
    c.change(r);
    Bytes b{1, 2, 3};
    std::string why;
    EXPECT_EQ(EncodeSymbolFile(r, &b, &why), 0) << c.name;
    EXPECT_TRUE(b.empty()) << c.name;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
  }
}

// Each case damages a good file; decoding must refuse it with a reason naming the fault and
// leave the caller's record alone.
struct CorruptCase {
  const char* name;
  void (*damage)(Bytes&);
  const char* reason;
};

class CorruptSymbolFile : public ::testing::TestWithParam<CorruptCase> {};

TEST_P(CorruptSymbolFile, IsRefusedWithAReason) {
  const auto& c = GetParam();
  Bytes b = Encoded(Sample());
  c.damage(b);
  SymbolRecord record;
  record.count = 42;
  std::string why;
  EXPECT_EQ(DecodeSymbolFile(b.data(), b.size(), &record, &why), 0);
  EXPECT_NE(why.find(c.reason), std::string::npos) << "reason given: " << why;
  EXPECT_EQ(record.count, 42);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CorruptSymbolFile,
    ::testing::Values(
        CorruptCase{"Empty", [](Bytes& b) { b.clear(); }, "empty"},
        CorruptCase{"BadMagic", [](Bytes& b) { b[1] = 'X'; }, "signature"},
        CorruptCase{"OtherFileType",
                    [](Bytes& b) {
                      b.assign({'G', 'I', 'F', '8', '9'});
                    },
                    "signature"},
        // A transfer that turned CR LF into LF.
        CorruptCase{"LineEndingsRewritten", [](Bytes& b) { b.erase(b.begin() + 5); }, "signature"},
        CorruptCase{"TruncatedInSignature", [](Bytes& b) { b.resize(4); }, "truncated"},
        CorruptCase{"TruncatedInHeader", [](Bytes& b) { b.resize(100); }, "truncated"},
        CorruptCase{"TruncatedInPoints", [](Bytes& b) { b.resize(b.size() - 13); }, "truncated"},
        CorruptCase{"ChecksumCut", [](Bytes& b) { b.resize(b.size() - 1); }, "truncated"},
        CorruptCase{"VersionZero", [](Bytes& b) { PutU32(b, 8, 0); }, "version 0"},
        CorruptCase{"VersionTwo", [](Bytes& b) { PutU32(b, 8, 2); }, "version 2"},
        CorruptCase{"CountOneMore", [](Bytes& b) { PutU32(b, 12, 10); }, "truncated"},
        CorruptCase{"CountOneLess", [](Bytes& b) { PutU32(b, 12, 8); }, "does not match"},
        CorruptCase{"TrailingByte", [](Bytes& b) { b.push_back(0); }, "does not match"},
        CorruptCase{"CountHuge", [](Bytes& b) { PutU32(b, 12, 0xFFFFFFFFu); }, "exceeds"},
        CorruptCase{"PointByteFlipped", [](Bytes& b) { b[PointAt(2)] ^= 0x04; }, "checksum"},
        CorruptCase{"HeaderByteFlipped", [](Bytes& b) { b[16 + 120] ^= 0x80; }, "checksum"},
        CorruptCase{"ChecksumFlipped", [](Bytes& b) { b.back() ^= 0x01; }, "checksum"},
        CorruptCase{"TypeByteZero", [](Bytes& b) { b[PointAt(1) + 8] = 0, Reseal(b); },
                    "point 1: type byte 0"},
        CorruptCase{"TypeByteSeven", [](Bytes& b) { b[PointAt(7) + 8] = 7, Reseal(b); },
                    "point 7: type byte 7"},
        CorruptCase{"TypeByteWithSelectionBit",
                    [](Bytes& b) { b[PointAt(1) + 8] = 0x82, Reseal(b); }, "type byte 130"},
        CorruptCase{"LoopWithoutStart", [](Bytes& b) { b[PointAt(0) + 8] = 2, Reseal(b); },
                    "not well formed"},
        CorruptCase{"LoopNotClosed", [](Bytes& b) { b[PointAt(5) + 8] = 2, Reseal(b); },
                    "not well formed"},
        CorruptCase{"BezierSplit", [](Bytes& b) { b[PointAt(3) + 8] = 2, Reseal(b); },
                    "not well formed"},
        CorruptCase{"CloseInsideBezier", [](Bytes& b) { b[PointAt(3) + 8] = 5, Reseal(b); },
                    "not well formed"},
        CorruptCase{"MoveWithoutSegment", [](Bytes& b) { b[PointAt(7) + 8] = 6, Reseal(b); },
                    "not well formed"},
        CorruptCase{"NameUnterminated", [](Bytes& b) { std::memset(&b[16], 'A', 64), Reseal(b); },
                    "creator name"},
        CorruptCase{"VersionUnterminated",
                    [](Bytes& b) { std::memset(&b[16 + 64], 'V', 16), Reseal(b); }, "version text"},
        CorruptCase{"NegativeWidth", [](Bytes& b) { PutU32(b, 16 + 80, 0xFFFFFFF0u), Reseal(b); },
                    "symbol size"},
        CorruptCase{"HugeHeight", [](Bytes& b) { PutU32(b, 16 + 84, 0x7FFFFFFFu), Reseal(b); },
                    "symbol size"},
        CorruptCase{"EmptySymbolOfAHugeBox",
                    [](Bytes& b) {
                      b = Encoded(MakeOutgoingRecord(SymbolRecord{}));
                      PutU32(b, 16 + 80, 82000), PutU32(b, 16 + 84, 82000), Reseal(b);
                    },
                    "a symbol without points is 1 x 1 units, not 82000 x 82000"},
        CorruptCase{"EmptySymbolOfNoSize",
                    [](Bytes& b) {
                      b = Encoded(MakeOutgoingRecord(SymbolRecord{}));
                      PutU32(b, 16 + 80, 0), PutU32(b, 16 + 84, 0), Reseal(b);
                    },
                    "without points is 1 x 1"},
        CorruptCase{"PointBeyondWidth", [](Bytes& b) { PutU32(b, PointAt(2), 351), Reseal(b); },
                    "point 2 (351, 100) lies outside"},
        CorruptCase{"NegativeCoordinate",
                    [](Bytes& b) { PutU32(b, PointAt(4) + 4, 0xFFFFFFFFu), Reseal(b); },
                    "point 4"}),
    [](const ::testing::TestParamInfo<CorruptCase>& p) { return std::string(p.param.name); });

TEST(SymbolFile, NullDataIsRefused) {
  SymbolRecord r;
  std::string why;
  EXPECT_EQ(DecodeSymbolFile(nullptr, 300, &r, &why), 0);
  EXPECT_FALSE(why.empty());
}

TEST(SymbolFile, LargestPointIndexStillInsideTheBox) {
  // The outgoing box is inclusive: the far corner is width - 1, height - 1, and is accepted.
  SymbolRecord r = Sample();
  Bytes b = Encoded(r);
  PutU32(b, PointAt(2), static_cast<uint32_t>(r.header.width - 1));
  PutU32(b, PointAt(2) + 4, static_cast<uint32_t>(r.header.height - 1));
  Reseal(b);
  SymbolRecord back;
  std::string why;
  EXPECT_EQ(DecodeSymbolFile(b, &back, &why), 1) << why;
}

}  // namespace
}  // namespace vorla
