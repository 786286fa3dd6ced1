/*
 * Reads the resource manifest into three id-keyed maps of image, sound and font records and
 * answers lookups on them; the objects themselves are loaded elsewhere. ParseManifest opens an
 * XMLParser and checks the root tag. ParseGroups then walks each Resources group through
 * ParseGroup, which hands every entry to a per-kind parser built on ParseCommonAttributes.
 * SetDefaults entries change defaultPath and defaultIdPrefix for every later entry, so entry order
 * in the file matters. All errors go through Fail, which keeps only the first message; the parse
 * functions return false to unwind, and ParseManifest reports the failed flag.
 */
#include "framework/resource/ResourceManager.h"

#include <cctype>
#include <climits>
#include <cstdlib>

#include "framework/font/Font.h"
#include "framework/graphics/Image.h"
#include "framework/resource/XMLParser.h"
#include "framework/util/Path.h"

namespace Vell {

namespace {

bool Has(const XMLElement& e, const char* key) {
    return e.attributes.count(key) != 0;
}

std::string Get(const XMLElement& e, const char* key) {
    auto it = e.attributes.find(key);
    return it == e.attributes.end() ? std::string() : it->second;
}

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

int ParseDecimal(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        // The value stops growing at INT_MAX + 1, so a long digit run cannot overflow. With a
        // 32-bit int, that one extra unit lets "-2147483648" come out exact, while "99999999999"
        // is clamped to INT_MAX below.
        if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) v = -v;
    if (v > INT_MAX) v = INT_MAX;
    return static_cast<int>(v);
}

void ParseIntList(const std::string& text, std::vector<int>& list) {
    list.clear();
    std::size_t pos = 0;
    for (;;) {
        // When no comma follows, find returns npos, and npos - pos still exceeds the remaining
        // length, so substr takes the tail. "10,,3" gives {10, 0, 3} and "1," gives {1, 0}.
        list.push_back(ParseDecimal(text.substr(pos, text.find(',', pos) - pos)));
        std::size_t comma = text.find(',', pos);
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
}

std::string RemoveTrailingSlash(const std::string& text) {
    if (!text.empty() && (text.back() == '/' || text.back() == '\\'))
        return text.substr(0, text.size() - 1);
    return text;
}

std::string PathFileName(const std::string& path, bool withoutExtension) {
    std::size_t slash = path.rfind('/');
    std::size_t backslash = path.rfind('\\');
    std::size_t sep = slash == std::string::npos                            ? backslash
                      : backslash == std::string::npos || slash > backslash ? slash
                                                                            : backslash;
    std::size_t start = sep == std::string::npos ? 0 : sep + 1;
    std::size_t end = path.size();
    if (withoutExtension) {
        std::size_t dot = path.rfind('.');
        // A dot before start belongs to a folder name, so "data.v2/readme" keeps "readme" whole.
        if (dot != std::string::npos && dot >= start) end = dot;
    }
    return path.substr(start, end - start);
}

ResourceManager::ResourceManager(VellAppBase* theApp)
    : imageCursor(imageMap.end()), soundCursor(soundMap.end()), fontCursor(fontMap.end()),
      app(theApp) {}

ResourceManager::~ResourceManager() = default;

bool ResourceManager::Fail(const std::string& text) {
    if (failed) return false;
    failed = true;
    errorText = text;
    // parser exists only while ParseManifest runs, so errors recorded after parsing, such as
    // failed lookups, carry no line or file.
    if (parser) {
        if (parser->GetLineNumber() > 0)
            errorText += " on Line " + std::to_string(parser->GetLineNumber());
        if (!parser->GetFileName().empty())
            errorText += " in File '" + DisplayPath(parser->GetFileName()) + "'";
    }
    return false;
}

ImageRes* ResourceManager::FindImageRes(const std::string& id) const {
    auto it = imageMap.find(id);
    return it == imageMap.end() ? nullptr : it->second.get();
}

SoundRes* ResourceManager::FindSoundRes(const std::string& id) const {
    auto it = soundMap.find(id);
    return it == soundMap.end() ? nullptr : it->second.get();
}

FontRes* ResourceManager::FindFontRes(const std::string& id) const {
    auto it = fontMap.find(id);
    return it == fontMap.end() ? nullptr : it->second.get();
}

Image* ResourceManager::GetImageOrThrow(const std::string& id) {
    ImageRes* res = FindImageRes(id);
    if (res && res->image) return res->image.get();
    // Because Fail keeps the first error, the exception carries the earliest recorded text, which
    // can be an earlier parse or load error rather than this id. A record that exists but holds no
    // image throws the same way.
    Fail("Image resource not found: " + id);
    throw ResourceManagerException(GetErrorText());
}

int ResourceManager::GetSoundOrThrow(const std::string& id) {
    SoundRes* res = FindSoundRes(id);
    // A sound counts as present only while soundId is not -1, the value that unloading restores.
    if (res && res->soundId != -1) return res->soundId;
    Fail("Sound resource not found: " + id);
    throw ResourceManagerException(GetErrorText());
}

Font* ResourceManager::GetFontOrThrow(const std::string& id) {
    FontRes* res = FindFontRes(id);
    if (res && res->font) return res->font.get();
    Fail("Font resource not found: " + id);
    throw ResourceManagerException(GetErrorText());
}

Font* ResourceManager::FindFont(const std::string& id) const {
    FontRes* res = FindFontRes(id);
    return res ? res->font.get() : nullptr;
}

bool ResourceManager::ParseManifest(const std::string& fileName) {
    // The parser is created here and reset before returning, which limits Fail's line and file
    // suffix to the parse.
    parser = std::make_unique<XMLParser>();
    if (!parser->OpenFile(fileName)) Fail("Resource file not found: " + DisplayPath(fileName));

    XMLElement element;
    bool foundStart = false;
    if (!parser->HasFailed()) {
        // Comments never reach this loop, and instructions such as <?xml ...?> or stray text
        // before the root are skipped until the first start tag.
        for (;;) {
            if (!parser->ReadElement(&element)) {
                if (parser->HasFailed()) Fail(parser->GetErrorText());
                break;
            }
            if (element.type == ElementStart) {
                foundStart = true;
                break;
            }
        }
    }
    // ParseGroups still runs after this, but any error it finds is discarded by Fail in favour of
    // this one.
    if (!foundStart || element.value != "ResourceManifest") Fail("Expecting ResourceManifest tag");
    ParseGroups();

    parser.reset();
    // failed is never cleared, so an error from any earlier call also makes this return false.
    return !failed;
}

bool ResourceManager::ParseGroups() {
    XMLElement element;
    if (!parser->HasFailed()) {
        // The loop ends when ReadElement returns false, either at a clean end of file or on a
        // parser error that the check after the loop copies. End tags at this level, such as the
        // root's own, and instructions are passed over.
        while (parser->ReadElement(&element)) {
            if (element.type == ElementStart) {
                if (element.value == "Resources") {
                    currentGroup = Get(element, "id");
                    if (currentGroup.empty()) {
                        Fail("No id specified.");
                        break;
                    }
                    // ParseGroup consumes everything through the group's closing tag, so this loop
                    // only sees group starts.
                    if (!ParseGroup()) break;
                } else {
                    Fail("Invalid Section '" + element.value + "'");
                    break;
                }
            } else if (element.type == ElementText) {
                Fail("Element Not Expected '" + element.value + "'");
                break;
            }
        }
    }
    if (parser->HasFailed()) Fail(parser->GetErrorText());
    return !failed;
}

bool ResourceManager::ParseGroup() {
    XMLElement element;
    for (;;) {
        // End of file inside a group returns false; if the parser failed, ParseGroups records its
        // message afterwards.
        if (!parser->ReadElement(&element)) return false;
        if (element.type == ElementStart) {
            bool ok;
            if (element.value == "Image")
                ok = ParseImageEntry(element);
            else if (element.value == "Sound")
                ok = ParseSoundEntry(element);
            else if (element.value == "Font")
                ok = ParseFontEntry(element);
            else if (element.value == "SetDefaults")
                ok = ParseDefaults(element);
            else
                return Fail("Invalid Section '" + element.value + "'");
            if (!ok) return false;
            // The entry's own end tag (self-closing entries push one back).
            if (!parser->ReadElement(&element)) return false;
            // An entry with content, e.g. <Image path="a.png">x</Image>, fails here because its
            // text element arrives first.
            if (element.type != ElementEnd) return Fail("Unexpected element found.");
        } else if (element.type == ElementText) {
            return Fail("Element Not Expected '" + element.value + "'");
        } else if (element.type == ElementEnd) {
            // This is the group's own closing tag, since each entry's end tag is consumed above.
            return true;
        }
    }
}

bool ResourceManager::ParseDefaults(const XMLElement& element) {
    if (Has(element, "path")) {
        // An empty path resets the prefix: "/" alone would make every later
        // path absolute.
        std::string path = RemoveTrailingSlash(Get(element, "path"));
        // Example: path="images\\" and path="images/" both give defaultPath "images/".
        defaultPath = path.empty() ? std::string() : path + "/";
    }
    // No separator is added: idprefix="IMAGE_" with id "logo" gives "IMAGE_logo", and
    // idprefix="ui/" gives "uilogo".
    if (Has(element, "idprefix")) defaultIdPrefix = RemoveTrailingSlash(Get(element, "idprefix"));
    return true;
}

template <class Res>
Res* ResourceManager::ParseCommonAttributes(const XMLElement& element, std::unique_ptr<Res> res,
                                            std::map<std::string, std::unique_ptr<Res>>& map) {
    std::string path = Get(element, "path");
    if (path.empty()) {
        Fail("No path specified.");
        return nullptr;
    }
    res->attributes = element.attributes;
    res->fromProgram = false;
    // Paths starting with "!" bypass defaultPath; only the exact "!program" sets fromProgram.
    if (path[0] == '!') {
        res->path = path;
        res->fromProgram = path == "!program";
    } else {
        res->path = defaultPath + path;
    }
    // Without an id, the file-name stem of the full path is used: defaultPath "images/", path
    // "ui/button.png" and prefix "IMAGE_" give path "images/ui/button.png" and id "IMAGE_button".
    std::string id = Has(element, "id") ? defaultIdPrefix + Get(element, "id")
                                        : defaultIdPrefix + PathFileName(res->path, true);
    res->group = currentGroup;
    // try_emplace leaves res untouched when the id already exists, so the duplicate record is
    // destroyed on return. Ids are unique per kind only, so an image and a sound may share one.
    auto [it, inserted] = map.try_emplace(id, std::move(res));
    if (!inserted) {
        Fail("Resource already defined.");
        return nullptr;
    }
    return it->second.get();
}

bool ResourceManager::ParseImageEntry(const XMLElement& element) {
    ImageRes* res = ParseCommonAttributes(element, std::make_unique<ImageRes>(), imageMap);
    if (!res) return false;

    // These flags depend only on whether the attribute is present, so nopal="false" still turns
    // palettizing off.
    res->palettize = !Has(element, "nopal");
    res->a4r4g4b4 = Has(element, "a4r4g4b4");
    res->ddSurface = Has(element, "ddsurface");
    res->a8r8g8b8 = Has(element, "a8r8g8b8");
    res->minSubdivide = Has(element, "minsubdivide");
    res->autoFindAlpha = !Has(element, "noalpha");
    // Alpha paths take defaultPath even when they start with "!", unlike the main path.
    if (Has(element, "alphaimage")) res->alphaImagePath = defaultPath + Get(element, "alphaimage");
    if (Has(element, "alphagrid")) res->alphaGridPath = defaultPath + Get(element, "alphagrid");
    if (Has(element, "rows")) res->rows = ParseDecimal(Get(element, "rows"));
    if (Has(element, "cols")) res->cols = ParseDecimal(Get(element, "cols"));

    AnimInfo& anim = res->animInfo;
    std::string animType = Lower(Get(element, "anim"));
    // anim="" is not the same as no anim: the empty name matches nothing and fails, while a
    // missing attribute means no animation. On that failure the record is already in imageMap.
    if (animType.empty() && !Has(element, "anim"))
        anim.animType = AnimNone;
    else if (animType == "none")
        anim.animType = AnimNone;
    else if (animType == "once")
        anim.animType = AnimOnce;
    else if (animType == "loop")
        anim.animType = AnimLoop;
    else if (animType == "pingpong")
        anim.animType = AnimPingPong;
    else
        return Fail("Invalid animation type.");

    if (anim.animType != AnimNone) {
        // The cel count is the larger of rows and cols: rows="1" cols="8" gives 8.
        int numCels = res->rows > res->cols ? res->rows : res->cols;
        if (Has(element, "framedelay")) anim.frameDelay = ParseDecimal(Get(element, "framedelay"));
        // A missing begindelay or enddelay reads as 0, since ParseDecimal finds no digits.
        int beginDelay = ParseDecimal(Get(element, "begindelay"));
        int endDelay = ParseDecimal(Get(element, "enddelay"));
        if (Has(element, "perframedelay"))
            ParseIntList(Get(element, "perframedelay"), anim.perFrameDelay);
        if (Has(element, "framemap")) ParseIntList(Get(element, "framemap"), anim.frameMap);
        anim.ComputeAnim(numCels, beginDelay, endDelay);
    }
    return true;
}

bool ResourceManager::ParseSoundEntry(const XMLElement& element) {
    SoundRes* res = ParseCommonAttributes(element, std::make_unique<SoundRes>(), soundMap);
    if (!res) return false;
    // soundId -1 marks the sound as not loaded, and volume -1.0 marks that no volume was given.
    res->soundId = -1;
    res->volume = -1.0;
    res->pan = 0;
    // strtod yields 0.0 for text that has no leading number, e.g. volume="loud".
    if (Has(element, "volume")) res->volume = std::strtod(Get(element, "volume").c_str(), nullptr);
    if (Has(element, "pan")) res->pan = ParseDecimal(Get(element, "pan"));
    return true;
}

bool ResourceManager::ParseFontEntry(const XMLElement& element) {
    FontRes* res = ParseCommonAttributes(element, std::make_unique<FontRes>(), fontMap);
    if (!res) return false;
    res->imagePath = Get(element, "image");
    res->tags = Get(element, "tags");
    return true;
}

} // namespace Vell
