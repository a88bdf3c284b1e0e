// Settings the document can propose from its picture: the threshold that separates ink
// from paper, and the rotation that levels the lines; and the quarter turns of a picture
// that arrived sideways.
#include <algorithm>

#include "document/PictureStages_p.h"
#include "document/VorlaScanDoc.h"

namespace vorla {

int CVorlaScanDoc::ComputeAutoThreshold() const { return m_hasPicture ? CanvasAutoThreshold() : 0; }

int CVorlaScanDoc::CanvasAutoThreshold() const {
  return PictureStages::AutoThresholdOf(m_canvasImage, m_sourceImage);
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
  return RotatePicture(QuarterTurnAngle(turn));
}

int32_t CVorlaScanDoc::QuarterTurnAngle(QuarterTurn turn) {
  // The rotation turns the picture anticlockwise by its angle; quarter turns are exact.
  return turn == QuarterTurn::kLeft ? 9000 : -9000;
}

IKArea CVorlaScanDoc::GetPictureArea() const {
  return PictureStages::PictureArea(m_canvasImage, m_sourceImage);
}

}  // namespace vorla
