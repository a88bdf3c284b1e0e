#pragma once
// Otsu's split of a 256-level histogram, shared by the automatic and the adaptive threshold.

#include <array>
#include <cstdint>

namespace vorla {

using LevelHistogram = std::array<uint64_t, 256>;

// The threshold (levels at or above it are paper) of the greatest between-class variance;
// halfway along a plateau of equally good splits. 0 when every count sits on one level.
int OtsuThreshold(const LevelHistogram& histogram);

}  // namespace vorla
