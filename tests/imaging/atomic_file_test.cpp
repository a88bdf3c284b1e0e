/*
 * Checks that writing a file in one step either puts the whole content in place or fails without
 * harming what exists, and that the matching read refuses input it cannot deliver in full. Both
 * calls answer 1 for success and 0 for failure, with an optional string for the reason. Every test
 * gets a folder named by process id, created before it and removed after it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "imaging/AtomicFile.h"

namespace vorla {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() / ("vorla-atomic-" + std::to_string(::getpid()));
    fs::create_directories(m_dir);
  }
  void TearDown() override { fs::remove_all(m_dir); }
  std::string PathOf(const char* name) const { return (m_dir / name).string(); }
  fs::path m_dir;
};

TEST_F(AtomicFileTest, WritesAndReadsBack) {
  const std::vector<uint8_t> bytes{1, 2, 3, 0, 255};
  ASSERT_EQ(WriteFileAtomically(PathOf("a.bin"), bytes), 1);
  std::vector<uint8_t> back;
  ASSERT_EQ(ReadWholeFile(PathOf("a.bin"), &back, 100), 1);
  EXPECT_EQ(back, bytes);
  // No temporary file is left beside the target.
  EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
}

TEST_F(AtomicFileTest, FailedWriteKeepsTheOldFile) {
  ASSERT_EQ(WriteFileAtomically(PathOf("keep.bin"), std::vector<uint8_t>{7, 7}), 1);
  // A folder where the file should go cannot be replaced by a file.
  fs::create_directories(m_dir / "sub" / "dir");
  std::string why;
  EXPECT_EQ(WriteFileAtomically((m_dir / "sub" / "dir").string(), std::vector<uint8_t>{1}, &why), 0);
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(WriteFileAtomically(PathOf("missing/x.bin"), std::vector<uint8_t>{1}, &why), 0);
  std::vector<uint8_t> back;
  ASSERT_EQ(ReadWholeFile(PathOf("keep.bin"), &back, 100), 1);
  EXPECT_EQ(back, (std::vector<uint8_t>{7, 7}));
}

TEST_F(AtomicFileTest, ReadRefusesMissingFoldersAndOversizedFiles) {
  // Starts with a byte in it, so that finding it empty after the failed read shows the output was
  // cleared.
  std::vector<uint8_t> back{9};
  std::string why;
  EXPECT_EQ(ReadWholeFile(PathOf("none"), &back, 100, &why), 0);
  EXPECT_TRUE(back.empty());
  EXPECT_EQ(ReadWholeFile(m_dir.string(), &back, 100, &why), 0);
  // 101 bytes fail a limit of 100 and pass a limit of 101, so the limit itself is still allowed.
  ASSERT_EQ(WriteFileAtomically(PathOf("big"), std::vector<uint8_t>(101, 0)), 1);
  EXPECT_EQ(ReadWholeFile(PathOf("big"), &back, 100, &why), 0);
  EXPECT_EQ(ReadWholeFile(PathOf("big"), &back, 101, &why), 1);
}

}  // namespace
}  // namespace vorla
