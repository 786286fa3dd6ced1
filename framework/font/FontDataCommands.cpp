// The descriptor's commands, and the older strip-plus-metrics font format.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <limits>

#include "framework/font/DescriptorText.h"
#include "framework/font/FontData.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/util/Path.h"

namespace Vell {
using namespace FontText;

namespace {

// The shared message for a parameter of the wrong kind, count or range.
const char* const kBadType = "Invalid Paramater Type";

// An integer parameter: a single value read with ParseInt, names not dereferenced.
bool ReadInt(const DataElement* e, int& out) {
    // A name is not looked up, so "SetDefaultPointSize Size" is refused even when SIZE is defined.
    return IsSingle(e) && FontData::ParseInt(TextOf(e), out);
}

// A rectangle or point item of a resolved list: exactly n integers.
bool ReadInts(const DataElement* e, size_t n, int* out) {
    // For example (0 0 8 12) for an image-map rectangle, or (1 -2) for an offset.
    if (!e || !e->IsList()) return false;
    const auto& items = static_cast<const ListDataElement*>(e)->values;
    if (items.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (!ReadInt(items[i].get(), out[i])) return false;
    return true;
}

// Callers pass only strings already checked to be one or two characters long.
uint8_t Byte(const std::string& s) {
    return static_cast<uint8_t>(s[0]);
}

struct CommandSpec {
    const char* name;
    // For example, "LayerSetImage Main 'a.png'" has a count of 3.
    size_t count; // elements, the command itself included
};

// Names are compared with the upper-cased first token, so commands ignore case, and a command not
// listed here is refused before any parameter is read.
const CommandSpec kCommands[] = {
    {"DEFINE", 3},
    {"CREATEHORZSPANRECTLIST", 4},
    {"SETDEFAULTPOINTSIZE", 2},
    {"SETCHARMAP", 3},
    {"CREATELAYER", 2},
    {"CREATELAYERFROM", 3},
    {"LAYERREQUIRETAGS", 3},
    {"LAYEREXCLUDETAGS", 3},
    {"LAYERPOINTRANGE", 4},
    {"LAYERSETPOINTSIZE", 3},
    {"LAYERSETIMAGE", 3},
    {"LAYERSETDRAWMODE", 3},
    {"LAYERSETCOLORMULT", 3},
    {"LAYERSETCOLORADD", 3},
    {"LAYERSETASCENT", 3},
    {"LAYERSETASCENTPADDING", 3},
    {"LAYERSETLINESPACINGOFFSET", 3},
    {"LAYERSETOFFSET", 3},
    {"LAYERSETCHARWIDTHS", 4},
    {"LAYERSETSPACING", 3},
    {"LAYERSETIMAGEMAP", 4},
    {"LAYERSETCHAROFFSETS", 4},
    {"LAYERSETKERNINGPAIRS", 4},
    {"LAYERSETBASEORDER", 3},
    {"LAYERSETCHARORDERS", 4},
};

} // namespace

// Names ignore case, and duplicates or more than kMaxLayers (128) layers are refused. layers owns
// each layer while layerMap keeps a raw pointer to it; the unique_ptr keeps that address valid
// when the vector grows.
FontLayer* FontData::CreateLayerNamed(const std::string& name) {
    std::string key = Upper(name);
    if (layerMap.count(key)) {
        FontError("Layer Already Exists");
        return nullptr;
    }
    if (layers.size() >= kMaxLayers) {
        FontError("Too Many Layers");
        return nullptr;
    }
    layers.push_back(std::make_unique<FontLayer>());
    layerMap[key] = layers.back().get();
    return layers.back().get();
}

bool FontData::ExecuteCommand(const std::string& command) {
    ListDataElement values;
    if (!SplitValues(command, values)) return false;
    return ExecuteValues(values);
}

bool FontData::ExecuteValues(ListDataElement& list) {
    auto& v = list.values;
    // A command made only of separators succeeds and does nothing.
    if (v.empty()) return true;
    // A command starting with '(' has no name and is refused.
    if (!IsSingle(v[0].get())) {
        FontError("Missing Command");
        return false;
    }
    const std::string cmd = Upper(TextOf(v[0].get()));
    const CommandSpec* entry = nullptr;
    for (const auto& c : kCommands)
        if (cmd == c.name) entry = &c;
    if (!entry) {
        FontError("Unknown Command");
        return false;
    }
    // The count must match exactly: "Define A" has 2 elements where 3 are needed.
    if (v.size() != entry->count) {
        FontError("Invalid Number of Parameters");
        return false;
    }
    // Records the text and returns false, so that each check can end with "return fail(...)".
    auto fail = [this](const char* text) {
        FontError(text);
        return false;
    };
    auto p = [&v](size_t i) { return v[i].get(); };

    if (cmd == "DEFINE") {
        // The name must be a single non-literal, so "Define 5 x" is refused.
        if (!IsSingle(p(1)) || IsImmediate(TextOf(p(1)))) return fail(kBadType);
        std::string name = Upper(TextOf(p(1)));
        std::unique_ptr<DataElement> value;
        // A list is resolved now, so redefining a name it used later does not change this value. A
        // single naming an existing define copies it; anything else is stored as written, quotes
        // included.
        if (p(2)->IsList()) {
            auto resolved = std::make_unique<ListDataElement>();
            if (!ResolveList(*static_cast<ListDataElement*>(p(2)), *resolved))
                return fail(kBadType);
            value = std::move(resolved);
        } else {
            const std::string& text = TextOf(p(2));
            DataElement* def = IsImmediate(text) ? nullptr : FindDefine(text);
            value = def ? def->Duplicate() : std::make_unique<SingleDataElement>(text);
        }
        // defineNodes is the total across all defines; replacing a define swaps its count, so a
        // 3-node define redefined with 5 nodes moves a total of 10 to 12. The subtraction cannot
        // underflow because the old count is part of the total.
        auto old = defines.find(name);
        size_t oldNodes = old == defines.end() ? 0 : old->second->CountNodes();
        size_t newNodes = value->CountNodes();
        if (defineNodes - oldNodes + newNodes > kMaxDefineNodes) return fail("Value Too Large");
        defineNodes = defineNodes - oldNodes + newNodes;
        defines[name] = std::move(value);
        return true;
    }
    // Builds one rectangle per width, placed side by side from the base rectangle's x, with its y
    // and height. (10 0 99 16) with (3 5) gives ((10 0 3 16) (13 0 5 16)); the base's third value
    // is not used.
    if (cmd == "CREATEHORZSPANRECTLIST") {
        if (!IsSingle(p(1))) return fail(kBadType);
        std::vector<int> rect, widths;
        if (!GetIntList(p(2), rect) || rect.size() != 4) return fail(kBadType);
        if (!GetIntList(p(3), widths)) return fail(kBadType);
        auto list = std::make_unique<ListDataElement>();
        // x is kept in int64 so long width lists do not overflow int; it is stored as decimal
        // text, and a value beyond int range is refused by ParseInt when read.
        int64_t x = rect[0];
        for (int w : widths) {
            auto r = std::make_unique<ListDataElement>();
            for (int64_t n : {x, int64_t{rect[1]}, int64_t{w}, int64_t{rect[3]}})
                r->values.push_back(std::make_unique<SingleDataElement>(std::to_string(n)));
            list->values.push_back(std::move(r));
            x += w;
        }
        std::string name = Upper(TextOf(p(1)));
        auto old = defines.find(name);
        size_t oldNodes = old == defines.end() ? 0 : old->second->CountNodes();
        size_t newNodes = list->CountNodes();
        // Unlike DEFINE, the result is also checked against the single-value limit, since it is
        // built here rather than resolved.
        if (newNodes > kMaxValueNodes || defineNodes - oldNodes + newNodes > kMaxDefineNodes)
            return fail("Value Too Large");
        defineNodes = defineNodes - oldNodes + newNodes;
        defines[name] = std::move(list);
        return true;
    }
    if (cmd == "SETDEFAULTPOINTSIZE") {
        if (!ReadInt(p(1), defaultPointSize)) return fail(kBadType);
        return true;
    }
    // Maps from[i] to to[i] pair by pair, each a single character: ('a' 'b') with ('A' 'B'). Bad
    // pairs are skipped but the rest are applied before the command fails.
    if (cmd == "SETCHARMAP") {
        std::vector<std::string> from, to;
        if (!GetStringList(p(1), from) || !GetStringList(p(2), to)) return fail(kBadType);
        if (from.size() != to.size()) return fail("List Size Mismatch");
        bool ok = true;
        for (size_t i = 0; i < from.size(); ++i) {
            if (from[i].size() != 1 || to[i].size() != 1) {
                ok = false;
                continue;
            }
            charMap[Byte(from[i])] = Byte(to[i]);
        }
        // True when every pair was applied; otherwise an error is recorded and false returned.
        return ok || fail(kBadType);
    }
    if (cmd == "CREATELAYER") {
        if (!IsSingle(p(1))) return fail(kBadType);
        return CreateLayerNamed(TextOf(p(1))) != nullptr;
    }
    // The source is looked up before the new layer exists, so an unknown source leaves no new
    // layer behind. The new layer receives source's settings through FontLayer's assignment.
    if (cmd == "CREATELAYERFROM") {
        if (!IsSingle(p(1))) return fail(kBadType);
        FontLayer* source = nullptr;
        if (!GetLayerValue(p(2), source)) return fail(kBadType);
        FontLayer* layer = CreateLayerNamed(TextOf(p(1)));
        if (!layer) return false;
        *layer = *source;
        return true;
    }

    // Every remaining command works on a layer named by its first parameter.
    FontLayer* layer = nullptr;
    // Every command below needs a known layer. GetLayerValue has already reported "Undefined
    // Layer", so two errors are recorded and GetErrorText returns that first one.
    if (!GetLayerValue(p(1), layer)) return fail(kBadType);

    // Tags are upper-cased and appended, so repeated commands add to the list.
    if (cmd == "LAYERREQUIRETAGS" || cmd == "LAYEREXCLUDETAGS") {
        std::vector<std::string> tags;
        if (!GetStringList(p(2), tags)) return fail(kBadType);
        auto& into = cmd == "LAYERREQUIRETAGS" ? layer->requiredTags : layer->excludedTags;
        for (auto& t : tags)
            into.push_back(Upper(t));
        return true;
    }
    if (cmd == "LAYERPOINTRANGE") {
        int lo, hi;
        if (!ReadInt(p(2), lo) || !ReadInt(p(3), hi)) return fail(kBadType);
        layer->minPointSize = lo;
        layer->maxPointSize = hi;
        return true;
    }
    // The path is resolved against the descriptor's folder. imageCache is keyed by that path, so
    // layers naming the same file share one image; FontData owns it and the layer keeps only a raw
    // pointer.
    if (cmd == "LAYERSETIMAGE") {
        std::string file;
        if (!GetTextValue(p(2), file)) return fail(kBadType);
        std::string path = ResolvePath(sourcePath, file);
        auto cached = imageCache.find(path);
        if (cached != imageCache.end()) {
            layer->image = cached->second.get();
            return true;
        }
        std::unique_ptr<Image> image = LoadLayerImage(path);
        if (!image) return fail("Failed to Load Image");
        // Only MemoryImages are palettized; images of other kinds are used as loaded.
        if (auto* mem = dynamic_cast<MemoryImage*>(image.get())) mem->Palettize();
        layer->image = image.get();
        imageCache[path] = std::move(image);
        return true;
    }
    if (cmd == "LAYERSETDRAWMODE") {
        int mode;
        if (!ReadInt(p(2), mode) || (mode != 0 && mode != 1)) return fail(kBadType);
        layer->drawMode = mode;
        return true;
    }
    // Four numbers, each in 0 to 1, are scaled to 0 to 255 and truncated, so 0.5 gives 127.
    if (cmd == "LAYERSETCOLORMULT" || cmd == "LAYERSETCOLORADD") {
        std::vector<double> c;
        if (!GetNumberList(p(2), c) || c.size() != 4) return fail(kBadType);
        for (double x : c)
            if (x < 0.0 || x > 1.0) return fail(kBadType);
        Color color(static_cast<int>(c[0] * 255), static_cast<int>(c[1] * 255),
                    static_cast<int>(c[2] * 255), static_cast<int>(c[3] * 255));
        (cmd == "LAYERSETCOLORMULT" ? layer->colorMult : layer->colorAdd) = color;
        return true;
    }
    if (cmd == "LAYERSETOFFSET") {
        std::vector<int> pt;
        if (!GetIntList(p(2), pt) || pt.size() != 2) return fail(kBadType);
        layer->offset = Point(pt[0], pt[1]);
        return true;
    }

    // Six commands each set one int field from a plain integer.
    int* intField = nullptr;
    if (cmd == "LAYERSETPOINTSIZE") intField = &layer->pointSize;
    if (cmd == "LAYERSETASCENT") intField = &layer->ascent;
    if (cmd == "LAYERSETASCENTPADDING") intField = &layer->ascentPadding;
    if (cmd == "LAYERSETLINESPACINGOFFSET") intField = &layer->lineSpacingOffset;
    if (cmd == "LAYERSETSPACING") intField = &layer->spacing;
    if (cmd == "LAYERSETBASEORDER") intField = &layer->baseOrder;
    if (intField) {
        if (!ReadInt(p(2), *intField)) return fail(kBadType);
        return true;
    }

    // The per-character commands: a list of characters and a list of values.
    std::vector<std::string> chars;
    // A list of characters and an equally long list of integers. Widths and orders need single
    // characters; kerning needs pairs such as "AV", stored on the first character for the second.
    // Kerning keeps only the low byte as signed: -2 stays -2, and 300 becomes 44.
    if (cmd == "LAYERSETCHARWIDTHS" || cmd == "LAYERSETCHARORDERS" ||
        cmd == "LAYERSETKERNINGPAIRS") {
        std::vector<int> values;
        if (!GetStringList(p(2), chars) || !GetIntList(p(3), values)) return fail(kBadType);
        if (chars.size() != values.size()) return fail("List Size Mismatch");
        bool ok = true;
        for (size_t i = 0; i < chars.size(); ++i) {
            if (cmd == "LAYERSETKERNINGPAIRS") {
                if (chars[i].size() != 2) {
                    ok = false;
                    continue;
                }
                layer->chars[Byte(chars[i])].kerningOffsets[static_cast<uint8_t>(chars[i][1])] =
                    static_cast<int8_t>(static_cast<uint8_t>(values[i] & 0xFF));
                continue;
            }
            if (chars[i].size() != 1) {
                ok = false;
                continue;
            }
            CharData& cd = layer->chars[Byte(chars[i])];
            (cmd == "LAYERSETCHARWIDTHS" ? cd.width : cd.order) = values[i];
        }
        return ok || fail(kBadType);
    }
    if (cmd == "LAYERSETIMAGEMAP" || cmd == "LAYERSETCHAROFFSETS") {
        ListDataElement items;
        if (!GetStringList(p(2), chars) || !GetListValue(p(3), items)) return fail(kBadType);
        if (chars.size() != items.values.size()) return fail("List Size Mismatch");
        const bool imageMap = cmd == "LAYERSETIMAGEMAP";
        // LAYERSETIMAGE must come before the image map, since rectangles are checked against the
        // image.
        if (imageMap && !layer->image) return fail("Layer image not set");
        bool ok = true;
        for (size_t i = 0; i < chars.size(); ++i) {
            int n[4];
            // A malformed entry is skipped and fails the command at the end. An out-of-bounds
            // rectangle fails at once, leaving earlier entries set.
            if (chars[i].size() != 1 || !ReadInts(items.values[i].get(), imageMap ? 4 : 2, n)) {
                ok = false;
                continue;
            }
            CharData& cd = layer->chars[Byte(chars[i])];
            if (!imageMap) {
                cd.offset = Point(n[0], n[1]);
                continue;
            }
            // Negative sizes are refused too: they would turn into negative
            // stretch targets when the glyphs are scaled.
            if (n[0] < 0 || n[1] < 0 || n[2] < 0 || n[3] < 0 ||
                int64_t{n[0]} + n[2] > layer->image->GetWidth() ||
                int64_t{n[1]} + n[3] > layer->image->GetHeight())
                return fail("Image rectangle out of bounds");
            cd.imageRect = Rect(n[0], n[1], n[2], n[3]);
        }
        // Height is recomputed over all 256 characters as the largest rectangle height plus offset
        // y: 12 with an offset of 2 gives 14. It never drops below 0, and a LAYERSETCHAROFFSETS
        // issued after the map does not update it.
        if (imageMap) {
            int64_t height = 0;
            for (const CharData& cd : layer->chars)
                height = std::max(height, int64_t{cd.imageRect.height} + cd.offset.y);
            layer->height =
                static_cast<int>(std::min<int64_t>(height, std::numeric_limits<int>::max()));
        }
        return ok || fail(kBadType);
    }
    // Reached only by a table entry that has no branch above.
    return fail("Unknown Command");
}

// Reads whitespace-separated text: the space width, the ascent, then character and width pairs
// laid left to right across the strip. Any existing layers are cleared and replaced by one unnamed
// layer, and the image is not owned here.
bool FontData::LoadLegacyMetrics(Image* image, const std::string& path) {
    std::ifstream in(NormalizePath(path));
    if (!in || !image) return false;
    sourcePath = path;
    layers.clear();
    layerMap.clear();
    // Cannot fail, since the layers were just cleared.
    FontLayer* layer = CreateLayerNamed("");
    layer->image = image;
    layer->height = image->GetHeight();
    layer->ascent = image->GetHeight();

    int spaceWidth = 0;
    if (in >> spaceWidth) {
        layer->chars[' '].width = spaceWidth;
        int ascent = 0;
        if (in >> ascent) {
            layer->ascent = ascent;
            int64_t x = 0;
            char c;
            int width;
            // ">> c" skips whitespace, so a space cannot be listed; its width is the first number.
            // "4 10 A 6 B 5" puts A at x 0 with width 6 and B at x 6 with width 5.
            while (in >> c >> width) {
                CharData& cd = layer->chars[static_cast<uint8_t>(c)];
                // A negative width does not advance x, though cd.width keeps the negative value.
                int w = std::max(width, 0);
                // Glyphs past the strip's end get an empty rectangle and draw nothing.
                if (x + w <= image->GetWidth())
                    cd.imageRect = Rect(static_cast<int>(x), 0, w, image->GetHeight());
                else
                    cd.imageRect = Rect();
                cd.width = width;
                x += w;
            }
        }
    }
    // A letter with no width maps to its other case when that case has one; a strip of capitals
    // alone makes 'a' draw as 'A'. Letters that have a width keep their charMap entry.
    for (int c = 'A'; c <= 'Z'; ++c) {
        int lower = c - 'A' + 'a';
        if (layer->chars[c].width == 0 && layer->chars[lower].width != 0)
            charMap[c] = static_cast<uint8_t>(lower);
    }
    for (int c = 'a'; c <= 'z'; ++c) {
        int upper = c - 'a' + 'A';
        if (layer->chars[c].width == 0 && layer->chars[upper].width != 0)
            charMap[c] = static_cast<uint8_t>(upper);
    }
    initialized = true;
    return true;
}

} // namespace Vell
