#include "editor/DocUndo.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <utility>

namespace vorla {

CDocUndo::~CDocUndo() { RemoveAllUndoData(); }

void CDocUndo::AddUndoData(IUndoSubject& doc) {
  Push(doc);
  // A new change: what was undone before it cannot be redone after it.
  m_redoAside = std::move(m_redo);
  m_redo.clear();
}

void CDocUndo::AddUndoDataForRedo(IUndoSubject& doc) { Push(doc); }

void CDocUndo::Push(IUndoSubject& doc) {
  ForgetDropped();
  for (Tag_UnDoData& older : m_records) PackIfAlone(older);
  try {
    m_records.push_back(Snapshot(doc.UndoableState(), false));
  } catch (const std::bad_alloc&) {
    return;  // the change goes ahead without a step to undo it
  }
  if (m_records.size() > kMaxRecords) {
    m_dropped = std::move(m_records.front());
    m_records.erase(m_records.begin());
  }
}

Tag_UnDoData CDocUndo::Snapshot(const DocUndoState& live, bool withPictures) {
  Tag_UnDoData record;
  record.state = live;
  // Pictures only matter before symbol data exists: after that, no undoable step
  // changes them.
  if (!withPictures && !live.m_path.empty()) {
    record.state.m_sourceImage.Reset();
    record.state.m_canvasImage.Reset();
    record.state.m_binaryImage.Reset();
  }
  return record;
}

void CDocUndo::RestoreUndoData(IUndoSubject& doc) { Restore(m_records, doc); }

void CDocUndo::AddRedoData(IUndoSubject& doc) {
  for (Tag_UnDoData& older : m_redo) PackIfAlone(older);
  try {
    // Always with the pictures: the undo that follows may put back older ones, and redo
    // must bring these back whatever the history's own records carried.
    m_redo.push_back(Snapshot(doc.UndoableState(), true));
  } catch (const std::bad_alloc&) {
    return;  // the undo goes ahead; it just cannot be redone
  }
  if (m_redo.size() > kMaxRecords) {
    DropRecord(m_redo.front());
    m_redo.erase(m_redo.begin());
  }
}

void CDocUndo::RestoreRedoData(IUndoSubject& doc) { Restore(m_redo, doc); }

void CDocUndo::Restore(std::vector<Tag_UnDoData>& records, IUndoSubject& doc) {
  if (records.empty()) return;
  DocUndoState& live = doc.UndoableState();
  Tag_UnDoData& record = records.back();
  record.state.m_binaryImage = TakeBinary(record);
  BezierPath path = std::move(live.m_path);
  path.insert(path.end(), record.state.m_path.begin(), record.state.m_path.end());
  live = std::move(record.state);
  live.m_path = std::move(path);
  records.pop_back();
}

void CDocUndo::RemoveAllUndoData() {
  DropAll(m_records);
  DropAll(m_redo);
  ForgetDropped();
}

void CDocUndo::ReinstateDropped() {
  if (!m_redoAside.empty()) {
    DropAll(m_redo);
    m_redo = std::move(m_redoAside);
    m_redoAside.clear();
  }
  if (!m_dropped || m_records.size() >= kMaxRecords) return;
  m_records.insert(m_records.begin(), std::move(*m_dropped));
  m_dropped.reset();
}

void CDocUndo::DropAll(std::vector<Tag_UnDoData>& records) {
  for (Tag_UnDoData& record : records) DropRecord(record);
  records.clear();
}

void CDocUndo::ForgetDropped() {
  if (m_dropped) {
    DropRecord(*m_dropped);
    m_dropped.reset();
  }
  DropAll(m_redoAside);
}

void CDocUndo::DropRecord(Tag_UnDoData& record) {
  IKFreeMemory(record.state.m_sourceImage);
  IKFreeMemory(record.state.m_canvasImage);
  IKFreeMemory(record.state.m_binaryImage);
  record.packedBinary.clear();
  record.packedBinary.shrink_to_fit();
  BezierPath().swap(record.state.m_path);
}

void CDocUndo::PackIfAlone(Tag_UnDoData& record) {
  const IKImage& binary = record.state.m_binaryImage;
  // Shared with the document (or a canvas) it costs nothing; only a picture the document
  // has since replaced is worth packing, and a record is tried once.
  if (!binary || record.packTried || binary.ShareCount() != 1 || binary.Layout().bitCount != 1)
    return;
  record.packTried = true;
  std::vector<uint8_t> packed;
  try {
    packed = PackRuns(binary.Data(), binary.Size());
  } catch (const std::bad_alloc&) {
    return;  // no room to pack: the picture stays as it is
  }
  // Not worth it unless the packed form is well below the picture.
  if (packed.size() * 2 > binary.Size()) return;
  packed.shrink_to_fit();
  record.packedXDpi = binary.XDpi();
  record.packedYDpi = binary.YDpi();
  record.packedBinary = std::move(packed);
  record.state.m_binaryImage.Reset();
}

IKImage CDocUndo::TakeBinary(Tag_UnDoData& record) {
  if (record.packedBinary.empty()) return std::move(record.state.m_binaryImage);
  std::vector<uint8_t> bytes;
  if (!UnpackRuns(record.packedBinary, &bytes)) return {};
  IKImage image = IKImage::FromDib(std::move(bytes));
  if (image && (image.XDpi() != record.packedXDpi || image.YDpi() != record.packedYDpi))
    IKSetDpi(image, record.packedXDpi, record.packedYDpi);
  record.packedBinary.clear();
  return image;
}

std::vector<uint8_t> PackRuns(const uint8_t* data, size_t size) {
  std::vector<uint8_t> out;
  out.reserve(size / 8 + 16);
  size_t i = 0;
  size_t literalStart = 0;
  auto flushLiterals = [&](size_t end) {
    while (literalStart < end) {
      const size_t n = std::min<size_t>(128, end - literalStart);
      out.push_back(static_cast<uint8_t>(n - 1));
      out.insert(out.end(), data + literalStart, data + literalStart + n);
      literalStart += n;
    }
  };
  while (i < size) {
    size_t run = 1;
    while (i + run < size && run < 129 && data[i + run] == data[i]) ++run;
    if (run >= 2) {
      flushLiterals(i);
      out.push_back(static_cast<uint8_t>(run + 126));
      out.push_back(data[i]);
      i += run;
      literalStart = i;
    } else {
      ++i;
    }
  }
  flushLiterals(size);
  return out;
}

bool UnpackRuns(const std::vector<uint8_t>& packed, std::vector<uint8_t>* bytes) {
  bytes->clear();
  try {
    size_t i = 0;
    while (i < packed.size()) {
      const uint8_t c = packed[i++];
      if (c < 128) {
        const size_t n = size_t(c) + 1;
        if (packed.size() - i < n) return false;
        bytes->insert(bytes->end(), packed.begin() + std::ptrdiff_t(i),
                      packed.begin() + std::ptrdiff_t(i + n));
        i += n;
      } else {
        if (i >= packed.size()) return false;
        bytes->insert(bytes->end(), size_t(c) - 126, packed[i++]);
      }
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace vorla
