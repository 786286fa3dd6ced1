// Placeholder bodies: the display image is being written; until then it is a
// plain MemoryImage.
#include "framework/graphics/DDImage.h"

namespace Vell {

DDImage::DDImage(DDInterface* d) : display(d) {}
DDImage::~DDImage() = default;
void DDImage::SetSurface(NativeSurface* s) { surface = s; }
bool DDImage::GenerateSurface() { return false; }
void DDImage::DeleteSurface() {}
bool DDImage::LockSurface() { return false; }
void DDImage::UnlockSurface() {}
void DDImage::SetVideoMemory(bool v) { videoMemory = v; }
bool DDImage::Palettize() { return MemoryImage::Palettize(); }
uint32_t* DDImage::GetBits() { return MemoryImage::GetBits(); }
void DDImage::BitsChanged() { MemoryImage::BitsChanged(); }
void DDImage::PurgeBits() { MemoryImage::PurgeBits(); }
void DDImage::DeleteExtraBuffers() { MemoryImage::DeleteExtraBuffers(); }
void DDImage::ReleaseAll() { MemoryImage::ReleaseAll(); }
void DDImage::CommitBits() { MemoryImage::CommitBits(); }
void DDImage::Create(int w, int h) { MemoryImage::Create(w, h); }
void DDImage::SetBits(const uint32_t* p, int w, int h) { MemoryImage::SetBits(p, w, h); }
void DDImage::Clear() { MemoryImage::Clear(); }
bool DDImage::PolyFill(const Point* points, int count, const Rect& clip, const Color& color,
                       int drawMode, int offsetX, int offsetY) {
    return MemoryImage::PolyFill(points, count, clip, color, drawMode, offsetX, offsetY);
}
void DDImage::FillRect(const Rect& r, const Color& c, int m) { MemoryImage::FillRect(r, c, m); }
void DDImage::ClearRect(const Rect& r) { MemoryImage::ClearRect(r); }
void DDImage::DrawLine(double x1, double y1, double x2, double y2, const Color& c, int m) {
    MemoryImage::DrawLine(x1, y1, x2, y2, c, m);
}
void DDImage::FillScanLines(const Span* spans, int count, const Color& c, int m) {
    MemoryImage::FillScanLines(spans, count, c, m);
}
void DDImage::Blt(Image* src, int x, int y, const Rect& sr, const Color& c, int m) {
    MemoryImage::Blt(src, x, y, sr, c, m);
}
void DDImage::BltF(Image* src, float x, float y, const Rect& sr, const Rect& clip, const Color& c,
                   int m) {
    MemoryImage::BltF(src, x, y, sr, clip, c, m);
}
void DDImage::BltRotated(Image* src, float x, float y, const Rect& sr, const Rect& clip,
                         const Color& c, int m, double angle, float cx, float cy) {
    MemoryImage::BltRotated(src, x, y, sr, clip, c, m, angle, cx, cy);
}
void DDImage::StretchBlt(Image* src, const Rect& dr, const Rect& sr, const Rect& clip,
                         const Color& c, int m, bool fast) {
    MemoryImage::StretchBlt(src, dr, sr, clip, c, m, fast);
}
void DDImage::BltMirror(Image* src, int x, int y, const Rect& sr, const Color& c, int m) {
    MemoryImage::BltMirror(src, x, y, sr, c, m);
}
void DDImage::StretchBltMirror(Image* src, const Rect& dr, const Rect& sr, const Rect& clip,
                               const Color& c, int m, bool fast) {
    MemoryImage::StretchBltMirror(src, dr, sr, clip, c, m, fast);
}
bool DDImage::DrawsToSurface() const { return false; }
bool DDImage::IsScreen3D() const { return false; }

} // namespace Vell
