#pragma once
// The software image: 32-bit 0xAARRGGBB pixels in memory (straight alpha, rows
// top first without gaps), or after Palettize 8-bit indices into a 256-entry
// palette. Drawing into it is integer arithmetic, exact to the last bit.
//
// Work that depends only on an image's own pixels is kept with the image and
// reused until the pixels change: the run-length and native tables, the
// filtered stretch results of the sizes it was drawn at, and what it adds
// when drawn additively. Whoever writes pixels through GetBits must call
// BitsChanged afterwards, which drops all of it.
#include <cstdint>
#include <memory>

#include "framework/graphics/Image.h"
#include "framework/graphics/PixelFormat.h"

namespace Vell {

class StretchCache;

class MemoryImage : public Image {
  public:
    // Written after the last pixel; any drawing that overruns the pixels shows here.
    static constexpr uint32_t kGuardWord = 0x4BEEFADE;
    // Images whose pixel count (plus the guard word) does not fit an int are refused.
    static constexpr int64_t kMaxPixels = 0x7FFFFFFE;

    std::unique_ptr<uint32_t[]> bits; // width*height pixels + guard word, or null
    int bitsChangedCount = 0;
    std::unique_ptr<uint32_t[]> palette;     // 256 ARGB entries, palettized form only
    std::unique_ptr<uint8_t[]> colorIndices; // width*height indices, palettized form only
    bool forcedMode = false;
    bool hasTrans = false; // some pixel has alpha 0
    bool hasAlpha = false; // some pixel has alpha 1..254
    bool keepBits = false;
    std::unique_ptr<uint32_t[]> nativeAlphaData;
    std::unique_ptr<uint8_t[]> rlAlphaData;
    std::unique_ptr<uint8_t[]> rlAdditiveData;
    bool bitsChanged = false;
    // bitsChangedCount when these pixels were last drawn onto a 32-bit display
    // surface straight from the bits, without building the tables; drawing the
    // same pixels again builds them (an image that changes every frame, or a
    // temporary one, never pays for tables it would use once).
    int directDrawCount = -1;

    MemoryImage();
    MemoryImage(const MemoryImage& other);
    MemoryImage& operator=(const MemoryImage&) = delete;
    ~MemoryImage() override;

    // Image operations for a memory destination.
    void FillRect(const Rect& rect, const Color& color, int drawMode) override;
    void ClearRect(const Rect& rect) override;
    void Blt(Image* src, int x, int y, const Rect& srcRect, const Color& color,
             int drawMode) override;
    void BltF(Image* src, float x, float y, const Rect& srcRect, const Rect& clip,
              const Color& color, int drawMode) override;
    void BltRotated(Image* src, float x, float y, const Rect& srcRect, const Rect& clip,
                    const Color& color, int drawMode, double angle, float centerX,
                    float centerY) override;
    void StretchBlt(Image* src, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                    const Color& color, int drawMode, bool fastStretch) override;

    // Premultiplied pixels in the display's format, alpha byte kept on top;
    // 256 entries (one per palette index) in palettized form. Built once per
    // pixel change and format. Null when the image has no pixels.
    virtual const uint32_t* GetNativeAlphaData(const PixelFormat& format);
    // One byte per pixel: pixels left in the run of equal alpha class (0,
    // 1..254, 255) from here to the end of the row, capped at 255.
    virtual const uint8_t* GetRLAlphaData();
    // The same runs over two classes: native colour bits all zero, or not.
    virtual const uint8_t* GetRLAdditiveData(const PixelFormat& format);
    virtual void PurgeBits();
    virtual void DeleteExtraBuffers();
    virtual void ReleaseAll();
    virtual void BitsChanged();
    virtual void CommitBits();
    virtual void PurgeNativeData();
    virtual void Clear();
    virtual void SetBits(const uint32_t* pixels, int w, int h);
    virtual void Create(int w, int h);
    // The 32-bit pixels, made on demand (zeroed) or converted back from the
    // palettized form. Null when the size is refused or memory runs out.
    virtual uint32_t* GetBits();
    virtual void SetImageMode(bool trans, bool alpha);
    virtual void SetKeepBits(bool keep);
    virtual bool Palettize();

    bool HasPixels() const { return bits || (palette && colorIndices); }
    // Makes zeroed pixels when neither form exists; false when they cannot be made.
    bool EnsurePixels();
    int64_t PixelCount() const { return static_cast<int64_t>(width) * height; }

  private:
    void FreeDerived();
    // Source pixels x0..x0+count of row y as 32-bit words, expanded into
    // scratch when the image is palettized.
    const uint32_t* SourceRow(int y, uint32_t* scratch, int x0, int count) const;
    void NormalBlt(MemoryImage* src, int x, int y, const Rect& srcRect, const Color& color);
    void AdditiveBlt(MemoryImage* src, int x, int y, const Rect& srcRect, const Color& color);
    void FilteredStretch(MemoryImage* src, const Rect& destRect, const Rect& srcRect,
                         const Rect& clip);
    void NearestStretch(MemoryImage* src, const Rect& destRect, const Rect& srcRect,
                        const Rect& clip);

    // What this image adds per pixel when drawn additively with one colour
    // and alpha variant; made on the second additive draw with the same key,
    // so that a source drawn every frame is added with one saturating add.
    const uint32_t* AdditiveAmountsFor(uint32_t key, int variant, int kr, int kg, int kb);

    PixelFormat nativeFormat; // the format nativeAlphaData / rlAdditiveData were built for
    std::unique_ptr<StretchCache> stretchCache;
    // Nearest pixels with alpha above 0 in each row (see AlphaEdges), for
    // filtered stretches from this image: width*height entries each.
    std::unique_ptr<uint16_t[]> alphaNext, alphaPrevEnd;
    int stretchedAt = -1; // bitsChangedCount at the last filtered stretch from this image
    // False when the image is too wide for the table or has no 32-bit pixels.
    bool MakeAlphaEdges();
    std::unique_ptr<uint32_t[]> additiveAmounts;
    uint32_t additiveKey = 0;
    uint32_t additiveSeenKey = 0;
};

} // namespace Vell
