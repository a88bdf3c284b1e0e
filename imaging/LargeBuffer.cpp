#include "imaging/LargeBuffer.h"

#include <sys/mman.h>

namespace vorla {

namespace {

constexpr uintptr_t kLargePage = uintptr_t(2) << 20;
// Below this a buffer holds too few large pages to be worth the advice.
constexpr size_t kWorthAdvising = size_t(8) << 20;

}  // namespace

void ReserveLargeBuffer(std::vector<uint8_t>* bytes, size_t n) {
  bytes->reserve(n);
  if (n < kWorthAdvising) return;
  // Only whole large pages inside the buffer can be advised; the advice is a hint, and
  // a system without large pages simply ignores it.
  const auto begin = reinterpret_cast<uintptr_t>(bytes->data());
  const uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
  const uintptr_t last = (begin + n) & ~(kLargePage - 1);
  // The aligned start is reached from the buffer's own pointer rather than made from an integer.
  if (last > first) madvise(bytes->data() + (first - begin), last - first, MADV_HUGEPAGE);
}

}  // namespace vorla
