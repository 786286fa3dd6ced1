#pragma once
// The music library linked into the browser module (LinkedMusicLibrary.cpp).

namespace Vell {

// Names both music libraries to the browser platform, so the music players
// open them by file name as on a desktop. Call before the application starts.
void LinkMusicLibraries();

} // namespace Vell
