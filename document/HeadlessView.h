#pragma once
// The document's view when there is no window: a fixed screen and a zoom it remembers, and
// nothing to repaint. Command-line programs and benchmarks run the document through it.
#include <cstdint>

#include "core/Geometry.h"
#include "document/DocView.h"

namespace vorla {

class HeadlessView final : public IDocView {
 public:
  void ResetView() override {}
  void SetMode(int32_t) override {}
  void SetZoomDirect(int32_t zoom) override { m_zoom = zoom; }
  int32_t GetZoom() const override { return m_zoom; }
  void RebuildDisplayImage(int32_t) override {}
  Rect GetScreenRect() const override { return {0, 0, 1280, 1024}; }
  void ShowZoomInZoomBox(int32_t) override {}
  void RefreshAllViews() override {}
  void SetBackground(int32_t) override {}

 private:
  int32_t m_zoom = 100;
};

}  // namespace vorla
