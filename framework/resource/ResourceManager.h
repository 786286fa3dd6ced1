#pragma once
// Every image, sound and font of the game by string id. Ids, files and load
// options come from one XML manifest ("properties\\resources.xml") divided into
// named groups; the game loads and unloads whole groups and fetches loaded
// objects by id. Failures are recorded (the first one wins) and read back with
// GetErrorText; only the three Get...OrThrow lookups throw.
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/font/Font.h"
#include "framework/graphics/AnimInfo.h"
#include "framework/graphics/Image.h"

namespace ImageLib {
class Image;
}

namespace Vell {

class MemoryImage;
class SoundManager;
class VellAppBase;
class XMLParser;
struct XMLElement;

struct BaseRes {
    virtual ~BaseRes() = default;
    // Drops the loaded object; the record stays.
    virtual void UnloadResource() {}

    std::string group;
    std::string path;
    std::map<std::string, std::string> attributes; // the manifest entry's own, for the game's use
    bool fromProgram = false; // path "!program": the game supplies the object itself
};

struct ImageRes : BaseRes {
    void UnloadResource() override { image.reset(); }

    std::unique_ptr<Image> image;
    std::string alphaImagePath;
    std::string alphaGridPath;
    bool autoFindAlpha = true;
    bool palettize = true;
    bool a4r4g4b4 = false;
    bool a8r8g8b8 = false;
    bool ddSurface = false;
    bool minSubdivide = false;
    int rows = 1;
    int cols = 1;
    AnimInfo animInfo;
};

struct SoundRes : BaseRes {
    void UnloadResource() override { soundId = -1; }

    int soundId = -1;     // -1: not loaded
    double volume = -1.0; // -1.0: not given
    int pan = 0;
};

struct FontRes : BaseRes {
    void UnloadResource() override {
        font.reset();
        image.reset();
    }

    // A font with its own image strip; the font's data keeps a share of it, so copies
    // made through "!ref:" still draw after this record is unloaded.
    std::shared_ptr<Image> image;
    std::unique_ptr<Font> font;
    std::string imagePath; // used as written: the default path does not apply
    std::string tags;
};

// Thrown by the by-id lookups; carries the manager's error text.
class ResourceManagerException : public std::exception {
  public:
    explicit ResourceManagerException(std::string text) : what_(std::move(text)) {}
    const char* what() const noexcept override { return what_.c_str(); }
    const std::string& GetText() const { return what_; }

  private:
    std::string what_;
};

class ResourceManager {
  public:
    using ImageMap = std::map<std::string, std::unique_ptr<ImageRes>>;
    using SoundMap = std::map<std::string, std::unique_ptr<SoundRes>>;
    using FontMap = std::map<std::string, std::unique_ptr<FontRes>>;

    // app is not owned and may be null where nothing is loaded (tools, tests).
    explicit ResourceManager(VellAppBase* app);
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // Group loading (images decoded and handed to the display, sounds to the
    // sound manager, fonts built from their descriptors): ResourceLoading.cpp.
    virtual bool LoadImageResource(ImageRes* res);
    virtual bool LoadFontResource(FontRes* res);
    virtual ~ResourceManager();
    virtual void StartGroupLoad(const std::string& group);
    virtual bool LoadGroup(const std::string& group);
    bool LoadNextResource();
    void UnloadGroup(const std::string& group);
    int CountImages(const std::string& group) const;
    int CountSounds(const std::string& group) const;
    int CountFonts(const std::string& group) const;
    int CountResources(const std::string& group) const;

    virtual Image* GetImageOrThrow(const std::string& id);
    virtual int GetSoundOrThrow(const std::string& id);
    virtual Font* GetFontOrThrow(const std::string& id);
    Font* FindFont(const std::string& id) const; // none when missing or not loaded

    bool ParseManifest(const std::string& fileName);

    bool HasFailed() const { return failed; }
    std::string GetErrorText() const { return errorText; }
    // Records text unless an error is already recorded; adds the parser's line
    // and file while a manifest is read. Always false.
    bool Fail(const std::string& text);

    // Sounds are handed to this manager (not owned); without one every sound
    // fails to load.
    void SetSoundManager(SoundManager* manager) { soundManager = manager; }
    SoundManager* GetSoundManager() const { return soundManager; }

    const ImageMap& GetImageMap() const { return imageMap; }
    const SoundMap& GetSoundMap() const { return soundMap; }
    const FontMap& GetFontMap() const { return fontMap; }
    ImageRes* FindImageRes(const std::string& id) const;
    SoundRes* FindSoundRes(const std::string& id) const;
    FontRes* FindFontRes(const std::string& id) const;

  protected:
    bool ParseGroups();
    bool ParseGroup();
    bool ParseDefaults(const XMLElement& element);
    // Reads path, id and group into res and inserts it into map; on failure
    // res is destroyed (unless the map took it) and the result is null.
    template <class Res>
    Res* ParseCommonAttributes(const XMLElement& element, std::unique_ptr<Res> res,
                               std::map<std::string, std::unique_ptr<Res>>& map);
    bool ParseImageEntry(const XMLElement& element);
    bool ParseSoundEntry(const XMLElement& element);
    bool ParseFontEntry(const XMLElement& element);

    ImageMap imageMap;
    SoundMap soundMap;
    FontMap fontMap;
    ImageMap::iterator imageCursor;
    SoundMap::iterator soundCursor;
    FontMap::iterator fontCursor;
    std::unique_ptr<XMLParser> parser; // only while ParseManifest runs
    std::string errorText;
    bool failed = false;
    VellAppBase* app;
    std::string currentGroup;
    std::string defaultPath;
    std::string defaultIdPrefix;
    SoundManager* soundManager = nullptr;

  private:
    bool LoadNextImage();
    bool LoadNextSound();
    bool LoadNextFont();
    // The lowest sound number no loaded record holds, -1 when all are taken.
    int FreeSoundId() const;
    // Decodes a file with its alpha companion search as asked; "Failed to load
    // image: " + path when nothing decodes.
    std::unique_ptr<ImageLib::Image> DecodeOrFail(const std::string& path, bool lookForAlpha);
};

// Drops one final "/" or backslash.
std::string RemoveTrailingSlash(const std::string& text);
// What follows the last "/" or backslash (the whole path without either);
// withoutExtension drops the text from the last "." when it stands after that.
std::string PathFileName(const std::string& path, bool withoutExtension);
// Comma-separated decimals read like atoi: an empty item is 0, an empty text one 0.
void ParseIntList(const std::string& text, std::vector<int>& list);
// atoi without undefined behaviour: leading blanks and a sign, digits up to the
// first non-digit, 0 without digits, clamped to the int range.
int ParseDecimal(const std::string& text);

} // namespace Vell
