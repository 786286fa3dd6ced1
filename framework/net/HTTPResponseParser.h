#pragma once
// The receiving half of HTTPTransfer: turns the bytes a server sends into a
// result and a body, whatever the server sends. Headers are read line by line
// (status line, Transfer-Encoding, Content-Length), then the body chunked,
// sized, or up to the close of the connection.
//
// Everything a server controls is bounded: one header line, all header bytes
// together, a chunk-size line and the body. An answer that breaks a bound, or
// that ends before it is complete (no status line, connection closed inside
// the headers, before the announced length or before the last chunk), is a
// failed answer (result 4), never a truncated success.
#include <cstddef>
#include <cstdint>
#include <string>

namespace Vell {

class HTTPResponseParser {
  public:
    struct Limits {
        size_t maxLine = 8 * 1024;         // one header line, CR LF included
        size_t maxHeaderBytes = 64 * 1024; // the whole header block
        size_t maxChunkLine = 1024;        // a chunk-size line with its extensions
        size_t maxContent = 16 * 1024 * 1024;
    };

    // 2 while the answer is still coming, 0 complete, 3 status 404, 4 any
    // other status or a malformed or incomplete answer.
    enum : int { kDone = 0, kInProgress = 2, kNotFound = 3, kFailed = 4 };

    HTTPResponseParser() = default;
    explicit HTTPResponseParser(const Limits& limits) : limits(limits) {}

    // Takes the next bytes from the connection. Once Finished, further bytes
    // are ignored.
    void Feed(const char* data, size_t length);
    // The server closed the connection (or receiving failed).
    void Close();

    bool Finished() const { return result != kInProgress; }
    int GetResult() const { return result; }
    // The body received so far; complete only when the result is 0.
    const std::string& GetContent() const { return content; }
    std::string TakeContent() { return std::move(content); }
    bool IsChunked() const { return chunked; }
    long long GetContentLength() const { return contentLength; }

  private:
    enum class Stage { Headers, ChunkSize, ChunkData, ChunkEnd, Body };

    void Parse();
    bool TakeLine(size_t maxLength, std::string& line); // false: wait for more (or failed)
    void HeaderLine(const std::string& line);
    void EndOfHeaders();
    void ChunkSizeLine(const std::string& line);
    void Finish(int code) {
        result = code;
        pending.clear();
        pendingPos = 0;
    }
    void Compact();

    Limits limits;
    int result = kInProgress;
    Stage stage = Stage::Headers;
    std::string pending; // received and not yet parsed from pendingPos on
    size_t pendingPos = 0;
    std::string content;
    size_t headerBytes = 0;
    bool sawStatusLine = false;
    bool chunked = false;
    long long contentLength = -1; // -1: none given (read until close)
    size_t chunkLeft = 0;
};

} // namespace Vell
