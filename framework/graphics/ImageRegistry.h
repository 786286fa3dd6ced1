#pragma once
// The process-wide set of live software images, guarded by the display lock.
// Images register themselves on construction (possibly on the loading thread)
// and unregister on destruction. The application and the display back end
// share this lock as their display lock (Init, present, cursor moves), so that
// an image never appears or disappears half-way through a display change; the
// display installs a hook to drop an image's texture when the image asks for
// it or dies. MemoryImage needs nothing of the application itself.
#include <functional>
#include <mutex>
#include <unordered_set>

namespace Vell {

class MemoryImage;

class ImageRegistry {
  public:
    using TextureHook = std::function<void(MemoryImage*)>;

    static ImageRegistry& Instance();

    // Recursive: display initialisation holds it while recreating images,
    // which register again.
    std::recursive_mutex& DisplayLock() { return mutex; }

    void Add(MemoryImage* image);
    void Remove(MemoryImage* image);
    bool Contains(MemoryImage* image);
    size_t Count();

    // Calls fn for every live image under the display lock. fn must neither
    // create nor destroy images.
    void ForEach(const std::function<void(MemoryImage*)>& fn);

    // Installed by the display while it keeps textures for images; empty otherwise.
    void SetTextureHook(TextureHook hook);
    // Asks the display, if any, to drop the texture made for this image.
    void DropTexture(MemoryImage* image);

  private:
    ImageRegistry() = default;

    std::recursive_mutex mutex;
    std::unordered_set<MemoryImage*> images;
    TextureHook textureHook;
};

} // namespace Vell
