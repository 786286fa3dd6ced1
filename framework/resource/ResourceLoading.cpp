// Group loading, counting and unloading. The walk, the counts and unloading
// work on the records alone; the per-record loaders need the display, the
// sound manager and the bitmap fonts, and until those are wired in every load
// reports its "Failed to load" error.
#include "framework/font/Font.h"
#include "framework/graphics/Image.h"
#include "framework/resource/ResourceManager.h"

namespace Vell {

namespace {

template <class Map> int CountIn(const Map& map, const std::string& group) {
    if (group.empty()) return static_cast<int>(map.size());
    int n = 0;
    for (const auto& [id, res] : map)
        if (res->group == group && !res->fromProgram) ++n;
    return n;
}

template <class Map> void UnloadIn(Map& map, const std::string& group) {
    for (auto& [id, res] : map)
        if (group.empty() || res->group == group) res->UnloadResource();
}

} // namespace

void ResourceManager::StartGroupLoad(const std::string& group) {
    currentGroup = group;
    imageCursor = imageMap.begin();
    soundCursor = soundMap.begin();
    fontCursor = fontMap.begin();
}

bool ResourceManager::LoadGroup(const std::string& group) {
    errorText.clear();
    failed = false;
    StartGroupLoad(group);
    while (LoadNextResource()) {
    }
    return !failed;
}

bool ResourceManager::LoadNextResource() {
    return false;
}

bool ResourceManager::LoadImageResource(ImageRes* res) {
    return Fail("Failed to load image: " + res->path);
}

bool ResourceManager::LoadFontResource(FontRes* res) {
    return Fail("Failed to load font: " + res->path);
}

void ResourceManager::UnloadGroup(const std::string& group) {
    UnloadIn(imageMap, group);
    UnloadIn(soundMap, group);
    UnloadIn(fontMap, group);
}

int ResourceManager::CountImages(const std::string& group) const {
    return CountIn(imageMap, group);
}
int ResourceManager::CountSounds(const std::string& group) const {
    return CountIn(soundMap, group);
}
int ResourceManager::CountFonts(const std::string& group) const {
    return CountIn(fontMap, group);
}
int ResourceManager::CountResources(const std::string& group) const {
    return CountImages(group) + CountSounds(group) + CountFonts(group);
}

} // namespace Vell
