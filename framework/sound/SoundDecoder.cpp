#include "framework/sound/SoundDecoder.h"

#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <cstring>

namespace Vell {
namespace {

uint32_t Le32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t Be32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// Writes into a buffer sized in advance.
struct Writer {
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
        if (n) std::memcpy(at, data, n);
        at += n;
    }
};

// Usable PCM bytes: what the file claims, cut to what is there, whole frames only.
std::optional<size_t> PcmBytes(size_t claimed, size_t available, int blockSize, size_t scale = 1) {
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
    const size_t items = std::min(nmemb, (s->size - s->pos) / size);
    if (items == 0) return 0;
    std::memcpy(ptr, s->data + s->pos, items * size);
    s->pos += items * size;
    return items;
}

int OggSeek(void* source, ogg_int64_t offset, int whence) {
    auto* s = static_cast<MemoryStream*>(source);
    ogg_int64_t base = whence == SEEK_SET   ? 0
                       : whence == SEEK_CUR ? static_cast<ogg_int64_t>(s->pos)
                                            : static_cast<ogg_int64_t>(s->size);
    if (offset > static_cast<ogg_int64_t>(s->size) || offset < -static_cast<ogg_int64_t>(s->size))
        return -1;
    const ogg_int64_t to = base + offset;
    if (to < 0 || to > static_cast<ogg_int64_t>(s->size)) return -1;
    s->pos = static_cast<size_t>(to);
    return 0;
}

int OggClose(void*) {
    return 0;
}
long OggTell(void* source) {
    return static_cast<long>(static_cast<MemoryStream*>(source)->pos);
}

} // namespace

std::optional<AudioClip> SoundDecoder::DecodeWav(const uint8_t* data, size_t size,
                                                 const FileTimeLookup& fileTime) {
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return std::nullopt;
    AudioClip clip;
    clip.format = AudioFormat{1, 22050, 16};
    size_t pos = 12;
    while (size - pos >= 8) {
        const uint8_t* chunk = data + pos;
        const size_t body = pos + 8;
        const size_t chunkSize = Le32(chunk + 4);
        const size_t available = size - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (chunkSize < 16 || available < 16) return std::nullopt;
            const uint8_t* f = data + body;
            if (Le16(f) != 1) return std::nullopt;
            clip.format.channels = Le16(f + 2);
            clip.format.samplesPerSecond =
                static_cast<int>(std::min<uint32_t>(Le32(f + 4), 1000000));
            clip.format.bitsPerSample = Le16(f + 14);
        } else if (std::memcmp(chunk, "dep ", 4) == 0) {
            const size_t limit = std::min(chunkSize, available);
            if (limit < 2) return std::nullopt;
            const size_t length = Le16(data + body);
            if (2 + length + 8 > limit) return std::nullopt;
            const std::string path(reinterpret_cast<const char*>(data + body + 2),
                                   std::min<size_t>(length, 255));
            const uint8_t* t = data + body + 2 + length;
            const int64_t recorded =
                static_cast<int64_t>(Le32(t) | (static_cast<uint64_t>(Le32(t + 4)) << 32));
            const std::optional<int64_t> current = fileTime ? fileTime(path) : std::nullopt;
            if (!current || *current != recorded) return std::nullopt;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!clip.format.IsValid()) return std::nullopt;
            const std::optional<size_t> n = PcmBytes(chunkSize, available, clip.format.BlockSize());
            if (!n) return std::nullopt;
            clip.bytes.assign(data + body, data + body + *n);
            return clip;
        }
        if (chunkSize >= size - body) break;
        pos = body + chunkSize;
    }
    return std::nullopt;
}

int16_t SoundDecoder::MuLawToLinear(uint8_t b) {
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

std::optional<AudioClip> SoundDecoder::DecodeAu(const uint8_t* data, size_t size) {
    if (size < 24 || std::memcmp(data, ".snd", 4) != 0) return std::nullopt;
    const uint32_t offset = Be32(data + 4);
    const uint32_t claimed = Be32(data + 8);
    const uint32_t encoding = Be32(data + 12);
    const uint32_t rate = Be32(data + 16);
    const uint32_t channels = Be32(data + 20);
    if (offset < 24 || offset >= size || channels < 1 || channels > 2 || rate > 1000000)
        return std::nullopt;
    AudioClip clip;
    clip.format.channels = static_cast<int>(channels);
    clip.format.samplesPerSecond = static_cast<int>(rate);
    const uint8_t* in = data + offset;
    if (encoding == 1) {
        clip.format.bitsPerSample = 16;
        if (!clip.format.IsValid()) return std::nullopt;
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
        return std::nullopt;
    }
    return clip;
}

std::optional<AudioClip> SoundDecoder::DecodeOgg(const uint8_t* data, size_t size) {
    MemoryStream stream{data, size, 0};
    OggVorbis_File vf;
    const ov_callbacks callbacks{OggRead, OggSeek, OggClose, OggTell};
    if (ov_open_callbacks(&stream, &vf, nullptr, 0, callbacks) != 0) return std::nullopt;
    std::optional<AudioClip> result;
    const vorbis_info* info = ov_info(&vf, -1);
    const ogg_int64_t frames = ov_pcm_total(&vf, -1);
    AudioClip clip;
    if (info) {
        clip.format.channels = info->channels;
        clip.format.samplesPerSecond = static_cast<int>(std::clamp<long>(info->rate, 0, 1000000));
        clip.format.bitsPerSample = 16;
    }
    if (info && clip.format.IsValid() && frames > 0 &&
        static_cast<uint64_t>(frames) <=
            kMaxPcmBytes / static_cast<uint64_t>(clip.format.BlockSize())) {
        const size_t total = static_cast<size_t>(frames) * clip.format.BlockSize();
        clip.bytes.resize(total);
        size_t filled = 0;
        int firstLink = -1;
        while (filled < total) {
            int link = 0;
            const int want = static_cast<int>(std::min<size_t>(total - filled, 4096));
            const long got =
                ov_read(&vf, reinterpret_cast<char*>(clip.bytes.data() + filled), want, &link);
            if (got <= 0) break;
            // A chained stream whose links differ in layout cannot go into one buffer.
            if (firstLink != link) {
                const vorbis_info* li = ov_info(&vf, link);
                if (!li || li->channels != info->channels || li->rate != info->rate) break;
                firstLink = link;
            }
            filled += static_cast<size_t>(got);
        }
        if (filled == total) result = std::move(clip);
    }
    ov_clear(&vf);
    return result;
}

std::vector<uint8_t> SoundDecoder::EncodeCacheWav(const AudioClip& clip,
                                                  const std::string& sourcePath,
                                                  int64_t sourceTime) {
    const std::string path = sourcePath.substr(0, 0xFFFF);
    const uint32_t n = static_cast<uint32_t>(path.size());
    const uint32_t length = static_cast<uint32_t>(clip.bytes.size());
    const AudioFormat& f = clip.format;
    std::vector<uint8_t> out(62 + static_cast<size_t>(n) + length);
    Writer w{out.data()};
    w.Tag("RIFF");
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
    w.Le32(n + 10);
    w.Le16(n);
    w.Bytes(path.data(), n);
    w.Le32(static_cast<uint32_t>(static_cast<uint64_t>(sourceTime)));
    w.Le32(static_cast<uint32_t>(static_cast<uint64_t>(sourceTime) >> 32));
    w.Tag("data");
    w.Le32(length);
    w.Bytes(clip.bytes.data(), length);
    return out;
}

} // namespace Vell
