#include "editor/EditBezier.h"

namespace vorla {

void CEditBezier::LoadPath(const BezierPath& path) {
  m_aEdit.clear();
  m_aBase.clear();
  for (const auto& p : path) {
    const TAG_BezierArrayEx e{p.x, p.y, PointType(p.kind)};
    m_aEdit.push_back(e);
    m_aBase.push_back(e);
  }
}

void CEditBezier::StorePath(BezierPath& path) {
  path.clear();
  m_aBase.clear();
  for (const auto& e : m_aEdit) {
    path.push_back({e.x, e.y, PointType(e.kind)});
    m_aBase.push_back(e);
  }
}

void CEditBezier::Empty() {
  m_aEdit.clear();
  m_aBase.clear();
  m_aHandle.clear();
  m_nCurVertex = -1;
}

void CEditBezier::SetCurVertex(int32_t index, int* deselected) {
  if (deselected) *deselected = (m_nCurVertex != -1 && index == -1) ? 1 : 0;
  m_nCurVertex = index;
  m_aHandle.clear();
}

}  // namespace vorla
