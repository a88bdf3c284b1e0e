#pragma once
// The local-socket stand-in for finding another program's window and handing it data: each
// program listens on one endpoint, named as its window is known ("VorlaScan" for us, the
// TransmitClass value for the host), in a per-user folder only the user can enter. A message
// is framed as data identifier, size and bytes; the answer is one 4-byte number.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace vorla {

// Data identifiers carried in the frame.
inline constexpr uint32_t kDataSymbolBlock = 0;  // a symbol exchange block
inline constexpr uint32_t kDataActivate =
    0x56534131;  // a second start asks the first to come forward

// Largest payload a listener reads; anything claiming more is dropped unread.
inline constexpr uint32_t kMaxFramePayload = 65572;
// A frame is data identifier and size (uint32 each, little-endian), then size bytes.
inline constexpr int kFrameHeaderSize = 8;
// How long a listener waits for the rest of a frame that has begun before dropping it.
inline constexpr int kDefaultFrameStallMs = 10000;

class CLocalEndpoint : public QObject {
  Q_OBJECT

 public:
  // Gets the data identifier and the payload; its result is the answer sent back.
  using Handler = std::function<int32_t(uint32_t dataId, const QByteArray& payload)>;

  explicit CLocalEndpoint(QObject* parent = nullptr);
  ~CLocalEndpoint() override;

  // Starts listening as name. False (and why, when asked) when the folder is unsafe or the
  // name is taken by a live listener; a stale socket left by a crashed run is replaced.
  bool Listen(const QString& name, Handler handler, QString* why = nullptr);
  void Close();
  bool IsListening() const;
  // Told about each frame dropped before the handler saw it (a connection from another user,
  // a size above kMaxFramePayload, a sender that stopped mid-frame), with the reason.
  using RefusalObserver = std::function<void(const QString& reason)>;
  void SetRefusalObserver(RefusalObserver observer);
  // How long a begun frame may stall before it is dropped (kDefaultFrameStallMs).
  void SetFrameStallTimeout(int ms);

  // Outcome of one send.
  enum class SendStatus { kAnswered, kNoListener, kTimedOut, kFailed };
  struct SendResult {
    SendStatus status = SendStatus::kFailed;
    int32_t answer = 0;  // valid when answered
  };
  // Sends one framed message to the listener named name and waits up to timeoutMs for its answer.
  static SendResult Send(const QString& name, uint32_t dataId, const QByteArray& payload,
                         int timeoutMs);

  // The per-user folder of the endpoints ($XDG_RUNTIME_DIR/vorla, mode 0700), made when missing;
  // empty when it cannot be made safe.
  static QString EndpointFolder();
  // The same, with the reason when it cannot be made safe.
  static QString EndpointFolder(QString* why);
  // Where the endpoint named name lives, or empty for an unsafe folder or a name that is not
  // a plain word (letters, digits, '.', '_', '-').
  static QString SocketPath(const QString& name, QString* why = nullptr);

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace vorla
