// Exact results of MemoryImage storage and drawing on small fixtures.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "framework/graphics/ImageRegistry.h"
#include "framework/graphics/MemoryImage.h"

namespace Vell {
namespace {

uint32_t Argb(int a, int r, int g, int b) {
    return (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
           static_cast<uint32_t>(b);
}

// An image of the given pixels (row-major).
std::unique_ptr<MemoryImage> Make(int w, int h, std::vector<uint32_t> px) {
    auto img = std::make_unique<MemoryImage>();
    img->SetBits(px.data(), w, h);
    return img;
}

std::unique_ptr<MemoryImage> Filled(int w, int h, uint32_t v) {
    return Make(w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h, v));
}

void ExpectGuard(MemoryImage& img) {
    ASSERT_NE(img.bits, nullptr);
    EXPECT_EQ(img.bits[static_cast<size_t>(img.PixelCount())], MemoryImage::kGuardWord);
}

TEST(MemoryImageStorage, CreateMakesZeroedPixelsWithGuardOnFirstGetBits) {
    MemoryImage img;
    img.Create(3, 2);
    EXPECT_EQ(img.bits, nullptr);
    EXPECT_TRUE(img.hasTrans);
    EXPECT_TRUE(img.hasAlpha);
    uint32_t* p = img.GetBits();
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(p[i], 0u);
    EXPECT_EQ(p[6], MemoryImage::kGuardWord);
    EXPECT_EQ(img.GetBits(), p);
}

TEST(MemoryImageStorage, SetBitsCopiesCommitsAndCountsTheChange) {
    MemoryImage img;
    const int before = img.bitsChangedCount;
    std::vector<uint32_t> px = {Argb(255, 1, 2, 3), Argb(0, 0, 0, 0), Argb(128, 9, 9, 9), Argb(255, 0, 0, 0)};
    img.SetBits(px.data(), 2, 2);
    EXPECT_EQ(img.bitsChangedCount, before + 1);
    EXPECT_EQ(img.width, 2);
    EXPECT_EQ(img.height, 2);
    EXPECT_TRUE(img.hasTrans);
    EXPECT_TRUE(img.hasAlpha);
    EXPECT_FALSE(img.bitsChanged);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(img.bits[static_cast<size_t>(i)], px[static_cast<size_t>(i)]);
    ExpectGuard(img);
}

TEST(MemoryImageStorage, CommitBitsClassifiesAlphaUnlessForced) {
    auto opaque = Filled(2, 2, Argb(255, 10, 20, 30));
    EXPECT_FALSE(opaque->hasTrans);
    EXPECT_FALSE(opaque->hasAlpha);

    auto img = Filled(2, 1, Argb(255, 0, 0, 0));
    img->SetImageMode(true, true);
    img->GetBits()[0] = Argb(255, 1, 1, 1);
    img->BitsChanged();
    img->CommitBits();
    EXPECT_TRUE(img->hasTrans);  // forced, not recomputed
    EXPECT_TRUE(img->hasAlpha);

    MemoryImage empty;
    empty.Create(4, 4);
    empty.CommitBits();
    EXPECT_TRUE(empty.hasTrans);  // no pixels at all counts as transparent
    EXPECT_FALSE(empty.hasAlpha);
}

TEST(MemoryImageStorage, ClearZeroesAndCounts) {
    auto img = Filled(2, 2, Argb(255, 1, 2, 3));
    const int before = img->bitsChangedCount;
    img->Clear();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(img->bits[static_cast<size_t>(i)], 0u);
    EXPECT_EQ(img->bitsChangedCount, before + 1);
    ExpectGuard(*img);
}

TEST(MemoryImageStorage, SizesWhosePixelCountDoesNotFitAreRefused) {
    struct Case {
        int w, h;
    } cases[] = {{70000, 70000}, {65536, 32768}, {46341, 46341}, {-1, 5}, {5, -3}, {0x7FFFFFFF, 2}};
    for (const Case& c : cases) {
        MemoryImage img;
        img.Create(c.w, c.h);
        EXPECT_EQ(img.GetBits(), nullptr) << c.w << "x" << c.h;
        // Drawing into or from a refused image does nothing and does not crash.
        img.FillRect(Rect(0, 0, 10, 10), Color(255, 0, 0), DRAWMODE_NORMAL);
        img.Clear();
        EXPECT_FALSE(img.Palettize());
        auto dest = Filled(4, 4, Argb(255, 1, 1, 1));
        dest->Blt(&img, 0, 0, Rect(0, 0, 4, 4), Color::White, DRAWMODE_NORMAL);
        dest->StretchBlt(&img, Rect(0, 0, 4, 4), Rect(0, 0, 4, 4), Rect(0, 0, 4, 4), Color::White,
                         DRAWMODE_NORMAL, false);
        EXPECT_EQ(dest->bits[0], Argb(255, 1, 1, 1));
        ExpectGuard(*dest);

        MemoryImage set;
        std::vector<uint32_t> px(4, 0);
        set.SetBits(px.data(), c.w, c.h);
        EXPECT_EQ(set.bits, nullptr);
    }
}

TEST(MemoryImageStorage, ZeroSizedImageHasOnlyItsGuard) {
    MemoryImage img;
    img.Create(0, 0);
    uint32_t* p = img.GetBits();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], MemoryImage::kGuardWord);
}

TEST(MemoryImageRegistry, ImagesRegisterForTheirLifetime) {
    ImageRegistry& reg = ImageRegistry::Instance();
    const size_t before = reg.Count();
    MemoryImage* seen = nullptr;
    int drops = 0;
    reg.SetTextureHook([&](MemoryImage* img) {
        seen = img;
        ++drops;
    });
    {
        MemoryImage a;
        EXPECT_TRUE(reg.Contains(&a));
        MemoryImage b(a);
        EXPECT_TRUE(reg.Contains(&b));
        EXPECT_EQ(reg.Count(), before + 2);
        a.DeleteExtraBuffers();
        EXPECT_EQ(seen, &a);
        EXPECT_EQ(drops, 1);
    }
    EXPECT_EQ(reg.Count(), before);
    EXPECT_EQ(drops, 3);  // each destructor drops its texture too
    reg.SetTextureHook(nullptr);
}

TEST(MemoryImageFill, TranslucentRedOverOpaqueBlue) {
    auto img = Filled(1, 1, Argb(255, 0, 0, 255));
    img->FillRect(Rect(0, 0, 1, 1), Color(255, 0, 0, 128), DRAWMODE_NORMAL);
    EXPECT_EQ(img->bits[0], Argb(255, 127, 0, 127));
    ExpectGuard(*img);
}

TEST(MemoryImageFill, FormulaTable) {
    // (destination, colour) -> expected, worked out by hand from the blend.
    struct Case {
        uint32_t d;
        Color c;
        uint32_t expect;
    } cases[] = {
        {Argb(255, 0, 0, 255), Color(255, 0, 0, 128), Argb(255, 127, 0, 127)},
        // Over a transparent pixel: newA = cA, w = 255: R = 255*255>>8 = 254.
        {Argb(0, 0, 0, 0), Color(255, 255, 255, 100), Argb(100, 254, 254, 254)},
        // dA = 100, cA = 100: newA = 155*100/255 + 100 = 160, w = 25500/160 = 159.
        {Argb(100, 200, 40, 10), Color(10, 250, 90, 100),
         Argb(160, (200 * 97 + 10 * 159) >> 8, (250 * 159 + 40 * 97) >> 8, (10 * 97 >> 8) + (90 * 159 >> 8))},
        {Argb(7, 1, 2, 3), Color(9, 8, 7, 255), Argb(255, 9, 8, 7)},
    };
    for (const Case& c : cases) {
        auto img = Filled(5, 1, c.d);  // five pixels: the wide and the tail loops both run
        img->FillRect(Rect(0, 0, 5, 1), c.c, DRAWMODE_ADDITIVE);  // the mode is ignored
        for (int i = 0; i < 5; ++i) EXPECT_EQ(img->bits[static_cast<size_t>(i)], c.expect) << std::hex << c.d;
    }
}

TEST(MemoryImageFill, ClipsToTheImageAndIgnoresEmptyRects) {
    auto img = Filled(3, 3, Argb(255, 0, 0, 0));
    const int before = img->bitsChangedCount;
    img->FillRect(Rect(1, 1, 0, 5), Color(255, 255, 255), DRAWMODE_NORMAL);
    EXPECT_EQ(img->bitsChangedCount, before);
    img->FillRect(Rect(2, -5, 10, 6), Color(255, 255, 255), DRAWMODE_NORMAL);
    EXPECT_EQ(img->bits[2], Argb(255, 255, 255, 255));
    EXPECT_EQ(img->bits[1], Argb(255, 0, 0, 0));
    EXPECT_EQ(img->bits[5], Argb(255, 0, 0, 0));
    ExpectGuard(*img);
    img->ClearRect(Rect(0, 0, 2, 1));
    EXPECT_EQ(img->bits[0], 0u);
    EXPECT_EQ(img->bits[1], 0u);
    EXPECT_EQ(img->bits[2], Argb(255, 255, 255, 255));
}

} // namespace
} // namespace Vell
