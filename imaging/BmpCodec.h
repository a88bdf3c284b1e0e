#pragma once
// Bitmap files, read and written by the kit itself: the file's information header and
// pixel rows are the kit's own image layout, and the variants met in practice (OS/2
// headers, run-length coding, 16- and 32-bit bit fields, top-down rows) are simple to
// cover completely here.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/ImagingKit.h"

namespace vorla {

// True when the bytes start like a bitmap file ("BM").
bool LooksLikeBmp(const uint8_t* data, size_t size);

// Depth as delivered, size as stored and resolution, from the headers alone. False (why
// set) when the headers are not those of a bitmap file the kit reads.
bool ReadBmpInfo(const uint8_t* data, size_t size, IKFileInfo* info, std::string* why);

// The picture at 1, 4, 8 or 24 bits per pixel (2 bits widen to 4; 16 and 32 to 24, alpha
// flattened onto white). Null (why set) for anything malformed or truncated.
IKImage DecodeBmp(const uint8_t* data, size_t size, std::string* why);

// A complete bitmap file for the image: the 14-byte file header, then the image's bytes.
std::vector<uint8_t> EncodeBmp(const IKImage& image);

}  // namespace vorla
