#pragma once
// The undo history: up to five full snapshots of the document's editable state, oldest
// first. A snapshot carries the pictures only while the document has no path, so once
// symbol data exists a step costs the path and a few numbers. Picture copies are shared
// image handles, so even a snapshot with pictures costs no pixel copy until one side changes.
//
// Beside it the redo list: each undo keeps the state it leaves (at most five), a new change
// empties the list, and a change that fails and is rolled back finds it as it was.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/Path.h"
#include "imaging/ImagingKit.h"

namespace vorla {

// Run-length packing of bytes: a control byte c < 128 is followed by c + 1 literal bytes,
// c >= 128 by one byte repeated c - 126 times (2 to 129).
std::vector<uint8_t> PackRuns(const uint8_t* data, size_t size);
// The bytes back; false when the stream is cut short or malformed.
bool UnpackRuns(const std::vector<uint8_t>& packed, std::vector<uint8_t>* bytes);

// The document's state that an undo step saves and puts back, as one plain value. The
// document holds its fields in this struct, so a step is a copy of it and no list of the
// fields is kept anywhere else.
struct DocUndoState {
  uint8_t m_threshold = 128;
  IKImage m_sourceImage;
  IKImage m_canvasImage;
  IKImage m_binaryImage;
  uint16_t m_resolution = 400;
  int32_t m_rotated = 0;
  BezierPath m_path;
  int32_t m_imageModified = 0;
  int32_t m_symbolModified = 0;
  int32_t m_originX = 0;
  int32_t m_originY = 0;
};

// One snapshot. Its pictures are kept only while the state had no path: once symbol data
// exists no undoable step changes them. Its binarized picture is shared with the document;
// once the document has replaced its own (each threshold step does), the snapshot holds it
// run-length packed in packedBinary and rebuilds it on restore: a page of text packs to a
// small part of its size, and five of them unpacked would cost more than a tenth of what an
// open colour page holds.
struct Tag_UnDoData {
  DocUndoState state;
  std::vector<uint8_t> packedBinary;
  int32_t packedXDpi = 0;
  int32_t packedYDpi = 0;
  bool packTried = false;
};

// What the history saves from and restores into. The history lives below the document, so
// the document hands it its state rather than itself.
class IUndoSubject {
 public:
  virtual ~IUndoSubject() = default;
  virtual DocUndoState& UndoableState() = 0;
};

class CDocUndo {
 public:
  static constexpr size_t kMaxRecords = 5;

  CDocUndo() = default;
  CDocUndo(const CDocUndo&) = delete;
  CDocUndo& operator=(const CDocUndo&) = delete;
  virtual ~CDocUndo();

  // Appends a snapshot of doc and drops the oldest beyond five. When memory runs out the
  // snapshot is abandoned and the history stays as it was. A new change: the redo list is
  // emptied (held aside until the change is committed by the next push, or rolled back).
  void AddUndoData(IUndoSubject& doc);
  // The same snapshot for a redo, which must not empty the redo list it is working from.
  void AddUndoDataForRedo(IUndoSubject& doc);
  // Moves the newest snapshot into doc (every field replaced, images handed over, null
  // ones included; the path appended to doc's path) and removes it. Nothing happens on an
  // empty history.
  void RestoreUndoData(IUndoSubject& doc);
  bool CanUndo() const { return !m_records.empty(); }
  // Drops every snapshot, oldest first.
  void RemoveAllUndoData();
  // Puts back the oldest snapshot that the last AddUndoData pushed out of a full history,
  // and the redo list that push emptied. A change that fails pops its own snapshot again and
  // calls this, so that both lists are what they were before the attempt.
  void ReinstateDropped();

  // Keeps doc's state, pictures always included, as the newest redo record before an undo
  // replaces it; the oldest goes beyond five. Out of memory, nothing is kept.
  void AddRedoData(IUndoSubject& doc);
  // Moves the newest redo record into doc, as RestoreUndoData does; nothing on an empty list.
  void RestoreRedoData(IUndoSubject& doc);
  bool CanRedo() const { return !m_redo.empty(); }
  size_t GetRedoSize() const { return m_redo.size(); }
  const Tag_UnDoData& GetRedoRecord(size_t index) const { return m_redo[index]; }

  size_t GetSize() const { return m_records.size(); }
  const Tag_UnDoData& GetRecord(size_t index) const { return m_records[index]; }

 private:
  static void DropRecord(Tag_UnDoData& record);
  // Packs the record's binarized picture when the record is its only holder and packing
  // saves at least half.
  static void PackIfAlone(Tag_UnDoData& record);
  // The record's binarized picture as an image again (null when it cannot be rebuilt).
  static IKImage TakeBinary(Tag_UnDoData& record);
  // A snapshot of doc, its pictures left out when withPictures is false and doc has a path.
  static Tag_UnDoData Snapshot(const DocUndoState& live, bool withPictures);
  // Appends a snapshot of doc to the history without touching the redo list.
  void Push(IUndoSubject& doc);
  // Moves the newest record of records into doc and removes it.
  static void Restore(std::vector<Tag_UnDoData>& records, IUndoSubject& doc);
  static void DropAll(std::vector<Tag_UnDoData>& records);
  void ForgetDropped();

  std::vector<Tag_UnDoData> m_records;
  // What the last AddUndoData pushed out, held until the next push or a full reset.
  std::optional<Tag_UnDoData> m_dropped;
  // Newest last, like the history.
  std::vector<Tag_UnDoData> m_redo;
  // The redo list the last AddUndoData emptied, held like m_dropped.
  std::vector<Tag_UnDoData> m_redoAside;
};

}  // namespace vorla
