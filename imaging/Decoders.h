#pragma once
// Inside the kit only: the decoders IKFileLoad chooses between for files that are not
// bitmap files. PNG files, and JPEG files of grey or colour samples, are decoded straight
// into the packed bitmap; everything else, and any JPEG the direct decoder leaves alone,
// goes through leptonica, with libtiff for the TIFF files leptonica refuses. The direct
// decoders and leptonica must deliver the same bytes for the same file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/ImagingKit.h"

namespace vorla {

enum class JpegOutcome {
  kDone,
  kDamaged,   // unreadable header or data, or any warning of damaged data
  kTooLarge,  // the stated size is more than the kit holds
  kOutOfMemory,
  kNotHandled,  // a kind of JPEG (CMYK, YCCK, ...) left to the general decoder
};

// A JPEG of 1 (grey) or 3 (colour) components as an 8- or 24-bit packed bitmap, turned by
// orientation (1-8, as EXIF numbers them) while its rows are written, with the resolution
// its JFIF header states. out is reset first and set only for kDone.
// why, when given, gets the refusal sentence for kTooLarge (empty otherwise).
// With greyOfColour a colour JPEG comes as the 8-bit lightness of what it would give (a grey
// ramp table), each band of rows made grey as it is decoded, the colour picture never made;
// refused as the colour one would be.
// madeGrey, when given, tells whether that happened.
JpegOutcome DecodeJpegDirect(const uint8_t* data, size_t size, int orientation, IKImage* out,
                             std::string* why = nullptr, bool greyOfColour = false,
                             bool* madeGrey = nullptr);

enum class PngOutcome {
  kDone,
  kDamaged,   // unreadable header or data, cut short, or a fatal error of the library
  kTooLarge,  // the stated size is more than the kit holds
  kOutOfMemory,
};

// A PNG as a packed bitmap: 1, 2 (widened to 4), 4 and 8-bit grey and palette pictures keep
// their depth and table, 16-bit samples their high byte, colour becomes 24 bits with any
// alpha flattened onto white; grey with alpha too. Resolution from the pHYs chunk when it
// is in metres. out is reset first and set only for kDone.
// why, when given, gets the refusal sentence for kTooLarge (empty otherwise).
PngOutcome DecodePngDirect(const uint8_t* data, size_t size, IKImage* out,
                           std::string* why = nullptr);

// A TIFF's first page read through libtiff as 24-bit colour, upright, with its stated
// resolution: for files leptonica cannot read (tiles, separate colour planes, old-style
// JPEG). Null with why set on failure.
IKImage DecodeTiffThroughLibtiff(const std::vector<uint8_t>& bytes, std::string* why);

// A non-bitmap file decoded by leptonica and delivered: its stated size checked first, the
// camera's orientation of a JPEG applied (leptonica applies a TIFF's itself). Null with why
// set on any failure, cancelling at 70 % included.
IKImage DecodeThroughLeptonica(std::vector<uint8_t> bytes, IKFormat format,
                               const IKProgress& progress, std::string* why);

}  // namespace vorla
