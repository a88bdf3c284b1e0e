// Libraries opened when a run first needs them: a missing library or entry point is a
// refusal with a reason that names it, never a crash.
#include "imaging/RunTimeLibrary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vorla {
namespace {

struct EntryCase {
  const char* name;
  const char* library;
  const char* entry;
  bool opens, found;
};

class RunTimeLibraryCases : public ::testing::TestWithParam<EntryCase> {};

TEST_P(RunTimeLibraryCases, OpensOrSaysWhatIsMissing) {
  const auto& c = GetParam();
  std::string why;
  void* library = OpenRunTimeLibrary(c.library, &why);
  ASSERT_EQ(library != nullptr, c.opens);
  if (!c.opens) {
    EXPECT_NE(why.find(c.library), std::string::npos) << why;
    // Asking a library that is not there for an entry is a refusal too.
    EXPECT_EQ(FindRunTimeEntry(library, c.entry, &why), nullptr);
    return;
  }
  why.clear();
  size_t (*length)(const char*) = nullptr;
  EXPECT_EQ(FindRunTimeEntry(library, c.entry, length, &why), c.found);
  if (c.found) {
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length("four"), 4u);
  } else {
    EXPECT_NE(why.find(c.entry), std::string::npos) << why;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RunTimeLibraryCases,
    ::testing::Values(EntryCase{"Present", "libc.so.6", "strlen", true, true},
                      EntryCase{"MissingEntry", "libc.so.6", "vorla_no_such_entry", true, false},
                      EntryCase{"MissingLibrary", "libvorla-no-such-library.so.9", "strlen", false,
                                false}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace vorla
