// The print formats go through cairo, which writes them to memory; the bytes then go to disk
// as every other file does, so a failed export never leaves half a file.
#include "document/DrawingFiles.h"

#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/DxfExport.h"
#include "core/FileIo.h"
#include "core/Path.h"

namespace vorla {

namespace {

// Document units (0.1 mm, 254 per inch) in PostScript points (72 per inch).
constexpr double kPointsPerUnit = 72.0 / 254.0;

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;

enum class PrintFormat { kPdf, kEps };

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(closure);
  try {
    out->insert(out->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    return CAIRO_STATUS_NO_MEMORY;
  }
  return CAIRO_STATUS_SUCCESS;
}

// Lays the walker's figures into cairo's current path, in document units.
class CairoPathBuilder : public PathVisitor {
 public:
  CairoPathBuilder(cairo_t* cr, const BezierPath& path) : m_cr(cr), m_path(path) {}
  void MoveTo(size_t i) override {
    m_started = true;
    cairo_move_to(m_cr, m_path[i].x, m_path[i].y);
  }
  void LineTo(size_t i) override {
    if (m_started) cairo_line_to(m_cr, m_path[i].x, m_path[i].y);
  }
  void BezierTo(size_t f) override {
    if (!m_started) return;
    cairo_curve_to(m_cr, m_path[f].x, m_path[f].y, m_path[f + 1].x, m_path[f + 1].y,
                   m_path[f + 2].x, m_path[f + 2].y);
  }
  void Close(size_t, size_t) override { cairo_close_path(m_cr); }

 private:
  cairo_t* m_cr;
  const BezierPath& m_path;
  bool m_started = false;
};

// The drawing's bytes in the format; false with a reason.
bool RenderPrint(const SymbolRecord& outgoing, PrintFormat format, std::vector<uint8_t>* bytes,
                 std::string* why) {
  const double width = std::max(1, outgoing.header.width) * kPointsPerUnit;
  const double height = std::max(1, outgoing.header.height) * kPointsPerUnit;
  SurfacePtr surface;
  if (format == PrintFormat::kPdf) {
    surface.reset(cairo_pdf_surface_create_for_stream(AppendBytes, bytes, width, height));
  } else {
    surface.reset(cairo_ps_surface_create_for_stream(AppendBytes, bytes, width, height));
    if (cairo_surface_status(surface.get()) == CAIRO_STATUS_SUCCESS)
      cairo_ps_surface_set_eps(surface.get(), 1);
  }
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    if (why) *why = cairo_status_to_string(cairo_surface_status(surface.get()));
    return false;
  }
  {
    const ContextPtr cr(cairo_create(surface.get()));
    cairo_scale(cr.get(), kPointsPerUnit, kPointsPerUnit);
    const BezierPath path = PathOf(outgoing);
    CairoPathBuilder builder(cr.get(), path);
    WalkPath(path, builder);
    cairo_set_fill_rule(cr.get(), CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_source_rgb(cr.get(), 0, 0, 0);
    cairo_fill(cr.get());
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
      if (why) *why = cairo_status_to_string(cairo_status(cr.get()));
      return false;
    }
  }
  // Finishing writes the rest of the file through the stream.
  cairo_surface_finish(surface.get());
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    if (why) *why = cairo_status_to_string(cairo_surface_status(surface.get()));
    return false;
  }
  return true;
}

int WritePrint(const std::string& path, const SymbolRecord& outgoing, PrintFormat format,
               std::string* why) {
  std::vector<uint8_t> bytes;
  if (!RenderPrint(outgoing, format, &bytes, why)) return 0;
  return WriteFileAtomically(path, bytes, why);
}

}  // namespace

int WriteOutgoingPdfFile(const std::string& path, const SymbolRecord& outgoing, std::string* why) {
  return WritePrint(path, outgoing, PrintFormat::kPdf, why);
}

int WriteOutgoingEpsFile(const std::string& path, const SymbolRecord& outgoing, std::string* why) {
  return WritePrint(path, outgoing, PrintFormat::kEps, why);
}

int WriteOutgoingDxfFile(const std::string& path, const SymbolRecord& outgoing, std::string* why) {
  const std::string dxf = SymbolToDxf(outgoing);
  return WriteFileAtomically(path, reinterpret_cast<const uint8_t*>(dxf.data()), dxf.size(), why);
}

int SavePdfFile(const std::string& path, const SymbolRecord& symbol, std::string* why) {
  return WriteOutgoingPdfFile(path, MakeOutgoingRecord(symbol), why);
}

int SaveEpsFile(const std::string& path, const SymbolRecord& symbol, std::string* why) {
  return WriteOutgoingEpsFile(path, MakeOutgoingRecord(symbol), why);
}

int SaveDxfFile(const std::string& path, const SymbolRecord& symbol, std::string* why) {
  return WriteOutgoingDxfFile(path, MakeOutgoingRecord(symbol), why);
}

}  // namespace vorla
