#pragma once
// An image that can also live as a display surface. It keeps its pixels in
// memory bits, in its surface, or both; after drawing straight into the
// surface the memory bits and derived tables are freed (the surface is then
// the master copy) and GetBits reads the surface back. The screen is a DDImage
// without memory bits of its own (noBits). Registered with its display for
// its whole life.
#include <memory>

#include "framework/graphics/DisplayFormatDraw.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/NativeSurface.h"

namespace Vell {

class DDInterface;

class DDImage : public MemoryImage {
  public:
    explicit DDImage(DDInterface* display);
    ~DDImage() override;

    DDInterface* display = nullptr;
    NativeSurface* surface = nullptr;            // the surface drawn into, or none
    std::unique_ptr<NativeSurface> ownedSurface; // set when this image made its surface
    bool noBits = false;                         // exists only as a surface (the screen)
    bool videoMemory = false;                    // the surface should live in video memory
    bool wantPalettize = false;
    bool drawToBits = false; // forced to memory drawing (cursor-area saves, tests)
    int lockCount = 0;
    SurfaceDesc lockedDesc; // valid while lockCount > 0

    // Wraps an existing surface (not owned); width and height come from it.
    void SetSurface(NativeSurface* s);
    // Makes a surface of this image's size in the display format and copies the
    // memory bits into it; false without a display format or pixels.
    bool GenerateSurface();
    // Reads the pixels back into memory bits first when there is no memory copy.
    void DeleteSurface();
    // Counted: only the first lock and the last unlock reach the surface; false
    // when the image is the 3D screen or the surface is lost. The caller may
    // write anywhere, so the whole surface counts as changed.
    bool LockSurface();
    void UnlockSurface();
    void SetVideoMemory(bool inVideoMemory);
    bool Palettize() override;

    // Memory bits, read back from the surface when the surface is the master:
    // each channel ((pixel >> shift) << (8 - bits)), alpha 255.
    uint32_t* GetBits() override;
    void BitsChanged() override;
    void PurgeBits() override;
    void DeleteExtraBuffers() override;
    void ReleaseAll() override;
    void CommitBits() override;
    void Create(int w, int h) override;
    void SetBits(const uint32_t* pixels, int w, int h) override;
    void Clear() override;

    // Drawing: to the 3D renderer for the 3D screen; straight into the surface for
    // an image without alpha or transparent pixels (2D); else into the memory bits.
    bool PolyFill(const Point* points, int count, const Rect& clip, const Color& color,
                  int drawMode, int offsetX, int offsetY) override;
    void FillRect(const Rect& rect, const Color& color, int drawMode) override;
    void ClearRect(const Rect& rect) override;
    void DrawLine(double startX, double startY, double endX, double endY, const Color& color,
                  int drawMode) override;
    void FillScanLines(const Span* spans, int count, const Color& color, int drawMode) override;
    void Blt(Image* src, int x, int y, const Rect& srcRect, const Color& color,
             int drawMode) override;
    void BltF(Image* src, float x, float y, const Rect& srcRect, const Rect& clip,
              const Color& color, int drawMode) override;
    void BltRotated(Image* src, float x, float y, const Rect& srcRect, const Rect& clip,
                    const Color& color, int drawMode, double angle, float centerX,
                    float centerY) override;
    void StretchBlt(Image* src, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                    const Color& color, int drawMode, bool fastStretch) override;
    void BltMirror(Image* src, int x, int y, const Rect& srcRect, const Color& color,
                   int drawMode) override;
    void StretchBltMirror(Image* src, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                          const Color& color, int drawMode, bool fastStretch) override;

    // Where drawing goes (see the class comment).
    bool DrawsToSurface() const;
    bool IsScreen3D() const;

    // Brings the surface up to date with memory bits changed since it was
    // last written (drawing, SetBits); the display calls it before presenting.
    void SyncSurface();
    // The surface holds the only copy of the pixels.
    bool SurfaceIsMaster() const { return surface && !bits && !(palette && colorIndices); }
    bool IsCursorArea() const;

  private:
    // LockSurface without marking anything changed.
    bool LockUnmarked();
    // The surface for direct drawing, locked, with area marked changed; false
    // when none can be had.
    bool BeginDirect(const Rect& area);
    // Unlocks and frees the memory copy: the surface is now the master.
    void EndDirect();
    // Runs draw(source) on the locked surface, src read as a memory image (a
    // copy when it is this image itself); nothing when either is unavailable.
    template <class Draw> void DrawDirectFrom(Image* src, const Rect& area, Draw draw);
    // Drawn into the surface: the memory copy and its tables are stale.
    void MakeSurfaceMaster();
    // After drawing into memory: a surface-only image writes the result back.
    void AfterMemoryDraw();
    // Forgets the surface without reading it back.
    void DropSurface();
    void ReadBack();
    void Upload();
    // The plain Blt of a display image with its own surface, as a surface blit.
    bool SurfaceBlt(DDImage* src, int x, int y, const Rect& srcRect);

    int surfaceSyncCount = -1; // bitsChangedCount the surface was last written at
};

} // namespace Vell
