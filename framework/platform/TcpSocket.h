#pragma once
// A non-blocking IPv4 TCP connection: what the HTTP client asks of the
// network. Every call returns at once, except ResolveHost (name lookup cannot
// be interrupted) and Wait, which waits at most the given time.
#include <cstddef>
#include <cstdint>
#include <string>

namespace Vell {

// Turns a host into an IPv4 address (network order): the seam that keeps a
// test's connections on this machine.
class NameResolver {
  public:
    virtual ~NameResolver() = default;
    // False when the host has no address (or may not be looked up).
    virtual bool Resolve(const std::string& host, uint32_t& address) = 0;
};
// Dotted addresses as they are, names through the system's lookup.
NameResolver& SystemNameResolver();
// "localhost" and 127.x.y.z only; every other host fails without a lookup.
NameResolver& LoopbackNameResolver();

class TcpSocket {
  public:
    enum class WaitResult {
        Ready,
        TimedOut,
        Failed
    }; // Failed: the wait failed or an error condition came up
    enum : long { kWouldBlock = -2, kFailed = -1 };

    TcpSocket() = default;
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;
    ~TcpSocket() { Close(); }

    bool Open(); // false: no socket could be made
    void Close();
    static bool ResolveHost(const std::string& host,
                            uint32_t& address);    // dotted address or name; network order
    bool StartConnect(uint32_t address, int port); // false: failed at once (not just pending)
    bool ConnectSucceeded();                       // after Wait for writing: the connection stands
    // Readable (data or the close come first, even beside an error) or
    // writable as asked, within timeoutMs.
    WaitResult Wait(bool forReading, bool forWriting, int timeoutMs);
    long Send(const char* data, size_t length); // bytes sent, kWouldBlock or kFailed
    long Receive(char* out, size_t length);     // bytes, 0 at the close, kWouldBlock or kFailed

  private:
    int fd = -1;
};

} // namespace Vell
