/*
 * Turns whole sound files held in memory into AudioClip PCM, and writes the cache WAV that
 * DecodeWav reads back. Small endian readers and a Writer over a presized buffer handle byte
 * layout. WAV and AU are parsed by hand and pass their data lengths through PcmBytes, which trims
 * them to whole frames inside the input and kMaxPcmBytes. Ogg goes through Tremor with callbacks
 * that serve the caller's buffer. Each decoder returns nullopt on refusal and, through Refuse,
 * fills in a reason when one is asked for.
 */
#include "framework/sound/SoundDecoder.h"

#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <cstring>

namespace Vell {
namespace {

uint32_t Le32(const uint8_t* p) {
    // p[3] is widened before the shift: promoted to int, a byte of 128 or more shifted by 24 would
    // run into the sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t Be32(const uint8_t* p) {
    // Same widening as Le32, here for the first byte, which carries the top 8 bits.
    return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// Writes into a buffer sized in advance.
struct Writer {
    // Nothing checks the end: the caller must size the buffer for every write, as EncodeCacheWav
    // does from its computed total.
    uint8_t* at;
    void Tag(const char* tag) {
        std::memcpy(at, tag, 4);
        at += 4;
    }
    void Le16(uint32_t v) {
        at[0] = static_cast<uint8_t>(v);
        at[1] = static_cast<uint8_t>(v >> 8);
        at += 2;
    }
    void Le32(uint32_t v) {
        Le16(v & 0xFFFF);
        Le16(v >> 16);
    }
    void Bytes(const void* data, size_t n) {
        // memcpy is skipped for n == 0, since data may then be an empty vector's data(), which can
        // be null.
        if (n) std::memcpy(at, data, n);
        at += n;
    }
};

// Usable PCM bytes: what the file claims, cut to what is there, whole frames only.
std::optional<size_t> PcmBytes(size_t claimed, size_t available, int blockSize, size_t scale = 1) {
    // Example: claimed 1000, available 999, 4-byte frames: min gives 999, and removing 999 % 4 = 3
    // leaves 996. A scale of 2 halves the limit for callers whose output is twice the input.
    size_t n = std::min(claimed, available);
    n -= n % static_cast<size_t>(blockSize);
    if (n == 0 || n > SoundDecoder::kMaxPcmBytes / scale) return std::nullopt;
    return n;
}

struct MemoryStream {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

size_t OggRead(void* ptr, size_t size, size_t nmemb, void* source) {
    auto* s = static_cast<MemoryStream*>(source);
    if (size == 0) return 0;
    // Only whole items are copied: with 10 bytes left and size 4 this copies 2. Returning 0 tells
    // Tremor the stream has ended.
    const size_t items = std::min(nmemb, (s->size - s->pos) / size);
    if (items == 0) return 0;
    std::memcpy(ptr, s->data + s->pos, items * size);
    s->pos += items * size;
    return items;
}

int OggSeek(void* source, ogg_int64_t offset, int whence) {
    auto* s = static_cast<MemoryStream*>(source);
    // Any whence other than SEEK_SET or SEEK_CUR is treated as SEEK_END.
    ogg_int64_t base = whence == SEEK_SET   ? 0
                       : whence == SEEK_CUR ? static_cast<ogg_int64_t>(s->pos)
                                            : static_cast<ogg_int64_t>(s->size);
    // Bounding the offset by the size first keeps base + offset from overflowing, since base is
    // itself at most the size.
    if (offset > static_cast<ogg_int64_t>(s->size) || offset < -static_cast<ogg_int64_t>(s->size))
        return -1;
    const ogg_int64_t to = base + offset;
    if (to < 0 || to > static_cast<ogg_int64_t>(s->size)) return -1;
    s->pos = static_cast<size_t>(to);
    return 0;
}

// The buffer belongs to the caller, so closing releases nothing.
int OggClose(void*) {
    return 0;
}
long OggTell(void* source) {
    return static_cast<long>(static_cast<MemoryStream*>(source)->pos);
}

} // namespace

namespace {

// The sub-format GUID of WAVE_FORMAT_EXTENSIBLE PCM after its first two bytes
// (which carry the plain format tag, 1).
const uint8_t kPcmSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                       0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;

// Returns false so that a bool function can refuse in one statement; the reason is stored only
// when the caller gave a string.
bool Refuse(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// The "fmt " chunk body into `format`; false with the reason when it is not PCM
// this program can play.
bool ReadWavFormat(const uint8_t* f, size_t size, AudioFormat& format, std::string* error) {
    // 16 bytes cover the plain fields read below: tag, channels, rate, and bits at offset 14.
    if (size < 16) return Refuse(error, "format chunk too short");
    uint16_t tag = Le16(f);
    // For the extensible tag, the format sits in the sub-format GUID at offset 24. Its first two
    // bytes must be the PCM tag and the rest must match the table, and then the chunk is read as
    // plain PCM.
    if (tag == kFormatExtensible) {
        // cbSize, valid bits, channel mask, then the sub-format GUID.
        if (size < 40 || Le16(f + 16) < 22)
            return Refuse(error, "extensible format chunk too short");
        if (Le16(f + 24) != kFormatPcm || std::memcmp(f + 26, kPcmSubFormatTail, 14) != 0)
            return Refuse(error, "extensible format whose sub-format is not PCM");
        tag = kFormatPcm;
    }
    if (tag != kFormatPcm)
        return Refuse(error, "format tag " + std::to_string(tag) + " is not PCM");
    format.channels = Le16(f + 2);
    // The rate is capped at 1000000 so the cast to int cannot go negative.
    format.samplesPerSecond = static_cast<int>(std::min<uint32_t>(Le32(f + 4), 1000000));
    format.bitsPerSample = Le16(f + 14);
    return true;
}

} // namespace

std::optional<AudioClip> SoundDecoder::DecodeWav(const uint8_t* data, size_t size,
                                                 const FileTimeLookup& fileTime,
                                                 std::string* error) {
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
        Refuse(error, "not a RIFF WAVE file");
        return std::nullopt;
    }
    AudioClip clip;
    // Used when no fmt chunk comes before the data chunk; a fmt chunk seen earlier replaces it.
    clip.format = AudioFormat{1, 22050, 16};
    size_t pos = 12;
    while (size - pos >= 8) {
        const uint8_t* chunk = data + pos;
        const size_t body = pos + 8;
        // The chunk size is only ever used through min with what is left, so a size past the end
        // reads nothing beyond the input.
        const size_t chunkSize = Le32(chunk + 4);
        const size_t available = size - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (!ReadWavFormat(data + body, std::min(chunkSize, available), clip.format, error))
                return std::nullopt;
        } else if (std::memcmp(chunk, "dep ", 4) == 0) {
            // The layout EncodeCacheWav writes: a 16-bit path length, the path, then the source's
            // write time as 64 bits little-endian.
            const size_t limit = std::min(chunkSize, available);
            if (limit < 2) return std::nullopt;
            const size_t length = Le16(data + body);
            // Both the path and the 8 time bytes must fit inside the chunk, or the file is
            // refused.
            if (2 + length + 8 > limit) return std::nullopt;
            // Only the first 255 bytes of the path are used for the lookup.
            const std::string path(reinterpret_cast<const char*>(data + body + 2),
                                   std::min<size_t>(length, 255));
            const uint8_t* t = data + body + 2 + length;
            const int64_t recorded =
                static_cast<int64_t>(Le32(t) | (static_cast<uint64_t>(Le32(t + 4)) << 32));
            const std::optional<int64_t> current = fileTime ? fileTime(path) : std::nullopt;
            // A missing lookup, an unreadable time or a different time all make the file stale.
            if (!current || *current != recorded) {
                Refuse(error, "the file it was made from has changed");
                return std::nullopt;
            }
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // 24- and 32-bit samples play as 16-bit ones, rounded to the nearest.
            const int fileBits = clip.format.bitsPerSample;
            // Nonzero only for 24 or 32 bits, the widths that get converted.
            const int bytesPerSample = fileBits == 24 || fileBits == 32 ? fileBits / 8 : 0;
            if (bytesPerSample) clip.format.bitsPerSample = 16;
            if (!clip.format.IsValid()) {
                Refuse(error, std::to_string(clip.format.channels) + " channels of " +
                                  std::to_string(fileBits) + " bits at " +
                                  std::to_string(clip.format.samplesPerSecond) +
                                  " Hz cannot be played (1 or 2 channels of 8, 16, 24 or 32 bits)");
                return std::nullopt;
            }
            // The file's own frame size, kept apart because the format now says 16 bits: 24-bit
            // stereo has 6-byte frames, so 600 usable bytes are 100 frames.
            const int fileBlock =
                bytesPerSample ? clip.format.channels * bytesPerSample : clip.format.BlockSize();
            const std::optional<size_t> n = PcmBytes(chunkSize, available, fileBlock);
            if (!n) {
                Refuse(error, "no sample data");
                return std::nullopt;
            }
            const uint8_t* in = data + body;
            if (!bytesPerSample) {
                clip.bytes.assign(in, in + *n);
                return clip;
            }
            // Each 3- or 4-byte sample becomes 2 bytes: 600 bytes of 24-bit data give 400.
            clip.bytes.resize(*n / bytesPerSample * 2);
            for (size_t i = 0, o = 0; i < *n; i += bytesPerSample, o += 2) {
                // The top 24 bits of the sample, as a signed value.
                const uint8_t* top = in + i + bytesPerSample - 3;
                const uint32_t bits = (static_cast<uint32_t>(top[2]) << 24) |
                                      (static_cast<uint32_t>(top[1]) << 16) |
                                      (static_cast<uint32_t>(top[0]) << 8);
                int32_t v = static_cast<int32_t>(bits) >> 8;
                // Adding 128 and dropping 8 bits rounds to 16 bits. The largest 24-bit value,
                // 8388607, would round to 32768, hence the clamp; the lowest, -8388608, gives
                // -32768 and needs none.
                v = std::min((v + 128) >> 8, 32767);
                clip.bytes[o] = static_cast<uint8_t>(v);
                clip.bytes[o + 1] = static_cast<uint8_t>(v >> 8);
            }
            return clip;
        }
        // A chunk of odd size is followed by a pad byte that its size does not count. The
        // cache's own "dep " chunk is the exception: its layout has the data right after it.
        const bool ownChunk = std::memcmp(chunk, "dep ", 4) == 0;
        // For an odd size of 5, the next chunk starts 14 bytes after this chunk's start (8 + 5 +
        // 1), but 13 after a dep chunk.
        const size_t padded = chunkSize + (ownChunk ? 0 : chunkSize & 1);
        // If the next chunk would start at or past the end, there is none left to read.
        if (padded >= size - body) break;
        pos = body + padded;
    }
    Refuse(error, "no data chunk");
    return std::nullopt;
}

int16_t SoundDecoder::MuLawToLinear(uint8_t b) {
    // Setting the top bit folds both signs onto 128..255, and the original top bit picks the sign
    // at the end. Example: 0xFF gives m = 0, so 0; 0x80 gives 40672 - 32768 = 7904, and times 4
    // that is 31616; 0x00 gives -31616.
    const int e = b | 128;
    int m;
    if (e >= 240)
        m = (255 - e) * 2;
    else if (e >= 224)
        m = (247 - e) * 4;
    else if (e >= 208)
        m = (235 - e) * 8;
    else if (e >= 192)
        m = (221 - e) * 16;
    else if (e >= 176)
        m = (206 - e) * 32;
    else if (e >= 160)
        m = 12192 - 64 * e;
    else if (e >= 144)
        m = 22368 - 128 * e;
    else
        m = 40672 - 256 * e; // 128 continues the loudest segment: 7904
    return static_cast<int16_t>((b >= 128 ? m : -m) * 4);
}

std::optional<AudioClip> SoundDecoder::DecodeAu(const uint8_t* data, size_t size,
                                                std::string* error) {
    if (size < 24 || std::memcmp(data, ".snd", 4) != 0) {
        Refuse(error, "not a Sun AU file");
        return std::nullopt;
    }
    const uint32_t offset = Be32(data + 4);
    const uint32_t claimed = Be32(data + 8);
    const uint32_t encoding = Be32(data + 12);
    const uint32_t rate = Be32(data + 16);
    const uint32_t channels = Be32(data + 20);
    // The offset must leave at least one data byte after the 24-byte header; the rate is capped so
    // the int cast stays positive.
    if (offset < 24 || offset >= size || channels < 1 || channels > 2 || rate > 1000000) {
        Refuse(error, "a header this program cannot play");
        return std::nullopt;
    }
    AudioClip clip;
    clip.format.channels = static_cast<int>(channels);
    clip.format.samplesPerSecond = static_cast<int>(rate);
    const uint8_t* in = data + offset;
    if (encoding == 1) {
        clip.format.bitsPerSample = 16;
        if (!clip.format.IsValid()) return std::nullopt;
        // A scale of 2 because each mu-law byte becomes two output bytes, which keeps the output
        // under kMaxPcmBytes.
        const std::optional<size_t> n = PcmBytes(claimed, size - offset, clip.format.channels, 2);
        if (!n) return std::nullopt;
        clip.bytes.resize(*n * 2);
        for (size_t i = 0; i < *n; ++i) {
            const uint16_t s = static_cast<uint16_t>(MuLawToLinear(in[i]));
            clip.bytes[2 * i] = static_cast<uint8_t>(s);
            clip.bytes[2 * i + 1] = static_cast<uint8_t>(s >> 8);
        }
    } else if (encoding == 2) {
        clip.format.bitsPerSample = 8;
        if (!clip.format.IsValid()) return std::nullopt;
        const std::optional<size_t> n = PcmBytes(claimed, size - offset, clip.format.channels);
        if (!n) return std::nullopt;
        // AU's 8-bit linear samples are signed; our 8-bit PCM is unsigned.
        clip.bytes.resize(*n);
        for (size_t i = 0; i < *n; ++i)
            clip.bytes[i] = static_cast<uint8_t>(in[i] ^ 0x80);
    } else {
        Refuse(error, "encoding " + std::to_string(encoding) + " (only 1, mu-law, and 2, 8-bit)");
        return std::nullopt;
    }
    return clip;
}

std::optional<AudioClip> SoundDecoder::DecodeOgg(const uint8_t* data, size_t size,
                                                 std::string* error) {
    // stream and vf live on this stack frame. After a successful open every path reaches ov_clear
    // below.
    MemoryStream stream{data, size, 0};
    OggVorbis_File vf;
    const ov_callbacks callbacks{OggRead, OggSeek, OggClose, OggTell};
    if (ov_open_callbacks(&stream, &vf, nullptr, 0, callbacks) != 0) {
        Refuse(error, "not an Ogg Vorbis stream");
        return std::nullopt;
    }
    std::optional<AudioClip> result;
    const vorbis_info* info = ov_info(&vf, -1);
    // The total frames of all links; a negative error value fails the frames > 0 test.
    const ogg_int64_t frames = ov_pcm_total(&vf, -1);
    AudioClip clip;
    if (info) {
        clip.format.channels = info->channels;
        clip.format.samplesPerSecond = static_cast<int>(std::clamp<long>(info->rate, 0, 1000000));
        clip.format.bitsPerSample = 16;
    }
    // Dividing the limit, rather than multiplying the frames, keeps the size check itself from
    // overflowing.
    if (info && clip.format.IsValid() && frames > 0 &&
        static_cast<uint64_t>(frames) <=
            kMaxPcmBytes / static_cast<uint64_t>(clip.format.BlockSize())) {
        const size_t total = static_cast<size_t>(frames) * clip.format.BlockSize();
        // The length comes from the stream's last page and may be a lie: the buffer grows
        // with what really decodes instead of being sized by it.
        size_t filled = 0;
        int firstLink = -1;
        char chunk[4096];
        while (filled < total) {
            int link = 0;
            // Never asks for more than the remaining total, so filled cannot pass it.
            const int want = static_cast<int>(std::min<size_t>(total - filled, sizeof chunk));
            const long got = ov_read(&vf, chunk, want, &link);
            // 0 is the end of the stream and a negative value is an error; either stops the loop,
            // and the clip is dropped below.
            if (got <= 0) break;
            // A chained stream whose links differ in layout cannot go into one buffer.
            if (firstLink != link) {
                const vorbis_info* li = ov_info(&vf, link);
                if (!li || li->channels != info->channels || li->rate != info->rate) break;
                firstLink = link;
            }
            clip.bytes.insert(clip.bytes.end(), chunk, chunk + got);
            filled += static_cast<size_t>(got);
        }
        // A stream that ends short, fails, or changes layout leaves filled below total and yields
        // nothing.
        if (filled == total) result = std::move(clip);
    }
    if (!result) Refuse(error, "the stream does not decode completely");
    ov_clear(&vf);
    return result;
}

std::vector<uint8_t> SoundDecoder::EncodeCacheWav(const AudioClip& clip,
                                                  const std::string& sourcePath,
                                                  int64_t sourceTime) {
    // Cut to 0xFFFF bytes so its length fits the 16-bit field of the dep chunk.
    const std::string path = sourcePath.substr(0, 0xFFFF);
    const uint32_t n = static_cast<uint32_t>(path.size());
    const uint32_t length = static_cast<uint32_t>(clip.bytes.size());
    const AudioFormat& f = clip.format;
    // 62 fixed bytes: 12 for RIFF/WAVE, 24 for the fmt chunk, 18 for the dep chunk without its
    // path (8 header, 2 length, 8 time) and 8 for the data header. A 10-byte path and 1000 PCM
    // bytes make 1072.
    std::vector<uint8_t> out(62 + static_cast<size_t>(n) + length);
    Writer w{out.data()};
    w.Tag("RIFF");
    // The RIFF size counts everything after its own 8 bytes: 1072 - 8 = 1064 = 54 + 10 + 1000.
    w.Le32(54 + n + length);
    w.Tag("WAVE");
    w.Tag("fmt ");
    w.Le32(16);
    w.Le16(1);
    w.Le16(static_cast<uint32_t>(f.channels));
    w.Le32(static_cast<uint32_t>(f.samplesPerSecond));
    w.Le32(static_cast<uint32_t>(f.samplesPerSecond * f.BlockSize()));
    w.Le16(static_cast<uint32_t>(f.BlockSize()));
    w.Le16(static_cast<uint32_t>(f.bitsPerSample));
    w.Tag("dep ");
    // No pad byte follows even for an odd size, which is why DecodeWav skips none after dep.
    w.Le32(n + 10);
    w.Le16(n);
    w.Bytes(path.data(), n);
    // The 64-bit time is split low word first, the order in which DecodeWav puts it back together.
    w.Le32(static_cast<uint32_t>(static_cast<uint64_t>(sourceTime)));
    w.Le32(static_cast<uint32_t>(static_cast<uint64_t>(sourceTime) >> 32));
    w.Tag("data");
    w.Le32(length);
    w.Bytes(clip.bytes.data(), length);
    return out;
}

} // namespace Vell
