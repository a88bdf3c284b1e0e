#pragma once
// What the editing engine needs of its document and view, and nothing more. The document
// implements it; tests implement it with fixed values.

#include <cstdint>

#include "imaging/ImagingKit.h"

namespace vorla {

class IEditorHost {
 public:
  virtual ~IEditorHost() = default;
  // Dots per inch for unit conversions (the document's resolution; may be 0).
  virtual uint16_t EditorResolution() const = 0;
  // Description of the binarized picture; false when there is none.
  virtual bool EditorPictureInfo(IKImageInfo* info) const = 0;
  // Whether an editing view exists, and its zoom percentage.
  virtual bool EditorHasView() const = 0;
  virtual int32_t EditorViewZoom() const = 0;
};

}  // namespace vorla
