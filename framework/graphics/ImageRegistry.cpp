/*
 * Each member takes the one recursive mutex that also serves as the display lock, so registration,
 * iteration and texture-hook calls are serialised with display work. Callers that already hold
 * that lock can call these again.
 */
#include "framework/graphics/ImageRegistry.h"

namespace Vell {

ImageRegistry& ImageRegistry::Instance() {
    // A function-local static, created once on first use.
    static ImageRegistry registry;
    return registry;
}

void ImageRegistry::Add(MemoryImage* image) {
    std::lock_guard lock(mutex);
    images.insert(image);
}

void ImageRegistry::Remove(MemoryImage* image) {
    std::lock_guard lock(mutex);
    images.erase(image);
}

bool ImageRegistry::Contains(MemoryImage* image) {
    std::lock_guard lock(mutex);
    return images.count(image) != 0;
}

size_t ImageRegistry::Count() {
    std::lock_guard lock(mutex);
    return images.size();
}

void ImageRegistry::ForEach(const std::function<void(MemoryImage*)>& fn) {
    std::lock_guard lock(mutex);
    // fn runs with the lock held.
    for (MemoryImage* image : images)
        fn(image);
}

void ImageRegistry::SetTextureHook(TextureHook hook) {
    std::lock_guard lock(mutex);
    textureHook = std::move(hook);
}

void ImageRegistry::DropTexture(MemoryImage* image) {
    std::lock_guard lock(mutex);
    // The hook runs with the lock held; with no hook installed nothing happens.
    if (textureHook) textureHook(image);
}

} // namespace Vell
