#pragma once
// SANE for tests: SANE_CONFIG_DIR names a folder of the test's own whose dll.conf lists only
// SANE's "test" backend (or nothing at all), so no real device is ever opened. The test
// backend reads its test.conf from the same folder each time a session starts, which is how
// a test picks the frame format, the picture and the failures it wants.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "imaging/Scanner.h"

namespace vorla::testing {

class SaneTestBackend {
 public:
  // SANE may keep the configuration path it first found for the whole process, so every
  // test of the process shares one folder and rewrites its files.
  static SaneTestBackend& Get() {
    static SaneTestBackend backend;
    return backend;
  }

  // dll.conf lists the test backend (or no backend); test.conf holds small defaults (two
  // devices, a 10 mm square page, grey 8 bits at 50 dpi, solid black) and then settings,
  // which win over them.
  void Configure(bool listTest, const std::vector<std::string>& settings = {}) const {
    std::ofstream(m_folder / "dll.conf") << (listTest ? "test\n" : "");
    std::ofstream conf(m_folder / "test.conf");
    conf << "number_of_devices 2\nmode Gray\ndepth 8\nresolution 50.0\n"
            "test-picture \"Solid black\"\ntl_x 0.0\ntl_y 0.0\nbr_x 10.0\nbr_y 10.0\n";
    for (const std::string& s : settings) conf << s << "\n";
  }

  // dll.conf lists only the tests' own backend, which will describe and send the frames spec
  // asks for (see sane/fake_backend.cpp).
  void ConfigureFake(const std::string& spec) const {
    std::ofstream(m_folder / "dll.conf") << "vorlafake\n";
    setenv("VORLA_FAKE_SANE", spec.c_str(), 1);
    setenv("LD_LIBRARY_PATH", VORLA_FAKE_SANE_DIR, 1);
  }

  // Whether SANE's test backend is installed: configured with it, SANE lists its devices.
  static bool Installed() {
    Get().Configure(true);
    IKScannerHandle scanner = IKScanInitialize({"test", "test", "test", "test"});
    std::vector<IKScanDevice> devices;
    if (!scanner || IKScanDevices(*scanner, &devices) != 1 || devices.empty()) return false;
    PinBackendLibrary();
    return true;
  }

 private:
  // The test backend leaks a read buffer when its reader thread is stopped early (read limits,
  // cancels). SANE unloads the backend at the end of each session, which leaves the leak
  // without a name; keeping the library loaded lets the report name it, and the suppression
  // below skip it.
  static void PinBackendLibrary() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
      const size_t path = line.find('/');
      if (path == std::string::npos || line.find("/libsane-test.so") == std::string::npos) continue;
      dlopen(line.substr(path).c_str(), RTLD_NOW | RTLD_NODELETE);
      return;
    }
  }

  SaneTestBackend() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorla-sane-XXXXXX").string();
    if (mkdtemp(pattern.data())) m_folder = pattern;
    // No trailing separator: the system's folders are not searched after ours.
    setenv("SANE_CONFIG_DIR", m_folder.c_str(), 1);
  }
  ~SaneTestBackend() {
    std::error_code ec;
    std::filesystem::remove_all(m_folder, ec);
  }

  std::filesystem::path m_folder;
};

#define VORLA_SKIP_WITHOUT_SANE_TEST_BACKEND()                                    \
  do {                                                                            \
    if (!::vorla::testing::SaneTestBackend::Installed())                          \
      GTEST_SKIP() << "SANE's test backend is not installed (libsane1 ships it)"; \
  } while (0)

}  // namespace vorla::testing

// What the leak checker of the sanitizer build skips: the test backend's own leak above.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
  return "leak:libsane-test.so\n";
}
