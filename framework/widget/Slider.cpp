/*
 * A horizontal slider whose value from 0 to 1 sets the thumb's left edge across the width minus
 * the thumb width. Only a press on the thumb starts a drag. MouseDown records where the thumb was
 * grabbed, MouseDrag turns the pointer position back into a value, and MouseUp ends the drag,
 * while keys move the value in steps. Each change by drag or key is reported to the listener and
 * repaints the whole widget, and the cursor shows the drag kind over the thumb.
 */
#include "framework/widget/Slider.h"

#include <algorithm>
#include <cmath>

#include "framework/app/VellAppBase.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/platform/VirtualKeys.h"
#include "framework/widget/SliderListener.h"
#include "framework/widget/WidgetManager.h"

namespace Vell {

namespace {
constexpr int kCursorArrow = 0;
constexpr int kCursorDrag = 2;
} // namespace

Slider::Slider(Image* track, Image* thumb, int sliderId, SliderListener* sliderListener)
    : listener(sliderListener), id(sliderId), trackImage(track), thumbImage(thumb) {
    focusable = true;
}

int Slider::ThumbWidth() const {
    return thumbImage ? thumbImage->width : 0;
}

// Example: width 200, thumb 20 and value 0.5 give 90; the cast truncates toward zero.
int Slider::ThumbX() const {
    return static_cast<int>((width - ThumbWidth()) * value);
}

// Falls back to the global app when the widget has no manager or its manager has no app.
void Slider::SetCursor(int kind) {
    VellAppBase* app = (manager && manager->app) ? manager->app : gVellApp;
    if (app) app->SetCursorType(kind);
}

void Slider::SetValue(double newValue) {
    value = newValue;
    MarkDirtyFull();
}

void Slider::Draw(Graphics* g) {
    if (trackImage) {
        // The track image holds three equal cells, and the middle cell is repeated between the two
        // end cells.
        int cellWidth = trackImage->width / 3;
        int trackHeight = trackImage->height;
        int trackY = (height - trackHeight) / 2;
        g->DrawImage(trackImage, 0, trackY, Rect(0, 0, cellWidth, trackHeight));
        if (cellWidth > 0) {
            Graphics middle(*g);
            middle.ClipRect(cellWidth, trackY, width - 2 * cellWidth, trackHeight);
            // Enough tiles to reach the right end cell, with the clip trimming the last one: width
            // 105 and cell 10 give 9 tiles at 10 to 90, the last cut off at 95 where the right end
            // begins.
            int tiles = (width - cellWidth - 1) / cellWidth;
            for (int i = 0; i < tiles; ++i)
                middle.DrawImage(trackImage, cellWidth * (i + 1), trackY,
                                 Rect(cellWidth, 0, cellWidth, trackHeight));
        }
        g->DrawImage(trackImage, width - cellWidth, trackY,
                     Rect(2 * cellWidth, 0, cellWidth, trackHeight));
    }
    if (thumbImage) g->DrawImage(thumbImage, ThumbX(), (height - thumbImage->height) / 2);
    if (hasFocus && focusable) DrawFocusMark(g);
}

void Slider::KeyDown(int keyCode) {
    double wanted = value;
    switch (keyCode) {
    case VK_LEFT:
        wanted = value - keyStep;
        break;
    case VK_RIGHT:
        wanted = value + keyStep;
        break;
    case VK_HOME:
        wanted = 0;
        break;
    case VK_END:
        wanted = 1;
        break;
    default:
        Widget::KeyDown(keyCode);
        return;
    }
    // Steps land on multiples of the step, so ten presses go from end to end.
    if (keyStep > 0) wanted = std::round(wanted / keyStep) * keyStep;
    // Rounded first, then clamped: from 0.33, Right gives 0.43, which rounds to 0.4, and Left
    // gives 0.23, which rounds to 0.2.
    wanted = std::clamp(wanted, 0.0, 1.0);
    // A key that leaves the value where it is, or that reaches a disabled slider, changes and
    // reports nothing, but it is still not passed on.
    if (wanted == value || disabled) return;
    value = wanted;
    if (listener) listener->SliderValueChanged(id, value);
    MarkDirtyFull();
}

void Slider::MouseMove(int localX, int /*localY*/) {
    int thumbX = ThumbX();
    SetCursor(localX >= thumbX && localX < thumbX + ThumbWidth() ? kCursorDrag : kCursorArrow);
}

void Slider::MouseDown(int localX, int /*localY*/, int /*clickCode*/) {
    int thumbX = ThumbX();
    // A press off the thumb is ignored, so clicking the track does not make the thumb jump.
    if (localX < thumbX || localX >= thumbX + ThumbWidth()) return;
    SetCursor(kCursorDrag);
    dragging = true;
    // Keeps the same pixel of the thumb under the pointer for the whole drag.
    grabOffset = localX - thumbX;
}

void Slider::MouseDrag(int localX, int /*localY*/) {
    if (!dragging) return;
    int travel = width - ThumbWidth();
    // A thumb as wide as the track has nowhere to go.
    if (travel <= 0) return;
    // The grab offset turns the pointer back into the thumb's left edge: width 200, thumb 20 and
    // offset 5 put localX 95 at 90 / 180 = 0.5.
    double newValue = std::clamp(static_cast<double>(localX - grabOffset) / travel, 0.0, 1.0);
    if (newValue == value) return;
    value = newValue;
    if (listener) listener->SliderValueChanged(id, value);
    MarkDirtyFull();
}

void Slider::MouseUp(int /*localX*/, int /*localY*/) {
    dragging = false;
    SetCursor(kCursorArrow);
    // Reports the value once more at the end of any press on the slider, drag or not, so the
    // listener sees where it settled.
    if (listener) listener->SliderValueChanged(id, value);
}

void Slider::MouseLeave() {
    // During a drag the drag cursor stays, since the pointer may leave the slider and keep
    // dragging.
    if (!dragging) SetCursor(kCursorArrow);
}

} // namespace Vell
