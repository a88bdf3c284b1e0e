#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "EndpointTestSupport.h"
#include "shell/LocalEndpoint.h"
#include "shell/LocalEndpoint_p.h"

namespace vorla {
namespace {

namespace fs = std::filesystem;
using test::FrameBytes;
using test::PrivateRuntimeTest;
using test::RawClient;
using test::ScopedEnv;
using test::ServeUntil;
using test::TempFolder;
using test::WhileServing;

using Status = CLocalEndpoint::SendStatus;

// A listener that records what reached its handler and what it refused.
struct RecordingListener {
  CLocalEndpoint endpoint;
  int calls = 0;
  uint32_t lastId = 0;
  QByteArray lastPayload;
  QStringList refusals;
  int32_t answer = 1;

  bool Listen(const QString& name, QString* why = nullptr) {
    endpoint.SetRefusalObserver([this](const QString& reason) { refusals << reason; });
    return endpoint.Listen(
        name,
        [this](uint32_t id, const QByteArray& payload) {
          ++calls;
          lastId = id;
          lastPayload = payload;
          return answer;
        },
        why);
  }
};

QByteArray Pattern(int size) {
  QByteArray bytes(size, '\0');
  for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
  return bytes;
}

using LocalEndpointTest = PrivateRuntimeTest;

TEST_F(LocalEndpointTest, DeliversAFullBlockAndReturnsTheAnswer) {
  RecordingListener host;
  host.answer = 7;
  ASSERT_TRUE(host.Listen("Host"));
  const QByteArray block = Pattern(static_cast<int>(kMaxFramePayload));
  const auto result = WhileServing([&] { return CLocalEndpoint::Send("Host", 0, block, 10000); });
  EXPECT_EQ(result.status, Status::kAnswered);
  EXPECT_EQ(result.answer, 7);
  EXPECT_EQ(host.calls, 1);
  EXPECT_EQ(host.lastId, 0u);
  EXPECT_EQ(host.lastPayload, block);
  EXPECT_TRUE(host.refusals.isEmpty());

  // A second message on a new connection, with another identifier and an empty payload.
  const auto activate =
      WhileServing([&] { return CLocalEndpoint::Send("Host", kDataActivate, {}, 10000); });
  EXPECT_EQ(activate.status, Status::kAnswered);
  EXPECT_EQ(host.calls, 2);
  EXPECT_EQ(host.lastId, kDataActivate);
  EXPECT_TRUE(host.lastPayload.isEmpty());
}

// Frames the listener must drop without handing them on: what is sent, and whether the
// client hangs up afterwards or keeps the connection open.
struct BrokenFrame {
  const char* label;
  uint32_t claimed;
  size_t sent;
  size_t cut;  // when not 0, only this many bytes of the frame go out
  bool hangUp;
  const char* reason;  // part of the refusal reason
};

class BrokenFrameTest : public PrivateRuntimeTest,
                        public ::testing::WithParamInterface<BrokenFrame> {};

TEST_P(BrokenFrameTest, IsDroppedBeforeTheHandler) {
  const BrokenFrame& c = GetParam();
  RecordingListener host;
  ASSERT_TRUE(host.Listen("Host"));
  host.endpoint.SetFrameStallTimeout(100);
  RawClient client(CLocalEndpoint::SocketPath("Host").toStdString());
  ASSERT_TRUE(client.Connected());
  std::vector<uint8_t> bytes = FrameBytes(0, c.claimed, c.sent);
  if (c.cut != 0) bytes.resize(c.cut);
  client.Write(bytes);
  if (c.hangUp) client.Close();
  ASSERT_TRUE(ServeUntil([&] { return !host.refusals.isEmpty(); }));
  EXPECT_EQ(host.calls, 0);
  EXPECT_TRUE(host.refusals.front().contains(QString::fromUtf8(c.reason)))
      << host.refusals.front().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Frames, BrokenFrameTest,
    ::testing::Values(
        BrokenFrame{"OneByteTooLarge", kMaxFramePayload + 1, 0, 0, false, "more than 65572"},
        BrokenFrame{"HugeClaim", 0xFFFFFFFFu, 16, 0, false, "more than"},
        BrokenFrame{"StopsMidBlock", kMaxFramePayload, 1000, 0, true, "after 1000 of 65572"},
        BrokenFrame{"StopsInHeader", kMaxFramePayload, 0, 3, true, "header"},
        BrokenFrame{"StallsMidBlock", kMaxFramePayload, 10, 0, false, "stalled"}),
    [](const auto& row) { return std::string(row.param.label); });

TEST_F(LocalEndpointTest, OversizedClaimIsAnsweredZeroWithoutReadingIt) {
  RecordingListener host;
  ASSERT_TRUE(host.Listen("Host"));
  RawClient client(CLocalEndpoint::SocketPath("Host").toStdString());
  ASSERT_TRUE(client.Connected());
  client.Write(FrameBytes(0, kMaxFramePayload + 1, 0));
  std::optional<int32_t> answer;
  ASSERT_TRUE(ServeUntil([&] { return (answer = client.Answer()).has_value(); }));
  EXPECT_EQ(*answer, 0);
  EXPECT_EQ(host.calls, 0);
}

TEST_F(LocalEndpointTest, NameTakenByALiveListenerIsRefusedButAStaleSocketIsReplaced) {
  RecordingListener first;
  ASSERT_TRUE(first.Listen("Solo"));
  RecordingListener second;
  QString why;
  EXPECT_FALSE(second.Listen("Solo", &why));
  EXPECT_TRUE(why.contains("taken")) << why.toStdString();
  EXPECT_TRUE(first.endpoint.IsListening());
  first.endpoint.Close();
  EXPECT_TRUE(second.Listen("Solo", &why)) << why.toStdString();

  // What a killed run leaves: the file, and nobody behind it.
  const std::string stale = CLocalEndpoint::SocketPath("Crashed").toStdString();
  ASSERT_TRUE(test::MakeStaleSocket(stale));
  EXPECT_EQ(CLocalEndpoint::Send("Crashed", 0, "x", 1000).status, Status::kNoListener);
  RecordingListener next;
  ASSERT_TRUE(next.Listen("Crashed", &why)) << why.toStdString();
  const auto result = WhileServing([] { return CLocalEndpoint::Send("Crashed", 0, "x", 10000); });
  EXPECT_EQ(result.status, Status::kAnswered);
  EXPECT_EQ(next.calls, 1);
}

TEST_F(LocalEndpointTest, SendReportsNobodyListeningAndAPeerThatNeverAnswers) {
  EXPECT_EQ(CLocalEndpoint::Send("Nobody", 0, "x", 1000).status, Status::kNoListener);

  test::SilentListener hung(CLocalEndpoint::SocketPath("Hung").toStdString());
  ASSERT_TRUE(hung.Ok());
  const auto result = CLocalEndpoint::Send("Hung", 0, Pattern(65572), 200);
  EXPECT_EQ(result.status, Status::kTimedOut);
  EXPECT_EQ(result.answer, 0);
}

TEST_F(LocalEndpointTest, AListenerInAnotherUsersFolderIsNotReached) {
  RecordingListener host;
  ASSERT_TRUE(host.Listen("Host"));
  TempFolder elsewhere;
  const ScopedEnv other("XDG_RUNTIME_DIR", elsewhere.Path().string());
  EXPECT_EQ(CLocalEndpoint::Send("Host", 0, "x", 1000).status, Status::kNoListener);
  EXPECT_EQ(host.calls, 0);
}

TEST_F(LocalEndpointTest, NamesThatAreNotPlainWordsAreRefused) {
  for (const char* name :
       {"", ".", "..", ".hidden", "a/b", "../Host", "spaced name", "\xe5\x90\x8d"}) {
    SCOPED_TRACE(name);
    CLocalEndpoint endpoint;
    QString why;
    EXPECT_FALSE(endpoint.Listen(QString::fromUtf8(name), {}, &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(CLocalEndpoint::Send(QString::fromUtf8(name), 0, "x", 100).status, Status::kFailed);
  }
  EXPECT_FALSE(endpoint_detail::IsValidEndpointName(QString(65, 'a')));
  EXPECT_TRUE(endpoint_detail::IsValidEndpointName("VorlaScan"));
  EXPECT_TRUE(endpoint_detail::IsValidEndpointName("Vorla-2.x_y"));
}

TEST_F(LocalEndpointTest, PeerCredentialsNameOurOwnUser) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  uid_t uid = 12345;
  EXPECT_TRUE(endpoint_detail::PeerUid(fds[0], &uid));
  EXPECT_EQ(uid, geteuid());
  close(fds[0]);
  close(fds[1]);
  EXPECT_FALSE(endpoint_detail::PeerUid(-1, &uid));
}

// Where the endpoints live, for the states the runtime folder can be found in.
enum class Setup {
  kPrivate,
  kUnset,
  kOpenRuntime,
  kOpenSubfolder,
  kSubfolderIsLink,
  kSubfolderIsFile
};
struct FolderCase {
  const char* label;
  Setup setup;
  bool usable;
  bool inRuntime;  // the folder is $XDG_RUNTIME_DIR/vorla (else the temporary fallback)
};

class EndpointFolderTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(EndpointFolderTest, IsPrivateOrRefused) {
  const FolderCase& c = GetParam();
  TempFolder runtime;
  TempFolder tmp;
  const fs::path sub = runtime.Path() / "vorla";
  TempFolder target;  // what a link points to
  switch (c.setup) {
    case Setup::kPrivate:
    case Setup::kUnset: break;
    case Setup::kOpenRuntime: chmod(runtime.Path().c_str(), 0755); break;
    case Setup::kOpenSubfolder:
      mkdir(sub.c_str(), 0700);
      chmod(sub.c_str(), 0755);
      break;
    case Setup::kSubfolderIsLink: fs::create_directory_symlink(target.Path(), sub); break;
    case Setup::kSubfolderIsFile: std::ofstream(sub) << "x"; break;
  }
  const ScopedEnv xdg("XDG_RUNTIME_DIR", c.setup == Setup::kUnset
                                             ? std::nullopt
                                             : std::optional<std::string>(runtime.Path()));
  const ScopedEnv tmpdir("TMPDIR", tmp.Path().string());

  QString why;
  const QString folder = CLocalEndpoint::EndpointFolder(&why);
  CLocalEndpoint endpoint;
  QString listenWhy;
  const bool listens = endpoint.Listen("Probe", {}, &listenWhy);
  EXPECT_EQ(listens, c.usable) << listenWhy.toStdString();
  if (!c.usable) {
    EXPECT_TRUE(folder.isEmpty());
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(listenWhy.isEmpty());
    return;
  }
  const fs::path expected = c.inRuntime ? sub : tmp.Path() / ("vorla-" + std::to_string(geteuid()));
  EXPECT_EQ(folder.toStdString(), expected.string());
  struct stat st {};
  ASSERT_EQ(lstat(expected.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(fs::exists(expected / "Probe"));
}

INSTANTIATE_TEST_SUITE_P(
    Folders, EndpointFolderTest,
    ::testing::Values(FolderCase{"PrivateRuntime", Setup::kPrivate, true, true},
                      FolderCase{"NoRuntimeFallsBackToTemp", Setup::kUnset, true, false},
                      FolderCase{"OpenRuntimeFallsBackToTemp", Setup::kOpenRuntime, true, false},
                      FolderCase{"OpenSubfolderRefused", Setup::kOpenSubfolder, false, true},
                      FolderCase{"LinkedSubfolderRefused", Setup::kSubfolderIsLink, false, true},
                      FolderCase{"FileInsteadOfFolderRefused", Setup::kSubfolderIsFile, false,
                                 true}),
    [](const auto& row) { return std::string(row.param.label); });

TEST(EndpointFallback, ATemporaryFolderPreparedOpenIsRefused) {
  TempFolder tmp;
  const fs::path planted = tmp.Path() / ("vorla-" + std::to_string(geteuid()));
  ASSERT_EQ(mkdir(planted.c_str(), 0777), 0);
  chmod(planted.c_str(), 0777);
  const ScopedEnv xdg("XDG_RUNTIME_DIR", std::nullopt);
  const ScopedEnv tmpdir("TMPDIR", tmp.Path().string());
  QString why;
  EXPECT_TRUE(CLocalEndpoint::EndpointFolder(&why).isEmpty());
  EXPECT_TRUE(why.contains("open to other users")) << why.toStdString();
  EXPECT_EQ(CLocalEndpoint::Send("Host", 0, "x", 100).status, Status::kFailed);
}

}  // namespace
}  // namespace vorla
