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
// r, g, b, gray (the sample values sent, 0-255).
#include <sane/sane.h>
#include <sane/saneopts.h>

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
};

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
    if (key == "frames") {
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
  long long sent = 0;
  long long total = 0;
  SANE_Word resolution = 75;
  char mode[16] = "Gray";
};

Device g_device;
// SANE lists it as "vorlafake:0": the dll backend puts the backend's name in front.
SANE_Device g_info{"0", "Vorla", "fake", "virtual device"};
const SANE_Device* g_list[] = {&g_info, nullptr};
SANE_String_Const g_modes[] = {"Gray", "Color", nullptr};
SANE_Word g_resolutions[] = {4, 75, 150, 300, 600};
SANE_Option_Descriptor g_options[3];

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
  g_options[2].constraint.word_list = g_resolutions;
}

int BytesPerLine(const Config& c, SANE_Frame f) {
  if (c.bpl > 0) return c.bpl;
  return int((long long)c.ppl * Channels(f) * c.depth / 8 +
             ((c.ppl * Channels(f) * c.depth) % 8 ? 1 : 0));
}

// One line of the frame: every pixel the configured colour.
std::vector<uint8_t> MakeRow(const Config& c, SANE_Frame f) {
  const int channels = Channels(f);
  std::vector<uint8_t> row(size_t(std::max(BytesPerLine(c, f), 0)), 0);
  const int value[3] = {f == SANE_FRAME_RGB     ? c.r
                        : f == SANE_FRAME_RED   ? c.r
                        : f == SANE_FRAME_GREEN ? c.g
                        : f == SANE_FRAME_BLUE  ? c.b
                                                : c.gray,
                        c.g, c.b};
  for (int x = 0; x < c.ppl; ++x) {
    for (int ch = 0; ch < channels; ++ch) {
      const size_t i = size_t(x) * size_t(channels) + size_t(ch);
      const int v = value[ch];
      if (c.depth == 1) {
        if (v >= 128 && i / 8 < row.size()) row[i / 8] |= uint8_t(0x80 >> (i % 8));
      } else if (c.depth == 16) {
        // Native byte order, the value in the high byte and its complement in the low one,
        // so that reading the wrong byte shows.
        const uint16_t sample = uint16_t(v << 8 | (0xFF - v));
        if (2 * i + 2 <= row.size()) std::memcpy(&row[2 * i], &sample, sizeof sample);
      } else {
        const size_t width = size_t(std::max(c.depth / 8, 1));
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
  const SANE_Frame f = c.frames[std::min(d.frame, c.frames.size() - 1)];
  SANE_Parameters p{};
  p.format = f;
  p.last_frame = c.last && d.frame + 1 >= c.frames.size() ? SANE_TRUE : SANE_FALSE;
  p.bytes_per_line = BytesPerLine(c, f);
  p.pixels_per_line = c.ppl;
  p.lines = c.lines;
  p.depth = c.depth;
  return p;
}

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
  *handle = &g_device;
  return SANE_STATUS_GOOD;
}

void sane_vorlafake_close(SANE_Handle) {}

const SANE_Option_Descriptor* sane_vorlafake_get_option_descriptor(SANE_Handle, SANE_Int option) {
  const int count = g_device.config.options ? 3 : 1;
  return option >= 0 && option < count ? &g_options[option] : nullptr;
}

SANE_Status sane_vorlafake_control_option(SANE_Handle, SANE_Int option, SANE_Action action,
                                          void* value, SANE_Int* info) {
  if (info) *info = 0;
  const int count = g_device.config.options ? 3 : 1;
  if (option < 0 || option >= count) return SANE_STATUS_INVAL;
  if (action == SANE_ACTION_GET_VALUE) {
    if (option == 0) *static_cast<SANE_Word*>(value) = count;
    if (option == 1) std::memcpy(value, g_device.mode, sizeof g_device.mode);
    if (option == 2) *static_cast<SANE_Word*>(value) = g_device.resolution;
    return SANE_STATUS_GOOD;
  }
  if (action != SANE_ACTION_SET_VALUE || option == 0) return SANE_STATUS_INVAL;
  if (option == 1) {
    std::strncpy(g_device.mode, static_cast<const char*>(value), sizeof g_device.mode - 1);
    return SANE_STATUS_GOOD;
  }
  const SANE_Word want = *static_cast<SANE_Word*>(value);
  for (int i = 1; i <= g_resolutions[0]; ++i) {
    if (g_resolutions[i] == want) {
      g_device.resolution = want;
      return SANE_STATUS_GOOD;
    }
  }
  return SANE_STATUS_INVAL;
}

SANE_Status sane_vorlafake_get_parameters(SANE_Handle, SANE_Parameters* params) {
  *params = ParametersOf(g_device);
  return SANE_STATUS_GOOD;
}

SANE_Status sane_vorlafake_start(SANE_Handle) {
  Device& d = g_device;
  if (d.scanning) ++d.frame;
  // A device that never marks a last frame starts passes for ever.
  if (d.frame >= d.config.frames.size() && d.config.last) return SANE_STATUS_INVAL;
  d.scanning = true;
  const SANE_Parameters p = ParametersOf(d);
  d.row = MakeRow(d.config, p.format);
  const long long rows = p.lines > 0 ? p.lines : d.config.rows;
  d.total = rows * (long long)std::max(p.bytes_per_line, 0) + d.config.extra;
  d.sent = 0;
  return SANE_STATUS_GOOD;
}

SANE_Status sane_vorlafake_read(SANE_Handle, SANE_Byte* data, SANE_Int max, SANE_Int* length) {
  Device& d = g_device;
  *length = 0;
  if (d.sent >= d.total) return SANE_STATUS_EOF;
  const long long left = d.total - d.sent;
  const SANE_Int n = SANE_Int(std::min<long long>(left, max));
  const size_t bpl = d.row.size();
  for (SANE_Int i = 0; i < n; ++i) {
    const long long at = d.sent + i;
    data[i] = bpl > 0 ? d.row[size_t(at % (long long)bpl)] : 0;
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
