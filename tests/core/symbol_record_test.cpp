#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/SymbolRecord.h"

namespace vorla {
namespace {

int32_t ReadInt32(const uint8_t* at) {
  return static_cast<int32_t>(uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 |
                              uint32_t{at[3]} << 24);
}

std::string TextAt(const std::vector<uint8_t>& bytes, size_t offset) {
  return std::string(reinterpret_cast<const char*>(&bytes[offset]));
}

// A closed square with one Bezier side; coordinates in document units.
BezierPath Square(int32_t x0, int32_t y0, int32_t size) {
  return {{x0, y0, PT_MOVETO},
          {x0 + size, y0, PT_LINETO},
          {x0 + size, y0 + size / 3, PT_BEZIERTO},
          {x0 + size, y0 + 2 * size / 3, PT_BEZIERTO},
          {x0 + size, y0 + size, PT_BEZIERTO},
          {x0, y0 + size, PT_LINETO | PT_CLOSEFIGURE}};
}

SymbolRecord RecordOf(const BezierPath& path) {
  SymbolRecord r;
  BuildRecordFromPath(path, r);
  return r;
}

// A record of n points forming one polygon loop, with a recognisable header.
SymbolRecord Polygon(size_t n) {
  BezierPath path;
  for (size_t i = 0; i < n; ++i)
    path.push_back({static_cast<int32_t>(i), static_cast<int32_t>(2 * i), PT_LINETO});
  if (n > 0) path.front().kind = PT_MOVETO;
  if (n > 1) path.back().kind = PT_LINETO | PT_CLOSEFIGURE;
  return MakeOutgoingRecord(RecordOf(path));
}

TEST(SymbolHeaderCodec, FieldsSitAtTheirOffsetsLittleEndian) {
  SymbolHeader h;
  std::strcpy(h.name, "Name");
  std::strcpy(h.version, "V1");
  h.width = 0x01020304;
  h.height = -2;
  for (size_t i = 0; i < sizeof h.reserved; ++i) h.reserved[i] = static_cast<uint8_t>(i + 1);

  const auto bytes = EncodeSymbolHeader(h);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[0])), "Name");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[64])), "V1");
  EXPECT_EQ(bytes[80], 0x04);
  EXPECT_EQ(bytes[81], 0x03);
  EXPECT_EQ(bytes[82], 0x02);
  EXPECT_EQ(bytes[83], 0x01);
  EXPECT_EQ(ReadInt32(&bytes[84]), -2);
  EXPECT_EQ(bytes[84], 0xFE);
  EXPECT_EQ(bytes[88], 1);
  EXPECT_EQ(bytes[255], 168);

  const SymbolHeader back = DecodeSymbolHeader(bytes.data());
  EXPECT_EQ(std::memcmp(&back, &h, sizeof h), 0);
}

TEST(SymbolHeaderCodec, BytesAfterTheNulPassThrough) {
  // Bytes behind the terminator belong to whoever wrote them; the codec keeps them.
  std::array<uint8_t, 256> bytes{};
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  bytes[3] = 0;
  EXPECT_EQ(EncodeSymbolHeader(DecodeSymbolHeader(bytes.data())), bytes);
  EXPECT_EQ(FieldText(DecodeSymbolHeader(bytes.data()).name).size(), 3u);
}

TEST(BuildRecordFromPath, SetsCreatorAndCopiesTypeBytes) {
  SymbolRecord r;
  r.header.reserved[5] = 9;
  r.points = {{1, 1}};
  BezierPath path = Square(10, 20, 30);
  path[1].kind |= PT_SELECTED;  // an engine mark must not reach the record
  BuildRecordFromPath(path, r);

  EXPECT_EQ(FieldText(r.header.name), "Vorla Trelmond");
  EXPECT_EQ(FieldText(r.header.version), "Ver.0.00");
  for (uint8_t b : r.header.reserved) EXPECT_EQ(b, 0);
  ASSERT_EQ(r.count, 6);
  ASSERT_EQ(r.points.size(), 6u);
  ASSERT_EQ(r.kinds.size(), 6u);
  EXPECT_EQ(r.kinds[1], PT_LINETO);
  EXPECT_EQ(r.kinds[4], PT_BEZIERTO);
  EXPECT_EQ(r.kinds[5], PT_LINETO | PT_CLOSEFIGURE);
  EXPECT_EQ(r.points[2], (Point{40, 30}));
}

TEST(BuildRecordFromPath, WidthAndHeightFollowTheSumRule) {
  struct Case {
    const char* name;
    BezierPath path;
    int32_t width, height;
  };
  const Case cases[] = {
      {"empty", {}, 0, 0},
      // All positive: the minimum counts too, so the size is min + max, not the span.
      {"positive", {{10, 20, PT_MOVETO}, {110, 220, PT_LINETO | PT_CLOSEFIGURE}}, 120, 240},
      {"straddlesZero", {{-5, -7, PT_MOVETO}, {15, 3, PT_LINETO | PT_CLOSEFIGURE}}, 20, 10},
      // All negative: max(max, 0) is 0 and the size is |min|.
      {"negative", {{-30, -40, PT_MOVETO}, {-10, -20, PT_LINETO | PT_CLOSEFIGURE}}, 30, 40},
      {"singlePoint", {{4, 9, PT_MOVETO}}, 8, 18},
      // |INT32_MIN| does not fit: the size saturates instead of wrapping.
      {"extreme",
       {{std::numeric_limits<int32_t>::min(), 0, 6}, {5, 0, PT_LINETO | PT_CLOSEFIGURE}},
       std::numeric_limits<int32_t>::max(),
       0},
  };
  for (const auto& c : cases) {
    const SymbolRecord r = RecordOf(c.path);
    EXPECT_EQ(r.header.width, c.width) << c.name;
    EXPECT_EQ(r.header.height, c.height) << c.name;
  }
}

TEST(CopyPathToRecord, ReplacesPointsAndKeepsTheHeader) {
  SymbolRecord r = RecordOf(Square(0, 0, 90));
  r.header.reserved[0] = 0xAB;
  r.header.width = 777;
  BezierPath path = {{1, 2, PT_MOVETO | PT_SELECTED},
                     {3, 4, PT_LINETO | PT_CLOSEFIGURE | PT_ANCHORMARK}};
  CopyPathToRecord(path, r);
  EXPECT_EQ(r.count, 2);
  EXPECT_EQ(r.points, (std::vector<Point>{{1, 2}, {3, 4}}));
  EXPECT_EQ(r.kinds, (std::vector<uint8_t>{6, 3}));
  EXPECT_EQ(r.header.width, 777);
  EXPECT_EQ(r.header.reserved[0], 0xAB);

  CopyPathToRecord({}, r);
  EXPECT_EQ(r.count, 0);
  EXPECT_TRUE(r.points.empty());
  EXPECT_TRUE(r.kinds.empty());
}

TEST(MakeOutgoingRecord, PointBoxInclusiveAndPointsMadeRelative) {
  SymbolRecord symbol = RecordOf({{10, 20, PT_MOVETO},
                                  {110, 20, PT_LINETO},
                                  {110, 220, PT_LINETO},
                                  {10, 220, PT_LINETO | PT_CLOSEFIGURE}});
  symbol.header.reserved[167] = 0x5A;
  const SymbolRecord out = MakeOutgoingRecord(symbol);
  EXPECT_EQ(out.header.width, 101);
  EXPECT_EQ(out.header.height, 201);
  EXPECT_EQ(out.points.front(), (Point{0, 0}));
  EXPECT_EQ(out.points[2], (Point{100, 200}));
  EXPECT_EQ(out.kinds, symbol.kinds);
  EXPECT_EQ(out.count, 4);
  // Everything else in the header is the symbol's.
  EXPECT_EQ(FieldText(out.header.name), "Vorla Trelmond");
  EXPECT_EQ(out.header.reserved[167], 0x5A);
  // The source record is not moved.
  EXPECT_EQ(symbol.points.front(), (Point{10, 20}));
}

TEST(MakeOutgoingRecord, ControlPointsCountForTheBox) {
  // The Bezier bulges out to x = 200 through its control points only.
  const BezierPath path = {{0, 0, PT_MOVETO},      {50, 0, PT_LINETO},
                           {200, 10, PT_BEZIERTO}, {200, 40, PT_BEZIERTO},
                           {50, 50, PT_BEZIERTO},  {0, 50, PT_LINETO | PT_CLOSEFIGURE}};
  const SymbolRecord out = MakeOutgoingRecord(RecordOf(path));
  EXPECT_EQ(out.header.width, 201);
  EXPECT_EQ(out.header.height, 51);
}

TEST(MakeOutgoingRecord, NegativeCoordinatesShiftToZero) {
  const SymbolRecord out =
      MakeOutgoingRecord(RecordOf({{-50, -8, PT_MOVETO}, {-20, 12, PT_LINETO | PT_CLOSEFIGURE}}));
  EXPECT_EQ(out.points, (std::vector<Point>{{0, 0}, {30, 20}}));
  EXPECT_EQ(out.header.width, 31);
  EXPECT_EQ(out.header.height, 21);
}

TEST(MakeOutgoingRecord, EmptyPathGivesTheMinusOneRectangle) {
  const SymbolRecord out = MakeOutgoingRecord(RecordOf({}));
  EXPECT_EQ(out.count, 0);
  EXPECT_EQ(out.header.width, 1);
  EXPECT_EQ(out.header.height, 1);
}

TEST(MakeOutgoingRecord, IsStableOnAnOutgoingRecord) {
  const SymbolRecord once = MakeOutgoingRecord(RecordOf(Square(-7, 33, 60)));
  const SymbolRecord twice = MakeOutgoingRecord(once);
  EXPECT_EQ(twice.points, once.points);
  EXPECT_EQ(twice.header.width, once.header.width);
  EXPECT_EQ(twice.header.height, once.header.height);
}

TEST(MakeOutgoingRecord, SpanBeyondInt32Saturates) {
  SymbolRecord r = RecordOf(
      {{std::numeric_limits<int32_t>::min(), 0, 6}, {std::numeric_limits<int32_t>::max(), 0, 3}});
  const SymbolRecord out = MakeOutgoingRecord(r);
  EXPECT_EQ(out.header.width, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(out.points[0].x, 0);
  EXPECT_EQ(out.points[1].x, std::numeric_limits<int32_t>::max());
}

// Only the points that the count and both buffers hold are listed; the header line states
// the count as the record has it.
TEST(PointListText, HeaderLineThenOnePointPerLine) {
  SymbolRecord out = MakeOutgoingRecord(
      RecordOf({{5, 6, PT_MOVETO}, {-3, 12, PT_LINETO}, {70, 8, PT_LINETO | PT_CLOSEFIGURE}}));
  EXPECT_EQ(PointListText(out), "# 74 7 3\n8 0 6\n0 6 2\n73 2 3\n");
  out.count = 5;
  EXPECT_EQ(PointListText(out), "# 74 7 5\n8 0 6\n0 6 2\n73 2 3\n");
  out.count = 2;
  out.kinds.resize(1);
  EXPECT_EQ(PointListText(out), "# 74 7 2\n8 0 6\n");
  out.count = -4;
  EXPECT_EQ(PointListText(out), "# 74 7 -4\n");
}

TEST(ExchangeBlock, SizeFollowsThePointCount) {
  struct Case {
    size_t n, size;
  };
  const Case cases[] = {{0, 65572}, {1, 65572}, {7252, 65572}, {7253, 65573}, {8000, 72296}};
  for (const auto& c : cases) {
    EXPECT_EQ(ExchangeBlockSize(c.n), c.size) << c.n;
    EXPECT_EQ(BuildExchangeBlock(Polygon(c.n)).size(), c.size) << c.n;
  }
}

TEST(ExchangeBlock, LayoutOfEnvelopeHeaderAndPoints) {
  SymbolRecord out = MakeOutgoingRecord(
      RecordOf({{5, 6, PT_MOVETO}, {-3, 0x12345, PT_LINETO}, {70, 8, PT_LINETO | PT_CLOSEFIGURE}}));
  out.header.reserved[0] = 0x77;
  const auto block = BuildExchangeBlock(out);
  ASSERT_EQ(block.size(), 65572u);
  EXPECT_EQ(TextAt(block, 0), "Vorla Trelmond");
  EXPECT_EQ(TextAt(block, 16), "Ver.0.00");
  for (size_t i = 14; i < 16; ++i) EXPECT_EQ(block[i], 0) << i;
  EXPECT_EQ(ReadInt32(&block[32]), 0);
  const auto header = EncodeSymbolHeader(out.header);
  EXPECT_TRUE(std::equal(header.begin(), header.end(), block.begin() + 36));
  EXPECT_EQ(ReadInt32(&block[36 + 80]), 74);  // width
  EXPECT_EQ(block[36 + 88], 0x77);
  EXPECT_EQ(ReadInt32(&block[292]), 3);
  // Point 1 at 296 + 9: x, y, type byte.
  EXPECT_EQ(ReadInt32(&block[305]), 0);
  EXPECT_EQ(ReadInt32(&block[309]), 0x12345 - 6);
  EXPECT_EQ(block[313], PT_LINETO);
  EXPECT_EQ(block[296 + 2 * 9 + 8], PT_LINETO | PT_CLOSEFIGURE);
  // The tail after the last point is zero.
  for (size_t i = 296 + 27; i < block.size(); ++i) ASSERT_EQ(block[i], 0) << i;
}

TEST(ExchangeBlock, LastPointOfAFullBlockEndsAt65564) {
  const auto block = BuildExchangeBlock(Polygon(7252));
  ASSERT_EQ(block.size(), 65572u);
  EXPECT_EQ(ReadInt32(&block[65564 - 9]), 7251);
  EXPECT_EQ(ReadInt32(&block[65564 - 5]), 2 * 7251);
  EXPECT_EQ(block[65563], PT_LINETO | PT_CLOSEFIGURE);
  for (size_t i = 65564; i < block.size(); ++i) EXPECT_EQ(block[i], 0);
}

TEST(ExchangeBlock, EmptyPathBlockCarriesTheOneByOneSize) {
  const auto block = BuildExchangeBlock(MakeOutgoingRecord(RecordOf({})));
  ASSERT_EQ(block.size(), 65572u);
  EXPECT_EQ(ReadInt32(&block[292]), 0);
  EXPECT_EQ(ReadInt32(&block[36 + 80]), 1);
  EXPECT_EQ(ReadInt32(&block[36 + 84]), 1);
}

TEST(ExchangeBlock, RecordWhoseBuffersDoNotMatchItsCountIsNotBuilt) {
  SymbolRecord r = Polygon(4);
  r.count = 5;
  EXPECT_TRUE(BuildExchangeBlock(r).empty());
  r.count = -1;
  EXPECT_TRUE(BuildExchangeBlock(r).empty());
}

TEST(ExchangeBlock, AcceptedBlockDecodesToTheRecordSent) {
  SymbolRecord sent = Polygon(7252);
  sent.header.reserved[100] = 0xC3;
  const auto block = BuildExchangeBlock(sent);
  SymbolRecord got;
  ASSERT_EQ(AcceptExchangeBlock(block.data(), block.size(), &got), 1);
  EXPECT_EQ(got.count, 7252);
  EXPECT_EQ(got.points, sent.points);
  EXPECT_EQ(got.kinds, sent.kinds);
  EXPECT_EQ(EncodeSymbolHeader(got.header), EncodeSymbolHeader(sent.header));
  EXPECT_EQ(AcceptExchangeBlock(block.data(), block.size(), nullptr), 1);
}

// Each case damages a good block; the receiver must refuse it and leave its record alone.
struct BlockCase {
  const char* name;
  void (*damage)(std::vector<uint8_t>&);
  int accepted;
};

class ExchangeBlockAcceptance : public ::testing::TestWithParam<BlockCase> {};

void PutText(std::vector<uint8_t>& b, size_t at, const char* text, size_t field = 16) {
  std::memset(&b[at], 0, field);
  std::memcpy(&b[at], text, std::strlen(text));
}

void PutInt(std::vector<uint8_t>& b, size_t at, uint32_t n) {
  for (size_t k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(n >> (8 * k));
}

void PutCount(std::vector<uint8_t>& b, uint32_t n) { PutInt(b, 292, n); }

TEST_P(ExchangeBlockAcceptance, Table) {
  const auto& c = GetParam();
  auto block = BuildExchangeBlock(Polygon(3));
  c.damage(block);
  SymbolRecord got;
  got.count = 99;
  EXPECT_EQ(AcceptExchangeBlock(block.data(), block.size(), &got), c.accepted);
  if (!c.accepted) {
    EXPECT_EQ(got.count, 99) << "a refused block must not touch the record";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExchangeBlockAcceptance,
    ::testing::Values(
        BlockCase{"Intact", [](std::vector<uint8_t>&) {}, 1},
        BlockCase{"UpperCaseName", [](auto& b) { PutText(b, 0, "VORLA TRELMOND"); }, 1},
        BlockCase{"LowerCaseBoth",
                  [](auto& b) { PutText(b, 0, "vorla trelmond"), PutText(b, 16, "ver.0.00"); }, 1},
        // Bytes after the terminator carry no meaning.
        BlockCase{"JunkAfterNul", [](auto& b) { b[15] = 'x', b[30] = 'y'; }, 1},
        BlockCase{"ShortSize", [](auto& b) { b.resize(65571); }, 0},
        BlockCase{"LongSize", [](auto& b) { b.resize(65573); }, 0},
        BlockCase{"OtherName", [](auto& b) { PutText(b, 0, "Vorla Trelmonc"); }, 0},
        BlockCase{"NamePrefixOnly", [](auto& b) { PutText(b, 0, "Vorla"); }, 0},
        BlockCase{"NameLonger", [](auto& b) { PutText(b, 0, "Vorla Trelmond2"); }, 0},
        BlockCase{"NameWithoutNul", [](auto& b) { PutText(b, 0, "Vorla TrelmondXY"); }, 0},
        BlockCase{"OtherVersion", [](auto& b) { PutText(b, 16, "Ver.0.01"); }, 0},
        // A letter-case fold must not be a generic bit flip: '.' is not '\x0e'.
        BlockCase{"VersionPunctuationFolded", [](auto& b) { b[19] = '\x0e'; }, 0},
        BlockCase{"FullCount", [](auto& b) { PutCount(b, 7252); }, 1},
        // Counts the block cannot hold would read past its end.
        BlockCase{"CountOneTooMany", [](auto& b) { PutCount(b, 7253); }, 0},
        BlockCase{"CountNegative", [](auto& b) { PutCount(b, 0xFFFFFFFFu); }, 0},
        BlockCase{"CountHuge", [](auto& b) { PutCount(b, 0x7FFFFFFFu); }, 0},
        // The size and coordinates go into canvas arithmetic: they must be an outgoing
        // record's, whose points lie inside its box.
        BlockCase{"WidthLargestInt", [](auto& b) { PutInt(b, 36 + 80, 0x7FFFFFFFu); }, 0},
        BlockCase{"HeightNegative", [](auto& b) { PutInt(b, 36 + 84, 0xFFFFFFFFu); }, 0},
        BlockCase{"WidthAtTheLimit", [](auto& b) { PutInt(b, 36 + 80, 1u << 26); }, 1},
        BlockCase{"WidthPastTheLimit", [](auto& b) { PutInt(b, 36 + 80, (1u << 26) + 1); }, 0},
        BlockCase{"PointPastTheWidth", [](auto& b) { PutInt(b, 296 + 9, 3); }, 0},
        BlockCase{"PointOnTheLastColumn", [](auto& b) { PutInt(b, 296 + 9, 2); }, 1},
        BlockCase{"PointNegative", [](auto& b) { PutInt(b, 296 + 4, 0xFFFFFFFFu); }, 0},
        BlockCase{"PointLargestInt", [](auto& b) { PutInt(b, 296 + 18 + 4, 0x7FFFFFFFu); }, 0}),
    [](const ::testing::TestParamInfo<BlockCase>& p) { return std::string(p.param.name); });

TEST(ExchangeBlock, NullDataIsRefused) {
  SymbolRecord got;
  EXPECT_EQ(AcceptExchangeBlock(nullptr, 65572, &got), 0);
}

TEST(ExchangeBlock, BlockOfMoreThan7252PointsIsRefusedByOurReceiver) {
  const auto block = BuildExchangeBlock(Polygon(7253));
  EXPECT_EQ(AcceptExchangeBlock(block.data(), block.size(), nullptr), 0);
}

// The drawing writers read the record through PathOf: buffers of different lengths give the
// shorter one, and kinds pass as they are, checked or not.
TEST(PathOfRecord, TakesThePointsTheBothBuffersHave) {
  struct Case {
    const char* name;
    std::vector<Point> points;
    std::vector<uint8_t> kinds;
    BezierPath expected;
  };
  const Case cases[] = {
      {"Equal",
       {{1, 2}, {3, 4}, {5, 6}},
       {PT_MOVETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE},
       {{1, 2, PT_MOVETO}, {3, 4, PT_LINETO}, {5, 6, PT_LINETO | PT_CLOSEFIGURE}}},
      {"MorePoints", {{1, 2}, {3, 4}, {5, 6}}, {PT_MOVETO}, {{1, 2, PT_MOVETO}}},
      {"MoreKinds", {{1, 2}}, {PT_MOVETO, PT_LINETO}, {{1, 2, PT_MOVETO}}},
      {"KindsAsTheyAre", {{7, 8}}, {0xFF}, {{7, 8, 0xFF}}},
      {"Empty", {}, {}, {}},
  };
  for (const Case& c : cases) {
    SymbolRecord record;
    record.points = c.points;
    record.kinds = c.kinds;
    EXPECT_EQ(PathOf(record), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace vorla
