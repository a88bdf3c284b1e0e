#pragma once
// One undoable change as a scope: the snapshot is pushed on entry and the change rolled
// back on exit unless it was committed, so no edit can forget either half.

#include "document/VorlaScanDoc.h"

namespace vorla {

class UndoStep {
 public:
  explicit UndoStep(CVorlaScanDoc& doc) : m_doc(doc) { m_doc.PushUndo(); }
  ~UndoStep() {
    if (!m_committed) m_doc.RollBack();
  }
  UndoStep(const UndoStep&) = delete;
  UndoStep& operator=(const UndoStep&) = delete;

  // The change stands: leaving the scope keeps it.
  void Commit() { m_committed = true; }

 private:
  CVorlaScanDoc& m_doc;
  bool m_committed = false;
};

}  // namespace vorla
