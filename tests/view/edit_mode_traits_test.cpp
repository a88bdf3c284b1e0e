// The trait rows are looked up by mode: a mode listed twice would make the second row dead,
// and a listed mode falling through to the fallback row would lose its rules.
#include <gtest/gtest.h>

#include <set>

#include "view/EditModeTraits.h"

namespace vorla {
namespace {

TEST(EditModeTraits, EveryListedModeFindsItsOwnRow) {
  std::set<int32_t> seen;
  for (const EditModeTraits& row : kEditModeTraits) {
    EXPECT_TRUE(seen.insert(row.mode).second) << "mode " << row.mode << " listed twice";
    EXPECT_EQ(&TraitsOf(row.mode), &row) << "mode " << row.mode;
  }
  EXPECT_EQ(&TraitsOf(1), &kOtherModeTraits);
  EXPECT_EQ(&TraitsOf(-1), &kOtherModeTraits);
}

}  // namespace
}  // namespace vorla
