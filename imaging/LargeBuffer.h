#pragma once
// Inside the kit only: room for a picture's bytes. Every fresh 4 KB page costs a fault when
// first written, which for a page of several megapixels is a large part of opening it;
// asking for large pages makes that a few hundred faults instead of thousands.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorla {

// Reserves room for n bytes in the empty vector, advising the system to back it with large
// pages when it is big enough to benefit. Throws std::bad_alloc as reserve does.
void ReserveLargeBuffer(std::vector<uint8_t>* bytes, size_t n);

}  // namespace vorla
