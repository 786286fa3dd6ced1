#pragma once
// The pointer the game draws itself when the player turns on custom cursors
// ("CustomCursors" in the settings): an arrow in the game's ink with a
// parchment fill, its tip at the image's top-left corner (where the display
// puts the pointer's place).
#include <memory>

#include "framework/graphics/MemoryImage.h"

namespace Vell {

std::unique_ptr<MemoryImage> MakeInkPointer();

} // namespace Vell
