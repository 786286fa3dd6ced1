// The AVX2 row loops on processors that have no AVX2 at all (WebAssembly's,
// for the browser build): Available() says no, so PixelKernels never enters
// them; each entry point exists only for the link and stops the program if it
// is ever reached.
#include "framework/graphics/PixelKernelsAvx2.h"

#if !(defined(__x86_64__) || defined(__i386__))

#include <cstdlib>

namespace Vell::PixelKernels::Avx2 {

bool Available() {
    return false;
}
void FillOpaque(uint32_t*, int, uint32_t) {
    std::abort();
}
void FillRect(uint32_t*, int, int, int, uint32_t) {
    std::abort();
}
void FillBlend(uint32_t*, int, uint32_t) {
    std::abort();
}
void BlendWhite(uint32_t*, const uint32_t*, int) {
    std::abort();
}
void BlendColorized(uint32_t*, const uint32_t*, int, const Rgba&) {
    std::abort();
}
void BlendOpaqueDest(uint32_t*, const uint32_t*, int) {
    std::abort();
}
void BlendStretch(uint32_t*, const uint32_t*, int) {
    std::abort();
}
void AddPlain(uint32_t*, const uint32_t*, int) {
    std::abort();
}
void AddAmounts(uint32_t*, const uint32_t*, int, int, const Rgba&) {
    std::abort();
}
void Amounts(uint32_t*, const uint32_t*, int, int, const Rgba&) {
    std::abort();
}
void VerticalRow(const uint16_t* const*, const int*, int, int, uint32_t*) {
    std::abort();
}
void Add565(uint16_t*, const uint32_t*, int) {
    std::abort();
}
void Rotate888(uint32_t*, int, int32_t, int32_t, int32_t, int32_t, const uint32_t*, int32_t,
               const Rgba*) {
    std::abort();
}

} // namespace Vell::PixelKernels::Avx2

#endif
