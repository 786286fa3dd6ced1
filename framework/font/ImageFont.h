#pragma once
// A bitmap font drawn from the layers of a font descriptor. For the current
// point size, scale and tags it picks the matching layers, prepares one glyph
// image per layer (a scaled, palettised copy when the size differs) and draws
// each character as one glyph per layer, ordered by per-character and
// per-layer order values so that, say, a shadow layer lies under all the text.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "framework/font/Font.h"
#include "framework/font/FontData.h"

namespace Vell {

class Image;
class MemoryImage;
class VellAppBase;

struct ActiveFontLayer {
    const FontLayer* baseLayer = nullptr; // lives in the shared FontData
    Image* image = nullptr;               // the layer image, or ownedImage
    std::unique_ptr<MemoryImage> ownedImage;
    bool ownsImage = false;
    std::array<Rect, 256> glyphRects{}; // source rectangle of each character in image

    ActiveFontLayer();
    ActiveFontLayer(const ActiveFontLayer& other); // an owned image is copied too
    ActiveFontLayer& operator=(const ActiveFontLayer&) = delete;
    ActiveFontLayer(ActiveFontLayer&&) noexcept;
    ~ActiveFontLayer();
};

class ImageFont : public Font {
  public:
    // Scaled glyph images are laid out in rows of at most this width (or the widest
    // glyph's). The scaled images of one font hold at most kMaxScaledPixels pixels
    // together; a layer beyond that is not built (its glyphs are measured but not
    // drawn) and the font reports a descriptor error.
    static constexpr long long kScaledRowWidth = 4096;
    static constexpr long long kMaxScaledPixels = 1LL << 24;
    // Glyphs queued by one DrawStringEx call; later glyphs of the call are dropped.
    static constexpr int kMaxGlyphCommands = 4096;

    std::shared_ptr<FontData> fontData;
    int pointSize = 0;
    std::vector<std::string> tags; // upper-cased
    bool activeLayersValid = false;
    std::vector<ActiveFontLayer> activeLayers;
    double scale = 1.0;
    bool forceScaledImagesWhite = false;

    ImageFont(VellAppBase* app, const std::string& descriptorPath);
    // The older strip-plus-metrics font; the image stays the caller's.
    ImageFont(Image* image, const std::string& metricsPath);
    // The same with a strip the font data keeps a share of, so that every copy of the
    // font (Duplicate) can draw from it whoever else lets it go.
    ImageFont(std::shared_ptr<Image> image, const std::string& metricsPath);
    // A font over descriptor data that is already loaded (shared).
    explicit ImageFont(std::shared_ptr<FontData> data);
    ImageFont(const ImageFont& other);
    ImageFont& operator=(const ImageFont&) = delete;
    ~ImageFont() override;

    // The metrics follow the current size, scale and tags.
    int GetAscent() override;
    int GetAscentPadding() override;
    int GetDescent() override;
    int GetHeight() override;
    int GetLineSpacingOffset() override;
    int GetLineSpacing() override;

    int StringWidth(const std::string& text) override;
    int CharWidth(char c) override;
    int CharWidthKern(char c, char prevChar) override;
    void DrawString(Graphics* g, int x, int y, const std::string& text, const Color& color,
                    const Rect& clip) override;
    Font* Duplicate() override;

    virtual void BuildActiveLayers();
    // y is the baseline. rects, when given, receives every glyph's rectangle;
    // width, when given, the pen advance. clip is not used.
    virtual void DrawStringEx(Graphics* g, int x, int y, const std::string& text,
                              const Color& color, const Rect& clip, std::vector<Rect>* rects,
                              int* width);
    virtual void SetPointSize(int size);
    virtual int GetPointSize();
    virtual void SetScale(double newScale);
    virtual int GetDefaultPointSize();
    virtual bool AddTag(const std::string& tag);
    virtual bool RemoveTag(const std::string& tag);
    virtual bool HasTag(const std::string& tag);
    virtual std::string FindDefineValue(const std::string& name);
    virtual void EnsureActiveLayers();

  private:
    // The layer's glyphs scaled by ratio into an image the active layer owns.
    void BuildScaledImage(const FontLayer& layer, double ratio, ActiveFontLayer& active,
                          int64_t& pixelsLeft);
    std::string LayerName(const FontLayer& layer) const;
    double LayerRatio(const FontLayer& layer) const;
    bool LayerUsed(const FontLayer& layer) const;
};

} // namespace Vell
