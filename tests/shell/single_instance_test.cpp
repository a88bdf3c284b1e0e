#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

namespace vorla {
namespace {

// Real copies of the program for one user: private runtime, configuration and data folders,
// the offscreen platform.
class ProgramCopies : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QFileInfo(Program()).isExecutable()) << Program().toStdString();
    QFile::setPermissions(m_home.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir(m_home.path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(m_home.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  void TearDown() override {
    for (auto& p : m_running) {
      p->kill();
      p->waitForFinished(5000);
    }
  }

  static QString Program() { return QStringLiteral(VORLA_BIN_DIR "/vorlascan"); }
  QString Ini() const { return m_home.filePath(QStringLiteral("config/Qen/VorlaScan.ini")); }
  QString Socket() const { return m_home.filePath(QStringLiteral("runtime/vorla/VorlaScan")); }

  QProcess* Start() {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
    p->setProcessEnvironment(env);
    p->setProgram(Program());
    p->start();
    EXPECT_TRUE(p->waitForStarted(5000));
    m_running.push_back(std::move(p));
    return m_running.back().get();
  }

  // Waits until the first copy listens (its endpoint exists and the settings are loaded).
  bool WaitUntilListening(QProcess* p) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 20000) {
      if (QFileInfo::exists(Socket()) && QFileInfo::exists(Ini())) return true;
      if (p->waitForFinished(20)) return false;
    }
    return false;
  }

  QByteArray ReadIni() const {
    QFile f(Ini());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  void WriteIni(const QByteArray& text) const {
    QFile f(Ini());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
  }

  QTemporaryDir m_home;
  std::vector<std::unique_ptr<QProcess>> m_running;
};

TEST_F(ProgramCopies, SecondStartHandsOverAndEndsWithoutSavingSettings) {
  QProcess* first = Start();
  ASSERT_TRUE(WaitUntilListening(first));
  // A marker the second copy would overwrite if it saved its settings.
  const QByteArray marked = ReadIni() + "\n[marker]\nleft=by-test\n";
  WriteIni(marked);

  QProcess* second = Start();
  ASSERT_TRUE(second->waitForFinished(20000));
  EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
  // 0: the first copy answered that it came forward.
  EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().toStdString();
  EXPECT_EQ(first->state(), QProcess::Running);
  EXPECT_EQ(ReadIni(), marked);
}

TEST_F(ProgramCopies, KilledFirstCopyDoesNotBlockTheNextStart) {
  QProcess* first = Start();
  ASSERT_TRUE(WaitUntilListening(first));
  ::kill(static_cast<pid_t>(first->processId()), SIGKILL);
  ASSERT_TRUE(first->waitForFinished(5000));
  ASSERT_TRUE(QFileInfo::exists(Socket()));  // left behind by the killed copy

  QProcess* next = Start();
  // It takes over the stale lock and socket and keeps running as the first copy...
  EXPECT_FALSE(next->waitForFinished(1500)) << next->readAllStandardError().toStdString();
  ASSERT_EQ(next->state(), QProcess::Running);
  // ...which a further start now reaches.
  QProcess* another = Start();
  ASSERT_TRUE(another->waitForFinished(20000));
  EXPECT_EQ(another->exitCode(), 0) << another->readAllStandardError().toStdString();
  EXPECT_EQ(next->state(), QProcess::Running);
}

// What a crash while the lock file was written leaves: no owner can be read from it.
class DamagedLock : public ProgramCopies, public ::testing::WithParamInterface<const char*> {};

TEST_P(DamagedLock, IsTakenOverByTheNextStart) {
  ASSERT_TRUE(QDir(m_home.filePath(QStringLiteral("runtime"))).mkpath(QStringLiteral("vorla")));
  QFile::setPermissions(m_home.filePath(QStringLiteral("runtime/vorla")),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  QFile lock(m_home.filePath(QStringLiteral("runtime/vorla/VorlaScan.instance")));
  ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
  lock.write(GetParam());
  lock.close();

  QProcess* first = Start();
  EXPECT_TRUE(WaitUntilListening(first)) << first->readAllStandardError().toStdString();
  EXPECT_EQ(first->state(), QProcess::Running);
}

INSTANTIATE_TEST_SUITE_P(Contents, DamagedLock, ::testing::Values("", "\n", "garbage\x01\xff"));

TEST_F(ProgramCopies, LockFreedWhileTheNextStartWaitsIsTaken) {
  // A copy on its way out still holds the lock but no longer answers.
  ASSERT_TRUE(QDir(m_home.filePath(QStringLiteral("runtime"))).mkpath(QStringLiteral("vorla")));
  QFile::setPermissions(m_home.filePath(QStringLiteral("runtime/vorla")),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  auto dying = std::make_unique<QLockFile>(
      m_home.filePath(QStringLiteral("runtime/vorla/VorlaScan.instance")));
  ASSERT_TRUE(dying->tryLock(0));
  QProcess* next = Start();
  QThread::msleep(500);  // let the start find the lock held before it is freed
  dying.reset();
  EXPECT_TRUE(WaitUntilListening(next)) << next->readAllStandardError().toStdString();
  EXPECT_EQ(next->state(), QProcess::Running);
}

TEST_F(ProgramCopies, LockThatCannotBeMadeIsReportedAsSuch) {
  // A folder where the lock file belongs: it can be neither made nor replaced.
  ASSERT_TRUE(QDir(m_home.filePath(QStringLiteral("runtime")))
                  .mkpath(QStringLiteral("vorla/VorlaScan.instance/kept")));
  QFile::setPermissions(m_home.filePath(QStringLiteral("runtime/vorla")),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  QProcess* first = Start();
  ASSERT_TRUE(first->waitForFinished(20000));
  EXPECT_EQ(first->exitCode(), 1);
  const std::string err = first->readAllStandardError().toStdString();
  EXPECT_NE(err.find("VorlaScan.instance"), std::string::npos) << err;
  EXPECT_EQ(err.find("另一個"), std::string::npos) << err;
  EXPECT_EQ(err.find("another copy"), std::string::npos) << err;
}

TEST_F(ProgramCopies, RunningCopyTakesSymbolBlocksFromTheHost) {
  QProcess* first = Start();
  ASSERT_TRUE(WaitUntilListening(first));
  const QString points = m_home.filePath(QStringLiteral("square.txt"));
  QFile file(points);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("0 0 6\n100 0 2\n100 100 2\n0 100 3\n");
  file.close();

  const auto send = [&](const QStringList& args) {
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("runtime")));
    host.setProcessEnvironment(env);
    host.start(QStringLiteral(VORLA_BIN_DIR "/vorla-host"), args);
    EXPECT_TRUE(host.waitForFinished(20000));
    return host.exitCode();
  };
  // Accepted (answer 1, exit 0); a block of the wrong size is refused (answer 0, exit 1).
  EXPECT_EQ(
      send({QStringLiteral("send"), QStringLiteral("--to"), QStringLiteral("VorlaScan"), points}),
      0);
  EXPECT_EQ(send({QStringLiteral("send"), QStringLiteral("--to"), QStringLiteral("VorlaScan"),
                  QStringLiteral("--raw"), points}),
            1);
  EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(ProgramCopies, TwoSimultaneousStartsLeaveOneCopy) {
  QProcess* a = Start();
  QProcess* b = Start();
  QElapsedTimer t;
  t.start();
  // waitForFinished also lets QProcess notice an end.
  while (!a->waitForFinished(20) && !b->waitForFinished(20) && t.elapsed() < 20000) {
  }
  ASSERT_NE(a->state() == QProcess::Running, b->state() == QProcess::Running);
  QProcess* ended = a->state() == QProcess::Running ? b : a;
  EXPECT_EQ(ended->exitCode(), 0) << ended->readAllStandardError().toStdString();
}

}  // namespace
}  // namespace vorla
