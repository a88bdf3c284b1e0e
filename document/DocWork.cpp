// The document's long operations in three steps: begun on the user interface thread, run
// anywhere on what was taken, finished on the user interface thread. The operations run at
// once (OpenPicture, ExtractOutlines) go through the same stages, so both give the same
// document.
#include <utility>

#include "core/OutlineExtraction.h"
#include "core/Units.h"
#include "document/PictureStages_p.h"
#include "document/VorlaScanDoc.h"

namespace vorla {

namespace {

bool IsSet(const CancelFlag* cancel) { return cancel != nullptr && cancel->IsSet(); }

}  // namespace

// ---------------------------------------------------------------------------------------
// Begin: what each work reads, taken from the document

CVorlaScanDoc::PictureWork CVorlaScanDoc::BeginOpenPicture(const IKImage& image,
                                                           const std::string& title,
                                                           const PictureSetup& setup) const {
  PictureWork work;
  work.kind = PictureWork::Kind::kOpen;
  work.state = OpeningState(image, setup.threshold.value_or(m_threshold), m_resolution);
  work.setup = setup;
  work.title = title;
  work.revision = m_revision;
  return work;
}

CVorlaScanDoc::PictureWork CVorlaScanDoc::BeginSetThreshold(uint8_t threshold) const {
  PictureWork work;
  work.kind = PictureWork::Kind::kThreshold;
  work.state = static_cast<const DocUndoState&>(*this);
  work.state.m_threshold = threshold;
  work.revision = m_revision;
  return work;
}

CVorlaScanDoc::PictureWork CVorlaScanDoc::BeginRotatePicture(int32_t angle) const {
  PictureWork work;
  work.kind = PictureWork::Kind::kRotation;
  work.state = static_cast<const DocUndoState&>(*this);
  work.angle = angle;
  work.revision = m_revision;
  return work;
}

CVorlaScanDoc::PictureWork CVorlaScanDoc::BeginTurnQuarter(QuarterTurn turn) const {
  PictureWork work = BeginRotatePicture(QuarterTurnAngle(turn));
  // Refused as TurnQuarter refuses it: the run then has nothing to turn.
  if (!m_hasPicture || !m_binaryImage || HasPath()) work.state = DocUndoState{};
  return work;
}

CVorlaScanDoc::PictureWork CVorlaScanDoc::BeginExtractOutlines() const {
  PictureWork work;
  work.kind = PictureWork::Kind::kExtraction;
  // The tracing reads the binarized picture and the resolution only.
  work.state.m_binaryImage = m_binaryImage;
  work.state.m_resolution = m_resolution;
  work.traceMode = m_traceMode;
  work.despeckle = m_despeckle;
  work.revision = m_revision;
  return work;
}

void CVorlaScanDoc::SetOpeningPicture(PictureWork& work, const IKImage& image) {
  work.state.m_sourceImage = IKCopyImage(image);
}

DocUndoState CVorlaScanDoc::OpeningState(const IKImage& image, uint8_t threshold,
                                         uint16_t resolution) {
  DocUndoState state;
  state.m_threshold = threshold;
  state.m_resolution = resolution;
  state.m_sourceImage = IKCopyImage(image);
  return state;
}

// ---------------------------------------------------------------------------------------
// Run: on the work's own state only

void CVorlaScanDoc::RunPictureWork(PictureWork& work, const CancelFlag* cancel) {
  work.result = 0;
  if (IsSet(cancel)) {
    work.cancelled = true;
    return;
  }
  const auto stages = [&](auto&& stage) {
    return WithStages(work.state, work.refusal, [&](PictureStages& s) {
      s.m_cancel = cancel;
      return stage(s);
    });
  };
  switch (work.kind) {
    case PictureWork::Kind::kOpen:
      work.failedAt = OpenStep::kCanvas;
      if (work.state.m_sourceImage && work.setup.colourOnDemand) {
        IKImage grey = IKGreyStandIn(work.state.m_sourceImage);
        if (grey) work.state.m_sourceImage = std::move(grey);
      }
      if (work.state.m_sourceImage) {
        work.failedAt = stages([&](PictureStages& s) {
          return s.BuildPictureCanvas(work.setup.angle, work.setup.autoThreshold);
        });
      }
      work.result = work.failedAt == OpenStep::kDone ? 1 : 0;
      break;
    case PictureWork::Kind::kThreshold:
      work.result = stages([](PictureStages& s) {
        bool converted = false;
        return s.Binarize(&converted) == 1 && converted ? 1 : 0;
      });
      break;
    case PictureWork::Kind::kRotation:
      if (!work.state.m_sourceImage) break;
      work.result = stages(
          [&](PictureStages& s) { return s.RotationFits(work.angle) ? s.Rotate(work.angle) : 0; });
      break;
    case PictureWork::Kind::kExtraction:
      work.result = TraceToPath(work.state.m_binaryImage, work.traceMode, work.despeckle,
                                work.state.m_resolution, work.state.m_path);
      break;
  }
  // Whatever was made after the cancel is thrown away.
  if (IsSet(cancel)) work.cancelled = true;
}

int CVorlaScanDoc::TraceToPath(const IKImage& binary, TraceMode mode, int32_t despeckle,
                               uint16_t resolution, BezierPath& path) {
  path.clear();
  // The faithful tracer sees the picture's own width (the row padding is no part of it); the
  // extraction walks whole row words.
  const MonoBitmapRef raster = IKMonoView(binary, mode != TraceMode::kFaithful);
  if (raster.topRow == nullptr) return 0;
  if (mode == TraceMode::kFaithful) {
    // It writes document units itself, with no frame loop to drop.
    FaithfulOptions options;
    options.despeckle = despeckle;
    options.resolution = resolution;
    return TraceFaithful(raster, options, path) == 1 ? 1 : 0;
  }
  if (BitmapToOutlines(raster, path) != 1) return 0;
  // With the white margin around the picture, the first loop is the frame of the paper.
  RemoveFrameLoop(path);
  PathPixelsToUnits(path, resolution);
  return 1;
}

// ---------------------------------------------------------------------------------------
// Finish: the result put in, on the user interface thread

int CVorlaScanDoc::FinishPictureWork(PictureWork&& work) {
  if (work.cancelled || work.revision != m_revision) return -1;
  switch (work.kind) {
    case PictureWork::Kind::kOpen: {
      const uint8_t threshold = m_threshold;
      const uint16_t resolution = m_resolution;
      ClearOpening();
      return ApplyOpening(std::move(work), threshold, resolution, nullptr);
    }
    case PictureWork::Kind::kThreshold:
      if (work.result != 1) return 0;
      PushUndo();
      UndoableState() = std::move(work.state);
      return 1;
    case PictureWork::Kind::kRotation:
      m_refusal = std::move(work.refusal);
      if (work.result != 1 || !m_view) return 0;
      PushUndo();
      UndoableState() = std::move(work.state);
      UpdateImageInfo();
      m_view->RebuildDisplayImage(0);
      m_view->RefreshAllViews();
      return 1;
    case PictureWork::Kind::kExtraction:
      if (work.result != 1) return 0;
      PushUndo();
      TakeExtractedPath(std::move(work.state.m_path));
      return 1;
  }
  return 0;
}

void CVorlaScanDoc::ClearOpening() {
  m_refusal.clear();
  ClearAll();
  m_undo.RemoveAllUndoData();
  m_hasPicture = 0;
  m_imageWidth = m_imageHeight = 0;
  m_originX = m_originY = 0;
}

int CVorlaScanDoc::ApplyOpening(PictureWork&& work, uint8_t threshold, uint16_t resolution,
                                OpenStep* failedAt) {
  if (failedAt) *failedAt = OpenStep::kCanvas;
  // A picture nobody can see is not worth its canvas.
  if (!m_view) {
    m_symbol = SymbolRecord{};
    return 0;
  }
  m_refusal = std::move(work.refusal);
  if (failedAt) *failedAt = work.failedAt;
  if (work.result != 1) {
    m_threshold = threshold;
    m_resolution = resolution;
    ClearAll();
    // Nor does the canvas begun, or the symbol record of what was open.
    m_originX = m_originY = 0;
    m_symbol = SymbolRecord{};
    m_view->ResetView();
    m_view->RefreshAllViews();
    return 0;
  }
  UndoableState() = std::move(work.state);
  ShowNewCanvas(work.title);
  m_hasPicture = 1;
  m_symbolModified = 0;
  m_view->SetBackground(IDocView::kBackgroundPicture);
  return 1;
}

void CVorlaScanDoc::TakeExtractedPath(BezierPath path) {
  ReleaseSymbolBuffers();
  ClearPaths();
  m_path = std::move(path);
  BuildRecordFromPath(m_path, m_symbol);
  if (m_view) {
    m_view->SetMode(MODE_EDIT);
    m_view->RefreshAllViews();
  }
  m_symbolModified = 1;
}

// ---------------------------------------------------------------------------------------
// The fidelity measure

int CVorlaScanDoc::MeasureFidelityOf(const IKImage& binary, const BezierPath& path, TraceMode mode,
                                     int32_t despeckle, uint16_t resolution,
                                     FidelityReport& report) {
  report = {};
  const MonoBitmapRef raster = IKMonoView(binary, false);
  if (raster.topRow == nullptr || resolution == 0) return 0;
  FidelityOptions options;
  options.unitsPerPixel = static_cast<double>(kUnitsPerInch) / resolution;
  // The extraction's points are the centres of the paper pixels beside the ink; the
  // faithful tracer's are pixel corners.
  options.shift = mode == TraceMode::kFaithful ? 0.0 : 0.5;
  options.despeckle = despeckle;
  options.resolution = resolution;
  return MeasureFidelity(raster, path, options, report);
}

CVorlaScanDoc::FidelityWork CVorlaScanDoc::BeginMeasureFidelity() const {
  return {m_binaryImage, m_path, m_traceMode, m_despeckle, m_resolution};
}

int CVorlaScanDoc::RunFidelityWork(const FidelityWork& work, FidelityReport& report) {
  return MeasureFidelityOf(work.binary, work.path, work.traceMode, work.despeckle, work.resolution,
                           report);
}

}  // namespace vorla
