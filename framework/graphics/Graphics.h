#pragma once
// The drawing context: destination image, translation, clip, colour, font and
// modes. Cheap to copy; every call becomes one clipped, translated call on the
// destination image.
#include <string>

#include "framework/graphics/Color.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/Rect.h"

namespace Vell {

class Font;

class Graphics {
public:
    Image* destImage;
    float transX = 0.0f;
    float transY = 0.0f;
    Rect clipRect;
    Color color{0, 0, 0, 255};
    Font* font = nullptr;
    int drawMode = DRAWMODE_NORMAL;
    bool colorizeImages = false;
    bool fastStretch = false;
    bool colorCodes = true; // WriteString interprets caret colour codes

    // Without an image the destination is a shared 0 by 0 image that draws
    // nothing, which is how text is measured.
    explicit Graphics(Image* dest = nullptr);
    Graphics(const Graphics&) = default;
    Graphics& operator=(const Graphics&) = default;

    Graphics* Create() const { return new Graphics(*this); }

    void SetFont(Font* f) { font = f; }
    Font* GetFont() const { return font; }
    void SetColor(const Color& c) { color = c; }
    Color& GetColor() { return color; }
    void SetDrawMode(int mode) { drawMode = mode; }
    int GetDrawMode() const { return drawMode; }
    void SetColorizeImages(bool on) { colorizeImages = on; }
    bool GetColorizeImages() const { return colorizeImages; }
    void SetFastStretch(bool on) { fastStretch = on; }
    bool GetFastStretch() const { return fastStretch; }
    void SetColorCodes(bool on) { colorCodes = on; }
    bool GetColorCodes() const { return colorCodes; }

    void Translate(int dx, int dy);
    void TranslateF(float dx, float dy);
    void ClipRect(int x, int y, int w, int h);
    void ClipRect(const Rect& r) { ClipRect(r.x, r.y, r.width, r.height); }
    void SetClipRect(const Rect& r); // replaces the clip (not shrinking); translated like ClipRect

    void FillRect(int x, int y, int w, int h);
    void FillRect(const Rect& r) { FillRect(r.x, r.y, r.width, r.height); }
    void DrawRect(int x, int y, int w, int h);
    void DrawRect(const Rect& r) { DrawRect(r.x, r.y, r.width, r.height); }
    void ClearRect(int x, int y, int w, int h);
    void ClearRect(const Rect& r) { ClearRect(r.x, r.y, r.width, r.height); }
    void DrawLine(int x1, int y1, int x2, int y2);

    void DrawImage(Image* img, int x, int y);
    void DrawImage(Image* img, int x, int y, const Rect& src);
    void DrawImage(Image* img, const Rect& dest, const Rect& src);
    void DrawImageF(Image* img, float x, float y);
    void DrawImageF(Image* img, float x, float y, const Rect& src);
    void DrawImageRotated(Image* img, int x, int y, double angle, const Rect* src = nullptr);
    void DrawImageRotatedF(Image* img, float x, float y, double angle, float centerX, float centerY,
                           const Rect* src = nullptr);
    void DrawImageCel(Image* img, int x, int y, int col, int row);
    void DrawImageCel(Image* img, int x, int y, int cel);
    void DrawImageCel(Image* img, const Rect& dest, int col, int row);
    void DrawImageCel(Image* img, const Rect& dest, int cel);
    void DrawImageBox(const Rect& dest, Image* img);
    void DrawImageBox(const Rect& src, const Rect& dest, Image* img);

    void DrawString(const std::string& text, int x, int y);
    int WriteString(const std::string& text, int x, int y, int width = -1, int justification = -1,
                    bool draw = true, int offset = 0, int length = -1);
    int WriteWordWrapped(const Rect& rect, const std::string& text, int lineSpacing = -1,
                         int justification = -1, int* maxWidth = nullptr);
    int GetWordWrappedHeight(int width, const std::string& text, int lineSpacing = -1,
                             int* maxWidth = nullptr);

    // The colour handed to image blits: the current colour when colorizing, else White.
    Color ImageColor() const { return colorizeImages ? color : Color::White; }
};

} // namespace Vell
