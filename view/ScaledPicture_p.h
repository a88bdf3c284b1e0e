#pragma once
// The one-bit display copy scaled to the zoom, for a band around what is on screen, so that
// a repaint only copies pixels. Shrinking keeps ink: a screen pixel is ink when any picture
// pixel it covers is ink, so thin lines stay visible at small zooms.

#include <QImage>
#include <QRect>
#include <cstdint>

#include "imaging/ImagingKit.h"

class QPainter;

namespace vorla {

class ScaledPicture {
 public:
  // Picture pixels covered by view pixel v at zoom: [first, last), never past size.
  struct Span {
    int32_t first = 0;
    int32_t last = 0;
  };
  static Span SourceSpan(int32_t v, int32_t zoom, int32_t size);

  // View pixels rect of the picture at zoom, scaled from the display copy (rows stored top
  // row first, bit 0 ink), in the two colours. rect must lie inside the scaled picture.
  static QImage Scale(const IKImage& display, int32_t zoom, const QRect& rect, QRgb ink,
                      QRgb paper);

  // Draws the part of the scaled picture inside need (view pixels; the painter draws in view
  // pixels), making the band again when need leaves it or the zoom or picture changed. band
  // is the area worth keeping around need.
  void Draw(QPainter& painter, const IKImage& display, int32_t zoom, const QRect& need,
            const QRect& band, QRgb ink, QRgb paper);
  // Forget the band (the display copy was replaced or released).
  void Clear();
  // How often the band was made; for tests and benchmarks.
  int Builds() const { return m_builds; }

 private:
  QImage m_band;
  QRect m_bandRect;
  int32_t m_zoom = 0;
  const uint8_t* m_source = nullptr;  // identity of the display copy the band was made from
  int m_builds = 0;
};

}  // namespace vorla
