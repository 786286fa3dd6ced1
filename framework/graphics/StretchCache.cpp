/*
 * Keeps filtered stretch results per key with a byte budget. Find and Insert stamp entries with a
 * rising clock, so stamps are unique. Insert keeps a running byte total and calls Evict when over
 * budget; Evict removes entries in stamp order, oldest first.
 */
#include "framework/graphics/StretchCache.h"

#include <algorithm>
#include <new>

namespace Vell {

bool StretchResult::Allocate(int w, int h) {
    width = w;
    height = h;
    // Width rounded up to a multiple of 16 pixels (64 bytes), e.g. 17 becomes 32; the total size
    // is then a multiple of 64, as aligned_alloc expects.
    stride = (static_cast<size_t>(w) + 15) & ~static_cast<size_t>(15);
    pixels.reset(static_cast<uint32_t*>(std::aligned_alloc(64, stride * static_cast<size_t>(h) * 4)));
    spans.reset(new (std::nothrow) int[static_cast<size_t>(h) * 4]);
    // Width and height are set even when this fails.
    return pixels && spans;
}

size_t StretchCache::KeyHash::operator()(const StretchKey& k) const {
    const int v[10] = {k.srcRect.x,     k.srcRect.y,     k.srcRect.width, k.srcRect.height,
                       k.destWidth,     k.destHeight,    k.clipped.x,     k.clipped.y,
                       k.clipped.width, k.clipped.height};
    // The ten fields compared by operator== are all hashed, in FNV-1a style, so equal keys hash
    // alike.
    uint64_t h = 1469598103934665603ull;
    for (int x : v)
        h = (h ^ static_cast<uint32_t>(x)) * 1099511628211ull;
    return static_cast<size_t>(h);
}

StretchResult* StretchCache::Find(const StretchKey& key) {
    auto it = entries.find(key);
    if (it == entries.end()) return nullptr;
    it->second->lastUse = ++clock;
    return it->second.get();
}

StretchResult* StretchCache::Insert(const StretchKey& key, std::unique_ptr<StretchResult> result) {
    result->lastUse = ++clock;
    // The replaced entry's size leaves the total before the new one is counted, so bytes stays the
    // sum over stored entries.
    if (auto old = entries.find(key); old != entries.end()) bytes -= old->second->Bytes();
    bytes += result->Bytes();
    auto [it, inserted] = entries.insert_or_assign(key, std::move(result));
    (void)inserted;
    StretchResult* kept = it->second.get();
    if (bytes > kBudgetBytes) Evict();
    return entries.count(key) ? kept : nullptr;
}

void StretchCache::Evict() {
    std::vector<std::pair<uint64_t, StretchKey>> byAge;
    byAge.reserve(entries.size());
    for (const auto& [key, result] : entries)
        byAge.emplace_back(result->lastUse, key);
    std::sort(byAge.begin(), byAge.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    // Down to half the budget, so that eviction stays rare; the newest entry stays.
    for (size_t i = 0; i + 1 < byAge.size() && bytes > kBudgetBytes / 2; ++i) {
        auto it = entries.find(byAge[i].second);
        bytes -= it->second->Bytes();
        entries.erase(it);
    }
}

} // namespace Vell
