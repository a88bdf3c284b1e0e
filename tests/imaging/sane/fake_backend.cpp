// A SANE backend of the tests' own, "vorlafake": one device that describes and delivers
// whatever the test asks for in VORLA_FAKE_SANE, so that the scanner code meets the frames a
// faulty or unusual device may send (samples of 32 bits, short lines, impossible sizes, more
// data than announced, endless frames, no options at all). Loaded by SANE's dll backend from
// the folder in LD_LIBRARY_PATH.
//
// VORLA_FAKE_SANE holds key=value words: frames (gray, rgb, red, green, blue, comma
// separated, one per pass), depth, ppl (pixels a line), lines (-1: unknown), bpl (bytes a
// line, default just enough), rows (rows sent when lines is -1), extra (bytes sent beyond
// the frame), last (0: no frame says it is the last), options (none: the device has none),
// r, g, b, gray (the sample values sent, 0-255; at one bit, 128 or more sends a 1).
//
// frames=mode makes the device follow its options, as a real one does: the mode (Gray,
// Color, Lineart; set with mode=) picks the frame, the depth option (1, 8, 16; its first
// value from depth=) the bits a sample, and passes=RGB (or another order) sends colour one
// pass per colour. Further words: resolutions (the dpi the device offers, comma separated),
// pattern (ramp: every sample tells its place, see PatternSample; grid: black lines on
// white), chunk (most bytes one read returns), delay (microseconds each read waits), status
// (what every read returns instead of data: IO_ERROR, JAMMED, NO_DOCS, CANCELLED, ...).
//
// Nothing here runs on a thread of its own, so a test on this device cannot race with it.
#include <sane/sane.h>
#include <sane/saneopts.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Config {
  std::vector<SANE_Frame> frames{SANE_FRAME_RGB};
  int depth = 8;
  int ppl = 16;
  int lines = 8;
  int bpl = 0;
  int rows = 8;
  long extra = 0;
  bool last = true;
  bool options = true;
  int r = 10, g = 20, b = 30, gray = 40;
  bool followMode = false;
  std::string mode = "Gray";
  std::string passes;  // empty: colour in one pass
  std::vector<SANE_Word> resolutions{75, 150, 300, 600};
  std::string pattern;  // empty: every pixel the same
  long chunk = 0;       // 0: as much as the caller takes
  long delay = 0;
  SANE_Status status = SANE_STATUS_GOOD;
};

SANE_Status StatusNamed(const std::string& name) {
  static const struct {
    const char* name;
    SANE_Status status;
  } kStatuses[] = {
      {"UNSUPPORTED", SANE_STATUS_UNSUPPORTED}, {"CANCELLED", SANE_STATUS_CANCELLED},
      {"DEVICE_BUSY", SANE_STATUS_DEVICE_BUSY}, {"INVAL", SANE_STATUS_INVAL},
      {"JAMMED", SANE_STATUS_JAMMED},           {"NO_DOCS", SANE_STATUS_NO_DOCS},
      {"COVER_OPEN", SANE_STATUS_COVER_OPEN},   {"IO_ERROR", SANE_STATUS_IO_ERROR},
      {"NO_MEM", SANE_STATUS_NO_MEM},           {"ACCESS_DENIED", SANE_STATUS_ACCESS_DENIED}};
  for (const auto& entry : kStatuses)
    if (name == entry.name) return entry.status;
  return SANE_STATUS_GOOD;
}

SANE_Frame FrameNamed(const std::string& name) {
  if (name == "gray") return SANE_FRAME_GRAY;
  if (name == "red") return SANE_FRAME_RED;
  if (name == "green") return SANE_FRAME_GREEN;
  if (name == "blue") return SANE_FRAME_BLUE;
  return SANE_FRAME_RGB;
}

Config ReadConfig() {
  Config c;
  const char* text = std::getenv("VORLA_FAKE_SANE");
  std::istringstream words(text ? text : "");
  std::string word;
  while (words >> word) {
    const size_t eq = word.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = word.substr(0, eq);
    const std::string value = word.substr(eq + 1);
    const long n = std::strtol(value.c_str(), nullptr, 10);
    if (key == "frames" && value == "mode") {
      c.followMode = true;
    } else if (key == "frames") {
      c.frames.clear();
      std::istringstream list(value);
      std::string item;
      while (std::getline(list, item, ',')) c.frames.push_back(FrameNamed(item));
    } else if (key == "depth") {
      c.depth = int(n);
    } else if (key == "ppl") {
      c.ppl = int(n);
    } else if (key == "lines") {
      c.lines = int(n);
    } else if (key == "bpl") {
      c.bpl = int(n);
    } else if (key == "rows") {
      c.rows = int(n);
    } else if (key == "extra") {
      c.extra = n;
    } else if (key == "last") {
      c.last = n != 0;
    } else if (key == "options") {
      c.options = value != "none";
    } else if (key == "r") {
      c.r = int(n);
    } else if (key == "g") {
      c.g = int(n);
    } else if (key == "b") {
      c.b = int(n);
    } else if (key == "gray") {
      c.gray = int(n);
    } else if (key == "mode") {
      c.mode = value;
    } else if (key == "passes") {
      c.passes = value;
    } else if (key == "resolutions") {
      c.resolutions.clear();
      std::istringstream list(value);
      std::string item;
      while (std::getline(list, item, ','))
        c.resolutions.push_back(SANE_Word(std::strtol(item.c_str(), nullptr, 10)));
    } else if (key == "pattern") {
      c.pattern = value;
    } else if (key == "chunk") {
      c.chunk = n;
    } else if (key == "delay") {
      c.delay = n;
    } else if (key == "status") {
      c.status = StatusNamed(value);
    }
  }
  return c;
}

int Channels(SANE_Frame f) { return f == SANE_FRAME_RGB ? 3 : 1; }

struct Device {
  Config config;
  size_t frame = 0;  // index of the frame under way
  bool scanning = false;
  std::vector<uint8_t> row;
  long long rowIndex = -1;  // the line row holds
  long long sent = 0;
  long long total = 0;
  SANE_Word resolution = 75;
  SANE_Word depth = 8;
  char mode[16] = "Gray";
};

Device g_device;
// SANE lists it as "vorlafake:0": the dll backend puts the backend's name in front.
SANE_Device g_info{"0", "Vorla", "fake", "virtual device"};
const SANE_Device* g_list[] = {&g_info, nullptr};
SANE_String_Const g_modes[] = {"Gray", "Color", "Lineart", nullptr};
std::vector<SANE_Word> g_resolutions;  // the count first, as SANE's word lists have it
SANE_Word g_depths[] = {3, 1, 8, 16};
constexpr int kOptionCount = 4;
SANE_Option_Descriptor g_options[kOptionCount];

void BuildOptions() {
  std::memset(g_options, 0, sizeof g_options);
  g_options[0].name = SANE_NAME_NUM_OPTIONS;
  g_options[0].type = SANE_TYPE_INT;
  g_options[0].size = sizeof(SANE_Word);
  g_options[0].cap = SANE_CAP_SOFT_DETECT;
  g_options[1].name = SANE_NAME_SCAN_MODE;
  g_options[1].type = SANE_TYPE_STRING;
  g_options[1].size = sizeof g_device.mode;
  g_options[1].cap = SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT;
  g_options[1].constraint_type = SANE_CONSTRAINT_STRING_LIST;
  g_options[1].constraint.string_list = g_modes;
  g_options[2].name = SANE_NAME_SCAN_RESOLUTION;
  g_options[2].type = SANE_TYPE_INT;
  g_options[2].unit = SANE_UNIT_DPI;
  g_options[2].size = sizeof(SANE_Word);
  g_options[2].cap = SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT;
  g_options[2].constraint_type = SANE_CONSTRAINT_WORD_LIST;
  g_options[3].name = SANE_NAME_BIT_DEPTH;
  g_options[3].type = SANE_TYPE_INT;
  g_options[3].size = sizeof(SANE_Word);
  g_options[3].cap = SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT;
  g_options[3].constraint_type = SANE_CONSTRAINT_WORD_LIST;
  g_options[3].constraint.word_list = g_depths;
}

// The frame format of pass frame, and the bits a sample.
SANE_Frame FormatOf(const Device& d, size_t frame) {
  const Config& c = d.config;
  if (!c.followMode) return c.frames[std::min(frame, c.frames.size() - 1)];
  if (std::strcmp(d.mode, "Color") != 0) return SANE_FRAME_GRAY;
  if (c.passes.empty()) return SANE_FRAME_RGB;
  const char pass = c.passes[std::min(frame, c.passes.size() - 1)];
  return pass == 'R' ? SANE_FRAME_RED : pass == 'G' ? SANE_FRAME_GREEN : SANE_FRAME_BLUE;
}

int DepthOf(const Device& d) {
  if (!d.config.followMode) return d.config.depth;
  return std::strcmp(d.mode, "Lineart") == 0 ? 1 : d.depth;
}

size_t FrameCount(const Device& d) {
  if (!d.config.followMode) return d.config.frames.size();
  return FormatOf(d, 0) == SANE_FRAME_RGB || FormatOf(d, 0) == SANE_FRAME_GRAY
             ? 1
             : d.config.passes.size();
}

int BytesPerLine(const Config& c, SANE_Frame f, int depth) {
  if (c.bpl > 0) return c.bpl;
  const long long bits = (long long)c.ppl * Channels(f) * depth;
  return int(bits / 8 + (bits % 8 ? 1 : 0));
}

// The sample of channel (0 red, 1 green, 2 blue) at x, y that pattern ramp sends: distinct
// for each channel, column and line, so that a swapped channel, a shifted column or a line
// out of place shows. The tests compute the same.
int PatternSample(int channel, int x, int y) { return (37 * x + 11 * y + 85 * channel) & 255; }

int SampleAt(const Config& c, int channel, int x, int y) {
  if (c.pattern == "ramp") return PatternSample(channel, x, y);
  if (c.pattern == "grid") return x % 64 < 8 || y % 64 < 8 ? 0 : 255;
  return channel == 0 ? c.r : channel == 1 ? c.g : c.b;
}

// Line y of the frame.
std::vector<uint8_t> MakeRow(const Config& c, SANE_Frame f, int depth, long long y) {
  const int channels = Channels(f);
  std::vector<uint8_t> row(size_t(std::max(BytesPerLine(c, f, depth), 0)), 0);
  for (int x = 0; x < c.ppl; ++x) {
    for (int ch = 0; ch < channels; ++ch) {
      const size_t i = size_t(x) * size_t(channels) + size_t(ch);
      const int channel = f == SANE_FRAME_RGB     ? ch
                          : f == SANE_FRAME_RED   ? 0
                          : f == SANE_FRAME_GREEN ? 1
                          : f == SANE_FRAME_BLUE  ? 2
                                                  : -1;
      const int v = channel < 0 ? (c.pattern.empty() ? c.gray : SampleAt(c, 0, x, int(y)))
                                : SampleAt(c, channel, x, int(y));
      if (depth == 1) {
        if (v >= 128 && i / 8 < row.size()) row[i / 8] |= uint8_t(0x80 >> (i % 8));
      } else if (depth == 16) {
        // Native byte order, the value in the high byte and its complement in the low one,
        // so that reading the wrong byte shows.
        const uint16_t sample = uint16_t(v << 8 | (0xFF - v));
        if (2 * i + 2 <= row.size()) std::memcpy(&row[2 * i], &sample, sizeof sample);
      } else {
        const size_t width = size_t(std::max(depth / 8, 1));
        for (size_t k = 0; k < width; ++k) {
          if (i * width + k < row.size()) row[i * width + k] = uint8_t(v);
        }
      }
    }
  }
  return row;
}

SANE_Parameters ParametersOf(const Device& d) {
  const Config& c = d.config;
  const SANE_Frame f = FormatOf(d, d.frame);
  SANE_Parameters p{};
  p.format = f;
  p.last_frame = c.last && d.frame + 1 >= FrameCount(d) ? SANE_TRUE : SANE_FALSE;
  p.depth = DepthOf(d);
  p.bytes_per_line = BytesPerLine(c, f, p.depth);
  p.pixels_per_line = c.ppl;
  p.lines = c.lines;
  return p;
}

int OptionCount() { return g_device.config.options ? kOptionCount : 1; }

}  // namespace

extern "C" {

SANE_Status sane_vorlafake_init(SANE_Int* version, SANE_Auth_Callback) {
  if (version) *version = SANE_VERSION_CODE(1, 0, 0);
  BuildOptions();
  return SANE_STATUS_GOOD;
}

void sane_vorlafake_exit() {}

SANE_Status sane_vorlafake_get_devices(const SANE_Device*** list, SANE_Bool) {
  *list = g_list;
  return SANE_STATUS_GOOD;
}

SANE_Status sane_vorlafake_open(SANE_String_Const name, SANE_Handle* handle) {
  if (name[0] != '\0' && std::strcmp(name, "0") != 0) return SANE_STATUS_INVAL;
  g_device = Device{};
  g_device.config = ReadConfig();
  const Config& c = g_device.config;
  std::strncpy(g_device.mode, c.mode.c_str(), sizeof g_device.mode - 1);
  g_device.depth = c.depth;
  g_resolutions.assign(1, SANE_Word(c.resolutions.size()));
  g_resolutions.insert(g_resolutions.end(), c.resolutions.begin(), c.resolutions.end());
  g_device.resolution = c.resolutions.empty() ? 75 : c.resolutions.front();
  g_options[2].constraint.word_list = g_resolutions.data();
  *handle = &g_device;
  return SANE_STATUS_GOOD;
}

void sane_vorlafake_close(SANE_Handle) {}

const SANE_Option_Descriptor* sane_vorlafake_get_option_descriptor(SANE_Handle, SANE_Int option) {
  return option >= 0 && option < OptionCount() ? &g_options[option] : nullptr;
}

// Whether want is one of the words of list (the count first).
bool Listed(const SANE_Word* list, SANE_Word want) {
  for (SANE_Word i = 1; i <= list[0]; ++i)
    if (list[i] == want) return true;
  return false;
}

SANE_Status sane_vorlafake_control_option(SANE_Handle, SANE_Int option, SANE_Action action,
                                          void* value, SANE_Int* info) {
  if (info) *info = 0;
  if (option < 0 || option >= OptionCount()) return SANE_STATUS_INVAL;
  if (action == SANE_ACTION_GET_VALUE) {
    if (option == 0) *static_cast<SANE_Word*>(value) = OptionCount();
    if (option == 1) std::memcpy(value, g_device.mode, sizeof g_device.mode);
    if (option == 2) *static_cast<SANE_Word*>(value) = g_device.resolution;
    if (option == 3) *static_cast<SANE_Word*>(value) = g_device.depth;
    return SANE_STATUS_GOOD;
  }
  if (action != SANE_ACTION_SET_VALUE || option == 0) return SANE_STATUS_INVAL;
  if (option == 1) {
    std::strncpy(g_device.mode, static_cast<const char*>(value), sizeof g_device.mode - 1);
    return SANE_STATUS_GOOD;
  }
  const SANE_Word want = *static_cast<SANE_Word*>(value);
  SANE_Word& target = option == 2 ? g_device.resolution : g_device.depth;
  if (!Listed(option == 2 ? g_resolutions.data() : g_depths, want)) return SANE_STATUS_INVAL;
  target = want;
  return SANE_STATUS_GOOD;
}

SANE_Status sane_vorlafake_get_parameters(SANE_Handle, SANE_Parameters* params) {
  *params = ParametersOf(g_device);
  return SANE_STATUS_GOOD;
}

SANE_Status sane_vorlafake_start(SANE_Handle) {
  Device& d = g_device;
  if (d.scanning) ++d.frame;
  // A device that never marks a last frame starts passes for ever.
  if (d.frame >= FrameCount(d) && d.config.last) return SANE_STATUS_INVAL;
  d.scanning = true;
  const SANE_Parameters p = ParametersOf(d);
  d.rowIndex = -1;
  const long long rows = p.lines > 0 ? p.lines : d.config.rows;
  d.total = rows * (long long)std::max(p.bytes_per_line, 0) + d.config.extra;
  d.sent = 0;
  return SANE_STATUS_GOOD;
}

SANE_Status sane_vorlafake_read(SANE_Handle, SANE_Byte* data, SANE_Int max, SANE_Int* length) {
  Device& d = g_device;
  *length = 0;
  if (d.config.delay > 0) usleep(useconds_t(d.config.delay));
  if (d.config.status != SANE_STATUS_GOOD) return d.config.status;
  if (d.sent >= d.total) return SANE_STATUS_EOF;
  const long long left = d.total - d.sent;
  long long most = max;
  if (d.config.chunk > 0) most = std::min<long long>(most, d.config.chunk);
  const SANE_Int n = SANE_Int(std::min(left, most));
  const SANE_Parameters p = ParametersOf(d);
  const long long bpl = std::max(p.bytes_per_line, 0);
  for (SANE_Int i = 0; i < n; ++i) {
    const long long at = d.sent + i;
    if (bpl == 0) {
      data[i] = 0;
      continue;
    }
    // Bytes beyond the frame (extra) repeat its last line.
    const long long y = std::min(at / bpl, std::max<long long>(d.total / bpl - 1, 0));
    if (y != d.rowIndex) {
      d.row = MakeRow(d.config, p.format, p.depth, y);
      d.rowIndex = y;
    }
    data[i] = d.row[size_t(at % bpl)];
  }
  d.sent += n;
  *length = n;
  return SANE_STATUS_GOOD;
}

void sane_vorlafake_cancel(SANE_Handle) {
  g_device.scanning = false;
  g_device.frame = 0;
}

SANE_Status sane_vorlafake_set_io_mode(SANE_Handle, SANE_Bool) { return SANE_STATUS_UNSUPPORTED; }

SANE_Status sane_vorlafake_get_select_fd(SANE_Handle, SANE_Int*) { return SANE_STATUS_UNSUPPORTED; }

}  // extern "C"
