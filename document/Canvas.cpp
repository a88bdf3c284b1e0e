// The working canvas: the picture centred on a larger white image, so that every shape is
// surrounded by paper and a rotated picture keeps its corners; and the tilt correction that
// rotates the picture and rebuilds canvas and binarized image.
#include <string>
#include <utility>

#include "core/CanvasLimit.h"
#include "core/Units.h"
#include "document/PictureStages_p.h"
#include "document/UndoStep_p.h"
#include "document/VorlaScanDoc.h"

namespace vorla {

IKImage CVorlaScanDoc::PastePicture(const IKImage& canvas, const IKImage& picture, int32_t cx,
                                    int32_t cy) {
  return IKPasteCentred(canvas, picture, cx, cy);
}

int CVorlaScanDoc::PrepareCanvas(int withMargin) {
  return WithStages(*this, m_refusal,
                    [&](PictureStages& s) { return s.PrepareCanvas(withMargin); });
}

CVorlaScanDoc::OpenStep CVorlaScanDoc::BuildPictureCanvas(int32_t angle, bool autoThreshold) {
  BeginWait();
  const OpenStep step = WithStages(*this, m_refusal, [&](PictureStages& s) {
    return s.BuildPictureCanvas(angle, autoThreshold);
  });
  EndWait();
  return step;
}

bool CVorlaScanDoc::RotationFits(int32_t angle) {
  return WithStages(*this, m_refusal, [&](PictureStages& s) { return s.RotationFits(angle); });
}

int CVorlaScanDoc::RotatePicture(int32_t angle) {
  m_refusal.clear();
  // A rotation whose canvas could not be traced is refused before the rotation is made.
  if (!RotationFits(angle)) return 0;
  UndoStep step(*this);
  BeginWait();
  const int turned =
      WithStages(*this, m_refusal, [&](PictureStages& s) { return s.Rotate(angle); });
  EndWait();
  if (turned == 1 && m_view) {
    UpdateImageInfo();
    m_view->RebuildDisplayImage(0);
    m_view->RefreshAllViews();
    step.Commit();
    return 1;
  }
  ClearAll();
  return 0;
}

}  // namespace vorla
