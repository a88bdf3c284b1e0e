// A picture file as the program opens one: the type test, then the load, through a real
// file so that reading and the choice of decoder are part of it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzCheck.h"

namespace {

// One scratch file for the whole run, removed at exit.
class ScratchFile {
 public:
  ScratchFile() {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/vorla-fuzz-XXXXXX";
    m_fd = mkstemp(pattern.data());
    vorla::fuzz::Require(m_fd >= 0);
    m_path = pattern;
  }
  ~ScratchFile() {
    close(m_fd);
    unlink(m_path.c_str());
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  const std::string& Fill(const uint8_t* data, size_t size) {
    vorla::fuzz::Require(ftruncate(m_fd, 0) == 0);
    vorla::fuzz::Require(pwrite(m_fd, data, size, 0) == static_cast<ssize_t>(size));
    return m_path;
  }

 private:
  int m_fd = -1;
  std::string m_path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vorla;
  static ScratchFile file;
  const std::string& path = file.Fill(data, size);
  IKFileInfo info;
  const int known = IKFileType(path, &info);
  std::string why;
  const IKImage image = IKFileLoad(path, IKProgress{}, &why);
  fuzz::CheckPicture(image);
  // A file the type test calls a bitmap file is one the loader reads or gives a reason for.
  if (!image) fuzz::Require(!why.empty());
  (void)known;
  return 0;
}
