/*
 * Runs one HTTP request at a time on a worker thread. SendRequest calls PrepareTransfer to clear
 * state and split the URL into host, port and path, then Start launches ThreadProc. That thread
 * resolves the host, connects, sends pendingRequest and feeds the reply into an
 * HTTPResponseParser. The caller polls GetResultState or blocks in WaitFinish; result, busy,
 * threadRunning, aborted and stopRequested are shared with the thread, and content is read and
 * written under contentMutex. With a demo link set, UpdateStatus records each change of result
 * under transferId, or during playback supplies recorded results instead of a thread.
 */
#include "framework/net/HTTPTransfer.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "framework/platform/TcpSocket.h"

namespace Vell {

namespace {

// Every transfer takes a fresh number at construction, Reset and
// PrepareTransfer; demo records name their transfer by it.
std::atomic<int> gNextTransferId{0};
// Process-wide settings read by every transfer; being atomic, a thread reads either the old or the
// new pointer.
std::atomic<HTTPDemoLink*> gDemoLink{nullptr};
std::atomic<NameResolver*> gDefaultResolver{nullptr};

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// At most five digits keeps stoi from overflowing. "8080" gives 8080, while "99999" passes the
// digit test but exceeds 65535 and gives 0, as does empty or non-numeric text. Port 0 later fails
// as RESULT_CANT_CONNECT.
int ParsePort(const std::string& text) {
    if (text.empty() || text.size() > 5 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    int p = std::stoi(text);
    return p <= 65535 ? p : 0;
}

} // namespace

void HTTPTransfer::ResetTransferIdCounter() {
    gNextTransferId = 0;
}

void HTTPTransfer::SetDemoLink(HTTPDemoLink* link) {
    gDemoLink = link;
}

void HTTPTransfer::SetDefaultResolver(NameResolver* r) {
    gDefaultResolver = r;
}

const char* HTTPTransfer::ResultText(int code) {
    switch (code) {
    case RESULT_DONE:
        return "done";
    case RESULT_IDLE:
        return "idle";
    case RESULT_IN_PROGRESS:
        return "in progress";
    case RESULT_NOT_FOUND:
        return "the server answered 404 Not Found";
    case RESULT_HTTP_ERROR:
        return "the server's answer was an error or incomplete";
    case RESULT_ABORTED:
        return "aborted";
    case RESULT_SOCKET_ERROR:
        return "socket error";
    case RESULT_CANT_RESOLVE:
        return "cannot resolve the host";
    case RESULT_CANT_CONNECT:
        return "cannot connect";
    case RESULT_SEND_FAILED:
        return "sending the request failed";
    case RESULT_TIMED_OUT:
        return "timed out: the server did not connect or answer in time";
    default:
        return "unknown result";
    }
}

NameResolver& HTTPTransfer::DefaultResolver() {
    // An installed resolver wins; otherwise the environment variable selects the loopback resolver
    // when it equals "loopback", and the system resolver in every other case.
    if (NameResolver* r = gDefaultResolver) return *r;
    const char* env = std::getenv("VELL_NAME_RESOLVER");
    return env && std::strcmp(env, "loopback") == 0 ? LoopbackNameResolver() : SystemNameResolver();
}

HTTPTransfer::HTTPTransfer() : transferId(gNextTransferId++) {}

HTTPTransfer::~HTTPTransfer() {
    // Aborting first makes the thread's wait loops see stopRequested and return, so the join need
    // not wait out the timeouts.
    Abort();
    JoinThread();
}

void HTTPTransfer::JoinThread() {
    if (thread.joinable()) thread.join();
}

void HTTPTransfer::Reset() {
    // A running thread still writes result and content, so it is stopped and waited for before any
    // state is cleared.
    if (threadRunning) {
        Abort();
        WaitFinish();
    }
    JoinThread();
    transferId = gNextTransferId++;
    result = RESULT_IDLE;
    lastRecordedResult = RESULT_IDLE;
    {
        std::lock_guard<std::mutex> lock(contentMutex);
        content.clear();
    }
    aborted = false;
    stopRequested = false;
    busy = false;
    url.clear();
    pendingRequest.clear();
    path.clear();
}

void HTTPTransfer::PrepareTransfer(const std::string& newUrl) {
    Reset();
    transferId = gNextTransferId++;
    url = newUrl;
    aborted = false;
    stopRequested = false;
    result = RESULT_IN_PROGRESS;
    {
        std::lock_guard<std::mutex> lock(contentMutex);
        content.clear();
    }
    port = 80;
    scheme.clear();

    std::string rest = url;
    size_t slashes = rest.find("//");
    if (slashes != std::string::npos) {
        scheme = rest.substr(0, slashes > 0 ? slashes - 1 : 0);
        rest = rest.substr(slashes + 2);
    }
    size_t slash = rest.find('/');
    host = rest.substr(0, slash);
    path = slash == std::string::npos ? std::string("/") : rest.substr(slash);
    size_t colon = host.find(':');
    if (colon != std::string::npos) {
        // A port that is not a number in range connects nowhere (result 8).
        port = ParsePort(host.substr(colon + 1));
        host = host.substr(0, colon);
    }
}

void HTTPTransfer::SendRequest(const std::string& newUrl, const std::string& request) {
    PrepareTransfer(newUrl);
    pendingRequest = request;
    Start();
}

void HTTPTransfer::Start() {
    busy = true;
    HTTPDemoLink* demo = gDemoLink;
    // No thread runs during playback; busy stays set until UpdateStatus takes a finished recorded
    // result.
    if (demo && demo->IsPlayingDemo()) return; // the result comes from the demo
    threadRunning = true;
    thread = std::thread(&HTTPTransfer::ThreadProc, this);
}

void HTTPTransfer::Abort() {
    aborted = true;
    stopRequested = true;
}

void HTTPTransfer::SetResult(int code) {
    // Setting stopRequested makes every loop in the thread end, so the first failure ends the
    // exchange.
    result = code;
    stopRequested = true;
}

void HTTPTransfer::UpdateStatus() {
    HTTPDemoLink* demo = gDemoLink;
    if (!demo) return;
    // Playback copies the recorded result and content for this transferId when one is available.
    // busy clears only once that result is final and no thread is running.
    if (demo->IsPlayingDemo()) {
        int recorded = 0;
        std::string recordedContent;
        if (!demo->TakeRecordedResult(transferId, recorded, recordedContent)) return;
        {
            std::lock_guard<std::mutex> lock(contentMutex);
            content = recordedContent;
        }
        result = recorded;
        lastRecordedResult = recorded;
        if (recorded != RESULT_IN_PROGRESS && !threadRunning) busy = false;
    } else if (demo->IsRecordingDemo()) {
        int now = result;
        if (now != lastRecordedResult) {
            demo->RecordResult(transferId, now,
                               now == RESULT_IN_PROGRESS ? std::string() : GetContent());
            lastRecordedResult = now;
        }
    }
}

int HTTPTransfer::GetResultState() {
    UpdateStatus();
    return result;
}

bool HTTPTransfer::PlaybackStarved() const {
    // During playback there is no thread; when the recording holds no answer
    // for this transfer right now, waiting would never end.
    return !threadRunning;
}

void HTTPTransfer::WaitFinish() {
    // Polls every 20 ms. During playback no thread runs, so PlaybackStarved ends the wait after
    // one check when no recorded answer is available.
    while (busy) {
        UpdateStatus();
        if (!busy) break;
        if (PlaybackStarved()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The final result goes into a recording at once, not at the next poll.
    UpdateStatus();
    if (!threadRunning) JoinThread();
}

std::string HTTPTransfer::GetContent() {
    std::lock_guard<std::mutex> lock(contentMutex);
    return content;
}

bool HTTPTransfer::WaitForSocket(TcpSocket& socket, bool forReading, bool forWriting,
                                 int64_t deadlineMs) {
    // Each socket wait lasts at most 100 ms, so a stop or a passed deadline is noticed within
    // that. A stop returns true, and callers recheck stopRequested themselves.
    while (!stopRequested) {
        if (NowMs() >= deadlineMs) {
            SetResult(RESULT_TIMED_OUT);
            return false;
        }
        TcpSocket::WaitResult r = socket.Wait(forReading, forWriting, 100);
        if (r == TcpSocket::WaitResult::TimedOut) continue;
        if (r == TcpSocket::WaitResult::Failed) {
            SetResult(RESULT_SOCKET_ERROR);
            return false;
        }
        return true;
    }
    return true;
}

bool HTTPTransfer::ConnectAndExchange(TcpSocket& socket) {
    if (stopRequested) return false;

    uint32_t address = 0;
    if (!(resolver ? *resolver : DefaultResolver()).Resolve(host, address)) {
        SetResult(RESULT_CANT_RESOLVE);
        return false;
    }
    if (port < 1 || port > 65535) {
        SetResult(RESULT_CANT_CONNECT);
        return false;
    }
    // Connect failures only set a result. The stopRequested this raises makes the wait and send
    // loop end at once, so the function returns false before reading. A timeout keeps
    // RESULT_TIMED_OUT instead of being replaced by RESULT_CANT_CONNECT.
    if (!socket.StartConnect(address, port)) SetResult(RESULT_CANT_CONNECT);
    if (!WaitForSocket(socket, false, true, NowMs() + connectTimeoutMs) &&
        result != RESULT_TIMED_OUT)
        SetResult(RESULT_CANT_CONNECT);
    if (!stopRequested && !socket.ConnectSucceeded()) SetResult(RESULT_CANT_CONNECT);

    size_t sent = 0;
    int64_t deadline = NowMs() + readTimeoutMs;
    while (sent < pendingRequest.size() && !stopRequested) {
        if (!WaitForSocket(socket, false, true, deadline) || stopRequested) break;
        long n = socket.Send(pendingRequest.data() + sent, pendingRequest.size() - sent);
        if (n == TcpSocket::kWouldBlock) continue;
        if (n < 1) {
            SetResult(RESULT_SEND_FAILED);
            break;
        }
        sent += static_cast<size_t>(n);
        // The deadline restarts after each send that makes progress, so readTimeoutMs bounds each
        // silence, not the whole transfer.
        deadline = NowMs() + readTimeoutMs;
    }
    if (stopRequested) return false;

    HTTPResponseParser parser(limits);
    char buf[256];
    deadline = NowMs() + readTimeoutMs;
    while (!stopRequested) {
        if (!WaitForSocket(socket, true, false, deadline) || stopRequested) break;
        long n = socket.Receive(buf, sizeof buf);
        if (n == TcpSocket::kWouldBlock) continue;
        deadline = NowMs() + readTimeoutMs;
        // A receive below 1 is taken as the connection closing; the parser's Close decides whether
        // a body without a length is complete.
        if (n < 1)
            parser.Close();
        else
            parser.Feed(buf, static_cast<size_t>(n));
        if (parser.Finished()) break;
    }
    if (stopRequested) return false;
    if (parser.GetResult() != HTTPResponseParser::kDone) {
        // A parser result other than done is passed on unchanged as this transfer's result.
        SetResult(parser.GetResult());
        return false;
    }
    // content is written only on success, under the same mutex that GetContent reads with.
    std::lock_guard<std::mutex> lock(contentMutex);
    content = parser.TakeContent();
    return true;
}

void HTTPTransfer::ThreadProc() {
    {
        // The socket lives in its own scope, so it is destroyed before busy is cleared.
        TcpSocket socket;
        if (!socket.Open())
            SetResult(RESULT_SOCKET_ERROR);
        else
            ConnectAndExchange(socket);
    }
    // An abort overrides whatever the exchange set. Otherwise compare_exchange stores RESULT_DONE
    // only while the result is still in progress, so any error set earlier stays.
    if (aborted) {
        SetResult(RESULT_ABORTED);
    } else {
        int expected = RESULT_IN_PROGRESS;
        result.compare_exchange_strong(expected, RESULT_DONE);
    }
    // threadRunning is cleared before busy, so WaitFinish, after seeing busy false, finds no
    // thread running and joins it.
    threadRunning = false;
    busy = false;
}

} // namespace Vell
