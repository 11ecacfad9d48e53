#include "HeldSelect.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace
{
using SelectFunction = int (*) (int, fd_set*, fd_set*, fd_set*, timeval*);

std::atomic<int> heldPort { 0 };
std::mutex mutex;
std::condition_variable released;
std::set<int> held;

// A guard against a test that never lets go.
constexpr auto longestHold = std::chrono::seconds (120);

bool isConnectedTo (int fd, int port)
{
    sockaddr_in peer {};
    socklen_t size = sizeof (peer);

    // Unconnected descriptors and non-sockets fail getpeername and never match.
    return ::getpeername (fd, reinterpret_cast<sockaddr*> (&peer), &size) == 0 && peer.sin_family == AF_INET
        && ntohs (peer.sin_port) == port && ntohl (peer.sin_addr.s_addr) == INADDR_LOOPBACK;
}

bool waitsOn (int port, int nfds, fd_set* readFds, fd_set* writeFds)
{
    // Descriptors at or beyond FD_SETSIZE are never checked.
    for (int fd = 0; fd < nfds && fd < FD_SETSIZE; ++fd)
        if (((readFds != nullptr && FD_ISSET (fd, readFds)) || (writeFds != nullptr && FD_ISSET (fd, writeFds)))
            && isConnectedTo (fd, port))
            return true;

    return false;
}

void hold (int port)
{
    std::unique_lock<std::mutex> lock (mutex);
    held.insert ((int) ::gettid());
    // The predicate is checked under the lock, so a release() just before waiting is not missed.
    released.wait_for (lock, longestHold, [port] { return heldPort.load() != port; });
}
} // namespace

namespace held_select
{
void holdConnectionsTo (int port)
{
    const std::lock_guard<std::mutex> lock (mutex);
    heldPort = port;
}

void release()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // Clearing under the lock keeps a waiter from sleeping through the notify.
        heldPort = 0;
    }
    released.notify_all();
}

std::set<int> heldThreads()
{
    const std::lock_guard<std::mutex> lock (mutex);
    return held;
}
} // namespace held_select

extern "C" int select (int nfds, fd_set* readFds, fd_set* writeFds, fd_set* exceptFds, timeval* timeout)
{
    // Resolved once, on the first call.
    static const auto next = reinterpret_cast<SelectFunction> (::dlsym (RTLD_NEXT, "select"));

    // Port 0 holds nothing; exceptFds are not looked at.
    if (const auto port = heldPort.load(); port > 0 && waitsOn (port, nfds, readFds, writeFds))
        hold (port);

    return next (nfds, readFds, writeFds, exceptFds, timeout);
}
