/*
 * Builds and draws a bitmap font from the layers of a shared FontData, choosing the layers whose
 * point range and tag conditions fit the current point size, scale and tags. For each chosen layer
 * it either borrows the layer image or builds a scaled copy, and it caches the combined metrics.
 * Setters only mark the layers stale, and every metric, measuring or drawing call rebuilds them
 * lazily through EnsureActiveLayers. Drawing first queues one glyph per layer per character in a
 * process-wide queue bucketed by order value, then replays the buckets in ascending order under
 * one mutex. Measuring takes, for each character, the largest advance over the active layers.
 */
#include "framework/font/ImageFont.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"

namespace Vell {
namespace {

// The cast to unsigned char keeps bytes above 127 from reaching toupper as negative values. Tags
// are stored and compared in this form, so tag matching ignores case.
std::string Upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Truncation toward zero that saturates instead of overflowing on absurd sizes.
int TruncInt(double v) {
    // A NaN ratio, such as one from a NaN scale, yields 0.
    if (std::isnan(v)) return 0;
    // For example 1e12 yields INT_MAX instead of an out-of-range conversion.
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}

// Saturates sums kept in 64 bits, so a string whose widths add up past INT_MAX reports INT_MAX.
int ClampInt(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

bool Contains(const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

// One queued glyph draw. next links to the following command in the same order bucket, and -1 ends
// the chain.
struct GlyphCommand {
    Image* image;
    int x, y;
    Rect rect;
    int drawMode;
    Color color;
    int next;
};

// The glyph queue is shared by every font, so drawing is serialised by one lock.
struct GlyphQueue {
    // Held for the whole of DrawStringEx, so draws from any fonts on any threads run one at a
    // time.
    std::mutex lock;
    GlyphCommand pool[ImageFont::kMaxGlyphCommands];
    // Number of pool entries handed out since the last Clear.
    int used = 0;
    // head and tail are first and last pool indices per order bucket, or -1 for an empty bucket.
    // They only hold -1 after Clear, so each draw clears before adding.
    int head[256];
    int tail[256];

    void Clear() {
        used = 0;
        std::fill(std::begin(head), std::end(head), -1);
        std::fill(std::begin(tail), std::end(tail), -1);
    }
    // Appends at the bucket's tail, so glyphs with equal order draw in the order they were queued.
    // Once the pool is full, further commands are silently dropped.
    void Add(int bucket, const GlyphCommand& cmd) {
        if (used >= ImageFont::kMaxGlyphCommands) return;
        int i = used++;
        pool[i] = cmd;
        pool[i].next = -1;
        if (tail[bucket] < 0)
            head[bucket] = i;
        else
            pool[tail[bucket]].next = i;
        tail[bucket] = i;
    }
};

// Built once on first use and shared by every ImageFont.
GlyphQueue& Queue() {
    static GlyphQueue queue;
    return queue;
}

// Scales the caller's channel by the layer multiplier out of 255, then adds the layer offset. For
// example 255, 128, 0 gives 128, and 255, 255, 10 gives 265, which becomes 255.
int Channel(int mult, int caller, int add) {
    int v = mult * caller / 255 + add;
    return v > 254 ? 255 : v;
}

} // namespace

ActiveFontLayer::ActiveFontLayer() = default;
ActiveFontLayer::ActiveFontLayer(ActiveFontLayer&&) noexcept = default;
ActiveFontLayer::~ActiveFontLayer() = default;

// An owned scaled image is deep-copied and image is repointed at the copy, so each copy frees only
// its own image. A borrowed layer image is shared by pointer.
ActiveFontLayer::ActiveFontLayer(const ActiveFontLayer& other)
    : baseLayer(other.baseLayer), image(other.image), ownsImage(other.ownsImage),
      glyphRects(other.glyphRects) {
    if (other.ownedImage) {
        ownedImage = std::make_unique<MemoryImage>(*other.ownedImage);
        image = ownedImage.get();
    }
}

// Every constructor starts at the data's default point size and builds the layers at once, so the
// first metric call does no work.
ImageFont::ImageFont(VellAppBase* app, const std::string& descriptorPath)
    : fontData(std::make_shared<FontData>()) {
    fontData->LoadDescriptor(app, descriptorPath);
    pointSize = fontData->defaultPointSize;
    BuildActiveLayers();
    activeLayersValid = true;
}

ImageFont::ImageFont(Image* image, const std::string& metricsPath)
    : fontData(std::make_shared<FontData>()) {
    fontData->LoadLegacyMetrics(image, metricsPath);
    pointSize = fontData->defaultPointSize;
    BuildActiveLayers();
    activeLayersValid = true;
}

ImageFont::ImageFont(std::shared_ptr<Image> image, const std::string& metricsPath)
    : fontData(std::make_shared<FontData>()) {
    // Holding a share in the font data keeps the strip alive for as long as any font sharing that
    // data exists.
    fontData->keptImage = image;
    fontData->LoadLegacyMetrics(image.get(), metricsPath);
    pointSize = fontData->defaultPointSize;
    BuildActiveLayers();
    activeLayersValid = true;
}

ImageFont::ImageFont(std::shared_ptr<FontData> data) : fontData(std::move(data)) {
    // A null pointer is replaced by a fresh FontData, so fontData is never null afterwards.
    if (!fontData) fontData = std::make_shared<FontData>();
    pointSize = fontData->defaultPointSize;
    BuildActiveLayers();
    activeLayersValid = true;
}

// Shares the FontData. Stale active layers are not copied, and activeLayersValid stays false, so
// the copy rebuilds them on first use.
ImageFont::ImageFont(const ImageFont& other)
    : Font(other), fontData(other.fontData), pointSize(other.pointSize), tags(other.tags),
      activeLayersValid(other.activeLayersValid),
      activeLayers(other.activeLayersValid ? other.activeLayers : std::vector<ActiveFontLayer>()),
      scale(other.scale), forceScaledImagesWhite(other.forceScaledImagesWhite) {}

ImageFont::~ImageFont() = default;

Font* ImageFont::Duplicate() {
    return new ImageFont(*this);
}

// For example point size 24, scale 1.5 and a layer drawn at 16 give 24 * 1.5 / 16 = 2.25. A layer
// with point size 0 is scaled by scale alone.
double ImageFont::LayerRatio(const FontLayer& layer) const {
    return layer.pointSize != 0 ? pointSize * scale / layer.pointSize : scale;
}

// maxPointSize -1 means no upper bound. Every required tag must be present and no excluded tag may
// be, compared exactly against the upper-cased tags.
bool ImageFont::LayerUsed(const FontLayer& layer) const {
    if (pointSize < layer.minPointSize) return false;
    if (layer.maxPointSize != -1 && pointSize > layer.maxPointSize) return false;
    for (const auto& t : layer.requiredTags)
        if (!Contains(tags, t)) return false;
    for (const auto& t : layer.excludedTags)
        if (Contains(tags, t)) return false;
    return true;
}

void ImageFont::BuildActiveLayers() {
    // Uninitialised data leaves the previous layers and metrics untouched.
    if (!fontData->initialized) return;
    activeLayers.clear();
    ascent = ascentPadding = height = lineSpacingOffset = 0;
    bool first = true;
    // One pixel budget is shared by every scaled image of this build.
    int64_t scaledPixelsLeft = kMaxScaledPixels;

    for (const auto& layerPtr : fontData->layers) {
        const FontLayer& layer = *layerPtr;
        if (!LayerUsed(layer)) continue;
        activeLayers.emplace_back();
        ActiveFontLayer& active = activeLayers.back();
        active.baseLayer = &layer;

        double ratio = 1.0;
        // A layer needs its own image when the font is scaled or the layer has a fixed size other
        // than the current one. Otherwise ratio stays 1 and the layer image and rectangles are
        // used as they are.
        if (scale != 1.0 || (layer.pointSize != 0 && layer.pointSize != pointSize)) {
            ratio = LayerRatio(layer);
            BuildScaledImage(layer, ratio, active, scaledPixelsLeft);
        } else {
            active.image = layer.image;
            for (int c = 0; c < 256; ++c)
                active.glyphRects[c] = layer.chars[c].imageRect;
        }

        // Ascent and height are the largest over the layers, ascent padding the smallest, and line
        // spacing offset the largest. The first layer seeds the min and max. For example ratio
        // 2.25 turns an ascent of 13 into 29.
        ascent = std::max(ascent, TruncInt(ratio * layer.ascent));
        height = std::max(height, TruncInt(ratio * layer.height));
        int padding = TruncInt(ratio * layer.ascentPadding);
        int spacingOffset = TruncInt(ratio * layer.lineSpacingOffset);
        ascentPadding = first ? padding : std::min(ascentPadding, padding);
        lineSpacingOffset = first ? spacingOffset : std::max(lineSpacingOffset, spacingOffset);
        first = false;
    }
}

void ImageFont::BuildScaledImage(const FontLayer& layer, double ratio, ActiveFontLayer& active,
                                 int64_t& pixelsLeft) {
    // Cells go left to right by character code, in rows no wider than kScaledRowWidth
    // (or the widest glyph), so that the image grows with the glyphs' area and not
    // with their number times the tallest one.
    int64_t w[256], h[256], widest = 0;
    for (int c = 0; c < 256; ++c) {
        const Rect& src = layer.chars[c].imageRect;
        // Rectangles with a negative size become zero-sized cells.
        w[c] = std::max(0, TruncInt(ratio * src.width));
        h[c] = std::max(0, TruncInt(ratio * src.height));
        widest = std::max(widest, w[c]);
    }
    // For example a 5000-pixel-wide glyph raises the row limit to 5000, so it still fits a row on
    // its own.
    const int64_t rowLimit = std::max<int64_t>(kScaledRowWidth, widest);
    int64_t x = 0, y = 0, rowHeight = 0, width = 0;
    std::array<Rect, 256> cells{};
    // Once y passes the cap, the remaining characters keep empty cells. So do any cells whose
    // width, height or top exceed it.
    for (int c = 0; c < 256 && y <= kMaxScaledPixels; ++c) {
        // Wraps when the glyph would cross the limit. For example x 4090 plus width 10 exceeds
        // 4096, so the glyph starts a new row below the tallest glyph of the last one.
        if (x + w[c] > rowLimit) {
            y += rowHeight;
            x = rowHeight = 0;
        }
        if (w[c] <= kMaxScaledPixels && h[c] <= kMaxScaledPixels && y <= kMaxScaledPixels)
            cells[c] = Rect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w[c]),
                            static_cast<int>(h[c]));
        x += w[c];
        rowHeight = std::max(rowHeight, h[c]);
        width = std::max(width, x);
    }
    const int64_t imageHeight = y + rowHeight;
    if (width == 0 || imageHeight == 0) return; // no glyph has any pixels at this size

    std::unique_ptr<MemoryImage> scaled;
    // Each side is checked against the budget first. With both at most 2^24, the product cannot
    // overflow 64 bits.
    if (width <= pixelsLeft && imageHeight <= pixelsLeft && width * imageHeight <= pixelsLeft) {
        scaled = std::make_unique<MemoryImage>();
        scaled->Create(static_cast<int>(width), static_cast<int>(imageHeight));
        // A failed allocation leaves no bits and goes to the error path below.
        if (!scaled->GetBits()) scaled.reset(); // starts fully transparent
    }
    if (!scaled) {
        // Measuring still works, but the glyphs cannot be drawn: that is the descriptor's
        // error, reported like every other.
        char text[200];
        std::snprintf(text, sizeof text,
                      "Scaled Layer Too Large: %s at point size %d and scale %g needs %lld x %lld "
                      "pixels (%lld left of the font's %lld)",
                      LayerName(layer).c_str(), pointSize, scale, static_cast<long long>(width),
                      static_cast<long long>(imageHeight), static_cast<long long>(pixelsLeft),
                      kMaxScaledPixels);
        // The command context is cleared for this error and restored afterwards, so the report
        // does not carry the current command's context.
        const std::string context = fontData->commandContext;
        fontData->commandContext.clear();
        fontData->FontError(text);
        fontData->commandContext = context;
        return;
    }
    // A layer without an image still gets a blank owned image and its cell rectangles.
    if (layer.image) {
        for (int c = 0; c < 256; ++c) {
            const Rect& src = layer.chars[c].imageRect;
            if (cells[c].IsEmpty() || src.IsEmpty()) continue;
            scaled->StretchBlt(layer.image, cells[c], src, cells[c], Color::White, DRAWMODE_NORMAL,
                               false);
        }
    }
    // Sets the low 24 bits of every pixel and leaves only the top byte as it was.
    if (forceScaledImagesWhite) {
        uint32_t* bits = scaled->GetBits();
        for (int64_t i = 0, n = width * imageHeight; i < n; ++i)
            bits[i] |= 0x00FFFFFFu;
        scaled->BitsChanged();
    }
    // Only images actually built use up the budget.
    pixelsLeft -= width * imageHeight;
    scaled->Palettize();
    // The pointer is taken before the move and stays valid, because the MemoryImage itself is not
    // moved.
    active.image = scaled.get();
    active.ownedImage = std::move(scaled);
    active.ownsImage = true;
    active.glyphRects = cells;
}

std::string ImageFont::LayerName(const FontLayer& layer) const {
    // Linear search by address. An unnamed layer yields an empty name.
    for (const auto& [name, entry] : fontData->layerMap)
        if (entry == &layer) return name;
    return std::string();
}

void ImageFont::EnsureActiveLayers() {
    if (activeLayersValid) return;
    BuildActiveLayers();
    activeLayersValid = true;
}

int ImageFont::GetAscent() {
    EnsureActiveLayers();
    return ascent;
}
int ImageFont::GetAscentPadding() {
    EnsureActiveLayers();
    return ascentPadding;
}
// Descent is derived as height minus ascent.
int ImageFont::GetDescent() {
    EnsureActiveLayers();
    return height - ascent;
}
int ImageFont::GetHeight() {
    EnsureActiveLayers();
    return height;
}
int ImageFont::GetLineSpacingOffset() {
    EnsureActiveLayers();
    return lineSpacingOffset;
}
// Line spacing is height plus the offset, for example 20 + 3 = 23.
int ImageFont::GetLineSpacing() {
    EnsureActiveLayers();
    return height + lineSpacingOffset;
}

// Both characters pass through charMap first. The kerning comes from the previous character's
// table, indexed by this character, plus the layer spacing, and applies only when prevChar is
// nonzero. For example ratio 2, width 7, kerning -1 and spacing 1 give 14 + 0 = 14. The result is
// the largest over the layers, or 0 with no active layers.
int ImageFont::CharWidthKern(char c, char prevChar) {
    EnsureActiveLayers();
    const uint8_t mc = fontData->charMap[static_cast<uint8_t>(c)];
    const bool hasPrev = prevChar != 0;
    const uint8_t mp = fontData->charMap[static_cast<uint8_t>(prevChar)];
    int64_t best = 0;
    bool any = false;
    for (const auto& active : activeLayers) {
        const FontLayer& layer = *active.baseLayer;
        const double r = LayerRatio(layer);
        int64_t advance = TruncInt(r * layer.chars[mc].width);
        int64_t kern =
            hasPrev ? TruncInt(r * (double(layer.chars[mp].kerningOffsets[mc]) + layer.spacing))
                    : 0;
        if (!any || advance + kern > best) best = advance + kern;
        any = true;
    }
    return ClampInt(best);
}

int ImageFont::CharWidth(char c) {
    return CharWidthKern(c, 0);
}

int ImageFont::StringWidth(const std::string& text) {
    int64_t width = 0;
    char prev = 0;
    // The first character has no predecessor, so the spacing goes between characters and never
    // after the last one.
    for (char c : text) {
        width += CharWidthKern(c, prev);
        prev = c;
    }
    return ClampInt(width);
}

void ImageFont::DrawString(Graphics* g, int x, int y, const std::string& text, const Color& color,
                           const Rect& clip) {
    DrawStringEx(g, x, y, text, color, clip, nullptr, nullptr);
}

void ImageFont::DrawStringEx(Graphics* g, int x, int y, const std::string& text, const Color& color,
                             const Rect& /*clip*/, std::vector<Rect>* rects, int* width) {
    GlyphQueue& queue = Queue();
    std::lock_guard<std::mutex> hold(queue.lock);
    // The queue and rects are reset before the initialisation check, so an uninitialised font
    // reports no rectangles.
    queue.Clear();
    if (rects) rects->clear();
    if (!fontData->initialized) {
        if (width) *width = 0;
        return;
    }
    EnsureActiveLayers();
    const bool oldColorize = g->GetColorizeImages();
    // Colourising lets each glyph's colour tint its image. The caller's setting is restored at the
    // end.
    g->SetColorizeImages(true);

    int64_t pen = x;
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t c = fontData->charMap[static_cast<uint8_t>(text[i])];
        const bool hasNext = i + 1 < text.size();
        const uint8_t next = hasNext ? fontData->charMap[static_cast<uint8_t>(text[i + 1])] : 0;
        int64_t nextPen = pen;
        bool any = false;
        for (const auto& active : activeLayers) {
            const FontLayer& layer = *active.baseLayer;
            const CharData& cd = layer.chars[c];
            const double r = LayerRatio(layer);
            const int64_t offX = int64_t{cd.offset.x} + layer.offset.x;
            const int64_t offY = int64_t{cd.offset.y} + layer.offset.y;
            // Kerning and spacing apply only when a next character exists, the same pairs that
            // CharWidthKern counts.
            const int64_t kernBase = hasNext ? int64_t{cd.kerningOffsets[next]} + layer.spacing : 0;
            int64_t drawX, drawY, advance, kern;
            // The distance from the glyph top to the baseline is scaled as one value. For example
            // ratio 2, ascent 10, offY 2 and y 100 give 100 - 16 = 84. Unscaled, the same values
            // give 100 + 2 - 10 = 92.
            if (r != 1.0) {
                drawX = pen + TruncInt(r * double(offX));
                drawY = int64_t{y} - TruncInt(r * double(int64_t{layer.ascent} - offY));
                advance = TruncInt(r * cd.width);
                kern = hasNext ? TruncInt(r * double(kernBase)) : 0;
            } else {
                drawX = pen + offX;
                drawY = int64_t{y} + offY - layer.ascent;
                advance = cd.width;
                kern = kernBase;
            }
            Color glyphColor(Channel(layer.colorMult.red, color.red, layer.colorAdd.red),
                             Channel(layer.colorMult.green, color.green, layer.colorAdd.green),
                             Channel(layer.colorMult.blue, color.blue, layer.colorAdd.blue),
                             Channel(layer.colorMult.alpha, color.alpha, layer.colorAdd.alpha));
            const int64_t order = int64_t{cd.order} + layer.baseOrder;
            // Orders map onto buckets 0 to 255. For example order -5 falls in bucket 123 and draws
            // before order 0 in bucket 128, while order 300 is clamped into bucket 255.
            const int bucket = static_cast<int>(std::clamp<int64_t>(order + 128, 0, 255));
            const Rect& glyph = active.glyphRects[c];
            // A layer with no image still advances the pen and reports a rectangle.
            if (active.image)
                queue.Add(bucket, GlyphCommand{active.image, ClampInt(drawX), ClampInt(drawY),
                                               glyph, layer.drawMode, glyphColor, -1});
            if (rects)
                rects->push_back(Rect(ClampInt(drawX), ClampInt(drawY), glyph.width, glyph.height));
            // The pen moves to the furthest advance among the layers.
            const int64_t candidate = pen + advance + kern;
            if (!any || candidate > nextPen) nextPen = candidate;
            any = true;
        }
        pen = nextPen;
    }
    if (width) *width = ClampInt(pen - x);

    const Color oldColor = g->GetColor();
    // Buckets are replayed lowest first, so lower orders lie underneath. The draw mode is restored
    // after each glyph, and -1 keeps the caller's mode.
    for (int b = 0; b < 256; ++b) {
        for (int i = queue.head[b]; i >= 0; i = queue.pool[i].next) {
            const GlyphCommand& cmd = queue.pool[i];
            const int oldMode = g->GetDrawMode();
            if (cmd.drawMode != -1) g->SetDrawMode(cmd.drawMode);
            g->SetColor(cmd.color);
            g->DrawImage(cmd.image, cmd.x, cmd.y, cmd.rect);
            g->SetDrawMode(oldMode);
        }
    }
    g->SetColor(oldColor);
    g->SetColorizeImages(oldColorize);
}

void ImageFont::SetPointSize(int size) {
    // Setters only mark the layers stale, and the next metric, measuring or drawing call rebuilds
    // them.
    pointSize = size;
    activeLayersValid = false;
}

int ImageFont::GetPointSize() {
    return pointSize;
}

void ImageFont::SetScale(double newScale) {
    scale = newScale;
    activeLayersValid = false;
}

int ImageFont::GetDefaultPointSize() {
    return fontData->defaultPointSize;
}

bool ImageFont::AddTag(const std::string& tag) {
    std::string t = Upper(tag);
    // A duplicate, compared without case, returns false and leaves the layers valid.
    if (Contains(tags, t)) return false;
    tags.push_back(t);
    activeLayersValid = false;
    return true;
}

bool ImageFont::RemoveTag(const std::string& tag) {
    auto it = std::find(tags.begin(), tags.end(), Upper(tag));
    if (it == tags.end()) return false;
    tags.erase(it);
    activeLayersValid = false;
    return true;
}

bool ImageFont::HasTag(const std::string& tag) {
    return Contains(tags, Upper(tag));
}

std::string ImageFont::FindDefineValue(const std::string& name) {
    DataElement* def = fontData->FindDefine(name);
    // An unknown define yields an empty string.
    return def ? FontData::ToText(*def) : std::string();
}

} // namespace Vell
