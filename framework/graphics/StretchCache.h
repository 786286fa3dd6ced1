#pragma once
// Filtered stretch results of one source image, kept between frames. A
// filtered stretch depends only on the source pixels and on the geometry
// (source rectangle, destination size, clipped part of the destination), so a
// scene that draws the same images at the same sizes frame after frame - ink
// blots that grow by a pixel every few dozen ticks - filters each of them once
// and only blends afterwards. The owning image drops the whole cache whenever
// its pixels change.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <vector>

#include "framework/graphics/Rect.h"

namespace Vell {

struct StretchKey {
    Rect srcRect;
    int destWidth = 0, destHeight = 0;
    Rect clipped; // the drawn part of the destination, relative to its corner
    friend bool operator==(const StretchKey&, const StretchKey&) = default;
};

// The filtered pixels of the clipped destination (straight ARGB, width*height)
// and, per row, the half-open range of columns holding every pixel whose alpha
// is not 0 (pixels outside it are not kept). Inside it, the longest run of
// opaque pixels [opaqueStart, opaqueEnd) holds final pixels instead: an opaque
// filtered pixel blends to (255, c*255 >> 8 per channel) whatever lies beneath
// it, so that run is simply copied.
struct StretchResult {
    struct FreeDeleter {
        void operator()(uint32_t* p) const { std::free(p); }
    };
    int width = 0, height = 0;
    size_t stride = 0; // pixels per row: width rounded up to a 64-byte line
    std::unique_ptr<uint32_t[], FreeDeleter> pixels; // 64-byte aligned
    std::unique_ptr<int[]> spans; // per row: start, end, opaqueStart, opaqueEnd
    bool opaqueRunsFound = false; // looked for when the result is first reused
    uint64_t lastUse = 0;

    // False when the memory cannot be had.
    bool Allocate(int w, int h);
    int* RowSpans(int k) { return spans.get() + static_cast<size_t>(k) * 4; }
    uint32_t* Row(int k) { return pixels.get() + static_cast<size_t>(k) * stride; }
    size_t Bytes() const {
        return stride * static_cast<size_t>(height) * 4 + static_cast<size_t>(height) * 16 + 64;
    }
};

class StretchCache {
  public:
    // Results are kept up to this many bytes per source image; the least
    // recently used go first.
    static constexpr size_t kBudgetBytes = 24u << 20;

    StretchResult* Find(const StretchKey& key);
    StretchResult* Insert(const StretchKey& key, std::unique_ptr<StretchResult> result);
    size_t Size() const { return entries.size(); }

  private:
    struct KeyHash {
        size_t operator()(const StretchKey& k) const;
    };
    void Evict();

    std::unordered_map<StretchKey, std::unique_ptr<StretchResult>, KeyHash> entries;
    size_t bytes = 0;
    uint64_t clock = 0;
};

} // namespace Vell
