#pragma once
// Pieces of the local endpoint that its tests reach directly.

#include <sys/types.h>

#include <QString>

namespace vorla::endpoint_detail {

// Endpoint names are single path components: letters, digits, '.', '_' and '-', not starting
// with '.', at most 64 characters, so "..", "a/b" and names that would not fit a socket
// address are refused.
bool IsValidEndpointName(const QString& name);

// Checks that path is a directory we can trust with our sockets: not a symbolic link, owned
// by uid, no access for group or others. Empty when safe, else the reason.
QString CheckPrivateFolder(const QString& path, uid_t uid);

// Makes path (mode 0700) when missing, then checks it as above. Empty when safe.
QString MakePrivateFolder(const QString& path, uid_t uid);

// The user id of the process at the other end of a connected local socket; false when the
// system cannot tell.
bool PeerUid(int fd, uid_t* uid);

}  // namespace vorla::endpoint_detail
