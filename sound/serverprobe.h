#pragma once

#include <QByteArray>

namespace quorvex {

// Whether a server listens at the Unix socket `path`, found without
// waiting: the kernel answers a connect() to a Unix socket at once, from
// the socket's backlog, whether or not the server behind it answers
// anything. A server frozen by SIGSTOP therefore counts as listening; a
// socket file left behind by a server that died does not.
bool serverListensAt(const QByteArray &path);

} // namespace quorvex
