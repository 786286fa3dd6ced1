#pragma once
// The framework's minimal HTTP/1.1 client: one prepared request over a plain
// TCP connection, sent and answered on a thread of its own while the owner
// polls GetResultState. Transfers take part in demos: a recording stores each
// change of the result (command 17, with the body once final), and during
// playback no connection is made and the recorded outcome is delivered.
//
// The socket is non-blocking and every wait on it is at most 100 ms, so Abort
// (which only sets flags) is noticed within that time; a server that does not
// connect or answer ends the transfer after its time-outs. Name resolution is
// the one step that cannot be interrupted; it goes through a NameResolver.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "framework/net/HTTPResponseParser.h"

namespace Vell {

class NameResolver;
class TcpSocket;

// What a transfer asks of a demo being recorded or played (the application's,
// when it runs one). Playback answers transfers from the recording instead of
// the network; a recording keeps every change of a transfer's result.
class HTTPDemoLink {
  public:
    virtual ~HTTPDemoLink() = default;
    virtual bool IsPlayingDemo() = 0;
    virtual bool IsRecordingDemo() = 0;
    // Playback: when the next record is this transfer's result, takes it; any
    // other record stays where it is for its own reader.
    virtual bool TakeRecordedResult(int transferId, int& result, std::string& content) = 0;
    virtual void RecordResult(int transferId, int result, const std::string& content) = 0;
};

class HTTPTransfer {
  public:
    // Result codes.
    enum : int {
        RESULT_DONE = 0, // content holds the body
        RESULT_IDLE = 1, // after construction or Reset
        RESULT_IN_PROGRESS = 2,
        RESULT_NOT_FOUND = 3,  // status 404
        RESULT_HTTP_ERROR = 4, // another status, or a malformed or incomplete answer
        RESULT_ABORTED = 5,
        RESULT_SOCKET_ERROR = 6, // no socket, or waiting on it failed
        RESULT_CANT_RESOLVE = 7,
        RESULT_CANT_CONNECT = 8,
        RESULT_SEND_FAILED = 9,
        RESULT_TIMED_OUT = 10, // no connection, or no answer, within the transfer's time-outs
    };

    HTTPTransfer();
    HTTPTransfer(const HTTPTransfer&) = delete;
    HTTPTransfer& operator=(const HTTPTransfer&) = delete;
    // Aborts and waits for the thread.
    virtual ~HTTPTransfer();

    void Reset();
    // Parses url ("scheme://host:port/path", scheme and port optional) and
    // makes the transfer in progress without starting anything.
    void PrepareTransfer(const std::string& url);
    // The request bytes go out unchanged: they carry their own request line.
    void SendRequest(const std::string& url, const std::string& request);
    void Abort();
    void SetResult(int code);
    // Demo step: delivers a recorded result during playback, records a
    // changed one while recording.
    void UpdateStatus();
    int GetResultState();
    // Until the transfer has ended (polling every 20 ms).
    void WaitFinish();
    // The body; read it once the result is final.
    std::string GetContent();

    int GetTransferId() const { return transferId; }
    const std::string& GetUrl() const { return url; }
    const std::string& GetScheme() const { return scheme; }
    const std::string& GetHost() const { return host; }
    int GetPort() const { return port; }
    const std::string& GetPath() const { return path; }
    bool IsBusy() const { return busy; }

    // A new run in the same process (a fresh application replaying a demo)
    // numbers its transfers from 0 again, as the recording run did.
    static void ResetTransferIdCounter();
    // The demo every transfer consults; null (no demo) by default.
    static void SetDemoLink(HTTPDemoLink* link);

    // Bounds on what a server may send; the defaults suit any answer this
    // program expects.
    void SetLimits(const HTTPResponseParser::Limits& l) { limits = l; }
    // How long the connection may take, and how long the server may stay
    // silent while the request goes out or the answer comes in (each time
    // anything moves the wait starts again). Past either: RESULT_TIMED_OUT.
    void SetTimeouts(int connectMs, int readMs) {
        connectTimeoutMs = connectMs;
        readTimeoutMs = readMs;
    }
    static constexpr int kDefaultConnectTimeoutMs = 15000;
    static constexpr int kDefaultReadTimeoutMs = 30000;
    // Who turns host names into addresses: this transfer's, or (null) the
    // process default, which is the system's lookup unless the environment
    // says VELL_NAME_RESOLVER=loopback (tests, which never leave the machine).
    void SetResolver(NameResolver* r) { resolver = r; }
    static void SetDefaultResolver(NameResolver* r);
    // What a result code means, for people ("timed out", "cannot resolve the host").
    static const char* ResultText(int code);
    static NameResolver& DefaultResolver();

  private:
    void Start();
    void ThreadProc();
    // Until the socket is ready, the transfer is stopped or deadlineMs (on the
    // steady clock) has passed, which sets RESULT_TIMED_OUT.
    bool WaitForSocket(TcpSocket& socket, bool forReading, bool forWriting, int64_t deadlineMs);
    bool ConnectAndExchange(TcpSocket& socket);
    bool PlaybackStarved() const;
    void JoinThread();

    int transferId = 0;
    std::string url, scheme, host, path;
    int port = 80;
    std::string pendingRequest;
    std::string content; // guarded by contentMutex
    std::mutex contentMutex;
    std::atomic<int> result{RESULT_IDLE};
    int lastRecordedResult = RESULT_IDLE;
    std::atomic<bool> busy{false}, threadRunning{false}, stopRequested{false}, aborted{false};
    HTTPResponseParser::Limits limits;
    int connectTimeoutMs = kDefaultConnectTimeoutMs, readTimeoutMs = kDefaultReadTimeoutMs;
    NameResolver* resolver = nullptr;
    std::thread thread;
};

} // namespace Vell
