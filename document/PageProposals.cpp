// Settings the document can propose from its picture: the threshold that separates ink
// from paper, and the rotation that levels the lines; and the quarter turns of a picture
// that arrived sideways.
#include <algorithm>

#include "document/VorlaScanDoc.h"

namespace vorla {

int CVorlaScanDoc::ComputeAutoThreshold() const { return m_hasPicture ? CanvasAutoThreshold() : 0; }

int CVorlaScanDoc::CanvasAutoThreshold() const {
  if (!m_canvasImage || m_canvasImage.Layout().bitCount == 1) return 0;
  const IKArea area = GetPictureArea();
  return IKAutoThreshold(m_canvasImage, &area);
}

int CVorlaScanDoc::EstimateSkew(IKSkewEstimate* estimate) const {
  if (estimate) *estimate = IKSkewEstimate{};
  if (!m_hasPicture || !m_binaryImage) return 0;
  return IKEstimateSkew(m_binaryImage, estimate);
}

int CVorlaScanDoc::AutoStraighten(IKSkewEstimate* estimate) {
  IKSkewEstimate found;
  if (estimate) *estimate = found;
  // The tilt command's rule: a picture and no outlines yet.
  if (!m_hasPicture || !m_binaryImage || HasPath()) return 0;
  const int proposed = EstimateSkew(&found);
  if (estimate) *estimate = found;
  if (proposed != 1) return -1;
  return RotatePicture(found.angle);
}

int CVorlaScanDoc::TurnQuarter(QuarterTurn turn) {
  if (!m_hasPicture || !m_binaryImage || HasPath()) return 0;
  // The rotation turns the picture anticlockwise by its angle; quarter turns are exact.
  return RotatePicture(turn == QuarterTurn::kLeft ? 9000 : -9000);
}

IKArea CVorlaScanDoc::GetPictureArea() const {
  if (!m_canvasImage) return {};
  const DibLayout& c = m_canvasImage.Layout();
  const IKArea whole{0, 0, c.width, c.height};
  if (!m_sourceImage) return whole;
  const DibLayout& s = m_sourceImage.Layout();
  // A canvas without margin is a blank page of the picture's size.
  if (s.width == c.width && s.height == c.height) return whole;
  // As the paste placed it: centred, a 4-bit picture from the next whole byte, rows counted
  // from the bottom.
  const int32_t left = c.width / 2 - s.width / 2;
  const int32_t startX = c.bitCount == 4 ? 2 * ((left * 4 + 7) / 8) : left;
  const int32_t bottomRow = c.height / 2 - s.height / 2;
  IKArea area{startX, c.height - bottomRow - s.height, startX + s.width, c.height - bottomRow};
  area.left = std::max(area.left, 0);
  area.top = std::max(area.top, 0);
  area.right = std::min(area.right, c.width);
  area.bottom = std::min(area.bottom, c.height);
  return area;
}

}  // namespace vorla
