// Blitting a MemoryImage straight into a locked display surface: the exact
// path (ARGB source, kept bits), the alpha path driven by the source's
// premultiplied native table and alpha runs, the plain copy, and the additive
// blit that skips the source's black runs.
#include <cstring>

#include "framework/graphics/DisplayFormatDraw.h"
#include "framework/graphics/DisplayFormatPixels.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/PixelKernels.h"

namespace Vell::DisplayFormat {

namespace {

using namespace Detail;

// Pixel i of the source, from its pixels or through its palette indices; the
// table is the ARGB pixels or palette, or the native table built from them.
struct DirectSource {
    const uint32_t* table;
    uint32_t operator()(size_t i) const { return table[i]; }
    static constexpr bool kDirect = true;
};
struct IndexedSource {
    const uint32_t* table;
    const uint8_t* indices;
    uint32_t operator()(size_t i) const { return table[indices[i]]; }
    static constexpr bool kDirect = false;
};

// Source rectangle and destination position after clipping to both the source
// image and the surface; false when nothing is left.
bool ClipBlt(const SurfaceDesc& s, const MemoryImage& src, int x, int y, const Rect& srcRect,
             Rect& sr, int& dx, int& dy) {
    sr = ClipTo(srcRect, src.width, src.height);
    if (sr.IsEmpty()) return false;
    const int64_t x0 = static_cast<int64_t>(x) + sr.x - srcRect.x;
    const int64_t y0 = static_cast<int64_t>(y) + sr.y - srcRect.y;
    const int64_t l = std::max<int64_t>(x0, 0), t = std::max<int64_t>(y0, 0);
    const int64_t r = std::min<int64_t>(x0 + sr.width, s.width);
    const int64_t b = std::min<int64_t>(y0 + sr.height, s.height);
    if (r <= l || b <= t) return false;
    sr = Rect(static_cast<int>(sr.x + (l - x0)), static_cast<int>(sr.y + (t - y0)),
              static_cast<int>(r - l), static_cast<int>(b - t));
    dx = static_cast<int>(l);
    dy = static_cast<int>(t);
    return true;
}

struct Job {
    const SurfaceDesc* s;
    MemoryImage* src;
    Rect sr;
    int dx, dy;
    size_t Base(int j) const {
        return static_cast<size_t>(sr.y + j) * static_cast<size_t>(src->width) +
               static_cast<size_t>(sr.x);
    }
};

inline int RunAt(const uint8_t* rl, int i, int w) {
    return std::min(std::max<int>(rl[i], 1), w - i);
}

// ---- per-pixel formulas, any layout ----

// Alpha path: premultiplied source p (alpha byte on top) plus the destination
// scaled by 256 - a per channel. The two rounded-down terms of a channel never
// pass its mask.
template <typename W> inline W BlendPremultiplied(W d, W p, const Layout<W>& L) {
    const W k = 256 - (p >> 24);
    return p + (((d & L.ch[0].mask) * k) >> 8 & L.ch[0].mask) +
           (((d & L.ch[1].mask) * k) >> 8 & L.ch[1].mask) +
           (((d & L.ch[2].mask) * k) >> 8 & L.ch[2].mask);
}

// Exact path: each channel from the ARGB pixel and its alpha; bits outside the
// colour channels are kept.
template <typename W> inline W BlendExact(W d, uint32_t s, const Layout<W>& L) {
    const W a = s >> 24;
    W out = d & ~L.colorMask;
    for (int i = 0; i < 3; ++i) {
        const Channel<W>& ch = L.ch[i];
        const W c = (s >> (16 - 8 * i)) & 0xFF;
        out |= ((d & ch.mask) * (256 - a) + ch.mask * c * a / 256 + ch.half) >> 8 & ch.mask;
    }
    return out;
}

// Colourised alpha path: the source channels times the colour, its alpha times
// the colour's alpha, premultiplied as the native table is (by alpha + 1).
template <typename W>
inline W ColorizedPremultiplied(uint32_t s, const Color& c, const Layout<W>& L, uint32_t& u) {
    u = static_cast<uint32_t>(c.alpha) * (s >> 24) / 255;
    W p = static_cast<W>(u) << 24;
    for (int i = 0; i < 3; ++i) {
        const uint32_t x =
            ((s >> (16 - 8 * i)) & 0xFF) * static_cast<uint32_t>(ColorChannel(c, i)) / 255;
        const uint32_t v = Reduce(x * (u + 1) >> 8, L.ch[i].bits);
        p |= static_cast<W>(v) << L.ch[i].shift & L.ch[i].mask;
    }
    return p;
}

template <typename W> inline W AddNative(W d, W p, const Layout<W>& L, const uint32_t* k) {
    W out = d & ~L.colorMask;
    for (int i = 0; i < 3; ++i) {
        const Channel<W>& ch = L.ch[i];
        uint32_t v = static_cast<uint32_t>((p & ch.mask) >> ch.shift);
        if (k) v = v * k[i] / 255;
        out |= static_cast<W>(ch.sat[v + static_cast<uint32_t>((d & ch.mask) >> ch.shift)])
               << ch.shift;
    }
    return out;
}

// ---- the paths ----

template <typename P, typename Src>
void ExactRows(const Job& job, const Layout<typename WideOf<P>::type>& L, Src argb) {
    using W = typename WideOf<P>::type;
    for (int j = 0; j < job.sr.height; ++j) {
        P* d = Row<P>(*job.s, job.dy + j) + job.dx;
        const size_t base = job.Base(j);
        for (int i = 0; i < job.sr.width; ++i) {
            const uint32_t s = argb(base + static_cast<size_t>(i));
            if ((s >> 24) != 0) d[i] = static_cast<P>(BlendExact<W>(d[i], s, L));
        }
    }
}

template <typename P, typename Src>
void AlphaRows(const Job& job, const Layout<typename WideOf<P>::type>& L, Src native,
               const uint8_t* rlAlpha) {
    using W = typename WideOf<P>::type;
    const int w = job.sr.width;
    for (int j = 0; j < job.sr.height; ++j) {
        P* d = Row<P>(*job.s, job.dy + j) + job.dx;
        const size_t base = job.Base(j);
        const uint8_t* rl = rlAlpha + base;
        for (int i = 0; i < w;) {
            const int run = RunAt(rl, i, w);
            const uint32_t a = native(base + static_cast<size_t>(i)) >> 24;
            if (a == 255) {
                if constexpr (sizeof(P) == 4 && Src::kDirect) {
                    std::memcpy(d + i, native.table + base + i, static_cast<size_t>(run) * 4);
                } else {
                    for (int k = i; k < i + run; ++k)
                        d[k] = static_cast<P>(native(base + static_cast<size_t>(k)));
                }
            } else if (a != 0) {
                for (int k = i; k < i + run; ++k)
                    d[k] = static_cast<P>(
                        BlendPremultiplied<W>(d[k], native(base + static_cast<size_t>(k)), L));
            }
            i += run;
        }
    }
}

// 8-8-8 alpha path from the native table: a whole row per call, transparent
// stretches skipped and opaque ones copied a register at a time, so the runs
// are not walked.
void AlphaRows888(const Job& job, const uint32_t* native) {
    for (int j = 0; j < job.sr.height; ++j)
        PixelKernels::BlendNative888(Row<uint32_t>(*job.s, job.dy + j) + job.dx,
                                     native + job.Base(j), job.sr.width);
}

// 8-8-8 alpha path straight from the 32-bit pixels: each pixel's native
// premultiplied form (c * (a + 1)) >> 8, alpha byte kept, is made on the fly
// and blended. Transparent pixels leave the destination word untouched and
// opaque ones give exactly their native form, so the result equals the table
// path word for word.
void AlphaRowsDirect888(const Job& job, const uint32_t* argb) {
    for (int j = 0; j < job.sr.height; ++j)
        PixelKernels::BlendDirect888(Row<uint32_t>(*job.s, job.dy + j) + job.dx, argb + job.Base(j),
                                     job.sr.width);
}

// 8-8-8 tinted alpha path from the 32-bit pixels; transparent stretches are
// skipped a register at a time, so no run table is needed.
void ColorizedRows888(const Job& job, const uint32_t* argb, const Color& c) {
    const PixelKernels::Rgba tint{c.red, c.green, c.blue, c.alpha};
    for (int j = 0; j < job.sr.height; ++j)
        PixelKernels::BlendColorized888(Row<uint32_t>(*job.s, job.dy + j) + job.dx,
                                        argb + job.Base(j), job.sr.width, tint);
}

template <typename P, typename Src>
void ColorizedRows(const Job& job, const Layout<typename WideOf<P>::type>& L, Src argb,
                   const uint8_t* rlAlpha, const Color& c) {
    using W = typename WideOf<P>::type;
    const int w = job.sr.width;
    for (int j = 0; j < job.sr.height; ++j) {
        P* d = Row<P>(*job.s, job.dy + j) + job.dx;
        const size_t base = job.Base(j);
        const uint8_t* rl = rlAlpha + base;
        for (int i = 0; i < w;) {
            const int run = RunAt(rl, i, w);
            if ((argb(base + static_cast<size_t>(i)) >> 24) != 0) {
                for (int k = i; k < i + run; ++k) {
                    uint32_t u;
                    const W p =
                        ColorizedPremultiplied<W>(argb(base + static_cast<size_t>(k)), c, L, u);
                    if (u != 0) d[k] = static_cast<P>(BlendPremultiplied<W>(d[k], p, L));
                }
            }
            i += run;
        }
    }
}

template <typename P, typename Src>
void PlainRows(const Job& job, Src native, const uint8_t* rlAlpha) {
    const int w = job.sr.width;
    if constexpr (sizeof(P) == 4 && Src::kDirect) {
        // Whole rows of both images, back to back in memory on both sides: one
        // copy of the block, which the processor does without first reading
        // the lines it overwrites.
        if (!rlAlpha && w == job.src->width && job.s->pitch == w * 4) {
            std::memcpy(Row<P>(*job.s, job.dy) + job.dx, native.table + job.Base(0),
                        static_cast<size_t>(w) * static_cast<size_t>(job.sr.height) * 4);
            return;
        }
    }
    for (int j = 0; j < job.sr.height; ++j) {
        P* d = Row<P>(*job.s, job.dy + j) + job.dx;
        const size_t base = job.Base(j);
        auto copy = [&](int from, int count) {
            if constexpr (sizeof(P) == 4 && Src::kDirect) {
                std::memcpy(d + from, native.table + base + from, static_cast<size_t>(count) * 4);
            } else {
                for (int k = from; k < from + count; ++k)
                    d[k] = static_cast<P>(native(base + static_cast<size_t>(k)));
            }
        };
        if (!rlAlpha) {
            copy(0, w);
            continue;
        }
        const uint8_t* rl = rlAlpha + base;
        for (int i = 0; i < w;) {
            const int run = RunAt(rl, i, w);
            if ((native(base + static_cast<size_t>(i)) >> 24) != 0) copy(i, run);
            i += run;
        }
    }
}

template <typename P, typename Src>
void AdditiveRows(const Job& job, const Layout<typename WideOf<P>::type>& L, Src native,
                  const uint8_t* rlAdd, const uint32_t* k, bool fast) {
    using W = typename WideOf<P>::type;
    const int w = job.sr.width;
    for (int j = 0; j < job.sr.height; ++j) {
        P* d = Row<P>(*job.s, job.dy + j) + job.dx;
        const size_t base = job.Base(j);
        const uint8_t* rl = rlAdd + base;
        for (int i = 0; i < w;) {
            const int run = RunAt(rl, i, w);
            if ((native(base + static_cast<size_t>(i)) & L.colorMask) != 0) {
                int x = i;
                if constexpr (Src::kDirect) {
                    // Untinted on 8-8-8 or 5-6-5: a saturating add of each
                    // channel, whole registers at a time.
                    if (fast && !k) {
                        if constexpr (sizeof(P) == 4)
                            PixelKernels::AddPlain(d + i, native.table + base + i, run);
                        else
                            PixelKernels::Add565(d + i, native.table + base + i, run);
                        x = i + run;
                    }
                }
                for (; x < i + run; ++x)
                    d[x] = static_cast<P>(
                        AddNative<W>(d[x], native(base + static_cast<size_t>(x)), L, k));
            }
            i += run;
        }
    }
}

template <typename P>
void BltIn(const Job& job, const NativeDisplay& disp, const Color& c, int drawMode,
           bool destHasOwnPixels) {
    using W = typename WideOf<P>::type;
    Layout<W> L;
    if (!MakeLayout(disp, L)) return;
    MemoryImage* src = job.src;
    const bool white = c == Color::White;
    const bool fast = FastPathsOn() && Is888(disp);
    const PixelFormat format = disp.GetPixelFormat();
    const bool direct = src->bits != nullptr;
    auto argbSource = [&](auto fn) {
        if (direct)
            fn(DirectSource{src->bits.get()});
        else
            fn(IndexedSource{src->palette.get(), src->colorIndices.get()});
    };

    if (drawMode == DRAWMODE_ADDITIVE) {
        const uint8_t* rlAdd = src->GetRLAdditiveData(format);
        const uint32_t* native = src->GetNativeAlphaData(format);
        if (!rlAdd || !native) return;
        uint32_t k[3];
        for (int i = 0; i < 3; ++i)
            k[i] = static_cast<uint32_t>(ColorChannel(c, i) * c.alpha / 255);
        const uint32_t* scale = white ? nullptr : k;
        const bool fastAdd = sizeof(P) == 4 ? fast : FastPathsOn() && Is565(disp);
        if (src->bits)
            AdditiveRows<P>(job, L, DirectSource{native}, rlAdd, scale, fastAdd);
        else
            AdditiveRows<P>(job, L, IndexedSource{native, src->colorIndices.get()}, rlAdd, scale,
                            fastAdd);
        return;
    }

    if (src->keepBits && destHasOwnPixels && white) {
        argbSource([&](auto s) { ExactRows<P>(job, L, s); });
        return;
    }
    if (!white) {
        if constexpr (sizeof(P) == 4) {
            if (fast && direct) return ColorizedRows888(job, src->bits.get(), c);
        }
        const uint8_t* rlAlpha = src->GetRLAlphaData();
        if (!rlAlpha) return;
        argbSource([&](auto s) { ColorizedRows<P>(job, L, s, rlAlpha, c); });
        return;
    }
    if constexpr (sizeof(P) == 4) {
        // Pixels seen for the first time since they changed are blended straight
        // from the bits; the tables are built when the same pixels come again.
        if (fast && direct && src->hasAlpha && !src->forcedMode && !src->nativeAlphaData) {
            if (src->directDrawCount != src->bitsChangedCount) {
                src->directDrawCount = src->bitsChangedCount;
                return AlphaRowsDirect888(job, src->bits.get());
            }
        }
        if (fast && direct && src->hasAlpha) {
            const uint32_t* native = src->GetNativeAlphaData(format);
            if (!native) return;
            return AlphaRows888(job, native);
        }
    }
    // Runs are needed only when some pixel is not opaque.
    const uint8_t* runs = nullptr;
    if (src->hasAlpha || src->hasTrans) {
        runs = src->GetRLAlphaData();
        if (!runs) return;
    }
    if constexpr (sizeof(P) == 4) {
        // 8-8-8: an opaque pixel's native form (alpha byte on top) is the pixel
        // itself, so an image whose flags were measured (not forced) to hold
        // only opaque and transparent pixels is copied from its own pixels,
        // without building and keeping a native copy of it.
        if (fast && direct && !src->hasAlpha && !src->forcedMode)
            return PlainRows<P>(job, DirectSource{src->bits.get()}, runs);
    }
    const uint32_t* native = src->GetNativeAlphaData(format);
    if (!native) return;
    if (src->hasAlpha) {
        if (direct)
            AlphaRows<P>(job, L, DirectSource{native}, runs);
        else
            AlphaRows<P>(job, L, IndexedSource{native, src->colorIndices.get()}, runs);
    } else if (direct) {
        PlainRows<P>(job, DirectSource{native}, runs);
    } else {
        PlainRows<P>(job, IndexedSource{native, src->colorIndices.get()}, runs);
    }
}

} // namespace

void Blt(const SurfaceDesc& s, const NativeDisplay& d, MemoryImage* src, int x, int y,
         const Rect& srcRect, const Color& color, int drawMode, bool destHasOwnPixels) {
    if (!src || !Usable(s, d)) return;
    if (drawMode != DRAWMODE_NORMAL && drawMode != DRAWMODE_ADDITIVE) return;
    src->CommitBits();
    Job job{&s, src, Rect(), 0, 0};
    if (!ClipBlt(s, *src, x, y, srcRect, job.sr, job.dx, job.dy)) return;
    if (!src->EnsurePixels()) return;
    const Color c = Clamped(color);
    if (d.bitsPerPixel == 16)
        BltIn<uint16_t>(job, d, c, drawMode, destHasOwnPixels);
    else
        BltIn<uint32_t>(job, d, c, drawMode, destHasOwnPixels);
}

} // namespace Vell::DisplayFormat
