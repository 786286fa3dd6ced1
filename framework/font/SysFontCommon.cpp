/*
 * Holds the SysFont members that do not touch FreeType: the classic-name lookup, the process-wide
 * screen dpi, validity and copying. The dpi is atomic, so any thread may set it.
 */
#include "framework/font/SysFontCommon.h"

#include <atomic>
#include <cctype>

#include "framework/font/SysFont.h"

namespace Vell {
namespace {

std::atomic<int> gScreenDpi{96};

} // namespace

ClassicFace ClassicFaceOf(const std::string& faceName) {
    std::string lower;
    for (char c : faceName)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "sansserif" || lower == "tahoma" || lower == "arial") return ClassicFace::Sans;
    if (lower == "courier new") return ClassicFace::Mono;
    return ClassicFace::None;
}

void SysFont::SetScreenDpi(int dpi) {
    // Zero or a negative value falls back to 96.
    gScreenDpi = dpi > 0 ? dpi : 96;
}

int SysFont::GetScreenDpi() {
    return gScreenDpi;
}

bool SysFont::IsValid() const {
    return face != nullptr;
}

Font* SysFont::Duplicate() {
    // Goes through the copy constructor, so the duplicate opens its own face.
    return new SysFont(*this);
}

} // namespace Vell
