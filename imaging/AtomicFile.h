#pragma once
// Whole-file reads with a size limit, and writes that never leave a half-written file: the
// bytes go to a temporary file in the target's folder, are flushed to disk, and only then
// replace the target. A failed write leaves whatever was there before.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorla {

// 1 written, 0 failed (why gets a reason, the target is untouched).
int WriteFileAtomically(const std::string& path, const uint8_t* data, size_t size,
                        std::string* why = nullptr);
inline int WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes,
                               std::string* why = nullptr) {
  return WriteFileAtomically(path, bytes.data(), bytes.size(), why);
}

// 1 read, 0 failed: missing, unreadable, not a regular file, or larger than maxSize.
int ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes, size_t maxSize,
                  std::string* why = nullptr);

}  // namespace vorla
