/*
 * Replaces or reads a file in one piece. A write goes to a temporary file beside the target, is
 * synced and then renamed over it, so a failure before the rename leaves the old contents alone.
 * Both functions return 1 on success and 0 on failure, with the reason in why unless that is null.
 */
#include "imaging/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>

namespace vorla {

namespace {

int Fail(std::string* why, const std::string& text) {
  if (why) *why = text;
  return 0;
}

std::string Reason(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// "/a/b" gives "/a", "/b" gives "/" and a bare "b" gives ".".
std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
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
  if (path.empty()) return Fail(why, "no file name");
  // The same folder keeps the rename within one file system; mkstemp overwrites the X's, so temp
  // then holds the real name.
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return Fail(why, Reason("cannot create a file beside the target"));
  // Keep the permissions an existing target had, else the usual ones for new files.
  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0) {
    ::fchmod(fd, existing.st_mode & 07777);
  } else {
    // The mask can only be read by setting it, so it is put back at once; a mask of 022 gives
    // 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
  }
  const bool written = WriteAll(fd, data, size) && ::fsync(fd) == 0;
  // Taken now, because close and unlink may change errno.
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
  const int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY);
  // Failing here does not fail the call, as the new file is already in place.
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return 1;
}

int ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes, size_t maxSize,
                  std::string* why) {
  // Stays empty on every failure, since data is moved in only after the last read; bytes must not
  // be null.
  bytes->clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail(why, Reason("cannot open"));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Fail(why, "not a regular file");
  }
  if (static_cast<unsigned long long>(st.st_size) > maxSize) {
    ::close(fd);
    return Fail(why, "file is too large");
  }
  // The size is fixed here: later growth is ignored, and an empty file skips the loop and
  // succeeds.
  std::vector<uint8_t> data(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::read(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return Fail(why, n < 0 ? Reason("cannot read") : std::string("file shrank while read"));
    }
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  *bytes = std::move(data);
  return 1;
}

}  // namespace vorla
