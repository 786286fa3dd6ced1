/*
 * Records Image operations as ImageCall entries instead of drawing. Each override gets an entry
 * from Add, which appends it with the operation's name, colour and draw mode and returns a
 * reference to it. The override then fills only the fields its operation uses. Log and CallsOf
 * read the list back in call order, as text through Describe or filtered by name.
 */
#include "support/RecordingImage.h"

#include <sstream>

namespace Vell::Test {

namespace {

// Formats a rect as x,y,width,height; a rect at 1,2 of size 3 by 4 gives "1,2,3,4".
std::string R(const Rect& r) {
    std::ostringstream s;
    s << r.x << ',' << r.y << ',' << r.width << ',' << r.height;
    return s.str();
}

} // namespace

std::string ImageCall::Describe() const {
    std::ostringstream s;
    // The name always comes first, and which fields follow depends on it, so fields an operation
    // leaves unset never reach its line.
    s << op;
    if (op == "FillRect" || op == "DrawRect" || op == "ClearRect") {
        s << ' ' << R(rect);
    } else if (op == "DrawLine") {
        s << ' ' << x1 << ',' << y1 << ' ' << x2 << ',' << y2;
    } else if (op == "Blt" || op == "BltMirror") {
        s << ' ' << x << ',' << y << " src " << R(srcRect);
    } else if (op == "BltF" || op == "BltRotated") {
        s << ' ' << fx << ',' << fy << " src " << R(srcRect) << " clip " << R(clip);
        // BltRotated uses the BltF layout and then appends its angle and centre.
        if (op == "BltRotated") s << " angle " << angle << " centre " << centerX << ',' << centerY;
    } else if (op == "StretchBlt" || op == "StretchBltMirror") {
        s << ' ' << R(rect) << " src " << R(srcRect) << " clip " << R(clip);
    } else if (op == "PolyFill") {
        // Only the number of points is written, so two PolyFills with equal counts describe alike;
        // compare the points vector for coordinates.
        s << ' ' << points.size() << " points";
    } else if (op == "FillScanLines") {
        // Each span is written as y:x+width; a span on row 3 starting at 10 and 4 wide adds "
        // 3:10+4".
        for (const Span& sp : spans)
            s << ' ' << sp.y << ':' << sp.x << '+' << sp.width;
    }
    return s.str();
}

// Only sets the inherited size and grid fields from the arguments.
RecordingImage::RecordingImage(int w, int h, int rows, int cols) {
    width = w;
    height = h;
    numRows = rows;
    numCols = cols;
}

std::vector<std::string> RecordingImage::Log() const {
    std::vector<std::string> out;
    for (const ImageCall& c : calls)
        out.push_back(c.Describe());
    return out;
}

std::vector<ImageCall> RecordingImage::CallsOf(const std::string& op) const {
    std::vector<ImageCall> out;
    for (const ImageCall& c : calls)
        if (c.op == op) out.push_back(c);
    return out;
}

bool RecordingImage::PolyFill(const Point* points, int count, const Rect& clip, const Color& color,
                              int drawMode, int offsetX, int offsetY) {
    ImageCall& c = Add("PolyFill", color, drawMode);
    c.clip = clip;
    c.x = offsetX;
    c.y = offsetY;
    // A null pointer or a count of zero or less leaves points empty, while the clip and offset are
    // still recorded.
    if (points && count > 0) c.points.assign(points, points + count);
    // Always reports success to the caller.
    return true;
}

void RecordingImage::FillRect(const Rect& rect, const Color& color, int drawMode) {
    Add("FillRect", color, drawMode).rect = rect;
}

void RecordingImage::DrawRect(const Rect& rect, const Color& color, int drawMode) {
    Add("DrawRect", color, drawMode).rect = rect;
}

void RecordingImage::ClearRect(const Rect& rect) {
    // ClearRect is given no colour or mode, so it records a default Color and mode 0.
    Add("ClearRect", Color(), 0).rect = rect;
}

void RecordingImage::DrawLine(double startX, double startY, double endX, double endY,
                              const Color& color, int drawMode) {
    ImageCall& c = Add("DrawLine", color, drawMode);
    c.x1 = startX;
    c.y1 = startY;
    c.x2 = endX;
    c.y2 = endY;
}

void RecordingImage::FillScanLines(const Span* spans, int count, const Color& color, int drawMode) {
    ImageCall& c = Add("FillScanLines", color, drawMode);
    // Same guard as PolyFill: spans stays empty for a null pointer or a non-positive count.
    if (spans && count > 0) c.spans.assign(spans, spans + count);
}

void RecordingImage::Blt(Image* src, int x, int y, const Rect& srcRect, const Color& color,
                         int drawMode) {
    ImageCall& c = Add("Blt", color, drawMode);
    c.src = src;
    c.x = x;
    c.y = y;
    c.srcRect = srcRect;
}

void RecordingImage::BltF(Image* src, float x, float y, const Rect& srcRect, const Rect& clip,
                          const Color& color, int drawMode) {
    ImageCall& c = Add("BltF", color, drawMode);
    c.src = src;
    c.fx = x;
    c.fy = y;
    c.srcRect = srcRect;
    c.clip = clip;
}

void RecordingImage::BltRotated(Image* src, float x, float y, const Rect& srcRect, const Rect& clip,
                                const Color& color, int drawMode, double angle, float centerX,
                                float centerY) {
    ImageCall& c = Add("BltRotated", color, drawMode);
    c.src = src;
    c.fx = x;
    c.fy = y;
    c.srcRect = srcRect;
    c.clip = clip;
    c.angle = angle;
    c.centerX = centerX;
    c.centerY = centerY;
}

void RecordingImage::StretchBlt(Image* src, const Rect& destRect, const Rect& srcRect,
                                const Rect& clip, const Color& color, int drawMode,
                                bool fastStretch) {
    ImageCall& c = Add("StretchBlt", color, drawMode);
    c.src = src;
    c.rect = destRect;
    c.srcRect = srcRect;
    c.clip = clip;
    c.fastStretch = fastStretch;
}

void RecordingImage::BltMirror(Image* src, int x, int y, const Rect& srcRect, const Color& color,
                               int drawMode) {
    ImageCall& c = Add("BltMirror", color, drawMode);
    c.src = src;
    c.x = x;
    c.y = y;
    c.srcRect = srcRect;
}

void RecordingImage::StretchBltMirror(Image* src, const Rect& destRect, const Rect& srcRect,
                                      const Rect& clip, const Color& color, int drawMode,
                                      bool fastStretch) {
    ImageCall& c = Add("StretchBltMirror", color, drawMode);
    c.src = src;
    c.rect = destRect;
    c.srcRect = srcRect;
    c.clip = clip;
    c.fastStretch = fastStretch;
}

ImageCall& RecordingImage::Add(const char* op, const Color& color, int drawMode) {
    // emplace_back returns a reference to the new entry. It stays valid only until the next
    // append, which may reallocate calls, so each caller fills it before anything else is
    // recorded.
    ImageCall& c = calls.emplace_back();
    c.op = op;
    c.color = color;
    c.drawMode = drawMode;
    return c;
}

} // namespace Vell::Test
