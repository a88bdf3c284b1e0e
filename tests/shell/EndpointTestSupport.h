#pragma once
// Shared pieces of the endpoint and host exchange tests: a private runtime folder per test,
// a plain socket client that can send broken frames, and the event loop kept running while
// another thread or process talks to our listener.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vorla::test {

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : m_name(name) {
    if (const char* old = getenv(name)) m_old = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (m_old) {
      setenv(m_name.c_str(), m_old->c_str(), 1);
    } else {
      unsetenv(m_name.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string m_name;
  std::optional<std::string> m_old;
};

// A fresh folder of mode 0700, removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorla-test-XXXXXX").string();
    if (mkdtemp(pattern.data())) m_path = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& Path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

// Every test gets its own runtime folder, so endpoints of parallel tests never meet.
class PrivateRuntimeTest : public ::testing::Test {
 protected:
  PrivateRuntimeTest() : m_env("XDG_RUNTIME_DIR", m_runtime.Path().string()) {}
  const std::filesystem::path& Runtime() const { return m_runtime.Path(); }

 private:
  TempFolder m_runtime;
  ScopedEnv m_env;
};

// Runs the event loop until done() holds or a generous safety limit passes (never a measure
// of speed: the limit only keeps a broken build from hanging).
inline bool ServeUntil(const std::function<bool()>& done, int limitMs = 30000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Runs work on another thread while this one serves the event loop; its result.
template <typename Work>
auto WhileServing(Work work) {
  std::atomic<bool> finished{false};
  decltype(work()) result{};
  std::thread worker([&] {
    result = work();
    finished = true;
  });
  ServeUntil([&] { return finished.load(); }, 60000);
  worker.join();
  return result;
}

inline void PutLe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A frame header claiming size bytes, followed by sent bytes of payload.
inline std::vector<uint8_t> FrameBytes(uint32_t dataId, uint32_t size, size_t sent) {
  std::vector<uint8_t> frame;
  PutLe32(frame, dataId);
  PutLe32(frame, size);
  frame.resize(frame.size() + sent, 0x5A);
  return frame;
}

// A client on the bare socket, for frames our own sender would never write.
class RawClient {
 public:
  explicit RawClient(const std::string& path) {
    m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (m_fd >= 0 && connect(m_fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
      close(m_fd);
      m_fd = -1;
    }
  }
  ~RawClient() { Close(); }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool Connected() const { return m_fd >= 0; }
  bool Write(const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (m_fd >= 0 && done < bytes.size()) {
      const ssize_t n = send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return done == bytes.size();
  }
  // The 4-byte answer when one is waiting, without blocking.
  std::optional<int32_t> Answer() {
    uint8_t bytes[4];
    const ssize_t n = recv(m_fd, bytes, 4, MSG_DONTWAIT | MSG_PEEK);
    if (n != 4) return std::nullopt;
    recv(m_fd, bytes, 4, 0);
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    return static_cast<int32_t>(v);
  }
  void Close() {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
  }

 private:
  int m_fd = -1;
};

// A socket file that nobody serves: what a killed listener leaves behind.
inline bool MakeStaleSocket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  const bool ok = bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

// A socket that takes connections into its backlog and never reads: a hung peer.
class SilentListener {
 public:
  explicit SilentListener(const std::string& path) {
    m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    m_ok = bind(m_fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 &&
           listen(m_fd, 4) == 0;
  }
  ~SilentListener() { close(m_fd); }
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  bool Ok() const { return m_ok; }

 private:
  int m_fd = -1;
  bool m_ok = false;
};

}  // namespace vorla::test
