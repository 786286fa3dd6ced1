#pragma once
// A one-connection HTTP server on 127.0.0.1 with an ephemeral port, run on a
// thread of the test itself. It reads one request (headers and, when given,
// Content-Length bytes of body), then hands the connection to the test's
// script. Every wait polls a stop flag, so a test that fails never leaves the
// server thread hanging.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <future>
#include <string>
#include <thread>

namespace Vell::nettest {

class LoopbackServer {
  public:
    // The script gets the connected socket and the request that arrived.
    using Script = std::function<void(LoopbackServer& server, int fd, const std::string& request)>;

    explicit LoopbackServer(Script script) : script(std::move(script)) {
        listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        bind(listenFd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listenFd, 4);
        socklen_t len = sizeof a;
        getsockname(listenFd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        thread = std::thread([this] { Run(); });
    }
    ~LoopbackServer() {
        stop = true;
        if (thread.joinable()) thread.join();
        close(listenFd);
    }

    int Port() const { return port; }
    std::string Url(const std::string& path = "/") const {
        return "127.0.0.1:" + std::to_string(port) + path;
    }
    // The request as received; valid once Done() is ready.
    const std::string& Request() const { return request; }
    std::future<void>& Accepted() { return acceptedFuture; }
    // Waits until the script has finished.
    void Join() {
        if (thread.joinable()) thread.join();
    }

    // Script helpers.
    static bool SendAll(int fd, const std::string& bytes) {
        size_t off = 0;
        while (off < bytes.size()) {
            ssize_t n = send(fd, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
            if (n <= 0) return false;
            off += static_cast<size_t>(n);
        }
        return true;
    }
    // Until the client closes its end (or the server is stopped).
    void WaitForClientClose(int fd) {
        char buf[256];
        while (!stop) {
            if (!Readable(fd)) continue;
            if (recv(fd, buf, sizeof buf, 0) <= 0) return;
        }
    }

  private:
    bool Readable(int fd) {
        pollfd p{fd, POLLIN, 0};
        return poll(&p, 1, 50) > 0;
    }

    void Run() {
        int fd = -1;
        while (!stop && fd < 0) {
            if (Readable(listenFd)) fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        }
        if (fd < 0) return;
        ReadRequest(fd);
        accepted.set_value();
        script(*this, fd, request);
        close(fd);
    }

    void ReadRequest(int fd) {
        char buf[4096];
        size_t want = std::string::npos;
        while (!stop) {
            size_t headerEnd = request.find("\r\n\r\n");
            if (headerEnd != std::string::npos && want == std::string::npos) {
                want = headerEnd + 4;
                size_t cl = request.find("Content-Length: ");
                if (cl != std::string::npos && cl < headerEnd)
                    want += std::stoul(request.substr(cl + 16));
            }
            if (want != std::string::npos && request.size() >= want) return;
            if (!Readable(fd)) continue;
            ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return;
            request.append(buf, static_cast<size_t>(n));
        }
    }

    Script script;
    int listenFd = -1;
    int port = 0;
    std::string request;
    std::promise<void> accepted;
    std::future<void> acceptedFuture = accepted.get_future();
    std::atomic<bool> stop{false};
    std::thread thread;
};

// A port on which nothing listens: bound once to learn a free number, then
// closed.
inline int ClosedPort() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

} // namespace Vell::nettest
