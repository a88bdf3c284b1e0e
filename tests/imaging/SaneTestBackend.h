#pragma once
// SANE for tests: SANE_CONFIG_DIR names a folder of the test's own whose dll.conf lists only
// SANE's "test" backend, the tests' own "vorlafake" backend, or nothing at all, so no real
// device is ever opened.
//
// Scans run on vorlafake only. The test backend hands its data over from a reader thread that
// it stops with an asynchronous cancel; landing while that thread allocates or frees, the
// cancel leaves the allocator locked and the process hangs for ever (after a read failure, a
// cancel, and even at the normal end of a scan). Tests use the test backend only for what
// never starts a scan (listing devices, choosing one, sessions), where that thread does not
// exist.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "imaging/Scanner.h"

namespace vorla::test {

class SaneTestBackend {
 public:
  // SANE may keep the configuration path it first found for the whole process, so every
  // test of the process shares one folder and rewrites its files.
  static SaneTestBackend& Get() {
    static SaneTestBackend backend;
    return backend;
  }

  // dll.conf lists the test backend (two devices) or no backend. For the device list only:
  // scans go to ConfigureFake.
  void Configure(bool listTest) const {
    std::ofstream(m_folder / "dll.conf") << (listTest ? "test\n" : "");
    std::ofstream(m_folder / "test.conf") << "number_of_devices 2\n";
  }

  // dll.conf lists only the tests' own backend, which will describe and send the frames setup
  // asks for (see sane/fake_backend.cpp).
  void ConfigureFake(const std::string& setup) const {
    std::ofstream(m_folder / "dll.conf") << "vorlafake\n";
    setenv("VORLA_FAKE_SANE", setup.c_str(), 1);
    setenv("LD_LIBRARY_PATH", VORLA_FAKE_SANE_DIR, 1);
  }

  // Whether SANE's test backend is installed: configured with it, SANE lists its devices.
  static bool Installed() {
    Get().Configure(true);
    IKScannerHandle scanner = IKScanInitialize({"test", "test", "test", "test"});
    std::vector<IKScanDevice> devices;
    return scanner && IKScanDevices(*scanner, &devices) == 1 && !devices.empty();
  }

 private:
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

// Ends the test process with a message when a test that drives a SANE backend is still
// running after the time given: a backend that deadlocks then fails its test instead of
// stopping the whole run. Only write and abort are used once the time is up, since a
// deadlocked process may hold the allocator's lock.
class ScanWatchdog {
 public:
  explicit ScanWatchdog(std::chrono::seconds limit = std::chrono::seconds(60))
      : m_thread([this, limit] {
          std::unique_lock<std::mutex> lock(m_mutex);
          if (m_done.wait_for(lock, limit, [this] { return m_finished; })) return;
          static const char kMessage[] =
              "\nScanWatchdog: the test still runs after its time limit; a SANE backend hangs. "
              "Aborting.\n";
          const ssize_t written = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
          (void)written;
          std::abort();
        }) {}
  ~ScanWatchdog() {
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      m_finished = true;
    }
    m_done.notify_one();
    m_thread.join();
  }
  ScanWatchdog(const ScanWatchdog&) = delete;
  ScanWatchdog& operator=(const ScanWatchdog&) = delete;

 private:
  std::mutex m_mutex;
  std::condition_variable m_done;
  bool m_finished = false;  // guarded by m_mutex
  std::thread m_thread;     // last: it starts once the members above exist
};

#define VORLA_SKIP_WITHOUT_SANE_TEST_BACKEND()                                    \
  do {                                                                            \
    if (!::vorla::test::SaneTestBackend::Installed())                             \
      GTEST_SKIP() << "SANE's test backend is not installed (libsane1 ships it)"; \
  } while (0)

}  // namespace vorla::test
