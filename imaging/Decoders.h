#pragma once
// Inside the kit only: the decoders IKFileLoad chooses between for files that are not
// bitmap files. JPEG files of grey or colour samples are decoded straight into the packed
// bitmap; everything else, and any JPEG the direct decoder leaves alone, goes through
// leptonica. Both must deliver the same bytes for the same file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/ImagingKit.h"

namespace vorla {

enum class JpegOutcome {
  kDone,
  kDamaged,      // unreadable header or data, or any warning of damaged data
  kTooLarge,     // the stated size is more than the kit holds
  kOutOfMemory,
  kNotHandled,   // a kind of JPEG (CMYK, YCCK, ...) left to the general decoder
};

// A JPEG of 1 (grey) or 3 (colour) components as an 8- or 24-bit packed bitmap, turned by
// orientation (1-8, as EXIF numbers them) while its rows are written, with the resolution
// its JFIF header states. out is reset first and set only for kDone.
JpegOutcome DecodeJpegDirect(const uint8_t* data, size_t size, int orientation, IKImage* out);

// A non-bitmap file decoded by leptonica and delivered: its stated size checked first, the
// camera's orientation of a JPEG applied (leptonica applies a TIFF's itself). Null with why
// set on any failure, cancelling at 70 % included.
IKImage DecodeThroughLeptonica(std::vector<uint8_t> bytes, IKFormat format,
                               const IKProgress& progress, std::string* why);

}  // namespace vorla
