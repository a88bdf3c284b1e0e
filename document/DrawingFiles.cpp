// The print formats go through cairo, which writes them to memory; the bytes then go to disk
// as every other file does, so a failed export never leaves half a file. cairo is loaded
// when the first drawing is written: most runs never write one.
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
#include "imaging/RunTimeLibrary.h"

namespace vorla {

namespace {

// Document units (0.1 mm, 254 per inch) in PostScript points (72 per inch).
constexpr double kPointsPerUnit = 72.0 / 254.0;

// The part of cairo the drawings use.
struct CairoCalls {
  decltype(&::cairo_close_path) close_path = nullptr;
  decltype(&::cairo_create) create = nullptr;
  decltype(&::cairo_curve_to) curve_to = nullptr;
  decltype(&::cairo_destroy) destroy = nullptr;
  decltype(&::cairo_fill) fill = nullptr;
  decltype(&::cairo_line_to) line_to = nullptr;
  decltype(&::cairo_move_to) move_to = nullptr;
  decltype(&::cairo_pdf_surface_create_for_stream) pdf_surface_create_for_stream = nullptr;
  decltype(&::cairo_ps_surface_create_for_stream) ps_surface_create_for_stream = nullptr;
  decltype(&::cairo_ps_surface_set_eps) ps_surface_set_eps = nullptr;
  decltype(&::cairo_scale) scale = nullptr;
  decltype(&::cairo_set_fill_rule) set_fill_rule = nullptr;
  decltype(&::cairo_set_source_rgb) set_source_rgb = nullptr;
  decltype(&::cairo_status) status = nullptr;
  decltype(&::cairo_status_to_string) status_to_string = nullptr;
  decltype(&::cairo_surface_destroy) surface_destroy = nullptr;
  decltype(&::cairo_surface_finish) surface_finish = nullptr;
  decltype(&::cairo_surface_status) surface_status = nullptr;
};

// Every entry of CairoCalls from library; false with a reason.
bool FindCairoCalls(void* library, CairoCalls& calls, std::string* why) {
  return FindRunTimeEntry(library, "cairo_close_path", calls.close_path, why) &&
         FindRunTimeEntry(library, "cairo_create", calls.create, why) &&
         FindRunTimeEntry(library, "cairo_curve_to", calls.curve_to, why) &&
         FindRunTimeEntry(library, "cairo_destroy", calls.destroy, why) &&
         FindRunTimeEntry(library, "cairo_fill", calls.fill, why) &&
         FindRunTimeEntry(library, "cairo_line_to", calls.line_to, why) &&
         FindRunTimeEntry(library, "cairo_move_to", calls.move_to, why) &&
         FindRunTimeEntry(library, "cairo_pdf_surface_create_for_stream",
                          calls.pdf_surface_create_for_stream, why) &&
         FindRunTimeEntry(library, "cairo_ps_surface_create_for_stream",
                          calls.ps_surface_create_for_stream, why) &&
         FindRunTimeEntry(library, "cairo_ps_surface_set_eps", calls.ps_surface_set_eps, why) &&
         FindRunTimeEntry(library, "cairo_scale", calls.scale, why) &&
         FindRunTimeEntry(library, "cairo_set_fill_rule", calls.set_fill_rule, why) &&
         FindRunTimeEntry(library, "cairo_set_source_rgb", calls.set_source_rgb, why) &&
         FindRunTimeEntry(library, "cairo_status", calls.status, why) &&
         FindRunTimeEntry(library, "cairo_status_to_string", calls.status_to_string, why) &&
         FindRunTimeEntry(library, "cairo_surface_destroy", calls.surface_destroy, why) &&
         FindRunTimeEntry(library, "cairo_surface_finish", calls.surface_finish, why) &&
         FindRunTimeEntry(library, "cairo_surface_status", calls.surface_status, why);
}

// cairo's entry points, loaded on the first call for the rest of the run; null with a reason
// when the library or one of them is missing.
const CairoCalls* Cairo(std::string* why) {
  return LoadRunTimeCalls<CairoCalls>("libcairo.so.2", FindCairoCalls,
                                      "PDF and EPS drawings need cairo: ", why);
}

struct SurfaceDeleter {
  const CairoCalls* cairo;
  void operator()(cairo_surface_t* s) const { cairo->surface_destroy(s); }
};
struct ContextDeleter {
  const CairoCalls* cairo;
  void operator()(cairo_t* c) const { cairo->destroy(c); }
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
  CairoPathBuilder(const CairoCalls& cairo, cairo_t* cr, const BezierPath& path)
      : m_cairo(cairo), m_cr(cr), m_path(path) {}
  void MoveTo(size_t i) override {
    m_started = true;
    m_cairo.move_to(m_cr, m_path[i].x, m_path[i].y);
  }
  void LineTo(size_t i) override {
    if (m_started) m_cairo.line_to(m_cr, m_path[i].x, m_path[i].y);
  }
  void BezierTo(size_t f) override {
    if (!m_started) return;
    m_cairo.curve_to(m_cr, m_path[f].x, m_path[f].y, m_path[f + 1].x, m_path[f + 1].y,
                     m_path[f + 2].x, m_path[f + 2].y);
  }
  void Close(size_t, size_t) override { m_cairo.close_path(m_cr); }

 private:
  const CairoCalls& m_cairo;
  cairo_t* m_cr;
  const BezierPath& m_path;
  bool m_started = false;
};

// The drawing's bytes in the format; false with a reason.
bool RenderPrint(const SymbolRecord& outgoing, PrintFormat format, std::vector<uint8_t>* bytes,
                 std::string* why) {
  const CairoCalls* cairo = Cairo(why);
  if (!cairo) return false;
  const double width = std::max(1, outgoing.header.width) * kPointsPerUnit;
  const double height = std::max(1, outgoing.header.height) * kPointsPerUnit;
  SurfacePtr surface(nullptr, SurfaceDeleter{cairo});
  if (format == PrintFormat::kPdf) {
    surface.reset(cairo->pdf_surface_create_for_stream(AppendBytes, bytes, width, height));
  } else {
    surface.reset(cairo->ps_surface_create_for_stream(AppendBytes, bytes, width, height));
    if (cairo->surface_status(surface.get()) == CAIRO_STATUS_SUCCESS)
      cairo->ps_surface_set_eps(surface.get(), 1);
  }
  if (cairo->surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    if (why) *why = cairo->status_to_string(cairo->surface_status(surface.get()));
    return false;
  }
  {
    const ContextPtr cr(cairo->create(surface.get()), ContextDeleter{cairo});
    cairo->scale(cr.get(), kPointsPerUnit, kPointsPerUnit);
    const BezierPath path = PathOf(outgoing);
    CairoPathBuilder builder(*cairo, cr.get(), path);
    WalkPath(path, builder);
    cairo->set_fill_rule(cr.get(), CAIRO_FILL_RULE_EVEN_ODD);
    cairo->set_source_rgb(cr.get(), 0, 0, 0);
    cairo->fill(cr.get());
    if (cairo->status(cr.get()) != CAIRO_STATUS_SUCCESS) {
      if (why) *why = cairo->status_to_string(cairo->status(cr.get()));
      return false;
    }
  }
  // Finishing writes the rest of the file through the stream.
  cairo->surface_finish(surface.get());
  if (cairo->surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    if (why) *why = cairo->status_to_string(cairo->surface_status(surface.get()));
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
