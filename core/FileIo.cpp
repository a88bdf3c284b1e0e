#include "core/FileIo.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/FreshPages_p.h"

namespace vorla {

namespace {

int Fail(std::string* why, const std::string& text) {
  if (why) *why = text;
  return 0;
}

std::string Reason(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ".name.vorla-tmp-": the part of a temporary file's name that says whose it is. Long names
// are cut so that the temporary name still fits the folder's limit of 255 bytes.
std::string TempPrefix(const std::string& name) {
  constexpr size_t kLongestKept = 200;
  return "." + name.substr(0, kLongestKept) + kTempFileMark;
}

// Removes the temporary files of earlier saves of the target that were cut off. A save under
// way holds a lock on its file, so only files nobody holds are removed.
void RemoveLeftovers(const std::string& folder, const std::string& prefix) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const int dirFd = ::dirfd(dir);
  constexpr size_t kRandomPart = 6;  // mkstemp's XXXXXX
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() != prefix.size() + kRandomPart || name.compare(0, prefix.size(), prefix) != 0)
      continue;
    const int fd =
        ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      ::unlinkat(dirFd, name.c_str(), 0);
    ::close(fd);
  }
  ::closedir(dir);
}

// Writes everything, resuming after interrupted or partial writes.
bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

int WriteFileAtomically(const std::string& path, const uint8_t* data, size_t size,
                        std::string* why) {
  const std::string name = NameOf(path);
  if (name.empty()) return Fail(why, "no file name");
  const std::string folder = FolderOf(path);
  const std::string prefix = TempPrefix(name);
  RemoveLeftovers(folder, prefix);
  std::string temp = (folder == "/" ? "/" : folder + "/") + prefix + "XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return Fail(why, Reason("cannot create a file beside the target"));
  // Held until the file is closed, so that another save's clean-up leaves it alone.
  ::flock(fd, LOCK_EX | LOCK_NB);
  // Keep the permissions an existing target had, else the usual ones for new files.
  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0) {
    ::fchmod(fd, existing.st_mode & 07777);
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
  }
  const bool written = WriteAll(fd, data, size) && ::fsync(fd) == 0;
  const std::string writeError = written ? std::string() : Reason("cannot write");
  if (::close(fd) != 0 || !written) {
    ::unlink(temp.c_str());
    return Fail(why, written ? Reason("cannot write") : writeError);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const std::string error = Reason("cannot replace the file");
    ::unlink(temp.c_str());
    return Fail(why, error);
  }
  // Make the rename itself durable.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return 1;
}

int ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes, size_t maxSize,
                  std::string* why) {
  bytes->clear();
  // Looked at before it is opened: opening a FIFO for reading waits for a writer.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Fail(why, Reason("cannot open"));
  if (!S_ISREG(st.st_mode)) return Fail(why, "not a regular file");
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return Fail(why, Reason("cannot open"));
  // The name may have been given to something else in between.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Fail(why, "not a regular file");
  }
  if (static_cast<unsigned long long>(st.st_size) > maxSize) {
    ::close(fd);
    return Fail(why, "file is too large");
  }
  std::vector<uint8_t> data;
  data.reserve(static_cast<size_t>(st.st_size));
  PopulateForWriting(data.data(), data.capacity());
  data.resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::read(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const std::string error = n < 0 ? Reason("cannot read") : "file shrank while read";
      ::close(fd);
      return Fail(why, error);
    }
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  *bytes = std::move(data);
  return 1;
}

int ReadWholeStream(int fd, std::vector<uint8_t>* bytes, size_t maxSize, std::string* why) {
  bytes->clear();
  std::vector<uint8_t> data;
  constexpr size_t kChunk = size_t(1) << 16;
  for (;;) {
    const size_t at = data.size();
    data.resize(at + kChunk);
    const ssize_t n = ::read(fd, data.data() + at, kChunk);
    if (n < 0) {
      data.resize(at);
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd wait{fd, POLLIN, 0};
        ::poll(&wait, 1, -1);
        continue;
      }
      return Fail(why, Reason("cannot read"));
    }
    data.resize(at + static_cast<size_t>(n));
    if (data.size() > maxSize) return Fail(why, "input is too large");
    if (n == 0) break;
  }
  *bytes = std::move(data);
  return 1;
}

int ReadWholeInput(const std::string& name, std::vector<uint8_t>* bytes, size_t maxSize,
                   std::string* why) {
  if (name == "-") return ReadWholeStream(STDIN_FILENO, bytes, maxSize, why);
  return ReadWholeFile(name, bytes, maxSize, why);
}

}  // namespace vorla
