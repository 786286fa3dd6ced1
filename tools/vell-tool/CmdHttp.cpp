/*
 * Runs one HTTP transfer with the framework's HTTPTransfer and prints its result code and body
 * length. --out saves the body, and a raw request read from a file replaces the generated GET. The
 * exit code is 0 only when the transfer ends as RESULT_DONE.
 */
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Tool.h"
#include "framework/net/HTTPTransfer.h"
#include "framework/util/Path.h"

namespace VellTool {
namespace {

// Milliseconds from 1 to a day.
bool ParseMs(const std::string& text, int& out) {
    // The eight-digit cap keeps atol in range before the check against 86400000, the number of
    // milliseconds in a day (24 × 3600 × 1000). "", "0" and "1.5" all fail.
    if (text.empty() || text.size() > 8 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    long v = std::atol(text.c_str());
    if (v < 1 || v > 86400000) return false;
    out = static_cast<int>(v);
    return true;
}

// One transfer. Without --request a plain GET for the URL's path goes out, with
// the Host the URL names and "Connection: close" so that a body without a
// length still ends.
int RunHttp(const Args& args) {
    std::string url, requestFile, outFile;
    int connectMs = Vell::HTTPTransfer::kDefaultConnectTimeoutMs;
    int readMs = Vell::HTTPTransfer::kDefaultReadTimeoutMs;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--request" && i + 1 < args.size())
            requestFile = args[++i];
        else if (args[i] == "--out" && i + 1 < args.size())
            outFile = args[++i];
        else if ((args[i] == "--connect-timeout" || args[i] == "--read-timeout") &&
                 i + 1 < args.size() &&
                 ParseMs(args[i + 1], args[i] == "--connect-timeout" ? connectMs : readMs))
            ++i;
        else if (url.empty() && args[i].compare(0, 2, "--") != 0)
            url = args[i];
        else
            return UsageError("http");
    }
    if (url.empty()) return UsageError("http");

    Vell::HTTPTransfer transfer;
    transfer.SetTimeouts(connectMs, readMs);
    std::string request;
    if (!requestFile.empty()) {
        std::vector<unsigned char> bytes;
        // A request file may hold up to 64 MiB and is sent byte for byte, so its headers and line
        // endings must already be in it.
        if (!Vell::ReadFileBytes(requestFile, bytes, 64u * 1024 * 1024)) {
            std::fprintf(stderr, "cannot read %s\n", requestFile.c_str());
            return 1;
        }
        request.assign(bytes.begin(), bytes.end());
    } else {
        // PrepareTransfer is called on the URL before its host, port and path are read back. A
        // port other than 80 goes into the Host header: port 8080 gives "Host: HOST:8080".
        transfer.PrepareTransfer(url);
        std::string host = transfer.GetHost();
        if (transfer.GetPort() != 80) host += ":" + std::to_string(transfer.GetPort());
        request = "GET " + transfer.GetPath() + " HTTP/1.1\r\nHost: " + host +
                  "\r\nConnection: close\r\n\r\n";
    }
    transfer.SendRequest(url, request);
    transfer.WaitFinish();
    int result = transfer.GetResultState();
    std::string content = transfer.GetContent();
    std::printf("result %d\nlength %zu\n", result, content.size());
    if (result != Vell::HTTPTransfer::RESULT_DONE)
        std::fprintf(stderr, "%s\n", Vell::HTTPTransfer::ResultText(result));
    // The body is written even when the transfer failed; an empty body leaves an empty file.
    if (!outFile.empty()) {
        std::unique_ptr<std::FILE, Vell::FileCloser> f(Vell::OpenFile(outFile, "wb"));
        if (!f || (!content.empty() &&
                   std::fwrite(content.data(), 1, content.size(), f.get()) != content.size())) {
            std::fprintf(stderr, "cannot write %s\n", outFile.c_str());
            return 1;
        }
    }
    return result == Vell::HTTPTransfer::RESULT_DONE ? 0 : 1;
}

const ToolCommand kHttp("http",
                        "http URL [--request FILE] [--out FILE] [--connect-timeout MS] "
                        "[--read-timeout MS]",
                        RunHttp);

} // namespace
} // namespace VellTool
