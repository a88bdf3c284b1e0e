#pragma once
// The program's single document: the picture in its three stages (as acquired, on the white
// working canvas, binarized), the symbol path and record, the editing engine and the undo
// history. Every change the user can undo goes through here. Nothing here shows a message;
// results are 1 done, 0 failed or nothing done, -1 none.

#include <cstdint>
#include <string>
#include <vector>

#include "core/Geometry.h"
#include "core/Path.h"
#include "core/SymbolRecord.h"
#include "document/DocView.h"
#include "editor/DocUndo.h"
#include "editor/DrawingSurface.h"
#include "editor/EditBezier.h"
#include "editor/EditorHost.h"
#include "imaging/ImagingKit.h"

namespace vorla {

class CVorlaScanDoc : public IEditorHost, public IUndoSubject {
 public:
  CVorlaScanDoc();
  CVorlaScanDoc(const CVorlaScanDoc&) = delete;
  CVorlaScanDoc& operator=(const CVorlaScanDoc&) = delete;
  ~CVorlaScanDoc() override;

  // Framework-style document operations.
  void Serialize() {}  // symbol data never goes through an archive
  bool IsModified() const { return m_bModified; }
  void SetModifiedFlag(bool modified = true) { m_bModified = modified; }
  int OnNewDocument();
  const std::string& GetTitle() const { return m_strTitle; }
  void SetTitle(const std::string& title) { m_strTitle = title; }

  // The one view, or null. The document does not own it.
  void SetView(IDocView* view) { m_view = view; }
  IDocView* GetView() const { return m_view; }

  // Picture pipeline.
  int AcquireImage(const IKImage& image);
  int PrepareCanvas(int withMargin);
  int Binarize();
  int SetThreshold(uint8_t threshold);
  int RotatePicture(int32_t angle);
  void UpdateImageInfo();
  int SourceNeedsThreshold() const;
  bool HasBinaryImage() const { return !m_binaryImage.IsNull(); }
  Point GetImageExtent(int toScreen, int32_t zoom) const;
  int32_t ChooseFitZoom(const Rect& screen) const;
  void FreeImages();
  void SnapshotImages();
  void FreeSnapshotImages();
  void RestoreSnapshotImages();

  // A copy of canvas with picture pasted centred on (cx, cy) pixels, or null.
  static IKImage PastePicture(const IKImage& canvas, const IKImage& picture, int32_t cx,
                              int32_t cy);

  // Opening and loading.
  int OpenPicture(const IKImage& image, const std::string& title);
  int OpenScannedPicture(const IKImage& image, const std::string& title);
  int LoadSymbolRecord(SymbolRecord record, const char* title);
  int MakeCanvasForSymbol(const std::string& title);
  int MakeBlankCanvas();
  void ClearPaths();
  void ClearAll();

  // Symbol data.
  int ExtractOutlines();
  void BuildSymbolRecord();
  int CopyPathToSymbolRecord();
  bool HasPath() const { return !m_path.empty(); }
  int32_t HitTestPathPoint(int32_t x, int32_t y, int32_t zoom) const;

  // Editing engine access: forwards that let the view query and draw the engine's state.
  void LoadPathIntoEditor();
  void StorePathFromEditor();
  int IsCurVertexAnchor() const { return m_editor.IsCurVertexAnchor(); }
  int SelectLoopsInRect(const Rect& rect) { return m_editor.SelectLoopsInRect(rect); }
  int ClearLoopSelection() { return m_editor.ClearLoopSelection(); }
  int IsPathChanged() const { return m_editor.IsPathChanged(m_path); }
  int IsPointSelected(int32_t index) const { return m_editor.IsPointSelected(index); }
  int MakeMoveRegion() { return m_editor.MakeMoveRegion(); }
  // The selected loops at the erase offset in white, then at the draw offset in black;
  // either offset may be null.
  void DrawSelectedLoops(DrawingSurface& surface, const Point* erase, const Point* draw) const;
  // Bounding rectangle of the selected loops: scaled by the zoom alone, or with the flag
  // converted from units to pixels at the document's resolution and the zoom.
  Rect GetPathBounds(int toScreen, int32_t zoom) const;

  // Undoable edits: each pushes a snapshot, runs the engine operation, and stores the
  // engine's path on success or pops the snapshot again on failure.
  int AddCircle(int32_t left, int32_t top, int32_t right, int32_t bottom);
  int MoveSelectedLoops(int32_t dx, int32_t dy);
  int AddVertex();
  int DeleteCurVertex();
  int ToggleLineCurve();
  // hit, when given, receives what the segment hit test found.
  int AddVertexAtPoint(int32_t x, int32_t y, int32_t diameter, SegmentHit* hit = nullptr);
  int DeleteSelectedLoops();
  int AddPolygonLoop(const std::vector<Point>& points);

  // Undo.
  void PushUndo() { m_undo.AddUndoData(*this); }
  bool CanUndo() const { return m_undo.CanUndo(); }
  int Undo();

  // Flags.
  bool IsImageModified() const { return m_imageModified != 0; }
  bool IsSymbolModified() const { return m_symbolModified != 0; }
  void ClearImageModified() { m_imageModified = 0; }
  void ClearSymbolModified() { m_symbolModified = 0; }

  // Read access for callers and tests.
  uint8_t GetThreshold() const { return m_threshold; }
  uint16_t GetResolution() const { return m_resolution; }
  bool IsRotated() const { return m_rotated != 0; }
  const BezierPath& GetPath() const { return m_path; }
  const SymbolRecord& GetSymbol() const { return m_symbol; }
  CEditBezier& GetEditor() { return m_editor; }
  const CEditBezier& GetEditor() const { return m_editor; }
  const CDocUndo& GetUndo() const { return m_undo; }
  const IKImage& GetSourceImage() const { return m_sourceImage; }
  const IKImage& GetCanvasImage() const { return m_canvasImage; }
  const IKImage& GetBinaryImage() const { return m_binaryImage; }
  Point GetOrigin() const { return {m_originX, m_originY}; }
  bool HasPicture() const { return m_hasPicture != 0; }
  int32_t GetImageWidth() const { return m_imageWidth; }
  int32_t GetImageHeight() const { return m_imageHeight; }

  // IEditorHost
  uint16_t EditorResolution() const override { return m_resolution; }
  bool EditorPictureInfo(IKImageInfo* info) const override;
  bool EditorHasView() const override { return m_view != nullptr; }
  int32_t EditorViewZoom() const override { return m_view ? m_view->GetZoom() : 100; }

  // IUndoSubject
  UndoFields UndoState() override;

 private:
  void ReleaseSymbolBuffers();
  // After a new canvas: reset the view, fit the zoom, title, sizes, repaint.
  void ShowNewCanvas(const std::string& title);
  void BeginWait() const;
  void EndWait() const;

  uint8_t m_threshold = 128;
  uint16_t m_resolution = 400;
  int32_t m_rotated = 0;
  BezierPath m_path;
  SymbolRecord m_symbol;
  CEditBezier m_editor;
  CDocUndo m_undo;
  IKImage m_sourceImage;
  IKImage m_canvasImage;
  IKImage m_binaryImage;
  int32_t m_imageModified = 0;
  int32_t m_symbolModified = 0;
  int32_t m_originX = 0;
  int32_t m_originY = 0;
  int32_t m_hasPicture = 0;
  int32_t m_imageWidth = 0;
  int32_t m_imageHeight = 0;
  IKImage m_savedBinaryImage;
  IKImage m_savedCanvasImage;
  IKImage m_savedSourceImage;

  bool m_bModified = false;
  std::string m_strTitle;
  IDocView* m_view = nullptr;
};

}  // namespace vorla
