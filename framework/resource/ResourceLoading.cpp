// Group loading, counting and unloading. A walk loads one record per call so
// that a loading screen can advance between calls: every image of the group
// first, then every sound, then every font, each kind in id order.
//
// Images are DDImages on the application's display (none before the display
// exists, or without an application): they draw like memory images and can
// move to a display surface of the screen's format when the record asks for it.
#include <bitset>
#include <cstring>

#include "framework/app/VellAppBase.h"
#include "framework/font/FontData.h"
#include "framework/font/ImageFont.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/imagelib/ImageLib.h"
#include "framework/resource/ResourceManager.h"
#include "framework/sound/SoundManager.h"
#include "framework/util/Path.h"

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

bool IsLoaded(const ImageRes& r) {
    return r.image != nullptr;
}
bool IsLoaded(const SoundRes& r) {
    return r.soundId != -1;
}
bool IsLoaded(const FontRes& r) {
    return r.font != nullptr;
}

// Moves the cursor to the next record of the group that still needs loading;
// false at the end of the map.
template <class Map>
bool SeekNext(Map& map, typename Map::iterator& cursor, const std::string& group) {
    for (; cursor != map.end(); ++cursor) {
        const auto& res = *cursor->second;
        if (!group.empty() && res.group != group) continue;
        if (res.fromProgram || IsLoaded(res)) continue;
        return true;
    }
    return false;
}

// Alpha from the low byte (blue) of the companion pixel.
inline uint32_t WithAlpha(uint32_t pixel, uint32_t alphaSource) {
    return (pixel & 0x00FFFFFFu) | ((alphaSource & 0xFFu) << 24);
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
    // A failure in one step makes the later steps answer false at once.
    if (LoadNextImage()) return true;
    if (LoadNextSound()) return true;
    return LoadNextFont();
}

bool ResourceManager::LoadNextImage() {
    if (failed) return false;
    if (!SeekNext(imageMap, imageCursor, currentGroup)) return false;
    return LoadImageResource(imageCursor->second.get());
}

int ResourceManager::FreeSoundId() const {
    std::bitset<SoundManager::kMaxSounds> used;
    for (const auto& [id, res] : soundMap)
        if (res->soundId >= 0 && res->soundId < SoundManager::kMaxSounds) used.set(res->soundId);
    for (int n = 0; n < SoundManager::kMaxSounds; ++n)
        if (!used.test(n)) return n;
    return -1;
}

bool ResourceManager::LoadNextSound() {
    if (failed) return false;
    if (!SeekNext(soundMap, soundCursor, currentGroup)) return false;
    SoundRes* res = soundCursor->second.get();
    // The lowest number no loaded sound holds: numbers of unloaded sounds come back, so
    // a program that loads and unloads groups never runs out of the manager's 256.
    const int id = FreeSoundId();
    if (id < 0 || !soundManager || !soundManager->LoadSound(id, res->path))
        return Fail("Failed to load sound: " + DisplayPath(res->path));
    if (res->volume >= 0) soundManager->SetSoundVolume(id, res->volume);
    if (res->pan != 0) soundManager->SetSoundPan(id, res->pan);
    res->soundId = id;
    return true;
}

bool ResourceManager::LoadNextFont() {
    if (failed) return false;
    if (!SeekNext(fontMap, fontCursor, currentGroup)) return false;
    return LoadFontResource(fontCursor->second.get());
}

std::unique_ptr<ImageLib::Image> ResourceManager::DecodeOrFail(const std::string& path,
                                                               bool lookForAlpha) {
    std::unique_ptr<ImageLib::Image> decoded = ImageLib::DecodeImageFile(path, lookForAlpha);
    if (!decoded || !decoded->GetBits()) {
        Fail("Failed to load image: " + DisplayPath(path));
        return nullptr;
    }
    return decoded;
}

bool ResourceManager::LoadImageResource(ImageRes* res) {
    bool lookForAlpha =
        res->autoFindAlpha && res->alphaImagePath.empty() && res->alphaGridPath.empty();
    std::unique_ptr<ImageLib::Image> decoded = DecodeOrFail(res->path, lookForAlpha);
    if (!decoded) return false;
    const int w = decoded->GetWidth(), h = decoded->GetHeight();
    uint32_t* bits = decoded->GetBits();

    if (!res->alphaImagePath.empty()) {
        std::unique_ptr<ImageLib::Image> alpha = DecodeOrFail(res->alphaImagePath, true);
        if (!alpha) return false;
        if (alpha->GetWidth() != w || alpha->GetHeight() != h)
            return Fail("AlphaImage size mismatch between " + res->path + " and " +
                        res->alphaImagePath);
        const uint32_t* a = alpha->GetBits();
        for (size_t i = 0, n = decoded->PixelCount(); i < n; ++i)
            bits[i] = WithAlpha(bits[i], a[i]);
    }

    if (!res->alphaGridPath.empty()) {
        std::unique_ptr<ImageLib::Image> grid = DecodeOrFail(res->alphaGridPath, true);
        if (!grid) return false;
        // rows and cols come from the manifest: anything below 1 cannot name a cell.
        const int rows = res->rows, cols = res->cols;
        const int cellW = cols > 0 ? w / cols : 0, cellH = rows > 0 ? h / rows : 0;
        if (rows < 1 || cols < 1 || grid->GetWidth() != cellW || grid->GetHeight() != cellH)
            return Fail("GridAlphaImage size mismatch between " + res->path + " and " +
                        res->alphaGridPath);
        const uint32_t* a = grid->GetBits();
        for (int row = 0; row < rows; ++row)
            for (int col = 0; col < cols; ++col)
                for (int y = 0; y < cellH; ++y) {
                    uint32_t* dst = bits + static_cast<size_t>(row * cellH + y) * w + col * cellW;
                    const uint32_t* src = a + static_cast<size_t>(y) * cellW;
                    for (int x = 0; x < cellW; ++x)
                        dst[x] = WithAlpha(dst[x], src[x]);
                }
    }

    auto image = std::make_unique<DDImage>(app ? app->GetDisplay() : nullptr);
    image->SetBits(bits, w, h);
    if (!image->HasPixels()) return Fail("Failed to load image: " + DisplayPath(res->path));

    bool onSurface = false;
    if (res->ddSurface) {
        // Only an image without partly transparent pixels can live on a surface;
        // in 3D mode it stays a texture source in memory.
        image->CommitBits();
        if (!image->hasAlpha && !(app && app->Is3DAccelerated()) && image->GenerateSurface()) {
            image->bits.reset(); // the surface is the master copy from now on
            image->PurgeBits();
            onSurface = true;
        }
    }
    if (res->palettize) {
        if (onSurface)
            image->wantPalettize = true; // palettised when the surface is rebuilt
        else
            image->Palettize();
    }
    image->imageFlags = (res->minSubdivide ? IMAGE_FLAG_MINSUBDIVIDE : 0) |
                        (res->a4r4g4b4 ? IMAGE_FLAG_A4R4G4B4 : 0) |
                        (res->a8r8g8b8 ? IMAGE_FLAG_A8R8G8B8 : 0);
    if (res->animInfo.animType != AnimNone)
        image->animInfo = std::make_unique<AnimInfo>(res->animInfo);
    image->numRows = res->rows;
    image->numCols = res->cols;
    res->image = std::move(image);
    return true;
}

bool ResourceManager::LoadFontResource(FontRes* res) {
    std::unique_ptr<Font> font;
    if (!res->imagePath.empty()) {
        std::shared_ptr<Image> image;
        if (app)
            image.reset(app->LoadImageFromFile(res->imagePath));
        else
            image = FontData::DecodeImage(res->imagePath);
        if (!image) return Fail("Failed to load image: " + DisplayPath(res->imagePath));
        font = std::make_unique<ImageFont>(image, res->path);
        res->image = std::move(image);
    } else if (res->path.rfind("!ref:", 0) == 0) {
        std::string refId = res->path.substr(5);
        Font* ref = FindFont(refId);
        if (!ref) return Fail("Ref font not found: " + refId);
        font.reset(ref->Duplicate());
    } else {
        font = std::make_unique<ImageFont>(app, res->path);
    }

    auto* imageFont = dynamic_cast<ImageFont*>(font.get());
    if (imageFont && imageFont->fontData && imageFont->fontData->initialized) {
        static const char kSeparators[] = ", \r\n\t";
        size_t pos = 0;
        while (pos < res->tags.size()) {
            size_t start = res->tags.find_first_not_of(kSeparators, pos);
            if (start == std::string::npos) break;
            size_t end = res->tags.find_first_of(kSeparators, start);
            if (end == std::string::npos) end = res->tags.size();
            imageFont->AddTag(res->tags.substr(start, end - start));
            pos = end;
        }
        res->font = std::move(font);
        return true;
    }
    font.reset();
    res->image.reset();
    return Fail("Failed to load font: " + DisplayPath(res->path));
}

void ResourceManager::UnloadGroup(const std::string& group) {
    UnloadIn(imageMap, group);
    // The manager lets go of the sound and its number starts afresh for the next one.
    for (auto& [id, res] : soundMap) {
        if (!group.empty() && res->group != group) continue;
        if (res->soundId != -1 && soundManager) {
            soundManager->ReleaseSound(res->soundId);
            soundManager->SetSoundVolume(res->soundId, 1.0);
            soundManager->SetSoundPan(res->soundId, 0);
        }
        res->UnloadResource();
    }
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
