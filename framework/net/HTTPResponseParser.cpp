/*
 * Parses an HTTP response as it arrives. Feed appends bytes to pending and runs Parse, a stage
 * machine that consumes from pendingPos until it needs more data or reaches a result. The stages
 * are Headers, then either ChunkSize, ChunkData and ChunkEnd in a cycle, or Body. Header lines set
 * sawStatusLine, chunked and contentLength, and EndOfHeaders reads these to pick the body stage.
 * Every result goes through Finish, which also drops pending, so Feed returns at once afterwards.
 * Compact after each Parse keeps only the unconsumed tail in memory.
 */
#include "framework/net/HTTPResponseParser.h"

#include <algorithm>
#include <cstring>

namespace Vell {

namespace {

// Folds only ASCII letters and uses no locale, so "content-length:" and "CONTENT-LENGTH:" both
// match the same prefix.
bool StartsWithNoCase(const std::string& s, const char* prefix) {
    size_t n = std::strlen(prefix);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        char a = s[i], b = prefix[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

// Strips spaces and tabs only; an all-blank string gives an empty result, so a header with no
// value compares as empty.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// Returns -1 for any character that is not a hex digit, which ChunkSizeLine takes as the end of
// the size.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

void HTTPResponseParser::Feed(const char* data, size_t length) {
    if (Finished() || length == 0) return;
    pending.append(data, length);
    Parse();
    Compact();
}

void HTTPResponseParser::Close() {
    if (Finished()) return;
    // Only a body without a length ends with the connection; everywhere else
    // the close cuts the answer short.
    if (stage == Stage::Body && contentLength < 0)
        Finish(kDone);
    else
        Finish(kFailed);
}

void HTTPResponseParser::Compact() {
    // Keep the unparsed tail only, so memory follows what is still owed and
    // not what has been received.
    if (pendingPos > 0) {
        pending.erase(0, pendingPos);
        pendingPos = 0;
    }
}

// maxLength counts the CR LF too. With maxLength 8, a six-character line is the longest accepted,
// and eight buffered bytes with no CR LF already fail.
bool HTTPResponseParser::TakeLine(size_t maxLength, std::string& line) {
    size_t end = pending.find("\r\n", pendingPos);
    if (end == std::string::npos) {
        // A line that cannot end within its bound never will be accepted;
        // stop before buffering an endless one.
        if (pending.size() - pendingPos >= maxLength) Finish(kFailed);
        return false;
    }
    if (end - pendingPos + 2 > maxLength) {
        Finish(kFailed);
        return false;
    }
    line.assign(pending, pendingPos, end - pendingPos);
    pendingPos = end + 2;
    return true;
}

void HTTPResponseParser::Parse() {
    std::string line;
    while (!Finished()) {
        switch (stage) {
        case Stage::Headers: {
            size_t before = pendingPos;
            if (!TakeLine(limits.maxLine, line)) {
                // Counts the buffered partial line as well, so a header block split over many
                // reads cannot pass maxHeaderBytes just by never completing a line.
                if (!Finished() &&
                    headerBytes + (pending.size() - pendingPos) > limits.maxHeaderBytes)
                    Finish(kFailed);
                return;
            }
            headerBytes += pendingPos - before;
            if (headerBytes > limits.maxHeaderBytes) {
                Finish(kFailed);
                return;
            }
            // The empty line separates headers from body; EndOfHeaders then chooses the body stage
            // from what the header lines collected.
            if (line.empty())
                EndOfHeaders();
            else
                HeaderLine(line);
            break;
        }
        case Stage::ChunkSize:
            if (!TakeLine(limits.maxChunkLine, line)) return;
            ChunkSizeLine(line);
            break;
        case Stage::ChunkData: {
            size_t avail = pending.size() - pendingPos;
            if (avail == 0) return;
            // chunkLeft was checked against maxContent when its size line was read, so appending
            // up to it keeps content within the limit.
            size_t take = std::min(avail, chunkLeft);
            content.append(pending, pendingPos, take);
            pendingPos += take;
            chunkLeft -= take;
            if (chunkLeft == 0) stage = Stage::ChunkEnd;
            break;
        }
        case Stage::ChunkEnd:
            if (pending.size() - pendingPos < 2) return;
            // The chunk's data must be followed by exactly CR LF; anything else fails rather than
            // searching for the next size line.
            if (pending.compare(pendingPos, 2, "\r\n") != 0) {
                Finish(kFailed);
                return;
            }
            pendingPos += 2;
            stage = Stage::ChunkSize;
            break;
        case Stage::Body: {
            size_t avail = pending.size() - pendingPos;
            if (contentLength >= 0) {
                // content grows here only up to contentLength, so owed cannot underflow. With
                // length 100, 60 received and 70 available, 40 are taken and the answer is done;
                // Finish drops the other 30.
                size_t owed = static_cast<size_t>(contentLength) - content.size();
                size_t take = std::min(avail, owed);
                content.append(pending, pendingPos, take);
                pendingPos += take;
                if (content.size() == static_cast<size_t>(contentLength)) {
                    Finish(kDone);
                    return;
                }
            } else {
                // Without a length the body runs until Close, bounded only by maxContent.
                if (content.size() + avail > limits.maxContent) {
                    Finish(kFailed);
                    return;
                }
                content.append(pending, pendingPos, avail);
                pendingPos += avail;
            }
            // This stage takes everything buffered in one pass, so it returns to wait for more
            // data instead of looping.
            return;
        }
        }
    }
}

void HTTPResponseParser::HeaderLine(const std::string& line) {
    if (line.compare(0, 7, "HTTP/1.") == 0) {
        sawStatusLine = true;
        // The code is the three characters after "HTTP/1.x ". "HTTP/1.1 404 Not Found" finishes
        // with kNotFound, and 200 lets parsing continue. A line shorter than 12 characters gives
        // an empty status and fails.
        std::string status = line.size() >= 12 ? line.substr(9, 3) : std::string();
        if (status == "404")
            Finish(kNotFound);
        else if (status != "200")
            Finish(kFailed);
        return;
    }
    if (StartsWithNoCase(line, "Transfer-Encoding:")) {
        // Anything but identity is taken as chunked: there is no other coding
        // this client could decode.
        if (Trim(line.substr(18)) != "identity") chunked = true;
        return;
    }
    if (StartsWithNoCase(line, "Content-Length:")) {
        std::string v = Trim(line.substr(15));
        // A value containing anything but digits is ignored, leaving any earlier length in force.
        if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos) return;
        long long n = 0;
        for (char c : v) {
            n = n * 10 + (c - '0');
            // Checked after every digit, so a long digit string fails as soon as its value passes
            // maxContent instead of accumulating further.
            if (n > static_cast<long long>(limits.maxContent)) {
                // Never agree to a body that could not be kept anyway.
                Finish(kFailed);
                return;
            }
        }
        contentLength = n;
    }
}

void HTTPResponseParser::EndOfHeaders() {
    if (!sawStatusLine) {
        Finish(kFailed);
        return;
    }
    // Chunked coding takes precedence over any Content-Length that was also sent.
    if (chunked) {
        stage = Stage::ChunkSize;
    } else {
        stage = Stage::Body;
        // A zero length completes here, since no body byte will ever arrive to let Parse finish
        // it.
        if (contentLength == 0) Finish(kDone);
    }
}

void HTTPResponseParser::ChunkSizeLine(const std::string& line) {
    size_t i = 0;
    // Given "1a;name=x", the loop reads 1 and a as 26 and stops at the allowed ';', so chunkLeft
    // becomes 26. "1g" stops at 'g', which is not allowed, so digits is reset to 0 and the line
    // fails.
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    size_t size = 0;
    size_t digits = 0;
    for (; i < line.size(); ++i) {
        int d = HexDigit(line[i]);
        if (d < 0) break;
        size = size * 16 + static_cast<size_t>(d);
        ++digits;
        if (size > limits.maxContent) {
            Finish(kFailed);
            return;
        }
    }
    // After the digits only whitespace or chunk extensions may follow.
    if (i < line.size() && line[i] != ';' && line[i] != ' ' && line[i] != '\t') digits = 0;
    if (digits == 0) {
        Finish(kFailed);
        return;
    }
    if (size == 0) {
        // The last chunk; trailers, if any, are of no interest.
        Finish(kDone);
        return;
    }
    // The running total is checked, so many small chunks together cannot pass maxContent.
    if (content.size() + size > limits.maxContent) {
        Finish(kFailed);
        return;
    }
    chunkLeft = size;
    stage = Stage::ChunkData;
}

} // namespace Vell
