// The AVX2 row loops on processors that have no AVX2 at all (WebAssembly's,
// for the browser build): stand-ins that are never reached.
#include "framework/graphics/PixelKernelsAvx2.h"

#if !(defined(__x86_64__) || defined(__i386__))

#include <cstdlib>

namespace Vell::PixelKernels::Avx2 {

#include "framework/graphics/PixelKernelsStandIns.inc"

} // namespace Vell::PixelKernels::Avx2

#endif
