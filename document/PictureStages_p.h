#pragma once
// The stages of the picture pipeline (working canvas, binarization, rotation) on a state of
// their own, so that the same code runs on the document's state in place and on a copy of it
// off the user interface thread. They read and write only the state and the refusal text.

#include <string>
#include <utility>

#include "document/VorlaScanDoc.h"
#include "editor/DocUndo.h"

namespace vorla {

class PictureStages : public DocUndoState {
 public:
  using OpenStep = CVorlaScanDoc::OpenStep;

  // The picture pasted on a white canvas with a margin (withMargin), or a blank canvas of
  // the picture's size; a canvas that cannot be made leaves the previous one.
  int PrepareCanvas(int withMargin);
  // The canvas binarized at the threshold; converted, when given, tells whether a new
  // binarized picture replaced the old one (a failed conversion keeps the old).
  int Binarize(bool* converted);
  // The acquired picture turned by angle (when not 0), pasted on its canvas and binarized;
  // with autoThreshold the threshold is first read from the unturned canvas.
  OpenStep BuildPictureCanvas(int32_t angle, bool autoThreshold);
  // The source turned by angle, its canvas rebuilt and binarized: 1, or 0 with the state
  // left half made (the caller throws it away).
  int Rotate(int32_t angle);
  // Whether the rotated source picture's canvas can be traced; sets the refusal when not.
  bool RotationFits(int32_t angle);

  // The document's resolution for a picture stated at these dots per inch.
  static uint16_t ResolutionFromDpi(int32_t xDpi, int32_t yDpi);
  // Where source lies on canvas, in pixels counted from its top-left.
  static IKArea PictureArea(const IKImage& canvas, const IKImage& source);
  // The threshold that separates ink from paper in the picture's area of canvas; 0 when
  // there is nothing to choose.
  static int AutoThresholdOf(const IKImage& canvas, const IKImage& source);

  std::string m_refusal;
  // When set, the stages stop at the next point where they can (as a failure the caller
  // throws away).
  const CancelFlag* m_cancel = nullptr;

 private:
  bool Cancelled() const { return m_cancel != nullptr && m_cancel->IsSet(); }
  int BuildCanvasWithMargin(const IKImageInfo& src);
  int BuildBlankCanvas(const IKImageInfo& src);
  // The source pasted centred on a white canvas of W x H at depth t; null on failure.
  IKImage PasteOnWhite(int32_t W, int32_t H, int t) const;
};

// Runs stage on state and refusal in place: both are moved into the stages and back, so
// nothing is copied and every picture keeps its sharing as if the stage ran on the state.
template <class Stage>
auto WithStages(DocUndoState& state, std::string& refusal, Stage&& stage) {
  PictureStages stages;
  static_cast<DocUndoState&>(stages) = std::move(state);
  stages.m_refusal = std::move(refusal);
  auto result = std::forward<Stage>(stage)(stages);
  state = std::move(static_cast<DocUndoState&>(stages));
  refusal = std::move(stages.m_refusal);
  return result;
}

}  // namespace vorla
