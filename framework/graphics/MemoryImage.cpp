/*
 * Holds software pixels either as 32-bit words with alpha in the top byte, or as a 256-entry
 * palette plus one byte index per pixel; GetBits expands the palette into words and Palettize
 * packs words into a palette. Derived tables (native-format colours, alpha-class and additive run
 * lengths, alpha edges and additive amounts) are built lazily on first request, cached, and
 * dropped by FreeDerived whenever the pixels change. CommitBits sets hasTrans and hasAlpha from
 * the pixels unless SetImageMode forced them. Every instance joins ImageRegistry on construction
 * and, under the display lock, drops its texture and leaves on destruction.
 */
#include "framework/graphics/MemoryImage.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "framework/graphics/ImageRegistry.h"
#include "framework/graphics/PixelKernels.h"
#include "framework/graphics/StretchCache.h"

namespace Vell {

namespace {

// Pixel buffers are sized in 64 bits and refused, not wrapped, when the pixel
// count does not fit; a failed allocation leaves the image without pixels.
std::unique_ptr<uint32_t[]> AllocPixels(int64_t count) {
    // Allocates count + 1 words; the extra word is the guard, which callers write. Failure gives
    // null instead of throwing.
    if (count < 0 || count > MemoryImage::kMaxPixels) return nullptr;
    return std::unique_ptr<uint32_t[]>(new (std::nothrow) uint32_t[static_cast<size_t>(count) + 1]);
}

std::unique_ptr<uint8_t[]> AllocBytes(int64_t count) {
    if (count < 0 || count > MemoryImage::kMaxPixels) return nullptr;
    // At least one byte, so a zero-size image still gets a non-null buffer.
    return std::unique_ptr<uint8_t[]>(
        new (std::nothrow) uint8_t[static_cast<size_t>(std::max<int64_t>(count, 1))]);
}

uint32_t ToNative(uint32_t argb, const PixelFormat& f) {
    // Premultiplies each channel by alpha + 1, so that alpha 255 keeps colours exact (c * 256 >> 8
    // = c) and alpha 0 gives 0. Example: alpha 128, red 200 gives 200 * 129 >> 8 = 100, which a
    // 5-bit field turns into 100 >> 3 = 12 before shifting and masking. The alpha byte is kept as
    // it was.
    uint32_t a = (argb >> 24) + 1;
    auto channel = [a](uint32_t c, int bits, int shift, uint32_t mask) {
        uint32_t v = c * a >> 8;
        v = bits <= 8 ? v >> (8 - bits) : v << (bits - 8);
        return (v << shift) & mask;
    };
    return (argb & 0xFF000000u) | channel((argb >> 16) & 0xFF, f.redBits, f.redShift, f.redMask) |
           channel((argb >> 8) & 0xFF, f.greenBits, f.greenShift, f.greenMask) |
           channel(argb & 0xFF, f.blueBits, f.blueShift, f.blueMask);
}

// Fills one row of run lengths: each entry is the number of pixels left in the
// run of equal class from there on, capped at 255.
template <typename ClassOf> void BuildRuns(uint8_t* out, int w, ClassOf classOf) {
    if (w <= 0) return;
    // Walks the row right to left so that each entry is one more than the entry to its right when
    // their classes match. Example: classes 0,0,1,1,1 give 2,1,3,2,1. With the cap, a run of 300
    // reads 1..255 from its right end and 255 for its first 45 pixels.
    int prev = classOf(w - 1);
    out[w - 1] = 1;
    for (int x = w - 2; x >= 0; --x) {
        int cls = classOf(x);
        out[x] = cls == prev ? static_cast<uint8_t>(std::min(out[x + 1] + 1, 255)) : 1;
        prev = cls;
    }
}

int AlphaClass(uint32_t p) {
    uint32_t a = p >> 24;
    // 0 for fully transparent, 2 for opaque, 1 for partial alpha.
    return a == 0 ? 0 : a == 255 ? 2 : 1;
}

} // namespace

MemoryImage::MemoryImage() {
    ImageRegistry::Instance().Add(this);
}

MemoryImage::MemoryImage(const MemoryImage& other)
    : Image(other), forcedMode(other.forcedMode), hasTrans(other.hasTrans),
      hasAlpha(other.hasAlpha), keepBits(other.keepBits), bitsChanged(other.bitsChanged),
      nativeFormat(other.nativeFormat) {
    // Pixel words are copied with the guard (n + 1 words); the palette and indices are copied both
    // or neither. Other derived tables are not copied and are rebuilt on request.
    const int64_t n = PixelCount();
    if (other.bits) {
        bits = AllocPixels(n);
        if (bits) std::memcpy(bits.get(), other.bits.get(), static_cast<size_t>(n + 1) * 4);
    }
    if (other.palette && other.colorIndices) {
        palette.reset(new (std::nothrow) uint32_t[256]);
        colorIndices = AllocBytes(n);
        if (palette && colorIndices) {
            std::memcpy(palette.get(), other.palette.get(), 256 * 4);
            std::memcpy(colorIndices.get(), other.colorIndices.get(), static_cast<size_t>(n));
        } else {
            palette.reset();
            colorIndices.reset();
        }
    }
    if (!other.bits && !(other.palette && other.colorIndices)) {
        // A source that never made its pixels reads as all zero.
        bits = AllocPixels(n);
        if (bits) {
            std::memset(bits.get(), 0, static_cast<size_t>(n) * 4);
            bits[static_cast<size_t>(n)] = kGuardWord;
        }
    }
    if (other.nativeAlphaData) {
        // Sized as GetNativeAlphaData builds it: 256 entries for a palette, one per pixel
        // otherwise.
        const int64_t count = other.palette ? 256 : n;
        nativeAlphaData = AllocPixels(count);
        if (nativeAlphaData)
            std::memcpy(nativeAlphaData.get(), other.nativeAlphaData.get(),
                        static_cast<size_t>(count) * 4);
    }
    ImageRegistry::Instance().Add(this);
}

MemoryImage::~MemoryImage() {
    ImageRegistry& registry = ImageRegistry::Instance();
    // The lock is held across both steps, so the display never sees the image registered without a
    // texture decision; the recursive mutex lets DropTexture and Remove lock it again.
    std::lock_guard lock(registry.DisplayLock());
    registry.DropTexture(this);
    registry.Remove(this);
}

void MemoryImage::FreeDerived() {
    nativeAlphaData.reset();
    rlAlphaData.reset();
    rlAdditiveData.reset();
    stretchCache.reset();
    alphaNext.reset();
    alphaPrevEnd.reset();
    additiveAmounts.reset();
    // Keys are reset as well, so an old key cannot match a later table.
    additiveKey = additiveSeenKey = 0;
}

bool MemoryImage::MakeAlphaEdges() {
    // For each pixel, alphaNext holds the x of the nearest pixel with nonzero alpha at or to its
    // right, or width if none, and alphaPrevEnd holds one past the nearest such pixel at or to its
    // left, or 0. Example: alphas 0,0,9,0 give 2,2,2,4 and 0,0,3,3. The width limit keeps these
    // values within uint16. Needs pixel words, not a palette.
    if (alphaNext) return true;
    if (!bits || width <= 0 || width >= 0xFFFF || PixelCount() > kMaxPixels) return false;
    const size_t n = static_cast<size_t>(PixelCount());
    std::unique_ptr<uint16_t[]> next(new (std::nothrow) uint16_t[n]);
    std::unique_ptr<uint16_t[]> prevEnd(new (std::nothrow) uint16_t[n]);
    if (!next || !prevEnd) return false;
    for (int y = 0; y < height; ++y) {
        const size_t row = static_cast<size_t>(y) * static_cast<size_t>(width);
        const uint32_t* p = bits.get() + row;
        uint16_t at = static_cast<uint16_t>(width);
        for (int x = width - 1; x >= 0; --x) {
            if ((p[x] >> 24) != 0) at = static_cast<uint16_t>(x);
            next[row + static_cast<size_t>(x)] = at;
        }
        at = 0;
        for (int x = 0; x < width; ++x) {
            if ((p[x] >> 24) != 0) at = static_cast<uint16_t>(x + 1);
            prevEnd[row + static_cast<size_t>(x)] = at;
        }
    }
    alphaNext = std::move(next);
    alphaPrevEnd = std::move(prevEnd);
    return true;
}

const uint32_t* MemoryImage::AdditiveAmountsFor(uint32_t key, int variant, int kr, int kg, int kb) {
    // The table is built only on the second request in a row for the same key: a new key is only
    // recorded and gives null. Example: keys A, A, A give null, a new table, the cached table;
    // keys that alternate never build one.
    if (additiveAmounts && additiveKey == key) return additiveAmounts.get();
    if (!bits || additiveSeenKey != key) {
        additiveSeenKey = key;
        return nullptr;
    }
    auto table = AllocPixels(PixelCount());
    if (!table) return nullptr;
    const PixelKernels::Rgba k{kr, kg, kb, 0};
    for (int y = 0; y < height; ++y) {
        const size_t at = static_cast<size_t>(y) * static_cast<size_t>(width);
        PixelKernels::AdditiveAmounts(table.get() + at, bits.get() + at, width, variant, k);
    }
    additiveAmounts = std::move(table);
    additiveKey = key;
    return additiveAmounts.get();
}

void MemoryImage::BitsChanged() {
    // The counter lets holders notice any change; the flag makes the next CommitBits classify
    // again.
    ++bitsChangedCount;
    bitsChanged = true;
    FreeDerived();
}

void MemoryImage::PurgeBits() {
    // Drops only the derived tables; pixel words and palette stay.
    FreeDerived();
}

void MemoryImage::PurgeNativeData() {
    nativeAlphaData.reset();
    rlAdditiveData.reset();
}

void MemoryImage::DeleteExtraBuffers() {
    // Asks the display through the registry hook to drop this image's texture; with no hook this
    // does nothing.
    ImageRegistry::Instance().DropTexture(this);
}

void MemoryImage::ReleaseAll() {
    PurgeBits();
    DeleteExtraBuffers();
}

void MemoryImage::CommitBits() {
    // Nothing happens unless the pixels changed and the mode was not forced. The scan stops once
    // both kinds have been found, and an image with no pixels at all counts as transparent.
    if (!bitsChanged || forcedMode) return;
    hasAlpha = false;
    hasTrans = false;
    auto classify = [this](const uint32_t* p, int64_t n) {
        for (int64_t i = 0; i < n && !(hasTrans && hasAlpha); ++i) {
            uint32_t a = p[i] >> 24;
            if (a == 0)
                hasTrans = true;
            else if (a != 255)
                hasAlpha = true;
        }
    };
    if (bits)
        classify(bits.get(), PixelCount());
    else if (palette)
        classify(palette.get(), 256);
    else
        hasTrans = true;
    bitsChanged = false;
}

void MemoryImage::Create(int w, int h) {
    // Pixels are dropped and no buffer exists until GetBits makes a zeroed one; both flags are set
    // and the image is marked changed.
    bits.reset();
    palette.reset();
    colorIndices.reset();
    width = w;
    height = h;
    hasTrans = true;
    hasAlpha = true;
    BitsChanged();
}

uint32_t* MemoryImage::GetBits() {
    // Made on first use: a palette is expanded into words and then dropped together with its
    // 256-entry native table; otherwise the buffer is zeroed. Negative sizes or a failed
    // allocation give null.
    if (bits) return bits.get();
    if (width < 0 || height < 0) return nullptr;
    const int64_t n = PixelCount();
    auto fresh = AllocPixels(n);
    if (!fresh) return nullptr;
    if (palette && colorIndices) {
        for (int64_t i = 0; i < n; ++i)
            fresh[static_cast<size_t>(i)] = palette[colorIndices[static_cast<size_t>(i)]];
        palette.reset();
        colorIndices.reset();
        nativeAlphaData.reset();
    } else {
        std::memset(fresh.get(), 0, static_cast<size_t>(n) * 4);
    }
    fresh[static_cast<size_t>(n)] = kGuardWord;
    bits = std::move(fresh);
    return bits.get();
}

void MemoryImage::SetBits(const uint32_t* pixels, int w, int h) {
    bits.reset();
    palette.reset();
    colorIndices.reset();
    width = w;
    height = h;
    // With a negative size no buffer is made; null pixels give all zeros.
    if (w >= 0 && h >= 0) {
        const int64_t n = PixelCount();
        bits = AllocPixels(n);
        if (bits) {
            // Only width*height words are read: the guard is ours to write.
            if (pixels && n > 0)
                std::memcpy(bits.get(), pixels, static_cast<size_t>(n) * 4);
            else
                std::memset(bits.get(), 0, static_cast<size_t>(n) * 4);
            bits[static_cast<size_t>(n)] = kGuardWord;
        }
    }
    // The pixels are classified at once rather than on a later CommitBits.
    BitsChanged();
    CommitBits();
}

void MemoryImage::Clear() {
    uint32_t* p = GetBits();
    // GetBits may allocate here; the image is marked changed even when it fails.
    if (p) std::memset(p, 0, static_cast<size_t>(PixelCount()) * 4);
    BitsChanged();
}

void MemoryImage::SetImageMode(bool trans, bool alpha) {
    // Once forced, CommitBits leaves these flags alone.
    forcedMode = true;
    hasTrans = trans;
    hasAlpha = alpha;
}

void MemoryImage::SetKeepBits(bool keep) {
    keepBits = keep;
}

bool MemoryImage::Palettize() {
    // Returns false, leaving the image unchanged, when there are more than 256 distinct values or
    // memory runs out.
    if (palette) return true;
    const uint32_t* p = GetBits();
    if (!p) return false;
    const int64_t n = PixelCount();
    auto indices = AllocBytes(n);
    std::unique_ptr<uint32_t[]> pal(new (std::nothrow) uint32_t[256]);
    if (!indices || !pal) return false;
    // Distinct values kept sorted for binary search, each with the index it
    // got on first appearance (palette order = order of first appearance).
    uint32_t sortedValue[256];
    uint8_t sortedIndex[256];
    int count = 0;
    // Example: pixels A, C, B, A with A < B < C give palette A, C, B and indices 0, 1, 2, 0, while
    // the sorted arrays hold A, B, C with indices 0, 2, 1.
    for (int64_t i = 0; i < n; ++i) {
        const uint32_t v = p[static_cast<size_t>(i)];
        const uint32_t* pos = std::lower_bound(sortedValue, sortedValue + count, v);
        const int at = static_cast<int>(pos - sortedValue);
        if (at < count && sortedValue[at] == v) {
            indices[static_cast<size_t>(i)] = sortedIndex[at];
            continue;
        }
        if (count == 256) return false;
        std::memmove(sortedValue + at + 1, sortedValue + at, static_cast<size_t>(count - at) * 4);
        std::memmove(sortedIndex + at + 1, sortedIndex + at, static_cast<size_t>(count - at));
        sortedValue[at] = v;
        sortedIndex[at] = static_cast<uint8_t>(count);
        pal[static_cast<size_t>(count)] = v;
        indices[static_cast<size_t>(i)] = static_cast<uint8_t>(count);
        ++count;
    }
    // Unused palette entries are set to 0.
    for (int i = count; i < 256; ++i)
        pal[static_cast<size_t>(i)] = 0;
    palette = std::move(pal);
    colorIndices = std::move(indices);
    bits.reset();
    // The native table was one word per pixel, which no longer matches the palette, so it is
    // dropped.
    nativeAlphaData.reset();
    return true;
}

const uint32_t* MemoryImage::SourceRow(int y, uint32_t* scratch, int x0, int count) const {
    const size_t start =
        static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x0);
    // Pixel words are returned in place; for a palette, count indices from x0 are expanded into
    // scratch, which must hold count words. One of the two forms must exist, which EnsurePixels
    // guarantees.
    if (bits) return bits.get() + start;
    const uint8_t* idx = colorIndices.get() + start;
    for (int i = 0; i < count; ++i)
        scratch[i] = palette[idx[i]];
    return scratch;
}

bool MemoryImage::EnsurePixels() {
    // Either form counts as pixels; otherwise GetBits makes a zeroed buffer.
    if (bits || (palette && colorIndices)) return true;
    return GetBits() != nullptr;
}

const uint8_t* MemoryImage::GetRLAlphaData() {
    if (rlAlphaData) return rlAlphaData.get();
    if (!EnsurePixels()) return nullptr;
    auto table = AllocBytes(PixelCount());
    if (!table) return nullptr;
    // Scratch has at least one entry even for a zero width.
    std::vector<uint32_t> scratch(static_cast<size_t>(std::max(width, 1)));
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = SourceRow(y, scratch.data(), 0, width);
        BuildRuns(table.get() + static_cast<size_t>(y) * static_cast<size_t>(width), width,
                  [row](int x) { return AlphaClass(row[x]); });
    }
    rlAlphaData = std::move(table);
    return rlAlphaData.get();
}

const uint32_t* MemoryImage::GetNativeAlphaData(const PixelFormat& format) {
    // Cached for one format only; a new format rebuilds the table and drops the additive runs
    // built from the old one. For a palette only the 256 entries are converted.
    if (nativeAlphaData && nativeFormat == format) return nativeAlphaData.get();
    nativeAlphaData.reset();
    rlAdditiveData.reset();
    if (!EnsurePixels()) return nullptr;
    const bool paletted = !bits;
    const int64_t n = paletted ? 256 : PixelCount();
    auto table = AllocPixels(n);
    if (!table) return nullptr;
    const uint32_t* from = paletted ? palette.get() : bits.get();
    for (int64_t i = 0; i < n; ++i)
        table[static_cast<size_t>(i)] = ToNative(from[i], format);
    nativeAlphaData = std::move(table);
    nativeFormat = format;
    return nativeAlphaData.get();
}

const uint8_t* MemoryImage::GetRLAdditiveData(const PixelFormat& format) {
    // Runs mark whether a pixel's native colour bits under the format's colour mask are zero,
    // which gives runs of pixels that add nothing and runs that add something. They depend on the
    // native table for the same format.
    if (rlAdditiveData && nativeAlphaData && nativeFormat == format) return rlAdditiveData.get();
    const uint32_t* native = GetNativeAlphaData(format);
    if (!native) return nullptr;
    auto table = AllocBytes(PixelCount());
    if (!table) return nullptr;
    const uint32_t mask = format.ColorMask();
    for (int y = 0; y < height; ++y) {
        const size_t base = static_cast<size_t>(y) * static_cast<size_t>(width);
        if (bits) {
            BuildRuns(table.get() + base, width,
                      [&](int x) { return (native[base + x] & mask) == 0 ? 0 : 1; });
        } else {
            const uint8_t* idx = colorIndices.get() + base;
            BuildRuns(table.get() + base, width,
                      [&](int x) { return (native[idx[x]] & mask) == 0 ? 0 : 1; });
        }
    }
    rlAdditiveData = std::move(table);
    return rlAdditiveData.get();
}

} // namespace Vell
