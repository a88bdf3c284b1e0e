/*
 * Turns DXF text into a plain structure that tests can inspect. ReadDxf first splits the whole
 * text into pairs of group code and value, then walks the pairs section by section, keeping header
 * variables, layer names, polylines with their vertices, and the names of other entities. Any
 * break in the structure ends the reading with a reason, and what was gathered up to then stays in
 * the drawing. HeaderValue then looks up single values in a drawing that has been read.
 */
#pragma once
// A small DXF reader for the tests, written from the format's group-code rules and knowing
// nothing of our writer: pairs of lines (code, value), sections, header variables, and the
// POLYLINE / VERTEX / SEQEND entities of release 12. It refuses what it does not understand,
// so that a malformed file fails the test rather than reading as empty.

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace vorla::test {

struct DxfPolyline {
  std::string layer;
  int flags = 0;  // group 70; bit 0 = closed
  // x from group 10 and y from group 20; a coordinate that the file leaves out stays 0.
  std::vector<std::pair<double, double>> vertices;
};

struct DxfDrawing {
  // One variable can hold several groups: $EXTMAX has its x under code 10 and its y under code 20.
  std::map<std::string, std::vector<std::pair<int, std::string>>> header;  // $NAME → groups
  std::vector<std::string> layers;
  std::vector<DxfPolyline> polylines;
  // Kept by name, so a test can notice entities it did not expect.
  std::vector<std::string> otherEntities;
};

// Parses text into drawing; false with a reason.
inline bool ReadDxf(const std::string& text, DxfDrawing* drawing, std::string* why) {
  // Results are appended to the drawing without clearing it, so the caller should pass a fresh
  // one.
  std::vector<std::pair<int, std::string>> groups;
  size_t at = 0;
  // Gives the next line without its line ending, LF or CR LF. The last line may lack a line break:
  // the position then moves past the end and the next call returns false.
  auto line = [&](std::string* out) {
    if (at >= text.size()) return false;
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    *out = text.substr(at, end - at);
    if (!out->empty() && out->back() == '\r') out->pop_back();
    at = end + 1;
    return true;
  };
  std::string code, value;
  while (line(&code)) {
    if (!line(&value)) {
      *why = "group code " + code + " without a value";
      return false;
    }
    char* end = nullptr;
    const long c = std::strtol(code.c_str(), &end, 10);
    // Leading blanks are accepted, as codes are often padded, but anything after the digits is
    // refused. An empty line needs its own test, since strtol stops at once on the terminating
    // zero there.
    if (code.empty() || *end != '\0') {
      *why = "not a group code: '" + code + "'";
      return false;
    }
    groups.emplace_back(int(c), value);
  }
  if (groups.empty() || groups.back() != std::pair<int, std::string>{0, "EOF"}) {
    *why = "no EOF at the end";
    return false;
  }
  auto number = [](const std::string& s, double* v) {
    char* end = nullptr;
    *v = std::strtod(s.c_str(), &end);
    return !s.empty() && *end == '\0';
  };
  size_t i = 0;
  while (i + 1 < groups.size()) {
    if (groups[i] != std::pair<int, std::string>{0, "SECTION"} || groups[i + 1].first != 2) {
      *why = "expected a SECTION at group " + std::to_string(i);
      return false;
    }
    const std::string section = groups[i + 1].second;
    i += 2;
    std::string variable;
    // Points into drawing->polylines. The vector grows only when a POLYLINE begins, and the
    // pointer is set anew right then, so it never outlives a reallocation.
    DxfPolyline* polyline = nullptr;
    bool inVertex = false;
    for (; i < groups.size() && groups[i] != std::pair<int, std::string>{0, "ENDSEC"}; ++i) {
      const auto& [c, v] = groups[i];
      if (section == "HEADER") {
        if (c == 9)
          variable = v;
        else if (!variable.empty())
          drawing->header[variable].emplace_back(c, v);
      } else if (section == "TABLES") {
        // The table's own heading is the pair 0 TABLE, 2 LAYER, so it is not mistaken for a layer
        // entry, which is 0 LAYER followed by 2 and the name.
        if (c == 0 && v == "LAYER" && i + 1 < groups.size() && groups[i + 1].first == 2)
          drawing->layers.push_back(groups[i + 1].second);
      } else if (section == "ENTITIES") {
        if (c == 0) {
          inVertex = false;
          if (v == "POLYLINE") {
            drawing->polylines.emplace_back();
            polyline = &drawing->polylines.back();
          } else if (v == "VERTEX") {
            if (!polyline) {
              *why = "VERTEX outside a POLYLINE";
              return false;
            }
            polyline->vertices.emplace_back(0, 0);
            inVertex = true;
          } else if (v == "SEQEND") {
            if (!polyline) {
              *why = "SEQEND without a POLYLINE";
              return false;
            }
            // Without this, a layer or flag group belonging to SEQEND would overwrite the
            // polyline's own.
            polyline = nullptr;
          } else {
            drawing->otherEntities.push_back(v);
          }
        } else if (polyline && !inVertex && c == 8) {
          polyline->layer = v;
        } else if (polyline && !inVertex && c == 70) {
          // Vertices can carry codes 8 and 70 too; inVertex keeps theirs from replacing the
          // polyline's layer and flags.
          polyline->flags = std::atoi(v.c_str());
        } else if (polyline && inVertex && (c == 10 || c == 20)) {
          double d = 0;
          if (!number(v, &d)) {
            *why = "not a number: '" + v + "'";
            return false;
          }
          (c == 10 ? polyline->vertices.back().first : polyline->vertices.back().second) = d;
        }
      }
    }
    // Checked in every section, but the pointer is only ever set in ENTITIES. It catches a
    // polyline still open at ENDSEC or at the end of the groups.
    if (polyline) {
      *why = "POLYLINE without SEQEND";
      return false;
    }
    if (i >= groups.size()) {
      *why = "section " + section + " without ENDSEC";
      return false;
    }
    ++i;  // ENDSEC
    // Success needs EOF directly after an ENDSEC; otherwise the loop expects another SECTION.
    if (i < groups.size() && groups[i] == std::pair<int, std::string>{0, "EOF"}) return true;
  }
  *why = "no EOF after the last section";
  // Reached when the file holds nothing but the EOF pair, which is too short to enter the loop.
  return false;
}

// The first value of a header variable's group code, or empty.
inline std::string HeaderValue(const DxfDrawing& d, const std::string& name, int code) {
  // A missing variable and a missing code both give an empty string, on which a caller's std::stod
  // throws.
  const auto it = d.header.find(name);
  if (it == d.header.end()) return {};
  for (const auto& [c, v] : it->second)
    if (c == code) return v;
  return {};
}

}  // namespace vorla::test
