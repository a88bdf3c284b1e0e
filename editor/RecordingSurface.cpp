/*
 * Turns the drawing operations into DrawCall values that tests can inspect instead of pixels. Each
 * operation fills in only its own geometry and hands the call to Add, which counts it and, when
 * recording, stores it with the selected pen and brush. Lines, curves and moves also advance the
 * current position; shapes leave it alone. Describe needs no surface: it formats one stored call
 * as text.
 */
#include "editor/RecordingSurface.h"

namespace vorla {

// Counts before the recording test, so CallCount stays right with recording off. Pen and brush are
// copied in, so selecting others later leaves stored calls unchanged.
void RecordingSurface::Add(DrawCall call) {
  ++m_count;
  if (!m_record) return;
  call.pen = m_pen;
  call.brush = m_brush;
  m_calls.push_back(call);
}

void RecordingSurface::MoveTo(Point p) {
  m_position = p;
  DrawCall c;
  c.op = DrawOp::MoveTo;
  c.pts[0] = p;
  Add(c);
}

void RecordingSurface::LineTo(Point p) {
  m_position = p;
  DrawCall c;
  c.op = DrawOp::LineTo;
  c.pts[0] = p;
  Add(c);
}

void RecordingSurface::PolyBezierTo(Point control1, Point control2, Point end) {
  m_position = end;
  DrawCall c;
  c.op = DrawOp::Bezier;
  c.pts[0] = control1;
  c.pts[1] = control2;
  c.pts[2] = end;
  Add(c);
}

void RecordingSurface::Rectangle(const Rect& box) {
  DrawCall c;
  c.op = DrawOp::Rectangle;
  c.box = box;
  Add(c);
}

void RecordingSurface::Ellipse(const Rect& box) {
  DrawCall c;
  c.op = DrawOp::Ellipse;
  c.box = box;
  Add(c);
}

// Pen, brush, position and the transparent flag survive; only the calls and their count start
// over.
void RecordingSurface::Clear() {
  m_calls.clear();
  m_count = 0;
}

namespace {

std::string Pt(Point p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
std::string Col(Color c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

}  // namespace

std::string Describe(const DrawCall& call) {
  std::string s;
  switch (call.op) {
    case DrawOp::MoveTo: s = "move " + Pt(call.pts[0]); break;
    case DrawOp::LineTo: s = "line " + Pt(call.pts[0]); break;
    case DrawOp::Bezier:
      s = "bezier " + Pt(call.pts[0]) + " " + Pt(call.pts[1]) + " " + Pt(call.pts[2]);
      break;
    case DrawOp::Rectangle:
    case DrawOp::Ellipse:
      s = std::string(call.op == DrawOp::Rectangle ? "rect " : "ellipse ") +
          Pt({call.box.left, call.box.top}) + " " + Pt({call.box.right, call.box.bottom});
      break;
  }
  s += " pen " + std::string(call.pen.style == PenStyle::Dot ? "dot" : "solid") + "/" +
       std::to_string(call.pen.width) + "/" + Col(call.pen.color);
  // Only shapes have an inside for the brush to paint.
  if (call.op == DrawOp::Rectangle || call.op == DrawOp::Ellipse)
    s += call.brush.hollow ? " brush none" : " brush " + Col(call.brush.color);
  return s;
}

}  // namespace vorla
