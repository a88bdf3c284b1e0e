#include "shell/LocalEndpoint.h"

// Placeholder until the exchange lands: listens nowhere, reaches nobody.

namespace vorla {

struct CLocalEndpoint::Impl {};

CLocalEndpoint::CLocalEndpoint(QObject* parent) : QObject(parent) {}
CLocalEndpoint::~CLocalEndpoint() = default;

bool CLocalEndpoint::Listen(const QString&, Handler, QString* why) {
  if (why) *why = QStringLiteral("not available");
  return false;
}
void CLocalEndpoint::Close() {}
bool CLocalEndpoint::IsListening() const { return false; }

CLocalEndpoint::SendResult CLocalEndpoint::Send(const QString&, uint32_t, const QByteArray&, int) {
  return {SendStatus::kNoListener, 0};
}

QString CLocalEndpoint::EndpointFolder() { return QString(); }

}  // namespace vorla
