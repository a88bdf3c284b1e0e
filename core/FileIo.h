#pragma once
// Whole-file reads with a size limit, and writes that never leave a half-written file: the
// bytes go to a hidden temporary file in the target's folder, are flushed to disk, and only
// then replace the target. A failed write leaves whatever was there before. These are the
// only file calls below the user interface; pictures, symbol files and drawings all go
// through them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorla {

// The temporary file of a save of folder/name is folder/.name.vorla-tmp-XXXXXX: hidden, and
// plainly ours. A save removes what earlier saves of the same target left behind when they
// were cut off (a killed process), but never the file of a save still under way.
inline constexpr const char* kTempFileMark = ".vorla-tmp-";

// 1 written, 0 failed (why gets a reason, the target is untouched).
int WriteFileAtomically(const std::string& path, const uint8_t* data, size_t size,
                        std::string* why = nullptr);
inline int WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes,
                               std::string* why = nullptr) {
  return WriteFileAtomically(path, bytes.data(), bytes.size(), why);
}

// 1 read, 0 failed: missing, unreadable, not a regular file, or larger than maxSize. Anything
// that is not a regular file (a folder, a FIFO, a device) is refused before it is opened for
// reading, so that it can neither block nor be asked for its size.
int ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes, size_t maxSize,
                  std::string* why = nullptr);

// Reads an open descriptor to its end (standard input, a pipe), refusing more than maxSize
// bytes. 1 read, 0 failed.
int ReadWholeStream(int fd, std::vector<uint8_t>* bytes, size_t maxSize,
                    std::string* why = nullptr);

// What a command-line program means by an input name: "-" is standard input, read whole,
// anything else a file as ReadWholeFile reads it. The same limit holds for both.
int ReadWholeInput(const std::string& name, std::vector<uint8_t>* bytes, size_t maxSize,
                   std::string* why = nullptr);

}  // namespace vorla
