#pragma once
// The editing engine: a working copy of the symbol path, the committed copy it was loaded
// from, the current vertex and its related points.

#include <cstdint>
#include <vector>

#include "core/Path.h"
#include "editor/EditorHost.h"

namespace vorla {

class CEditBezier {
 public:
  CEditBezier() = default;

  // The document and view this engine reads resolution, picture size and zoom from.
  void SetHost(const IEditorHost* host) { m_host = host; }

  // Both arrays refilled from path with the type byte only; current vertex untouched.
  void LoadPath(const BezierPath& path);
  // path and m_aBase refilled from m_aEdit (path with the type byte only).
  void StorePath(BezierPath& path);
  // Empties both arrays and the handle list; no current vertex.
  void Empty();

  int32_t GetCurVertex() const { return m_nCurVertex; }
  void SetCurVertex(int32_t index, int* deselected = nullptr);

  const std::vector<TAG_BezierArrayEx>& Edit() const { return m_aEdit; }
  const std::vector<TAG_BezierArrayEx>& Base() const { return m_aBase; }
  const std::vector<int32_t>& Handles() const { return m_aHandle; }

 private:
  const IEditorHost* m_host = nullptr;
  std::vector<TAG_BezierArrayEx> m_aEdit;
  std::vector<TAG_BezierArrayEx> m_aBase;
  std::vector<int32_t> m_aHandle;
  int32_t m_nCurVertex = -1;
};

}  // namespace vorla
