// Scanning through SANE: the session, the device list and the chosen device, the settings
// record mapped to the device's options, and the frames a device delivers turned into one
// 24-bit picture. What a device reports about its frames is outside input: sizes are checked
// before anything is allocated, and a device that sends more than it may is stopped.
#include "imaging/Scanner.h"

#include <poll.h>
#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include "imaging/RunTimeLibrary.h"

namespace vorla {

class IKScanner {
 public:
  explicit IKScanner(IKScanIdentity identity) : m_identity(std::move(identity)) {}
  ~IKScanner();
  IKScanner(const IKScanner&) = delete;
  IKScanner& operator=(const IKScanner&) = delete;

  // SANE calls are made one at a time, whichever thread makes them.
  std::mutex m_sane;
  std::atomic<bool> m_cancel{false};
  std::string m_selected;  // guarded by m_sane
  IKScanIdentity m_identity;
};

namespace {

// More raw data than this from one scan is refused (the kit's pictures stay below 1 GiB).
constexpr size_t kMaxScanBytes = size_t(1) << 30;
constexpr int32_t kMaxSide = 1 << 17;
constexpr size_t kReadBlock = size_t(64) << 10;
// How long one wait for data lasts before the cancel request is looked at again.
constexpr int kWaitMilliseconds = 100;

// The part of SANE the scanner uses.
struct SaneCalls {
  decltype(&::sane_cancel) cancel = nullptr;
  decltype(&::sane_close) close = nullptr;
  decltype(&::sane_control_option) control_option = nullptr;
  decltype(&::sane_exit) exit = nullptr;
  decltype(&::sane_get_devices) get_devices = nullptr;
  decltype(&::sane_get_option_descriptor) get_option_descriptor = nullptr;
  decltype(&::sane_get_parameters) get_parameters = nullptr;
  decltype(&::sane_get_select_fd) get_select_fd = nullptr;
  decltype(&::sane_init) init = nullptr;
  decltype(&::sane_open) open = nullptr;
  decltype(&::sane_read) read = nullptr;
  decltype(&::sane_set_io_mode) set_io_mode = nullptr;
  decltype(&::sane_start) start = nullptr;
  decltype(&::sane_strstatus) strstatus = nullptr;
};

// Every entry of SaneCalls from library; false with a reason.
bool FindSaneCalls(void* library, SaneCalls& calls, std::string* why) {
  return FindRunTimeEntry(library, "sane_cancel", calls.cancel, why) &&
         FindRunTimeEntry(library, "sane_close", calls.close, why) &&
         FindRunTimeEntry(library, "sane_control_option", calls.control_option, why) &&
         FindRunTimeEntry(library, "sane_exit", calls.exit, why) &&
         FindRunTimeEntry(library, "sane_get_devices", calls.get_devices, why) &&
         FindRunTimeEntry(library, "sane_get_option_descriptor", calls.get_option_descriptor,
                          why) &&
         FindRunTimeEntry(library, "sane_get_parameters", calls.get_parameters, why) &&
         FindRunTimeEntry(library, "sane_get_select_fd", calls.get_select_fd, why) &&
         FindRunTimeEntry(library, "sane_init", calls.init, why) &&
         FindRunTimeEntry(library, "sane_open", calls.open, why) &&
         FindRunTimeEntry(library, "sane_read", calls.read, why) &&
         FindRunTimeEntry(library, "sane_set_io_mode", calls.set_io_mode, why) &&
         FindRunTimeEntry(library, "sane_start", calls.start, why) &&
         FindRunTimeEntry(library, "sane_strstatus", calls.strstatus, why);
}

// SANE's entry points, loaded when the first session opens, for the rest of the run (SANE's
// own state is the process's too); null with a reason when the library or one of them is
// missing.
const SaneCalls* LoadSane(std::string* why) {
  return LoadRunTimeCalls<SaneCalls>("libsane.so.1", FindSaneCalls, "scanning needs SANE: ", why);
}

// The entry points, once a session has loaded them: every call below is made in a session.
const SaneCalls& Sane() { return *LoadSane(nullptr); }

// SANE keeps its state per process: only one session may hold sane_init at a time.
std::atomic<bool>& SessionOpen() {
  static std::atomic<bool> open{false};
  return open;
}

void SetWhy(std::string* why, const std::string& text) {
  if (why) *why = text;
}

// The little-endian field of width bytes at offset.
uint32_t ReadField(const IKScanSettings& record, size_t offset, size_t width);
void WriteField(IKScanSettings* record, size_t offset, size_t width, uint32_t value);
void WriteFloat(IKScanSettings* record, size_t offset, float value);

// SANE's current device list, copied.
std::vector<IKScanDevice> ListDevices();
// The chosen device while it is listed, else the first listed; empty when none.
std::string ChooseDevice(const std::string& selected);

// A device opened for one scan; cancelled (which ends any scan) and closed when it goes.
class SaneDevice {
 public:
  explicit SaneDevice(SANE_Handle handle) : m_handle(handle) {}
  ~SaneDevice() {
    if (m_handle) {
      Sane().cancel(m_handle);
      Sane().close(m_handle);
    }
  }
  SaneDevice(const SaneDevice&) = delete;
  SaneDevice& operator=(const SaneDevice&) = delete;
  SANE_Handle Get() const { return m_handle; }

 private:
  SANE_Handle m_handle;
};

// What the record asks of the device.
struct ScanRequest {
  double xDpi = 400;
  double yDpi = 400;
  int bitsPerPixel = 24;
};

// The record's fields the kit uses; false when it is not a settings record.
bool ReadRequest(const IKScanSettings& record, ScanRequest* request);
// Sets mode, depth and resolution where the device has those options; skips the rest.
void ApplyRequest(SANE_Handle handle, const ScanRequest& request);
// The resolution the device will scan at, rounded; 0 when it does not say.
int32_t ReadResolution(SANE_Handle handle, const char* name, const char* fallback);

// One frame as the device delivered it.
struct Frame {
  SANE_Parameters params{};
  std::vector<uint8_t> bytes;
};

enum class ReadOutcome { kDone, kCancelled, kFailed };

// Reads every frame of one scan (one, or three for one pass per colour).
ReadOutcome ReadFrames(IKScanner& scanner, SANE_Handle handle, const IKProgress& progress,
                       std::vector<Frame>* frames, int* is32Bit, std::string* why);
// The frames as one 24-bit picture; null when they do not make one.
IKImage AssembleFrames(const std::vector<Frame>& frames, std::string* why);

}  // namespace

// ---------------------------------------------------------------------------------------
// The session.

IKScanner::~IKScanner() {
  Sane().exit();
  SessionOpen().store(false);
}

void IKScannerDeleter::operator()(IKScanner* scanner) const { delete scanner; }

IKScannerHandle IKScanInitialize(const IKScanIdentity& identity, std::string* why) {
  bool expected = false;
  if (!SessionOpen().compare_exchange_strong(expected, true)) {
    SetWhy(why, "a scanner session is already open");
    return nullptr;
  }
  if (!LoadSane(why)) {
    SessionOpen().store(false);
    return nullptr;
  }
  SANE_Int version = 0;
  // No authorization callback: a backend that wants a password fails to open instead of
  // asking below the window.
  if (Sane().init(&version, nullptr) != SANE_STATUS_GOOD) {
    SessionOpen().store(false);
    SetWhy(why, "SANE could not be initialised");
    return nullptr;
  }
  try {
    return IKScannerHandle(new IKScanner(identity));
  } catch (const std::bad_alloc&) {
    Sane().exit();
    SessionOpen().store(false);
    SetWhy(why, "out of memory");
    return nullptr;
  }
}

void IKScanTerminate(IKScannerHandle& scanner) { scanner.reset(); }

int IKScanDevices(IKScanner& scanner, std::vector<IKScanDevice>* devices) {
  const std::lock_guard<std::mutex> lock(scanner.m_sane);
  std::vector<IKScanDevice> found = ListDevices();
  if (devices) *devices = std::move(found);
  return 1;
}

int IKScanSelect(IKScanner& scanner, const std::string& deviceName) {
  const std::lock_guard<std::mutex> lock(scanner.m_sane);
  const std::vector<IKScanDevice> devices = ListDevices();
  const bool listed = std::any_of(devices.begin(), devices.end(),
                                  [&](const IKScanDevice& d) { return d.name == deviceName; });
  if (!listed) return 0;
  scanner.m_selected = deviceName;
  return 1;
}

int IKScanList(IKScanner& scanner, std::string* sourceName) {
  const std::lock_guard<std::mutex> lock(scanner.m_sane);
  std::string name = ChooseDevice(scanner.m_selected);
  const int found = name.empty() ? 0 : 1;
  if (sourceName) *sourceName = std::move(name);
  return found;
}

IKScanSettings FillScanSettingsRecord() {
  IKScanSettings r{};
  WriteField(&r, 0, 2, 128);
  WriteField(&r, 2, 2, 2);
  WriteField(&r, 20, 4, 400);
  WriteField(&r, 24, 4, 400);
  WriteFloat(&r, 28, 1.0f);
  WriteFloat(&r, 32, 1.0f);
  WriteField(&r, 36, 2, 24);
  WriteFloat(&r, 44, 2.2f);
  WriteField(&r, 48, 2, 255);
  WriteField(&r, 50, 2, 128);
  WriteField(&r, 54, 2, 1);
  WriteField(&r, 64, 2, 1);
  WriteField(&r, 66, 2, 1);
  WriteField(&r, 70, 2, 1);
  WriteField(&r, 96, 2, 1);
  WriteField(&r, 98, 2, 1);
  WriteField(&r, 100, 2, 3);
  return r;
}

void IKScanCancel(IKScanner& scanner) { scanner.m_cancel.store(true); }

int IKScanExec(IKScanner& scanner, const IKScanSettings& settings, const std::string& source,
               const IKScanCallback& callback, const IKProgress& progress, std::string* why) {
  const std::lock_guard<std::mutex> lock(scanner.m_sane);
  scanner.m_cancel.store(false);
  const auto deliver = [&](const IKImage& image, int is32Bit) {
    if (callback) callback(image, is32Bit);
    return image.IsNull() ? 0 : 1;
  };

  ScanRequest request;
  if (!ReadRequest(settings, &request)) {
    SetWhy(why, "not a scan settings record");
    return deliver(IKImage(), 0);
  }
  const std::string name = source.empty() ? ChooseDevice(scanner.m_selected) : source;
  if (name.empty()) {
    SetWhy(why, "no scanner found");
    return deliver(IKImage(), 0);
  }
  SANE_Handle raw = nullptr;
  const SANE_Status opened = Sane().open(name.c_str(), &raw);
  if (opened != SANE_STATUS_GOOD || raw == nullptr) {
    SetWhy(why, std::string("the scanner could not be opened: ") + Sane().strstatus(opened));
    return deliver(IKImage(), 0);
  }
  const SaneDevice device(raw);
  ApplyRequest(device.Get(), request);
  const int32_t xDpi =
      ReadResolution(device.Get(), SANE_NAME_SCAN_X_RESOLUTION, SANE_NAME_SCAN_RESOLUTION);
  const int32_t yDpi = ReadResolution(device.Get(), SANE_NAME_SCAN_Y_RESOLUTION, nullptr);

  std::vector<Frame> frames;
  int is32Bit = 0;
  const ReadOutcome outcome = ReadFrames(scanner, device.Get(), progress, &frames, &is32Bit, why);
  if (outcome == ReadOutcome::kCancelled) {
    SetWhy(why, "cancelled");
    return 0;
  }
  if (outcome == ReadOutcome::kFailed) return deliver(IKImage(), is32Bit);
  IKImage image = AssembleFrames(frames, why);
  frames.clear();
  if (!image.IsNull()) IKSetDpi(image, xDpi, yDpi > 0 ? yDpi : xDpi);
  return deliver(image, 0);
}

namespace {

// ---------------------------------------------------------------------------------------
// The settings record.

uint32_t ReadField(const IKScanSettings& record, size_t offset, size_t width) {
  uint32_t value = 0;
  for (size_t i = 0; i < width; ++i) value |= uint32_t(record[offset + i]) << (8 * i);
  return value;
}

void WriteField(IKScanSettings* record, size_t offset, size_t width, uint32_t value) {
  for (size_t i = 0; i < width; ++i) (*record)[offset + i] = uint8_t(value >> (8 * i));
}

void WriteFloat(IKScanSettings* record, size_t offset, float value) {
  uint32_t bits = 0;
  static_assert(sizeof bits == sizeof value);
  std::memcpy(&bits, &value, sizeof bits);
  WriteField(record, offset, 4, bits);
}

bool ReadRequest(const IKScanSettings& record, ScanRequest* request) {
  if (ReadField(record, 0, 2) != kScanSettingsSize) return false;
  const uint32_t x = ReadField(record, 20, 4);
  const uint32_t y = ReadField(record, 24, 4);
  // Outside this range the device's own resolution is kept.
  request->xDpi = x >= 1 && x <= 100000 ? double(x) : 0.0;
  request->yDpi = y >= 1 && y <= 100000 ? double(y) : request->xDpi;
  request->bitsPerPixel = int(ReadField(record, 36, 2));
  return true;
}

// ---------------------------------------------------------------------------------------
// Devices.

std::vector<IKScanDevice> ListDevices() {
  std::vector<IKScanDevice> devices;
  const SANE_Device** list = nullptr;
  if (Sane().get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD || list == nullptr) return devices;
  const auto text = [](SANE_String_Const s) { return s ? std::string(s) : std::string(); };
  for (size_t i = 0; list[i] != nullptr; ++i) {
    if (list[i]->name == nullptr || list[i]->name[0] == '\0') continue;
    devices.push_back(
        {text(list[i]->name), text(list[i]->vendor), text(list[i]->model), text(list[i]->type)});
  }
  return devices;
}

std::string ChooseDevice(const std::string& selected) {
  const std::vector<IKScanDevice> devices = ListDevices();
  if (devices.empty()) return {};
  for (const IKScanDevice& d : devices)
    if (d.name == selected) return d.name;
  return devices.front().name;
}

// ---------------------------------------------------------------------------------------
// Options.

// The index of the active option called name that can be set (settable) or read now; -1
// when the device has none.
int FindOption(SANE_Handle handle, const char* name, bool settable,
               const SANE_Option_Descriptor** descriptor) {
  SANE_Int count = 0;
  if (Sane().control_option(handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
    return -1;
  for (SANE_Int i = 1; i < count; ++i) {
    const SANE_Option_Descriptor* d = Sane().get_option_descriptor(handle, i);
    if (d == nullptr || d->name == nullptr || std::strcmp(d->name, name) != 0) continue;
    if (!SANE_OPTION_IS_ACTIVE(d->cap)) continue;
    if (settable && !SANE_OPTION_IS_SETTABLE(d->cap)) continue;
    if (!settable && (d->cap & SANE_CAP_SOFT_DETECT) == 0) continue;
    *descriptor = d;
    return i;
  }
  return -1;
}

bool SameText(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) !=
        std::tolower(static_cast<unsigned char>(*b)))
      return false;
  return *a == *b;
}

// Sets a string option to the first entry of its list that matches one of the wanted
// names, compared without regard to case. Nothing when none matches.
void SetStringOption(SANE_Handle handle, const char* name, const std::vector<const char*>& wanted) {
  const SANE_Option_Descriptor* d = nullptr;
  const int index = FindOption(handle, name, true, &d);
  if (index < 0 || d->type != SANE_TYPE_STRING || d->size <= 0) return;
  if (d->constraint_type != SANE_CONSTRAINT_STRING_LIST || d->constraint.string_list == nullptr)
    return;
  for (const char* want : wanted) {
    for (const SANE_String_Const* entry = d->constraint.string_list; *entry; ++entry) {
      if (!SameText(*entry, want)) continue;
      std::vector<char> value(size_t(d->size), '\0');
      std::strncpy(value.data(), *entry, value.size() - 1);
      Sane().control_option(handle, index, SANE_ACTION_SET_VALUE, value.data(), nullptr);
      return;
    }
  }
}

// The allowed value nearest to v under the option's constraint.
double Constrain(const SANE_Option_Descriptor& d, double v) {
  const bool fixed = d.type == SANE_TYPE_FIXED;
  const auto number = [fixed](SANE_Word w) { return fixed ? SANE_UNFIX(w) : double(w); };
  if (d.constraint_type == SANE_CONSTRAINT_RANGE && d.constraint.range) {
    const double lo = number(d.constraint.range->min);
    const double hi = number(d.constraint.range->max);
    const double quant = number(d.constraint.range->quant);
    v = std::clamp(v, lo, std::max(lo, hi));
    if (quant > 0) v = std::min(std::max(lo, hi), lo + std::round((v - lo) / quant) * quant);
  } else if (d.constraint_type == SANE_CONSTRAINT_WORD_LIST && d.constraint.word_list) {
    const SANE_Word* list = d.constraint.word_list;
    double best = v;
    double bestDistance = -1;
    for (SANE_Word i = 1; i <= list[0]; ++i) {
      const double candidate = number(list[i]);
      const double distance = std::fabs(candidate - v);
      if (bestDistance < 0 || distance < bestDistance) {
        best = candidate;
        bestDistance = distance;
      }
    }
    v = best;
  }
  return v;
}

// Sets a number option (integer or fixed point, one value) as near to v as it allows; false
// when the device has no such option or refused the value.
bool SetNumberOption(SANE_Handle handle, const char* name, double v) {
  const SANE_Option_Descriptor* d = nullptr;
  const int index = FindOption(handle, name, true, &d);
  if (index < 0 || d->size != sizeof(SANE_Word)) return false;
  if (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) return false;
  const double allowed = Constrain(*d, v);
  SANE_Word word =
      d->type == SANE_TYPE_FIXED ? SANE_FIX(allowed) : static_cast<SANE_Word>(std::lround(allowed));
  return Sane().control_option(handle, index, SANE_ACTION_SET_VALUE, &word, nullptr) ==
         SANE_STATUS_GOOD;
}

void ApplyRequest(SANE_Handle handle, const ScanRequest& request) {
  // Mode first: changing it may bring other options in or out.
  int depth = 0;
  switch (request.bitsPerPixel) {
    case 24:
      SetStringOption(handle, SANE_NAME_SCAN_MODE, {SANE_VALUE_SCAN_MODE_COLOR, "Colour", "RGB"});
      depth = 8;
      break;
    case 8:
      SetStringOption(handle, SANE_NAME_SCAN_MODE, {SANE_VALUE_SCAN_MODE_GRAY, "Grey"});
      depth = 8;
      break;
    case 1:
      SetStringOption(handle, SANE_NAME_SCAN_MODE, {SANE_VALUE_SCAN_MODE_LINEART, "Binary"});
      depth = 1;
      break;
    default: break;
  }
  if (depth > 0) SetNumberOption(handle, SANE_NAME_BIT_DEPTH, depth);
  if (request.xDpi <= 0) return;
  if (!SetNumberOption(handle, SANE_NAME_SCAN_X_RESOLUTION, request.xDpi))
    SetNumberOption(handle, SANE_NAME_SCAN_RESOLUTION, request.xDpi);
  SetNumberOption(handle, SANE_NAME_SCAN_Y_RESOLUTION, request.yDpi);
}

int32_t ReadResolution(SANE_Handle handle, const char* name, const char* fallback) {
  const SANE_Option_Descriptor* d = nullptr;
  const int index = FindOption(handle, name, false, &d);
  if (index < 0 || d->size != sizeof(SANE_Word) ||
      (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED))
    return fallback ? ReadResolution(handle, fallback, nullptr) : 0;
  SANE_Word word = 0;
  if (Sane().control_option(handle, index, SANE_ACTION_GET_VALUE, &word, nullptr) !=
      SANE_STATUS_GOOD)
    return 0;
  const double dpi = d->type == SANE_TYPE_FIXED ? SANE_UNFIX(word) : double(word);
  return dpi >= 1 && dpi <= 100000 ? static_cast<int32_t>(std::lround(dpi)) : 0;
}

// ---------------------------------------------------------------------------------------
// Reading.

int Channels(SANE_Frame format) { return format == SANE_FRAME_RGB ? 3 : 1; }

bool OnePassPerColour(SANE_Frame format) {
  return format == SANE_FRAME_RED || format == SANE_FRAME_GREEN || format == SANE_FRAME_BLUE;
}

// Checks what the device says of its next frame; is32Bit set for samples deeper than the
// kit takes.
bool CheckParameters(const SANE_Parameters& p, int* is32Bit, std::string* why) {
  if (p.format != SANE_FRAME_GRAY && p.format != SANE_FRAME_RGB && !OnePassPerColour(p.format)) {
    SetWhy(why, "the scanner delivers a frame format the program does not know");
    return false;
  }
  if (p.depth > 16) *is32Bit = 1;
  if (p.depth != 1 && p.depth != 8 && p.depth != 16) {
    SetWhy(why, "the scanner delivers samples of an unsupported depth");
    return false;
  }
  if (p.pixels_per_line <= 0 || p.pixels_per_line > kMaxSide || p.lines == 0 || p.lines < -1 ||
      p.lines > kMaxSide) {
    SetWhy(why, "the scanner reports an impossible picture size");
    return false;
  }
  const uint64_t needed =
      (uint64_t(p.pixels_per_line) * uint64_t(Channels(p.format)) * uint64_t(p.depth) + 7) / 8;
  if (p.bytes_per_line <= 0 || uint64_t(p.bytes_per_line) < needed ||
      uint64_t(p.bytes_per_line) > needed + (uint64_t(1) << 20)) {
    SetWhy(why, "the scanner reports an impossible line length");
    return false;
  }
  if (p.lines > 0 && uint64_t(p.lines) * uint64_t(p.bytes_per_line) > kMaxScanBytes) {
    SetWhy(why, "the scanned picture would be too large");
    return false;
  }
  return true;
}

// The progress callback's answer, and the cancel request.
bool GoOn(IKScanner& scanner, const IKProgress& progress, int percent) {
  if (scanner.m_cancel.load()) return false;
  return !progress.report || progress.report(percent);
}

// Waits until the device may have data, at most kWaitMilliseconds.
void WaitForData(int fd) {
  if (fd >= 0) {
    pollfd p{fd, POLLIN, 0};
    poll(&p, 1, kWaitMilliseconds);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

ReadOutcome ReadFrames(IKScanner& scanner, SANE_Handle handle, const IKProgress& progress,
                       std::vector<Frame>* frames, int* is32Bit, std::string* why) {
  std::vector<uint8_t> block(kReadBlock);
  size_t total = 0;
  int lastPercent = -2;
  while (true) {
    if (!GoOn(scanner, progress, lastPercent < 0 ? 0 : lastPercent)) return ReadOutcome::kCancelled;
    const SANE_Status started = Sane().start(handle);
    if (started == SANE_STATUS_CANCELLED) return ReadOutcome::kCancelled;
    if (started != SANE_STATUS_GOOD) {
      SetWhy(why, std::string("the scan did not start: ") + Sane().strstatus(started));
      return ReadOutcome::kFailed;
    }
    Frame frame;
    if (Sane().get_parameters(handle, &frame.params) != SANE_STATUS_GOOD) {
      SetWhy(why, "the scanner does not describe its picture");
      return ReadOutcome::kFailed;
    }
    const SANE_Parameters& p = frame.params;
    if (!CheckParameters(p, is32Bit, why)) return ReadOutcome::kFailed;
    // Waiting with a timeout keeps a stalled device cancellable.
    int fd = -1;
    if (Sane().set_io_mode(handle, SANE_TRUE) == SANE_STATUS_GOOD) {
      SANE_Int selectFd = -1;
      if (Sane().get_select_fd(handle, &selectFd) == SANE_STATUS_GOOD) fd = selectFd;
    }
    const size_t frameBytes = p.lines > 0 ? size_t(p.lines) * size_t(p.bytes_per_line) : 0;
    const size_t framesExpected = OnePassPerColour(p.format) ? 3 : 1;
    try {
      frame.bytes.reserve(frameBytes);
    } catch (const std::bad_alloc&) {
      SetWhy(why, "out of memory");
      return ReadOutcome::kFailed;
    }
    while (true) {
      int percent = -1;
      if (frameBytes > 0) {
        const double done = double(frames->size() * frameBytes + frame.bytes.size());
        percent = int(std::min(100.0, 100.0 * done / double(framesExpected * frameBytes)));
      }
      lastPercent = percent;
      if (!GoOn(scanner, progress, percent)) return ReadOutcome::kCancelled;
      SANE_Int length = 0;
      const SANE_Status status =
          Sane().read(handle, block.data(), static_cast<SANE_Int>(block.size()), &length);
      if (status == SANE_STATUS_EOF) break;
      if (status == SANE_STATUS_CANCELLED) return ReadOutcome::kCancelled;
      if (status != SANE_STATUS_GOOD) {
        SetWhy(why, std::string("reading from the scanner failed: ") + Sane().strstatus(status));
        return ReadOutcome::kFailed;
      }
      if (length <= 0) {
        WaitForData(fd);
        continue;
      }
      if (size_t(length) > block.size() || total + size_t(length) > kMaxScanBytes ||
          (frameBytes > 0 && frame.bytes.size() + size_t(length) > frameBytes + block.size())) {
        SetWhy(why, "the scanner sent more data than it announced");
        return ReadOutcome::kFailed;
      }
      try {
        frame.bytes.insert(frame.bytes.end(), block.begin(), block.begin() + length);
      } catch (const std::bad_alloc&) {
        SetWhy(why, "out of memory");
        return ReadOutcome::kFailed;
      }
      total += size_t(length);
    }
    const bool last = p.last_frame != SANE_FALSE;
    frames->push_back(std::move(frame));
    if (last) return ReadOutcome::kDone;
    if (frames->size() >= 3) {
      SetWhy(why, "the scanner sent more frames than a picture has");
      return ReadOutcome::kFailed;
    }
  }
}

// ---------------------------------------------------------------------------------------
// Assembling.

// Sample i of a row of samples of this depth, scaled to 0-255. SANE's one-bit grey marks ink
// with 1; in colour frames 1 is full intensity.
uint8_t Sample(const uint8_t* row, size_t i, int depth) {
  switch (depth) {
    case 1: return ((row[i >> 3] >> (7 - (i & 7))) & 1) ? 255 : 0;
    case 8: return row[i];
    default: {
      uint16_t v = 0;  // the host's byte order, as SANE delivers it
      std::memcpy(&v, row + 2 * i, sizeof v);
      return static_cast<uint8_t>(v >> 8);
    }
  }
}

// Complete rows the frame holds.
int32_t RowsOf(const Frame& f) {
  size_t rows = f.bytes.size() / size_t(f.params.bytes_per_line);
  if (f.params.lines > 0) rows = std::min(rows, size_t(f.params.lines));
  return static_cast<int32_t>(std::min(rows, size_t(kMaxSide)));
}

IKImage AssembleFrames(const std::vector<Frame>& frames, std::string* why) {
  // For each of blue, green, red (the bitmap's order): the frame and the sample offset.
  const Frame* source[3] = {nullptr, nullptr, nullptr};
  const bool single = frames.size() == 1 && !OnePassPerColour(frames[0].params.format);
  if (single) {
    source[0] = source[1] = source[2] = &frames[0];
  } else if (frames.size() == 3) {
    for (const Frame& f : frames) {
      const int slot = f.params.format == SANE_FRAME_BLUE    ? 0
                       : f.params.format == SANE_FRAME_GREEN ? 1
                       : f.params.format == SANE_FRAME_RED   ? 2
                                                             : -1;
      if (slot < 0 || source[slot] != nullptr ||
          f.params.pixels_per_line != frames[0].params.pixels_per_line) {
        SetWhy(why, "the scanner's colour passes do not make one picture");
        return {};
      }
      source[slot] = &f;
    }
  } else {
    SetWhy(why, "the scanner's frames do not make one picture");
    return {};
  }
  const int32_t width = frames[0].params.pixels_per_line;
  int32_t height = kMaxSide;
  for (const Frame* f : source) height = std::min(height, RowsOf(*f));
  if (height <= 0) {
    SetWhy(why, "the scanner delivered no picture");
    return {};
  }
  if (DibStride(width, 24) * size_t(height) > kMaxScanBytes) {
    SetWhy(why, "the scanned picture would be too large");
    return {};
  }
  IKImage image = IKCreateImage(width, height, 24, 255, 255, 255);
  if (image.IsNull()) {
    SetWhy(why, "out of memory");
    return {};
  }
  const DibLayout layout = image.Layout();
  uint8_t* pixels = image.MutableData() + layout.pixelOffset;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* out = pixels + size_t(height - 1 - y) * layout.stride;
    for (int c = 0; c < 3; ++c) {
      const Frame& f = *source[c];
      const uint8_t* row = f.bytes.data() + size_t(y) * size_t(f.params.bytes_per_line);
      const int depth = f.params.depth;
      if (f.params.format == SANE_FRAME_GRAY) {
        const bool ink = depth == 1;
        for (int32_t x = 0; x < width; ++x) {
          const uint8_t v = Sample(row, size_t(x), depth);
          out[3 * size_t(x) + size_t(c)] = ink ? uint8_t(255 - v) : v;
        }
      } else if (f.params.format == SANE_FRAME_RGB) {
        // Samples run red, green, blue; slot c is blue (0), green (1), red (2).
        for (int32_t x = 0; x < width; ++x)
          out[3 * size_t(x) + size_t(c)] = Sample(row, 3 * size_t(x) + size_t(2 - c), depth);
      } else {
        for (int32_t x = 0; x < width; ++x)
          out[3 * size_t(x) + size_t(c)] = Sample(row, size_t(x), depth);
      }
    }
  }
  return image;
}

}  // namespace

}  // namespace vorla
