#include "editor/DocUndo.h"

#include <new>
#include <utility>

namespace vorla {

CDocUndo::~CDocUndo() { RemoveAllUndoData(); }

void CDocUndo::AddUndoData(IUndoSubject& doc) {
  const UndoFields f = doc.UndoState();
  ForgetDropped();
  try {
    Tag_UnDoData record;
    // Pictures only matter before symbol data exists: after that, no undoable step
    // changes them.
    if (f.path.empty()) {
      record.sourceImage = IKCopyImage(f.sourceImage);
      record.canvasImage = IKCopyImage(f.canvasImage);
      record.binaryImage = IKCopyImage(f.binaryImage);
    }
    record.path = std::make_unique<BezierPath>(f.path);
    record.threshold = f.threshold;
    record.resolution = f.resolution;
    record.rotated = f.rotated;
    record.imageModified = f.imageModified;
    record.symbolModified = f.symbolModified;
    record.originX = f.originX;
    record.originY = f.originY;
    m_records.push_back(std::move(record));
  } catch (const std::bad_alloc&) {
    return;  // the change goes ahead without a step to undo it
  }
  if (m_records.size() > kMaxRecords) {
    m_dropped = std::move(m_records.front());
    m_records.erase(m_records.begin());
  }
}

void CDocUndo::RestoreUndoData(IUndoSubject& doc) {
  if (m_records.empty()) return;
  const UndoFields f = doc.UndoState();
  Tag_UnDoData& record = m_records.back();
  f.sourceImage = std::move(record.sourceImage);
  f.canvasImage = std::move(record.canvasImage);
  f.binaryImage = std::move(record.binaryImage);
  if (record.path) f.path.insert(f.path.end(), record.path->begin(), record.path->end());
  f.rotated = record.rotated;
  f.imageModified = record.imageModified;
  f.symbolModified = record.symbolModified;
  f.resolution = record.resolution;
  f.threshold = record.threshold;
  f.originX = record.originX;
  f.originY = record.originY;
  record.path.reset();
  m_records.pop_back();
}

void CDocUndo::RemoveAllUndoData() {
  for (Tag_UnDoData& record : m_records) DropRecord(record);
  m_records.clear();
  ForgetDropped();
}

void CDocUndo::ReinstateDropped() {
  if (!m_dropped || m_records.size() >= kMaxRecords) return;
  m_records.insert(m_records.begin(), std::move(*m_dropped));
  m_dropped.reset();
}

void CDocUndo::ForgetDropped() {
  if (!m_dropped) return;
  DropRecord(*m_dropped);
  m_dropped.reset();
}

void CDocUndo::DropRecord(Tag_UnDoData& record) {
  IKFreeMemory(record.sourceImage);
  IKFreeMemory(record.canvasImage);
  IKFreeMemory(record.binaryImage);
  record.path.reset();
}

}  // namespace vorla
