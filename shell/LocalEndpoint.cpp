#include "shell/LocalEndpoint.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <map>

#include "shell/LocalEndpoint_p.h"

namespace vorla {

namespace endpoint_detail {

bool IsValidEndpointName(const QString& name) {
  if (name.isEmpty() || name.size() > 64 || name.startsWith(QLatin1Char('.'))) return false;
  for (const QChar c : name) {
    const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                       (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                       (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') ||
                       c == QLatin1Char('_') || c == QLatin1Char('-');
    if (!plain) return false;
  }
  return true;
}

QString CheckPrivateFolder(const QString& path, uid_t uid) {
  struct stat st {};
  if (lstat(QFile::encodeName(path).constData(), &st) != 0) {
    return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
  }
  if (!S_ISDIR(st.st_mode)) return QStringLiteral("%1 is not a folder").arg(path);
  if (st.st_uid != uid) return QStringLiteral("%1 belongs to another user").arg(path);
  if ((st.st_mode & 077) != 0) {
    return QStringLiteral("%1 is open to other users (mode %2)")
        .arg(path)
        .arg(st.st_mode & 0777, 3, 8, QLatin1Char('0'));
  }
  return QString();
}

QString MakePrivateFolder(const QString& path, uid_t uid) {
  const QByteArray native = QFile::encodeName(path);
  if (mkdir(native.constData(), 0700) == 0) {
    // The umask may have taken more than group and others away.
    chmod(native.constData(), 0700);
  } else if (errno != EEXIST) {
    return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
  }
  return CheckPrivateFolder(path, uid);
}

bool PeerUid(int fd, uid_t* uid) {
  struct ucred cred {};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) {
    return false;
  }
  *uid = cred.uid;
  return true;
}

}  // namespace endpoint_detail

namespace {

using namespace endpoint_detail;

void PutLe32(char* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((v >> (8 * i)) & 0xFFu);
}

uint32_t GetLe32(const char* in) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(in[i])) << (8 * i);
  return v;
}

// XDG_RUNTIME_DIR is used only when it is what the base directory rules promise: an absolute
// folder of ours that nobody else can enter.
QString RuntimeBase(uid_t uid) {
  const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (xdg.startsWith(QLatin1Char('/'))) {
    struct stat st {};
    if (stat(QFile::encodeName(xdg).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == uid && (st.st_mode & 077) == 0) {
      return xdg + QStringLiteral("/vorla");
    }
  }
  // Without a runtime folder, a folder of our own in the shared temporary folder; the owner
  // and mode checks make sure nobody else prepared it for us.
  QString tmp = qEnvironmentVariable("TMPDIR");
  if (!tmp.startsWith(QLatin1Char('/'))) tmp = QStringLiteral("/tmp");
  while (tmp.size() > 1 && tmp.endsWith(QLatin1Char('/'))) tmp.chop(1);
  return QStringLiteral("%1/vorla-%2").arg(tmp).arg(uid);
}

bool IsSocketFile(const QString& path) {
  struct stat st {};
  return lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// Held while one program checks and takes a name, so that two programs starting at the same
// moment cannot both find it free. The system lets go of it when the process ends.
class NameLock {
 public:
  explicit NameLock(const QString& socketPath) {
    const QByteArray file = QFile::encodeName(socketPath + QStringLiteral(".lock"));
    m_fd = open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd >= 0 && flock(m_fd, LOCK_EX) != 0) {
      close(m_fd);
      m_fd = -1;
    }
  }
  ~NameLock() {
    if (m_fd >= 0) close(m_fd);
  }
  NameLock(const NameLock&) = delete;
  NameLock& operator=(const NameLock&) = delete;
  bool Held() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
};

// A live listener accepts a connection; a socket file left by a crashed run refuses it.
bool SomeoneListens(const QString& socketPath) {
  QLocalSocket probe;
  probe.connectToServer(socketPath);
  const bool live = probe.waitForConnected(1000);
  probe.abort();
  return live;
}

bool FromOurUser(const QLocalSocket& socket) {
  uid_t uid = 0;
  return PeerUid(static_cast<int>(socket.socketDescriptor()), &uid) && uid == geteuid();
}

}  // namespace

// One connection's frame as it arrives.
struct FrameReader {
  QByteArray header;
  QByteArray payload;
  uint32_t dataId = 0;
  uint32_t size = 0;
  bool headerDone = false;
  QTimer stall;
};

struct CLocalEndpoint::Impl {
  QLocalServer server;
  Handler handler;
  RefusalObserver observer;
  int stallMs = kDefaultFrameStallMs;
  // Declared after the server so the readers go first.
  std::map<QLocalSocket*, std::unique_ptr<FrameReader>> readers;

  ~Impl() { Forget(); }

  // Cuts every connection loose from this object before it goes away.
  void Forget() {
    for (QLocalSocket* s : server.findChildren<QLocalSocket*>()) s->disconnect();
    readers.clear();
  }

  void Refuse(const QString& reason) const {
    if (observer) observer(reason);
  }

  void Accept();
  void Consume(QLocalSocket* s);
  void Gone(QLocalSocket* s);
  void Stalled(QLocalSocket* s);
  void Deliver(QLocalSocket* s);
  static void Answer(QLocalSocket* s, int32_t answer);
  void Drop(QLocalSocket* s);
};

// Takes every waiting connection; another user's is closed at once.
void CLocalEndpoint::Impl::Accept() {
  while (QLocalSocket* s = server.nextPendingConnection()) {
    if (!FromOurUser(*s)) {
      Refuse(QStringLiteral("connection from another user"));
      s->abort();
      s->deleteLater();
      continue;
    }
    // Qt buffers no more than one frame of a connection.
    s->setReadBufferSize(kFrameHeaderSize + kMaxFramePayload);
    auto reader = std::make_unique<FrameReader>();
    reader->stall.setSingleShot(true);
    QObject::connect(&reader->stall, &QTimer::timeout, s, [this, s] { Stalled(s); });
    reader->stall.start(stallMs);
    readers[s] = std::move(reader);
    QObject::connect(s, &QLocalSocket::readyRead, s, [this, s] { Consume(s); });
    QObject::connect(s, &QLocalSocket::disconnected, s, [this, s] { Gone(s); });
    if (s->bytesAvailable() > 0) Consume(s);
  }
}

// Reads the header, then no more than the payload it announces.
void CLocalEndpoint::Impl::Consume(QLocalSocket* s) {
  const auto it = readers.find(s);
  if (it == readers.end()) return;
  FrameReader& r = *it->second;
  if (!r.headerDone) {
    r.header += s->read(kFrameHeaderSize - r.header.size());
    if (r.header.size() < kFrameHeaderSize) return;
    r.dataId = GetLe32(r.header.constData());
    r.size = GetLe32(r.header.constData() + 4);
    r.headerDone = true;
    if (r.size > kMaxFramePayload) {
      Refuse(QStringLiteral("frame of %1 bytes, more than %2").arg(r.size).arg(kMaxFramePayload));
      Answer(s, 0);
      Drop(s);
      return;
    }
    r.payload.reserve(static_cast<qsizetype>(r.size));
  }
  const qint64 missing = static_cast<qint64>(r.size) - r.payload.size();
  if (missing > 0) r.payload += s->read(missing);
  if (r.payload.size() == static_cast<qsizetype>(r.size)) Deliver(s);
}

void CLocalEndpoint::Impl::Gone(QLocalSocket* s) {
  Consume(s);  // what arrived before the close still counts
  const auto it = readers.find(s);
  if (it != readers.end()) {
    const FrameReader& r = *it->second;
    if (r.headerDone) {
      Refuse(
          QStringLiteral("sender stopped after %1 of %2 bytes").arg(r.payload.size()).arg(r.size));
    } else if (!r.header.isEmpty()) {
      Refuse(QStringLiteral("sender stopped within the frame header"));
    }
    readers.erase(it);
  }
  s->deleteLater();
}

void CLocalEndpoint::Impl::Stalled(QLocalSocket* s) {
  const auto it = readers.find(s);
  if (it == readers.end()) return;
  if (!it->second->header.isEmpty()) {
    Refuse(QStringLiteral("sender stalled within the frame"));
  }
  Drop(s);
}

// The handler runs with the frame out of the reader, so a connection that closes meanwhile
// cannot pull it away.
void CLocalEndpoint::Impl::Deliver(QLocalSocket* s) {
  const auto it = readers.find(s);
  const uint32_t dataId = it->second->dataId;
  const QByteArray payload = std::move(it->second->payload);
  readers.erase(it);
  QObject::disconnect(s, &QLocalSocket::readyRead, nullptr, nullptr);
  QPointer<QLocalSocket> alive(s);
  const int32_t answer = handler ? handler(dataId, payload) : 0;
  if (!alive) return;
  Answer(s, answer);
  if (s->state() == QLocalSocket::ConnectedState) {
    s->disconnectFromServer();  // after the answer has gone out
  }
}

void CLocalEndpoint::Impl::Answer(QLocalSocket* s, int32_t answer) {
  if (s->state() != QLocalSocket::ConnectedState) return;
  char bytes[4];
  PutLe32(bytes, static_cast<uint32_t>(answer));
  s->write(bytes, 4);
  s->flush();
}

void CLocalEndpoint::Impl::Drop(QLocalSocket* s) {
  readers.erase(s);
  s->disconnect();
  s->abort();
  s->deleteLater();
}

CLocalEndpoint::CLocalEndpoint(QObject* parent) : QObject(parent), m_impl(new Impl) {
  connect(&m_impl->server, &QLocalServer::newConnection, this, [this] { m_impl->Accept(); });
}

CLocalEndpoint::~CLocalEndpoint() { Close(); }

bool CLocalEndpoint::Listen(const QString& name, Handler handler, QString* why) {
  Close();
  QString reason;
  const QString path = SocketPath(name, &reason);
  if (path.isEmpty()) {
    if (why) *why = reason;
    return false;
  }
  const NameLock lock(path);
  if (!lock.Held()) {
    if (why) *why = QStringLiteral("cannot lock %1").arg(path);
    return false;
  }
  if (IsSocketFile(path)) {
    if (SomeoneListens(path)) {
      if (why) *why = QStringLiteral("%1 is taken by a running program").arg(name);
      return false;
    }
    QFile::remove(path);  // left by a run that ended without closing
  }
  if (!m_impl->server.listen(path)) {
    if (why) *why = m_impl->server.errorString();
    return false;
  }
  m_impl->handler = std::move(handler);
  return true;
}

void CLocalEndpoint::Close() {
  m_impl->Forget();
  m_impl->server.close();
  m_impl->handler = nullptr;
}

bool CLocalEndpoint::IsListening() const { return m_impl->server.isListening(); }

void CLocalEndpoint::SetRefusalObserver(RefusalObserver observer) {
  m_impl->observer = std::move(observer);
}

void CLocalEndpoint::SetFrameStallTimeout(int ms) { m_impl->stallMs = ms > 0 ? ms : 1; }

// Connect, write the frame, wait for four bytes, all within one deadline. An answer that
// arrives while the listener is still refusing the rest of the frame counts.
CLocalEndpoint::SendResult CLocalEndpoint::Send(const QString& name, uint32_t dataId,
                                                const QByteArray& payload, int timeoutMs) {
  const QString path = SocketPath(name);
  if (path.isEmpty()) return {SendStatus::kFailed, 0};
  if (!IsSocketFile(path)) return {SendStatus::kNoListener, 0};
  const QDeadlineTimer deadline(timeoutMs > 0 ? timeoutMs : 1);
  const auto remaining = [&deadline] { return static_cast<int>(deadline.remainingTime()); };

  QLocalSocket socket;
  socket.connectToServer(path);
  if (!socket.waitForConnected(remaining())) {
    const auto error = socket.error();
    if (error == QLocalSocket::ServerNotFoundError ||
        error == QLocalSocket::ConnectionRefusedError) {
      return {SendStatus::kNoListener, 0};
    }
    return {deadline.hasExpired() ? SendStatus::kTimedOut : SendStatus::kFailed, 0};
  }
  if (!FromOurUser(socket)) {
    socket.abort();
    return {SendStatus::kFailed, 0};
  }

  QByteArray frame(kFrameHeaderSize, '\0');
  PutLe32(frame.data(), dataId);
  PutLe32(frame.data() + 4, static_cast<uint32_t>(payload.size()));
  frame += payload;
  socket.write(frame);
  for (;;) {
    if (socket.bytesAvailable() >= 4) {
      char bytes[4];
      socket.read(bytes, 4);
      socket.abort();
      return {SendStatus::kAnswered, static_cast<int32_t>(GetLe32(bytes))};
    }
    if (socket.state() != QLocalSocket::ConnectedState) return {SendStatus::kFailed, 0};
    if (deadline.hasExpired()) {
      socket.abort();
      return {SendStatus::kTimedOut, 0};
    }
    if (socket.bytesToWrite() > 0) {
      socket.waitForBytesWritten(remaining());
    } else {
      socket.waitForReadyRead(remaining());
    }
  }
}

QString CLocalEndpoint::EndpointFolder() { return EndpointFolder(nullptr); }

QString CLocalEndpoint::EndpointFolder(QString* why) {
  const uid_t uid = geteuid();
  QString folder = RuntimeBase(uid);
  const QString reason = MakePrivateFolder(folder, uid);
  if (!reason.isEmpty()) {
    if (why) *why = reason;
    return QString();
  }
  return folder;
}

QString CLocalEndpoint::SocketPath(const QString& name, QString* why) {
  if (!IsValidEndpointName(name)) {
    if (why) *why = QStringLiteral("\"%1\" is not a valid endpoint name").arg(name);
    return QString();
  }
  const QString folder = EndpointFolder(why);
  if (folder.isEmpty()) return QString();
  return folder + QLatin1Char('/') + name;
}

}  // namespace vorla
