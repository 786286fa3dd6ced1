// The library versions a crash report names: SDL as loaded, libpng and zlib
// as built against (their headers only; the image code links them).
#include <SDL.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>

#include "framework/platform/CrashSignals.h"

namespace Vell {

std::string DescribePlatformLibraries() {
    SDL_version v;
    SDL_GetVersion(&v);
    char buf[256];
    std::snprintf(buf, sizeof buf, "SDL Ver: %d.%d.%d\r\nlibpng Ver: %s\r\nzlib Ver: %s\r\n",
                  v.major, v.minor, v.patch, PNG_LIBPNG_VER_STRING, ZLIB_VERSION);
    return buf;
}

} // namespace Vell
