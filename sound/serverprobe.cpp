/*
 * Tries one non-blocking connect() and reads the answer from its result or errno, then drops the
 * connection.
 */
#include "sound/serverprobe.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quorvex {

bool serverListensAt(const QByteArray &path)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // One byte must stay free for the terminating zero: with Linux's 108-byte sun_path, a path of
    // 107 bytes passes and one of 108 is refused.
    if (path.isEmpty() || std::size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool connected =
        connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    // A full backlog is a server that takes connections, only slowly.
    const bool listening = connected || errno == EAGAIN || errno == EINPROGRESS;
    // close() may change errno, so the verdict is taken first.
    close(fd);
    return listening;
}

} // namespace quorvex
