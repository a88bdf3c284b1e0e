#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "core/FileIo.h"

namespace vorla {
namespace {

namespace fs = std::filesystem;

class FileIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() / ("vorla-file-io-" + std::to_string(::getpid()));
    fs::create_directories(m_dir);
  }
  void TearDown() override { fs::remove_all(m_dir); }
  std::string PathOf(const char* name) const { return (m_dir / name).string(); }
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(m_dir)) names.insert(e.path().filename().string());
    return names;
  }
  // Runs body in a child process and gives its exit status; a child that hangs is ended by
  // an alarm and shows as killed.
  template <class Body>
  static int InChild(Body body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::alarm(10);
      ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  fs::path m_dir;
};

TEST_F(FileIoTest, WritesAndReadsBack) {
  const std::vector<uint8_t> bytes{1, 2, 3, 0, 255};
  ASSERT_EQ(WriteFileAtomically(PathOf("a.bin"), bytes), 1);
  std::vector<uint8_t> back;
  ASSERT_EQ(ReadWholeFile(PathOf("a.bin"), &back, 100), 1);
  EXPECT_EQ(back, bytes);
  // No temporary file is left beside the target.
  EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
}

TEST_F(FileIoTest, FailedWriteKeepsTheOldFile) {
  ASSERT_EQ(WriteFileAtomically(PathOf("keep.bin"), std::vector<uint8_t>{7, 7}), 1);
  // A folder where the file should go cannot be replaced by a file.
  fs::create_directories(m_dir / "sub" / "dir");
  std::string why;
  EXPECT_EQ(WriteFileAtomically((m_dir / "sub" / "dir").string(), std::vector<uint8_t>{1}, &why),
            0);
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(WriteFileAtomically(PathOf("missing/x.bin"), std::vector<uint8_t>{1}, &why), 0);
  std::vector<uint8_t> back;
  ASSERT_EQ(ReadWholeFile(PathOf("keep.bin"), &back, 100), 1);
  EXPECT_EQ(back, (std::vector<uint8_t>{7, 7}));
}

TEST_F(FileIoTest, ReadRefusesMissingFoldersAndOversizedFiles) {
  std::vector<uint8_t> back{9};
  std::string why;
  EXPECT_EQ(ReadWholeFile(PathOf("none"), &back, 100, &why), 0);
  EXPECT_TRUE(back.empty());
  EXPECT_EQ(ReadWholeFile(m_dir.string(), &back, 100, &why), 0);
  ASSERT_EQ(WriteFileAtomically(PathOf("big"), std::vector<uint8_t>(101, 0)), 1);
  EXPECT_EQ(ReadWholeFile(PathOf("big"), &back, 100, &why), 0);
  EXPECT_EQ(ReadWholeFile(PathOf("big"), &back, 101, &why), 1);
}

// A FIFO would block the reader until something writes to it, and a folder or a device has no
// size to read: each is refused at once, before it is opened.
TEST_F(FileIoTest, ReadRefusesWhatIsNotARegularFileWithoutWaiting) {
  ASSERT_EQ(::mkfifo(PathOf("pipe.png").c_str(), 0600), 0);
  for (const std::string& path : {PathOf("pipe.png"), m_dir.string(), std::string("/dev/null")}) {
    const int status = InChild([&] {
      std::vector<uint8_t> bytes;
      std::string why;
      const int read = ReadWholeFile(path, &bytes, 1000, &why);
      return read == 0 && why == "not a regular file" ? 0 : 1;
    });
    EXPECT_EQ(status, 0) << path << (status > 128 ? " (the read hung)" : "");
  }
}

TEST_F(FileIoTest, StreamIsReadWholeWithinTheLimit) {
  for (const size_t size : {size_t(0), size_t(70000), size_t(200000)}) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t writer = ::fork();
    if (writer == 0) {
      ::close(fds[0]);
      const std::vector<uint8_t> bytes(size, 0x5A);
      const bool ok = ::write(fds[1], bytes.data(), bytes.size()) == ssize_t(size);
      ::_exit(ok ? 0 : 1);
    }
    ::close(fds[1]);
    std::vector<uint8_t> back{1};
    std::string why;
    const int read = ReadWholeStream(fds[0], &back, 100000, &why);
    ::close(fds[0]);
    ::waitpid(writer, nullptr, 0);
    if (size <= 100000) {
      EXPECT_EQ(read, 1) << size << ": " << why;
      EXPECT_EQ(back, std::vector<uint8_t>(size, 0x5A)) << size;
    } else {
      EXPECT_EQ(read, 0) << size;
      EXPECT_EQ(why, "input is too large");
      EXPECT_TRUE(back.empty());
    }
  }
}

// The write fails halfway through, by the process's file size limit: the old file must still
// be whole, and nothing of the failed save may stay in the folder.
TEST_F(FileIoTest, WriteCutOffHalfwayKeepsTheOldFileWholeAndLeavesNoTemporary) {
  const std::vector<uint8_t> old(6000, 'o');
  ASSERT_EQ(WriteFileAtomically(PathOf("target.vsym"), old), 1);
  const int status = InChild([&] {
    std::signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG instead of killing us
    const rlimit limit{4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    std::string why;
    const int written =
        WriteFileAtomically(PathOf("target.vsym"), std::vector<uint8_t>(20000, 'n'), &why);
    return written == 0 && !why.empty() ? 0 : 1;
  });
  EXPECT_EQ(status, 0) << "the cut-off save must report failure";
  std::vector<uint8_t> back;
  ASSERT_EQ(ReadWholeFile(PathOf("target.vsym"), &back, 100000), 1);
  EXPECT_EQ(back, old);
  EXPECT_EQ(Names(), (std::set<std::string>{"target.vsym"}));
}

TEST_F(FileIoTest, SaveRemovesLeftoversOfEarlierSavesOfItsTargetOnly) {
  auto touch = [&](const char* name) { std::ofstream(PathOf(name)) << "left"; };
  touch(".t.bin.vorla-tmp-a1B2c3");  // a save that was killed
  touch(".t.bin.vorla-tmp-d4E5f6");
  touch(".u.bin.vorla-tmp-g7H8i9");     // another target's
  touch(".t.bin.vorla-tmp-long-name");  // not a name we make
  touch(".t.bin.vorla-tmp-busy01");     // a save still under way holds its lock
  const int busy = ::open(PathOf(".t.bin.vorla-tmp-busy01").c_str(), O_RDONLY);
  ASSERT_GE(busy, 0);
  ASSERT_EQ(::flock(busy, LOCK_EX), 0);
  ASSERT_EQ(WriteFileAtomically(PathOf("t.bin"), std::vector<uint8_t>{1, 2}), 1);
  ::close(busy);
  EXPECT_EQ(Names(),
            (std::set<std::string>{"t.bin", ".u.bin.vorla-tmp-g7H8i9", ".t.bin.vorla-tmp-long-name",
                                   ".t.bin.vorla-tmp-busy01"}));
}

}  // namespace
}  // namespace vorla
