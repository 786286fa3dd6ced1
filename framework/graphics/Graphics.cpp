/*
 * Wraps a destination Image with a translation, a clip rectangle, a colour, a font and a draw
 * mode, and turns each drawing call into one translated, clipped call on that image. Integer calls
 * add the float translation and truncate it. Rectangle fills and plain blits are clipped here,
 * while stretched, float and rotated blits pass clipRect on for the image to clip. Image blits
 * take ImageColor, so colorizing is decided here. Text goes through the Font: WriteString splits
 * text at caret colour codes into runs and sums their widths, WriteWordWrapped breaks lines and
 * draws each through WriteString, and GetWordWrappedHeight runs the same layout on an imageless
 * Graphics so that it only measures.
 */
#include "framework/graphics/Graphics.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "framework/font/Font.h"

namespace Vell {

namespace {

// The destination of every Graphics made without an image. It is 0 by 0 and
// its operations draw nothing, so text laid out through it is only measured.
Image& EmptyImage() {
    static Image empty;
    return empty;
}

// Maps one hex digit of either case to 0..15; any other character reads as 0, so a malformed
// colour code still yields some colour.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

// Colour codes are a caret, six hex digits (rrggbb) and a closing caret.
constexpr int kColorCodeLength = 8;

// Tiles of `step` pixels start at local coordinate `start`, `count` of them.
// Only those that can touch the clip span [clipStart, clipEnd) (local
// coordinates, give or take the pixel lost to truncation) are worth drawing;
// a huge box with a one-pixel middle piece must not cost a call per tile.
std::pair<int, int> VisibleTiles(int start, int step, int count, double clipStart, double clipEnd) {
    // The range is widened by one tile on each side to cover truncation. Example: start 10, step
    // 4, count 100, clip [30, 40): first = floor(20 / 4) - 1 = 4, last = ceil(30 / 4) + 1 = 9, so
    // tiles 4..8 are drawn, covering x 26..46.
    if (count <= 0 || step <= 0) return {0, 0};
    double first = std::floor((clipStart - start) / step) - 1;
    double last = std::ceil((clipEnd - start) / step) + 1;
    int from = static_cast<int>(std::clamp(first, 0.0, static_cast<double>(count)));
    int to = static_cast<int>(std::clamp(last, 0.0, static_cast<double>(count)));
    // Taking the max keeps the range empty rather than reversed when the clip lies wholly outside
    // the tiles.
    return {from, std::max(from, to)};
}

int CeilDiv(int total, int step) {
    // Counts whole and partial tiles, for example total 10 and step 4 give 3; zero or negative
    // totals give 0. DrawImageBox always passes a step of at least 1.
    return total <= 0 ? 0 : (total + step - 1) / step;
}

} // namespace

// The initial clip is the whole destination, so an imageless Graphics has a 0 by 0 clip.
Graphics::Graphics(Image* dest) : destImage(dest ? dest : &EmptyImage()) {
    clipRect = Rect(0, 0, destImage->width, destImage->height);
}

void Graphics::Translate(int dx, int dy) {
    // Translation builds up in floats; integer drawing truncates transX + x toward zero only at
    // draw time, so fractional offsets from TranslateF still add up exactly.
    transX += static_cast<float>(dx);
    transY += static_cast<float>(dy);
}

void Graphics::TranslateF(float dx, float dy) {
    transX += dx;
    transY += dy;
}

void Graphics::ClipRect(int x, int y, int w, int h) {
    // Only ever narrows: the new rectangle, moved by the translation, is intersected with the
    // current clip. SetClipRect below can widen it.
    clipRect = clipRect.Intersection(
        Rect(static_cast<int>(transX + x), static_cast<int>(transY + y), w, h));
}

void Graphics::SetClipRect(const Rect& r) {
    clipRect =
        Rect(static_cast<int>(transX + r.x), static_cast<int>(transY + r.y), r.width, r.height);
}

void Graphics::FillRect(int x, int y, int w, int h) {
    // A fully transparent colour skips the image call entirely.
    if (color.alpha == 0) return;
    Rect r(static_cast<int>(transX + x), static_cast<int>(transY + y), w, h);
    destImage->FillRect(r.Intersection(clipRect), color, drawMode);
}

void Graphics::DrawRect(int x, int y, int w, int h) {
    if (color.alpha == 0) return;
    int dx = static_cast<int>(transX + x);
    int dy = static_cast<int>(transY + y);
    // The outline covers (w + 1) by (h + 1) pixels.
    Rect outline(dx, dy, w + 1, h + 1);
    // When the whole outline is inside the clip, the image draws it in one call. Otherwise it is
    // built from four clipped fills that meet without overlap, which matters in additive mode.
    // Example: w 4, h 3 gives rows of 5 pixels at y and y + 3 and columns 2 tall at y + 1..y + 2.
    if (outline.Intersection(clipRect) == outline) {
        destImage->DrawRect(Rect(dx, dy, w, h), color, drawMode);
        return;
    }
    // These take untranslated coordinates because FillRect adds the translation itself.
    FillRect(x, y, w + 1, 1);
    FillRect(x, y + h, w + 1, 1);
    FillRect(x, y + 1, 1, h - 1);
    FillRect(x + w, y + 1, 1, h - 1);
}

void Graphics::ClearRect(int x, int y, int w, int h) {
    Rect r(static_cast<int>(transX + x), static_cast<int>(transY + y), w, h);
    destImage->ClearRect(r.Intersection(clipRect));
}

void Graphics::DrawLine(int x1, int y1, int x2, int y2) {
    // No alpha test here: whether a transparent line draws is the image's call.
    double sx = static_cast<double>(transX) + x1;
    double sy = static_cast<double>(transY) + y1;
    double ex = static_cast<double>(transX) + x2;
    double ey = static_cast<double>(transY) + y2;

    // Horizontal clipping first: the endpoints are ordered by x, then each end past the clip is
    // moved onto the edge and y is interpolated. Example: clip x from 0, line (-10, 0) to (10,
    // 20): sy becomes 0 + 10 * 20 / 20 = 10 and sx becomes 0.
    if (sx > ex) {
        std::swap(sx, ex);
        std::swap(sy, ey);
    }
    double left = clipRect.x;
    double right = static_cast<double>(clipRect.x) + clipRect.width;
    if (sx < left) {
        // Both ends left of the clip: nothing to draw. When only sx is outside, ex > sx, so the
        // division below cannot be by zero.
        if (ex < left) return;
        sy += (left - sx) * (ey - sy) / (ex - sx);
        sx = left;
    }
    // The right edge is exclusive, so an end at or past it is pulled back to the last column
    // inside, right - 1.
    if (ex >= right) {
        if (sx >= right) return;
        ey = sy + (right - 1 - sx) * (ey - sy) / (ex - sx);
        ex = right - 1;
    }

    // The same clipping again in y, after reordering the endpoints by y so that sy <= ey.
    if (sy > ey) {
        std::swap(sx, ex);
        std::swap(sy, ey);
    }
    double top = clipRect.y;
    double bottom = static_cast<double>(clipRect.y) + clipRect.height;
    if (sy < top) {
        if (ey < top) return;
        sx += (top - sy) * (ex - sx) / (ey - sy);
        sy = top;
    }
    if (ey >= bottom) {
        if (sy >= bottom) return;
        ex = sx + (bottom - 1 - sy) * (ex - sx) / (ey - sy);
        ey = bottom - 1;
    }
    // The clipped endpoints can be fractional; they go to the image as doubles.
    destImage->DrawLine(sx, sy, ex, ey, color, drawMode);
}

void Graphics::DrawImage(Image* img, int x, int y) {
    if (!img) return;
    DrawImage(img, x, y, Rect(0, 0, img->width, img->height));
}

void Graphics::DrawImage(Image* img, int x, int y, const Rect& src) {
    if (!img) return;
    // A source reaching outside the image draws nothing at all, on any side:
    // a negative corner would otherwise read pixels before the image.
    if (src.x < 0 || src.y < 0 || src.x + src.width > img->width ||
        src.y + src.height > img->height)
        return;
    // The destination takes the size of the source; only its corner is translated.
    Rect dest(static_cast<int>(transX + x), static_cast<int>(transY + y), src.width, src.height);
    Rect clipped = dest.Intersection(clipRect);
    if (clipped.width < 1 || clipped.height < 1) return;
    // The source corner moves by as much as clipping moved the destination corner. Example: dest.x
    // -5 with clip x 0 gives clipped.x 0 and a source x 5 further right.
    Rect from(src.x + clipped.x - dest.x, src.y + clipped.y - dest.y, clipped.width,
              clipped.height);
    // Blt gets a rectangle that is already clipped, so it is given no clip.
    destImage->Blt(img, clipped.x, clipped.y, from, ImageColor(), drawMode);
}

void Graphics::DrawImage(Image* img, const Rect& dest, const Rect& src) {
    if (!img) return;
    Rect to(static_cast<int>(transX + dest.x), static_cast<int>(transY + dest.y), dest.width,
            dest.height);
    // The source rectangle is not range-checked here; StretchBlt gets the clip and does its own
    // clipping and scaling.
    destImage->StretchBlt(img, to, src, clipRect, ImageColor(), drawMode, fastStretch);
}

void Graphics::DrawImageF(Image* img, float x, float y) {
    if (!img) return;
    DrawImageF(img, x, y, Rect(0, 0, img->width, img->height));
}

void Graphics::DrawImageF(Image* img, float x, float y, const Rect& src) {
    if (!img) return;
    // The float position goes to the image untruncated, so sub-pixel placement is decided there.
    destImage->BltF(img, transX + x, transY + y, src, clipRect, ImageColor(), drawMode);
}

void Graphics::DrawImageRotated(Image* img, int x, int y, double angle, const Rect* src) {
    if (!img) return;
    Rect from = src ? *src : Rect(0, 0, img->width, img->height);
    // Rotates about the middle of the source rectangle: the centre passed on is half its width and
    // half its height.
    DrawImageRotatedF(img, static_cast<float>(x), static_cast<float>(y), angle, from.width / 2.0f,
                      from.height / 2.0f, &from);
}

void Graphics::DrawImageRotatedF(Image* img, float x, float y, double angle, float centerX,
                                 float centerY, const Rect* src) {
    if (!img) return;
    Rect from = src ? *src : Rect(0, 0, img->width, img->height);
    destImage->BltRotated(img, transX + x, transY + y, from, clipRect, ImageColor(), drawMode,
                          angle, centerX, centerY);
}

void Graphics::DrawImageCel(Image* img, int x, int y, int col, int row) {
    // A cel outside the grid draws nothing.
    if (!img || col < 0 || row < 0 || row >= img->numRows || col >= img->numCols) return;
    DrawImage(img, x, y, img->GetCelRect(col, row));
}

void Graphics::DrawImageCel(Image* img, int x, int y, int cel) {
    if (!img) return;
    // A single index counts along the columns of a one-row image and down the rows otherwise.
    // Example: a 5 by 1 strip with cel 3 draws column 3, row 0; a grid with 4 rows and cel 2 draws
    // column 0, row 2.
    if (img->numRows < 2)
        DrawImageCel(img, x, y, cel, 0);
    else
        DrawImageCel(img, x, y, 0, cel);
}

void Graphics::DrawImageCel(Image* img, const Rect& dest, int col, int row) {
    if (!img || col < 0 || row < 0 || row >= img->numRows || col >= img->numCols) return;
    // The cel is stretched into dest.
    DrawImage(img, dest, img->GetCelRect(col, row));
}

void Graphics::DrawImageCel(Image* img, const Rect& dest, int cel) {
    if (!img) return;
    if (img->numRows < 2)
        DrawImageCel(img, dest, cel, 0);
    else
        DrawImageCel(img, dest, 0, cel);
}

void Graphics::DrawImageBox(const Rect& dest, Image* img) {
    if (!img) return;
    DrawImageBox(Rect(0, 0, img->width, img->height), dest, img);
}

void Graphics::DrawImageBox(const Rect& src, const Rect& dest, Image* img) {
    // An empty source has no middle piece to tile.
    if (!img || src.width <= 0 || src.height <= 0) return;
    // Nine-slice: corners take a third of the source each way and the middle takes the rest.
    // Example: a source 10 wide gives cw 3 and mw 4. Corners are drawn at natural size, while the
    // edges and centre are tiled at natural size, never stretched.
    const int cw = src.width / 3;
    const int ch = src.height / 3;
    const int mw = src.width - 2 * cw;
    const int mh = src.height - 2 * ch;
    // These put the right and bottom corners flush with the far edges of dest.
    const int right = dest.x + dest.width - cw;
    const int bottom = dest.y + dest.height - ch;

    DrawImage(img, dest.x, dest.y, Rect(src.x, src.y, cw, ch));
    DrawImage(img, right, dest.y, Rect(src.x + cw + mw, src.y, cw, ch));
    DrawImage(img, dest.x, bottom, Rect(src.x, src.y + ch + mh, cw, ch));
    DrawImage(img, right, bottom, Rect(src.x + cw + mw, src.y + ch + mh, cw, ch));

    // Tile loops only visit the pieces that can reach the (clipped) copy.
    auto localClip = [](const Graphics& g, double& x0, double& x1, double& y0, double& y1) {
        // Turns a copy's device-space clip back into the local coordinates DrawImage takes by
        // subtracting the translation; doubles keep fractional translations.
        x0 = g.clipRect.x - static_cast<double>(g.transX);
        x1 = x0 + g.clipRect.width;
        y0 = g.clipRect.y - static_cast<double>(g.transY);
        y1 = y0 + g.clipRect.height;
    };
    double cx0, cx1, cy0, cy1;

    // Tiles needed to cover the middle of dest. Example: dest 31 wide with cw 3 and mw 4 leaves
    // 25, so 7 tiles; the band clip cuts the last one short.
    const int cols = CeilDiv(dest.width - 2 * cw, mw);
    const int rows = CeilDiv(dest.height - 2 * ch, mh);

    // Each band draws through its own copy, so its narrowed clip never leaks back into *this or
    // into the other bands.
    Graphics edges(*this);
    edges.ClipRect(dest.x + cw, dest.y, dest.width - 2 * cw, dest.height);
    localClip(edges, cx0, cx1, cy0, cy1);
    // Only columns that can reach the band's clip are drawn.
    auto [c0, c1] = VisibleTiles(dest.x + cw, mw, cols, cx0, cx1);
    for (int i = c0; i < c1; ++i) {
        int tx = dest.x + cw + i * mw;
        edges.DrawImage(img, tx, dest.y, Rect(src.x + cw, src.y, mw, ch));
        edges.DrawImage(img, tx, bottom, Rect(src.x + cw, src.y + ch + mh, mw, ch));
    }

    Graphics sides(*this);
    sides.ClipRect(dest.x, dest.y + ch, dest.width, dest.height - 2 * ch);
    localClip(sides, cx0, cx1, cy0, cy1);
    auto [r0, r1] = VisibleTiles(dest.y + ch, mh, rows, cy0, cy1);
    for (int i = r0; i < r1; ++i) {
        int ty = dest.y + ch + i * mh;
        sides.DrawImage(img, dest.x, ty, Rect(src.x, src.y + ch, cw, mh));
        sides.DrawImage(img, right, ty, Rect(src.x + cw + mw, src.y + ch, cw, mh));
    }

    Graphics centre(*this);
    centre.ClipRect(dest.x + cw, dest.y + ch, dest.width - 2 * cw, dest.height - 2 * ch);
    localClip(centre, cx0, cx1, cy0, cy1);
    // The centre is tiled on both axes, limited to the visible columns and rows.
    auto [mc0, mc1] = VisibleTiles(dest.x + cw, mw, cols, cx0, cx1);
    auto [mr0, mr1] = VisibleTiles(dest.y + ch, mh, rows, cy0, cy1);
    for (int i = mc0; i < mc1; ++i)
        for (int j = mr0; j < mr1; ++j)
            centre.DrawImage(img, dest.x + cw + i * mw, dest.y + ch + j * mh,
                             Rect(src.x + cw, src.y + ch, mw, mh));
}

void Graphics::DrawString(const std::string& text, int x, int y) {
    // Without a font nothing is drawn; the font gets the clip and does its own clipping.
    if (font) font->DrawString(this, x, y, text, color, clipRect);
}

int Graphics::WriteString(const std::string& text, int x, int y, int width, int justification,
                          bool draw, int offset, int length) {
    // Returns the pixel width of the chosen range with colour codes left out; without a font it
    // returns 0.
    if (!font) return 0;
    const int size = static_cast<int>(text.size());
    const int begin = std::clamp(offset, 0, size);
    // Example: text of 10 characters, offset 4 and length 20 gives the range 4..10; a negative
    // length also runs to the end.
    const int end = (length < 0 || length > size - begin) ? size : begin + length;

    // 0 centres and 1 right-aligns within width by first measuring with draw off and justification
    // -1, which cannot recurse again. Example: width 100 and measured 40 give x + 30 or x + 60.
    // Measuring alone ignores justification.
    if (draw && (justification == 0 || justification == 1)) {
        int measured = WriteString(text, x, y, width, -1, false, offset, length);
        x += justification == 0 ? (width - measured) / 2 : width - measured;
    }

    int written = 0;
    std::string run;
    for (int i = begin; i < end;) {
        char c = text[i];
        // Ordinary characters, and every character when colour codes are off, join the current
        // run.
        if (!colorCodes || c != '^') {
            run += c;
            ++i;
            continue;
        }
        // A caret too close to the end of the text ends it, even a doubled
        // one. The whole text counts here, not just the range, so that a line
        // cut out of a wrapped text reads its carets as the whole text would.
        if (size - i < kColorCodeLength) break;
        // A doubled caret writes one literal caret.
        if (text[i + 1] == '^') {
            run += '^';
            i += 2;
            continue;
        }
        // The run so far is drawn in the old colour before the colour changes. The colour changes
        // only when drawing, and it stays changed after return; alpha is left as it was.
        if (draw) DrawString(run, x + written, y);
        if (draw) {
            // Each channel is two hex digits; for example "^ff8000^" gives 255, 128, 0.
            color.red = HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]);
            color.green = HexDigit(text[i + 3]) * 16 + HexDigit(text[i + 4]);
            color.blue = HexDigit(text[i + 5]) * 16 + HexDigit(text[i + 6]);
        }
        // Widths are summed whether or not anything is drawn, so the measuring pass matches the
        // drawing pass.
        written += font->StringWidth(run);
        run.clear();
        // Skips the caret, six digits and the closing character; the closing character is not
        // checked.
        i += kColorCodeLength;
    }
    if (draw) DrawString(run, x + written, y);
    written += font->StringWidth(run);
    return written;
}

int Graphics::WriteWordWrapped(const Rect& rect, const std::string& text, int lineSpacing,
                               int justification, int* maxWidth) {
    if (!font) {
        if (maxWidth) *maxWidth = 0;
        return 0;
    }
    // Colour codes change the colour while lines are drawn, so it is saved here and restored
    // before returning.
    const Color saved = color;
    if (lineSpacing == -1) lineSpacing = font->GetLineSpacing();
    // y0 is the baseline of the current line, relative to rect.y.
    int y0 = font->GetAscent() - font->GetAscentPadding();
    const int size = static_cast<int>(text.size());

    int widest = 0;
    int lineStart = 0;
    // Last space or newline on the current line, or -1 if none; lineWidth is the kerned width so
    // far and prev is the last character, kept for kerning.
    int breakPoint = -1;
    bool breakIsNewline = false;
    bool lineHasChars = false;
    int lineWidth = 0;
    char prev = 0;

    // Draws [from, to) through WriteString at the current baseline, moves the baseline down one
    // line and resets the per-line state.
    auto writeLine = [&](int from, int to) {
        int w = WriteString(text, rect.x, rect.y + y0, rect.width, justification, true, from,
                            to - from);
        widest = std::max(widest, w);
        y0 += lineSpacing;
        breakPoint = -1;
        breakIsNewline = false;
        lineHasChars = false;
        lineWidth = 0;
        prev = 0;
    };

    for (int i = 0; i < size;) {
        const int tokenStart = i;
        char c = text[i];
        bool forceBreak = false;
        if (colorCodes && c == '^') {
            if (i + 1 < size && text[i + 1] == '^') {
                // A doubled caret is measured as one kerned caret.
                lineWidth += font->CharWidthKern('^', prev);
                prev = '^';
                i += 2;
            } else {
                // A colour code takes no room; skip it whole.
                i = std::min(size, i + kColorCodeLength);
                continue;
            }
        } else {
            if (c == ' ') {
                breakPoint = i;
                breakIsNewline = false;
            } else if (c == '\n') {
                breakPoint = i;
                breakIsNewline = true;
                forceBreak = true;
            }
            // A newline takes no width but still ends the line.
            if (c != '\n') lineWidth += font->CharWidthKern(c, prev);
            prev = c;
            ++i;
        }

        // Still fits and no newline: keep going.
        if (!forceBreak && lineWidth <= rect.width) {
            lineHasChars = true;
            continue;
        }
        // A space at the very start of a line is no place to break: it would
        // leave an empty line behind.
        if (breakPoint > lineStart || (breakPoint >= 0 && breakIsNewline)) {
            bool wasNewline = breakIsNewline;
            int next = breakPoint + 1;
            writeLine(lineStart, breakPoint);
            if (!wasNewline)
                while (next < size && text[next] == ' ')
                    ++next;
            i = next;
        } else if (!lineHasChars) {
            // No place to break and nothing before it: the character stays,
            // so that no line is left empty; the next one breaks.
            lineHasChars = true;
            continue;
        } else {
            // No place to break: the line ends just before the character that overflowed, and that
            // character, or the whole doubled caret, starts the next line.
            writeLine(lineStart, tokenStart);
            i = tokenStart;
        }
        lineStart = i;
    }
    // The last line is always written, so even empty text counts as one line.
    writeLine(lineStart, size);

    color = saved;
    if (maxWidth) *maxWidth = widest;
    // y0 is one spacing past the last baseline. Example: ascent 12, padding 2, spacing 16, three
    // lines, descent 4: y0 ends at 10 + 48 = 58, and 58 - 16 + 4 = 46.
    return font->GetDescent() + y0 - lineSpacing;
}

int Graphics::GetWordWrappedHeight(int width, const std::string& text, int lineSpacing,
                                   int* maxWidth) {
    // The scratch Graphics has no image, so WriteWordWrapped only measures; the same font and
    // colour-code setting give the same breaks, and justification -1 skips the measuring pass.
    Graphics scratch;
    scratch.font = font;
    scratch.colorCodes = colorCodes;
    return scratch.WriteWordWrapped(Rect(0, 0, width, 0), text, lineSpacing, -1, maxWidth);
}

} // namespace Vell
