// TcpSocket on POSIX sockets with poll. IPv4 only, as the report server and
// the loopback tests need; no proxy, no TLS.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "framework/platform/TcpSocket.h"

namespace Vell {

// Closing first releases any descriptor from an earlier Open; the new socket is non-blocking, so
// connect and I/O return at once and callers wait through Wait.
bool TcpSocket::Open() {
    Close();
    fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    return fd >= 0;
}

// fd is always reset to -1, so Close may be called repeatedly and Open's own call is harmless.
void TcpSocket::Close() {
    if (fd >= 0) close(fd);
    fd = -1;
}

namespace {

class SystemResolver final : public NameResolver {
  public:
    bool Resolve(const std::string& host, uint32_t& address) override {
        return TcpSocket::ResolveHost(host, address);
    }
};

class LoopbackResolver final : public NameResolver {
  public:
    bool Resolve(const std::string& host, uint32_t& address) override {
        in_addr a{};
        if (host == "localhost") {
            address = htonl(INADDR_LOOPBACK);
            return true;
        }
        if (inet_pton(AF_INET, host.c_str(), &a) != 1) return false;
        if ((ntohl(a.s_addr) >> 24) != 127) return false;
        address = a.s_addr;
        return true;
    }
};

} // namespace

NameResolver& SystemNameResolver() {
    static SystemResolver resolver;
    return resolver;
}

NameResolver& LoopbackNameResolver() {
    static LoopbackResolver resolver;
    return resolver;
}

// Literals skip the lookup; names go to getaddrinfo limited to IPv4 streams and the first result
// is taken. The address stays in network byte order, as StartConnect expects.
bool TcpSocket::ResolveHost(const std::string& host, uint32_t& address) {
    if (host.empty()) return false;
    in_addr a{};
    if (inet_pton(AF_INET, host.c_str(), &a) == 1) {
        address = a.s_addr;
        return true;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
    address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return true;
}

bool TcpSocket::StartConnect(uint32_t address, int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = address;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    // A non-blocking connect usually reports EINPROGRESS, which counts as started; the outcome is
    // learned by waiting for writability and then calling ConnectSucceeded.
    return connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 ||
           errno == EINPROGRESS || errno == EINTR;
}

bool TcpSocket::ConnectSucceeded() {
    int err = 0;
    socklen_t len = sizeof err;
    // SO_ERROR holds the pending result of the non-blocking connect; zero means it came up.
    return getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
}

TcpSocket::WaitResult TcpSocket::Wait(bool forReading, bool forWriting, int timeoutMs) {
    pollfd p{};
    p.fd = fd;
    p.events = static_cast<short>((forReading ? POLLIN : 0) | (forWriting ? POLLOUT : 0));
    int r = poll(&p, 1, timeoutMs);
    // An interrupted poll is reported as a timeout, so the caller simply waits again.
    if (r < 0) return errno == EINTR ? WaitResult::TimedOut : WaitResult::Failed;
    if (r == 0) return WaitResult::TimedOut;
    // Data (or the orderly close) is read before any error beside it, so an
    // answer followed by a reset is not lost.
    if (forReading && (p.revents & POLLIN)) return WaitResult::Ready;
    if (p.revents & (POLLERR | POLLNVAL)) return WaitResult::Failed;
    // A hang-up while only writing means the peer is gone; while reading it falls through to
    // Ready, so Receive can return the 0 of end of stream.
    if ((p.revents & POLLHUP) && !forReading) return WaitResult::Failed;
    return WaitResult::Ready;
}

long TcpSocket::Send(const char* data, size_t length) {
    // MSG_NOSIGNAL makes a write to a closed peer return an error instead of raising SIGPIPE; the
    // count returned may be less than length.
    ssize_t n = send(fd, data, length, MSG_NOSIGNAL);
    if (n < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? kWouldBlock : kFailed;
    return static_cast<long>(n);
}

long TcpSocket::Receive(char* out, size_t length) {
    ssize_t n = recv(fd, out, length, 0);
    if (n < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? kWouldBlock : kFailed;
    return static_cast<long>(n);
}

} // namespace Vell
