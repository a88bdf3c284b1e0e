#pragma once
// What the document asks of its editing view and of the window around it. The document
// holds at most one view; without one it refuses to open pictures, since nobody could show
// them. A headless front end implements this to run the document without a window.

#include <cstdint>

#include "core/Geometry.h"
#include "document/EditMode.h"

namespace vorla {

class IDocView {
 public:
  virtual ~IDocView() = default;

  // Forget gestures and the display image; back to the idle state.
  virtual void ResetView() = 0;
  // The view's edit mode (MODE_EDIT after a new picture or an extraction).
  virtual void SetMode(int32_t mode) = 0;
  // Takes a zoom percentage without going through the zoom box.
  virtual void SetZoomDirect(int32_t zoom) = 0;
  // The zoom the view shows at now, in percent.
  virtual int32_t GetZoom() const = 0;
  // Rebuilds the zoomed display copy of the binarized picture.
  virtual void RebuildDisplayImage(int32_t keepScroll) = 0;
  // The view window's rectangle on the screen, in screen pixels.
  virtual Rect GetScreenRect() const = 0;
  // The main window's zoom box shows this percentage.
  virtual void ShowZoomInZoomBox(int32_t zoom) = 0;
  // Every view of the document repaints.
  virtual void RefreshAllViews() = 0;
  // What the view paints under the symbol data (3 = the picture).
  virtual void SetBackground(int32_t state) = 0;
  // A wait cursor around long steps; the headless view ignores it.
  virtual void BeginWaitCursor() {}
  virtual void EndWaitCursor() {}

  // Background state that shows the picture.
  static constexpr int32_t kBackgroundPicture = 3;
};

}  // namespace vorla
