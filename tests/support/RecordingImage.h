#pragma once
// An Image that draws nothing and records every call made on it, with its
// arguments, for tests of code that draws through Graphics.
#include <string>
#include <vector>

#include "framework/graphics/Image.h"

namespace Vell::Test {

struct ImageCall {
    std::string op;       // the Image operation's name: "FillRect", "Blt", ...
    Image* src = nullptr; // the blitted image
    Rect rect;            // FillRect/DrawRect/ClearRect area; StretchBlt destination
    Rect srcRect;         // blit source
    Rect clip;            // clip given to BltF, BltRotated, StretchBlt(Mirror), PolyFill
    int x = 0, y = 0;     // Blt/BltMirror position; PolyFill offset
    float fx = 0, fy = 0; // BltF/BltRotated position
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0; // DrawLine ends
    Color color;
    int drawMode = 0;
    double angle = 0;
    float centerX = 0, centerY = 0;
    bool fastStretch = false;
    std::vector<Point> points; // PolyFill
    std::vector<Span> spans;   // FillScanLines

    // A compact text form, e.g. "FillRect 1,2,3,4", "Blt 5,6 src 0,0,4,4",
    // "DrawLine 0,0 9.5,3": enough to compare call lists in tests.
    std::string Describe() const;
};

class RecordingImage : public Image {
  public:
    RecordingImage(int w = 0, int h = 0, int rows = 1, int cols = 1);

    std::vector<ImageCall> calls;

    // Describe() of every call, in order.
    std::vector<std::string> Log() const;
    // Only the calls of one operation.
    std::vector<ImageCall> CallsOf(const std::string& op) const;
    void Clear() { calls.clear(); }

    bool PolyFill(const Point* points, int count, const Rect& clip, const Color& color,
                  int drawMode, int offsetX, int offsetY) override;
    void FillRect(const Rect& rect, const Color& color, int drawMode) override;
    // Recorded as one call; the base class's split into four FillRects is
    // reachable as Image::DrawRect.
    void DrawRect(const Rect& rect, const Color& color, int drawMode) override;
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

  private:
    ImageCall& Add(const char* op, const Color& color, int drawMode);
};

} // namespace Vell::Test
