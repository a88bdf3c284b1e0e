// vorla-edit [--canvas W H] [--resolution R] PATH.txt OP...
// Runs editing operations on a symbol path the way the editing view does, one word per
// operation, and prints what each returned and what the document and the engine hold
// afterwards. It makes the engine's behaviour comparable from outside, step by step.
// Exit status: 0 done, 2 bad usage, a malformed path or operation or a coordinate past the
// document's limit, 3 an operation refused because an index lies outside the engine's
// arrays or there is no current vertex to act on (nothing is printed then).
#include <charconv>
#include <cstdint>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/FileIo.h"
#include "core/Geometry.h"
#include "core/Path.h"
#include "core/Pbm.h"
#include "core/SymbolFile.h"
#include "document/HeadlessView.h"
#include "document/VorlaScanDoc.h"
#include "editor/EditBezier.h"

namespace {

using namespace vorla;

constexpr const char* kUsage =
    "usage: vorla-edit [--canvas W H] [--resolution R] PATH.txt OP...\n"
    "  OP: cur:I move:X,Y commit addv delv toggle addat:X,Y,D poly:X1,Y1,X2,Y2,...\n"
    "      circle:L,T,R,B select:L,T,R,B clear region moveloops:DX,DY delloops\n"
    "      hit:X,Y,ZOOM seg:X,Y,D undo";

constexpr int32_t kMaxCanvasSide = 32767;
constexpr size_t kMaxPathPoints = 8'000'000;

struct Options {
  int32_t width = 2000;
  int32_t height = 2000;
  int32_t resolution = 400;
  std::string pathFile;
  std::vector<std::string> ops;
};

// One operation: its name and its numbers.
struct Op {
  std::string text;
  std::string name;
  std::vector<int32_t> args;
};

class UsageError {
 public:
  explicit UsageError(std::string why) : m_why(std::move(why)) {}
  const std::string& why() const { return m_why; }

 private:
  std::string m_why;
};

// A decimal number -?[0-9]+ that fits in 32 bits.
std::optional<int32_t> ParseNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const size_t digitsAt = text[0] == '-' ? 1 : 0;
  if (digitsAt == text.size()) return std::nullopt;
  for (size_t i = digitsAt; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  }
  int32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<int32_t> ParseRanged(std::string_view text, int32_t lo, int32_t hi) {
  const auto v = ParseNumber(text);
  if (!v || *v < lo || *v > hi) return std::nullopt;
  return v;
}

bool ParseArguments(int argc, char** argv, Options& options, std::string& why) {
  int i = 1;
  for (; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--canvas") {
      if (i + 2 >= argc) {
        why = "--canvas needs a width and a height";
        return false;
      }
      const auto w = ParseRanged(argv[i + 1], 1, kMaxCanvasSide);
      const auto h = ParseRanged(argv[i + 2], 1, kMaxCanvasSide);
      if (!w || !h) {
        why = "--canvas takes a width and a height from 1 to 32767 pixels";
        return false;
      }
      options.width = *w;
      options.height = *h;
      i += 2;
    } else if (arg == "--resolution") {
      const auto r = i + 1 < argc ? ParseRanged(argv[i + 1], 1, 65535) : std::nullopt;
      if (!r) {
        why = "--resolution takes a whole number of dpi from 1 to 65535";
        return false;
      }
      options.resolution = *r;
      ++i;
    } else if (arg == "--help" || arg == "-h") {
      why.clear();
      return false;
    } else {
      break;
    }
  }
  if (i >= argc) {
    why = "no path file given";
    return false;
  }
  options.pathFile = argv[i++];
  for (; i < argc; ++i) options.ops.emplace_back(argv[i]);
  return true;
}

bool WithinExtent(int64_t v) { return v >= -kMaxSymbolExtent && v <= kMaxSymbolExtent; }

// Coordinates and offsets stay within the document's limit, so that no sum the engine or
// the hit test forms can leave the int32 range; a disc diameter is 0..65535 pixels.
void CheckOpRanges(const Op& op) {
  const bool pointOnly =
      op.name == "move" || op.name == "addat" || op.name == "hit" || op.name == "seg";
  const bool allNumbers =
      op.name == "poly" || op.name == "circle" || op.name == "select" || op.name == "moveloops";
  const size_t coordinates = pointOnly ? 2 : allNumbers ? op.args.size() : 0;
  for (size_t k = 0; k < coordinates; ++k) {
    if (!WithinExtent(op.args[k])) {
      throw UsageError("operation \"" + op.text + "\": coordinates lie within -" +
                       std::to_string(kMaxSymbolExtent) + ".." + std::to_string(kMaxSymbolExtent));
    }
  }
  if ((op.name == "addat" || op.name == "seg") && (op.args[2] < 0 || op.args[2] > 65535))
    throw UsageError("operation \"" + op.text + "\": the diameter lies within 0..65535");
}

// name or name:N,N,... with the count of numbers the operation takes (-1: pairs, at least 1).
Op ParseOp(const std::string& text) {
  struct Shape {
    std::string_view name;
    int numbers;
  };
  static constexpr Shape kShapes[] = {
      {"cur", 1},       {"move", 2},     {"commit", 0}, {"addv", 0},   {"delv", 0},  {"toggle", 0},
      {"addat", 3},     {"poly", -1},    {"circle", 4}, {"select", 4}, {"clear", 0}, {"region", 0},
      {"moveloops", 2}, {"delloops", 0}, {"hit", 3},    {"seg", 3},    {"undo", 0},
  };
  Op op;
  op.text = text;
  const size_t colon = text.find(':');
  op.name = text.substr(0, colon);
  const Shape* shape = nullptr;
  for (const Shape& s : kShapes) {
    if (s.name == op.name) shape = &s;
  }
  if (!shape) throw UsageError("unknown operation \"" + text + "\"");
  if (colon != std::string::npos) {
    std::string_view rest = std::string_view(text).substr(colon + 1);
    while (true) {
      const size_t comma = rest.find(',');
      const auto v = ParseNumber(rest.substr(0, comma));
      if (!v) throw UsageError("operation \"" + text + "\": numbers are -?[0-9]+");
      op.args.push_back(*v);
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  const int n = static_cast<int>(op.args.size());
  const bool fits = shape->numbers >= 0 ? n == shape->numbers : (n >= 2 && n % 2 == 0);
  if (!fits) {
    throw UsageError("operation \"" + text + "\" takes " +
                     (shape->numbers == 1   ? std::string("1 number")
                      : shape->numbers >= 0 ? std::to_string(shape->numbers) + " numbers"
                                            : std::string("pairs of numbers")));
  }
  CheckOpRanges(op);
  return op;
}

// x y kind lines in document units; blank lines and # comments skipped; must be well formed.
BezierPath ReadPathFile(const std::string& name) {
  // Read whole first ("-" is standard input): a FIFO or a folder is refused, not waited on.
  std::vector<uint8_t> bytes;
  std::string readWhy;
  constexpr size_t kMaxPathFileBytes = size_t(1) << 30;
  if (!ReadWholeInput(name, &bytes, kMaxPathFileBytes, &readWhy))
    throw UsageError("cannot read " + name + ": " + readWhy);
  const std::string text(bytes.begin(), bytes.end());
  bytes = {};
  BezierPath path;
  std::string why;
  size_t line = 0;
  if (!ReadPathText(text, kMaxPathPoints, path, why, line))
    throw UsageError(name + (line ? ":" + std::to_string(line) : std::string()) + ": " + why);
  for (size_t k = 0; k < path.size(); ++k) {
    if (!WithinExtent(path[k].x) || !WithinExtent(path[k].y)) {
      throw UsageError(name + ": point " + std::to_string(k) + ": coordinates lie within -" +
                       std::to_string(kMaxSymbolExtent) + ".." + std::to_string(kMaxSymbolExtent));
    }
  }
  if (!IsWellFormedPath(path, 0, &why)) throw UsageError(name + ": " + why);
  return path;
}

class IndexFault {};

void CheckEngineResult(int result) {
  if (result == EDIT_INDEX_FAULT) throw IndexFault();
}

// Runs one operation; the text of its result.
std::string Run(CVorlaScanDoc& doc, const Op& op) {
  CEditBezier& engine = doc.GetEditor();
  const std::vector<int32_t>& a = op.args;
  auto wrapped = [&](int result) {
    CheckEngineResult(doc.LastEngineResult());
    return std::to_string(result);
  };
  if (op.name == "cur") {
    // The index comes from outside: refuse it here rather than trip the engine's own check.
    if (a[0] < -1 || a[0] >= static_cast<int32_t>(engine.Edit().size())) throw IndexFault();
    int deselected = 0;
    CheckEngineResult(engine.SetCurVertex(a[0], &deselected));
    return std::to_string(deselected);
  }
  // Without a current vertex these have nothing to act on: refused here, as a stale index
  // would be, rather than left to the engine's check.
  if ((op.name == "move" || op.name == "toggle") && engine.GetCurVertex() == -1) throw IndexFault();
  if (op.name == "move") {
    const int r = engine.MoveCurVertex(a[0], a[1]);
    CheckEngineResult(r);
    return std::to_string(r);
  }
  if (op.name == "commit") {
    if (!doc.IsPathChanged()) return "0";
    doc.PushUndo();
    doc.StorePathFromEditor();
    return "1";
  }
  if (op.name == "addv") return wrapped(doc.AddVertex());
  if (op.name == "delv") return wrapped(doc.DeleteCurVertex());
  if (op.name == "toggle") return wrapped(doc.ToggleLineCurve());
  if (op.name == "addat") return wrapped(doc.AddVertexAtPoint(a[0], a[1], a[2]));
  if (op.name == "poly") {
    std::vector<Point> points;
    for (size_t i = 0; i + 1 < a.size(); i += 2) points.push_back({a[i], a[i + 1]});
    return wrapped(doc.AddPolygonLoop(points));
  }
  if (op.name == "circle") return wrapped(doc.AddCircle(a[0], a[1], a[2], a[3]));
  if (op.name == "select") return std::to_string(doc.SelectLoopsInRect({a[0], a[1], a[2], a[3]}));
  if (op.name == "clear") return std::to_string(doc.ClearLoopSelection());
  if (op.name == "region") {
    const int r = doc.MakeMoveRegion();
    CheckEngineResult(r);
    const Rect box = engine.GetMoveRect();
    return std::to_string(r) + " " + std::to_string(box.left) + " " + std::to_string(box.top) +
           " " + std::to_string(box.right) + " " + std::to_string(box.bottom);
  }
  if (op.name == "moveloops") {
    // Repeated moves could carry a loop past the limit; refuse the move that would.
    for (const TAG_BezierArrayEx& p : engine.Edit()) {
      if ((p.kind & PT_SELECTED) &&
          (!WithinExtent(int64_t{p.x} + a[0]) || !WithinExtent(int64_t{p.y} + a[1])))
        throw UsageError("operation \"" + op.text + "\" would move points past the limit");
    }
  }
  if (op.name == "moveloops") return wrapped(doc.MoveSelectedLoops(a[0], a[1]));
  if (op.name == "delloops") return wrapped(doc.DeleteSelectedLoops());
  if (op.name == "hit") return std::to_string(doc.HitTestPathPoint(a[0], a[1], a[2]));
  if (op.name == "seg") {
    int32_t first = -1, last = -1;
    CheckEngineResult(engine.HitTestSegment(a[0], a[1], a[2], &first, &last));
    return std::to_string(first) + " " + std::to_string(last);
  }
  // undo
  return std::to_string(doc.Undo());
}

void PrintPoints(std::ostream& out, const char* label, const std::vector<TAG_BezierArray>& points) {
  out << label << ' ' << points.size() << '\n';
  for (const TAG_BezierArray& p : points) out << p.x << ' ' << p.y << ' ' << p.kind << '\n';
}

int Main(int argc, char** argv) {
  Options options;
  std::string why;
  if (!ParseArguments(argc, argv, options, why)) {
    if (why.empty()) {
      std::cout << kUsage << '\n';
      return 0;
    }
    std::cerr << "vorla-edit: " << why << " (vorla-edit --help shows the usage)\n";
    return 2;
  }
  try {
    std::vector<Op> ops;
    for (const std::string& text : options.ops) ops.push_back(ParseOp(text));
    BezierPath path = ReadPathFile(options.pathFile);

    HeadlessView view;
    CVorlaScanDoc doc;
    doc.SetView(&view);
    if (doc.SetWorkingState(options.width, options.height,
                            static_cast<uint16_t>(options.resolution), std::move(path)) != 1) {
      std::cerr << "vorla-edit: no memory for a " << options.width << " x " << options.height
                << " picture\n";
      return 2;
    }
    doc.LoadPathIntoEditor();
    doc.GetEditor().SetCurVertex(-1);

    std::ostringstream out;
    for (const Op& op : ops) {
      const std::string result = Run(doc, op);
      out << op.text << " => " << result << " | cur " << doc.GetEditor().GetCurVertex()
          << " | handles ";
      const std::vector<int32_t>& handles = doc.GetEditor().Handles();
      for (size_t i = 0; i < handles.size(); ++i) out << (i ? "," : "") << handles[i];
      out << " | undo " << doc.GetUndo().GetSize() << '\n';
    }
    PrintPoints(out, "path", doc.GetPath());
    PrintPoints(out, "edit", doc.GetEditor().Edit());
    std::cout << out.str();
    return std::cout.good() ? 0 : 2;
  } catch (const UsageError& e) {
    std::cerr << "vorla-edit: " << e.why() << '\n';
    return 2;
  } catch (const IndexFault&) {
    std::cerr << "vorla-edit: an index lies outside the engine's arrays\n";
    return 3;
  }
}

}  // namespace

int main(int argc, char** argv) { return Main(argc, argv); }
