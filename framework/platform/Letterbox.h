#pragma once
// Where the logical screen lands inside a window of another size: scaled as
// large as fits with its aspect kept, centred, black bars around it.
#include "framework/graphics/Rect.h"

namespace Vell {

// Destination rectangle in window (or renderer output) pixels.
Rect ComputeLetterbox(int windowWidth, int windowHeight, int logicalWidth, int logicalHeight);

// As ComputeLetterbox, but at the largest whole-number scale when the screen
// fits at least once: every logical pixel becomes an equal square block.
Rect ComputeIntegerLetterbox(int windowWidth, int windowHeight, int logicalWidth,
                             int logicalHeight);

// A window position mapped back to logical screen coordinates (may fall
// outside 0..logical size when the pointer is over a bar).
Point WindowToLogical(const Rect& letterbox, int logicalWidth, int logicalHeight, int x, int y);

} // namespace Vell
