#include "view/ScaledPicture_p.h"

#include <QPainter>
#include <algorithm>
#include <cstring>
#include <vector>

namespace vorla {

// first = v × 100 ÷ zoom, last = (v + 1) × 100 ÷ zoom, at least one pixel, inside [0, size).
ScaledPicture::Span ScaledPicture::SourceSpan(int32_t v, int32_t zoom, int32_t size) {
  Span s;
  s.first = static_cast<int32_t>(int64_t{v} * 100 / zoom);
  s.last = static_cast<int32_t>((int64_t{v} + 1) * 100 / zoom);
  if (s.last <= s.first) s.last = s.first + 1;
  if (s.first >= size) s.first = size - 1;
  if (s.last > size) s.last = size;
  return s;
}

QImage ScaledPicture::Scale(const IKImage& display, int32_t zoom, const QRect& rect, QRgb ink,
                            QRgb paper) {
  QImage out(rect.size(), QImage::Format_RGB32);
  // Only a one-bit picture is read bit by bit; anything else shows as blank paper.
  if (display.IsNull() || rect.isEmpty() || zoom <= 0 || display.Layout().bitCount != 1) {
    out.fill(paper);
    return out;
  }
  const DibLayout& layout = display.Layout();
  const int32_t w = layout.width, h = layout.height;

  // Column spans once for the whole band; the source columns they reach.
  std::vector<Span> cols(static_cast<size_t>(rect.width()));
  for (int x = 0; x < rect.width(); ++x) cols[size_t(x)] = SourceSpan(rect.left() + x, zoom, w);
  const int32_t c0 = cols.front().first, c1 = cols.back().last;
  const size_t byte0 = size_t(c0) / 8, byte1 = size_t(c1 - 1) / 8 + 1;

  std::vector<uint8_t> paperBits(byte1 - byte0);
  std::vector<int32_t> inkBefore(size_t(c1 - c0) + 1);
  Span previous{-1, -1};
  for (int y = 0; y < rect.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    const Span rows = SourceSpan(rect.top() + y, zoom, h);
    if (rows.first == previous.first && rows.last == previous.last) {
      std::memcpy(line, out.constScanLine(y - 1), size_t(rect.width()) * sizeof(QRgb));
      continue;
    }
    previous = rows;
    // A source pixel stays paper only when it is paper in every covered row (ink is 0).
    std::memcpy(paperBits.data(), display.StoredRow(rows.first) + byte0, paperBits.size());
    for (int32_t r = rows.first + 1; r < rows.last; ++r) {
      const uint8_t* row = display.StoredRow(r) + byte0;
      for (size_t i = 0; i < paperBits.size(); ++i) paperBits[i] &= row[i];
    }
    // inkBefore[i]: ink pixels among source columns c0 .. c0 + i - 1.
    int32_t count = 0;
    for (int32_t c = c0; c < c1; ++c) {
      inkBefore[size_t(c - c0)] = count;
      const uint8_t byte = paperBits[size_t(c) / 8 - byte0];
      count += ((byte >> (7 - (c & 7))) & 1) ^ 1;
    }
    inkBefore[size_t(c1 - c0)] = count;
    for (int x = 0; x < rect.width(); ++x) {
      const Span& s = cols[size_t(x)];
      line[x] = inkBefore[size_t(s.last - c0)] > inkBefore[size_t(s.first - c0)] ? ink : paper;
    }
  }
  return out;
}

void ScaledPicture::Draw(QPainter& painter, const IKImage& display, int32_t zoom, const QRect& need,
                         const QRect& band, QRgb ink, QRgb paper) {
  if (need.isEmpty() || display.IsNull()) return;
  if (m_zoom != zoom || m_source != display.Data() || !m_bandRect.contains(need)) {
    m_bandRect = band.united(need);
    m_band = Scale(display, zoom, m_bandRect, ink, paper);
    m_zoom = zoom;
    m_source = display.Data();
    ++m_builds;
  }
  painter.drawImage(need.topLeft(), m_band, need.translated(-m_bandRect.topLeft()));
}

void ScaledPicture::Clear() {
  m_band = QImage();
  m_bandRect = QRect();
  m_zoom = 0;
  m_source = nullptr;
}

}  // namespace vorla
