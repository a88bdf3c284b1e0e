#pragma once
// The orientation a camera records in a JPEG's EXIF block. Leptonica decodes the pixels as
// stored; the kit turns them upright, as every picture viewer shows them, so that what the
// user traces is what the user saw.

#include <cstddef>
#include <cstdint>

#include "imaging/PixBridge.h"

namespace vorla {

// The value of a SHORT tag in the first image directory of a TIFF structure (a TIFF file,
// or the inside of an EXIF block); fallback when it is absent or unreadable.
int TiffShortTag(const uint8_t* tiff, size_t size, uint16_t tag, int fallback);

// The EXIF Orientation value 1-8 of a JPEG file, 1 when there is none or it is unreadable.
int ExifOrientation(const uint8_t* data, size_t size);

// The pix turned from the stored orientation into the upright one (1 returns a clone).
// Null when out of memory.
PixPtr ApplyOrientation(PIX* pix, int orientation);

}  // namespace vorla
