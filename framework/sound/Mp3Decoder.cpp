// MPEG audio (MP3 and its layers 1 and 2) through libmpg123, read from memory.
// The encoder's delay and padding recorded in a LAME/Xing header are cut off
// (gapless decoding), so a sound comes out as long as the one that was encoded.
#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "framework/sound/SoundDecoder.h"

namespace Vell {
namespace {

struct MemoryReader {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

ssize_t ReadMemory(void* handle, void* out, size_t count) {
    auto* r = static_cast<MemoryReader*>(handle);
    const size_t n = std::min(count, r->size - r->pos);
    if (n) std::memcpy(out, r->data + r->pos, n);
    r->pos += n;
    return static_cast<ssize_t>(n);
}

off_t SeekMemory(void* handle, off_t offset, int whence) {
    auto* r = static_cast<MemoryReader*>(handle);
    const off_t base = whence == SEEK_SET   ? 0
                       : whence == SEEK_CUR ? static_cast<off_t>(r->pos)
                                            : static_cast<off_t>(r->size);
    if (offset < -base || offset > static_cast<off_t>(r->size) - base) return -1;
    r->pos = static_cast<size_t>(base + offset);
    return static_cast<off_t>(r->pos);
}

struct HandleDeleter {
    void operator()(mpg123_handle* mh) const {
        mpg123_close(mh);
        mpg123_delete(mh);
    }
};

// The most PCM one byte of MPEG audio can stand for: the smallest frames
// (MPEG-2 layer 3 at 8 kbit/s, 24 bytes for 576 stereo samples) give 96 bytes
// of 16-bit output per input byte. Anything claiming more is not audio.
constexpr size_t kMaxBytesPerInputByte = 128;

} // namespace

std::optional<AudioClip> SoundDecoder::DecodeMp3(const uint8_t* data, size_t size,
                                                 std::string* error) {
    auto refuse = [error](const char* why) -> std::optional<AudioClip> {
        if (error) *error = why;
        return std::nullopt;
    };
    int status = MPG123_OK;
    std::unique_ptr<mpg123_handle, HandleDeleter> mh(mpg123_new(nullptr, &status));
    if (!mh) return refuse("the MPEG audio decoder cannot start");
    mpg123_param(mh.get(), MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
    // Whatever the file's rate and channels, always 16-bit samples.
    mpg123_format_none(mh.get());
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(mh.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);

    MemoryReader reader{data, size, 0};
    if (mpg123_replace_reader_handle(mh.get(), ReadMemory, SeekMemory, nullptr) != MPG123_OK ||
        mpg123_open_handle(mh.get(), &reader) != MPG123_OK)
        return refuse("not MPEG audio");

    const size_t limit =
        size <= kMaxPcmBytes / kMaxBytesPerInputByte ? size * kMaxBytesPerInputByte : kMaxPcmBytes;
    AudioClip clip;
    bool haveFormat = false;
    unsigned char buffer[16384];
    for (;;) {
        size_t done = 0;
        status = mpg123_read(mh.get(), buffer, sizeof buffer, &done);
        if (status == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0, encoding = 0;
            mpg123_getformat(mh.get(), &rate, &channels, &encoding);
            const AudioFormat format{channels, static_cast<int>(rate), 16};
            // One buffer holds one layout: a stream that changes it midway is refused.
            if (haveFormat && (format.channels != clip.format.channels ||
                               format.samplesPerSecond != clip.format.samplesPerSecond))
                return refuse("the stream changes its rate or channels");
            if (encoding != MPG123_ENC_SIGNED_16 || !format.IsValid())
                return refuse("a sample layout that cannot be played");
            clip.format = format;
            haveFormat = true;
        }
        if (done > 0) {
            if (!haveFormat) return refuse("samples before a format");
            if (clip.bytes.size() + done > limit)
                return refuse("more samples than the file can hold");
            clip.bytes.insert(clip.bytes.end(), buffer, buffer + done);
        }
        if (status == MPG123_DONE) break;
        if (status != MPG123_OK && status != MPG123_NEW_FORMAT) {
            // A file cut short or damaged at its end keeps what decoded before.
            if (clip.bytes.empty()) return refuse("not MPEG audio");
            break;
        }
    }
    if (!haveFormat) return refuse("no MPEG audio frames");
    clip.bytes.resize(clip.bytes.size() - clip.bytes.size() % clip.format.BlockSize());
    if (clip.bytes.empty()) return refuse("no MPEG audio frames");
    return clip;
}

} // namespace Vell
