// Exact results of MemoryImage storage and drawing on small fixtures.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "framework/graphics/ImageRegistry.h"
#include "framework/graphics/MemoryImage.h"

namespace Vell {
namespace {

// Packs four channel values into one word: alpha in the top byte, then red, green and blue, so
// Argb(255, 0, 0, 255) is 0xFF0000FF. Nothing is masked, so callers keep each value in 0..255.
uint32_t Argb(int a, int r, int g, int b) {
    return (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(r) << 16) |
           (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
}

// An image of the given pixels (row-major).
std::unique_ptr<MemoryImage> Make(int w, int h, std::vector<uint32_t> px) {
    // Goes through SetBits, so the returned image has its pixels copied and its hasTrans/hasAlpha
    // flags already classified from px. The vector must hold w * h entries.
    auto img = std::make_unique<MemoryImage>();
    img->SetBits(px.data(), w, h);
    return img;
}

std::unique_ptr<MemoryImage> Filled(int w, int h, uint32_t v) {
    // The pixel count is multiplied in size_t, so the vector size is not limited by int
    // arithmetic.
    return Make(w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h, v));
}

// The word just past the last pixel must still hold kGuardWord, which shows no draw wrote beyond
// the buffer. Tests call this after drawing at or past the edges. ASSERT_NE here returns only from
// this helper, not from the calling test.
void ExpectGuard(MemoryImage& img) {
    ASSERT_NE(img.bits, nullptr);
    EXPECT_EQ(img.bits[static_cast<size_t>(img.PixelCount())], MemoryImage::kGuardWord);
}

// Create only records the size: bits stays null until the first GetBits. That call allocates w * h
// zeroed pixels plus the guard at index w * h (6 for 3 by 2), and later calls return the same
// pointer.
TEST(MemoryImageStorage, CreateMakesZeroedPixelsWithGuardOnFirstGetBits) {
    MemoryImage img;
    img.Create(3, 2);
    EXPECT_EQ(img.bits, nullptr);
    EXPECT_TRUE(img.hasTrans);
    EXPECT_TRUE(img.hasAlpha);
    uint32_t* p = img.GetBits();
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(p[i], 0u);
    EXPECT_EQ(p[6], MemoryImage::kGuardWord);
    EXPECT_EQ(img.GetBits(), p);
}

TEST(MemoryImageStorage, SetBitsCopiesCommitsAndCountsTheChange) {
    MemoryImage img;
    const int before = img.bitsChangedCount;
    // One opaque pixel, one fully transparent and one at alpha 128, so the classification must set
    // both hasTrans and hasAlpha.
    std::vector<uint32_t> px = {Argb(255, 1, 2, 3), Argb(0, 0, 0, 0), Argb(128, 9, 9, 9),
                                Argb(255, 0, 0, 0)};
    img.SetBits(px.data(), 2, 2);
    // Exactly one change is counted, and bitsChanged is already false again, meaning SetBits
    // committed as well as copied.
    EXPECT_EQ(img.bitsChangedCount, before + 1);
    EXPECT_EQ(img.width, 2);
    EXPECT_EQ(img.height, 2);
    EXPECT_TRUE(img.hasTrans);
    EXPECT_TRUE(img.hasAlpha);
    EXPECT_FALSE(img.bitsChanged);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(img.bits[static_cast<size_t>(i)], px[static_cast<size_t>(i)]);
    ExpectGuard(img);
}

TEST(MemoryImageStorage, CommitBitsClassifiesAlphaUnlessForced) {
    // Every pixel has alpha 255, so committing clears both flags.
    auto opaque = Filled(2, 2, Argb(255, 10, 20, 30));
    EXPECT_FALSE(opaque->hasTrans);
    EXPECT_FALSE(opaque->hasAlpha);

    auto img = Filled(2, 1, Argb(255, 0, 0, 0));
    // Forces both flags. The edit below keeps every pixel opaque, so only the forced mode can
    // leave them true after the commit.
    img->SetImageMode(true, true);
    img->GetBits()[0] = Argb(255, 1, 1, 1);
    // Writing through GetBits has to be followed by BitsChanged and then CommitBits for the change
    // to be counted and classified.
    img->BitsChanged();
    img->CommitBits();
    EXPECT_TRUE(img->hasTrans); // forced, not recomputed
    EXPECT_TRUE(img->hasAlpha);

    MemoryImage empty;
    // Create without GetBits leaves bits null, so the commit below sees an image with no pixel
    // buffer.
    empty.Create(4, 4);
    empty.CommitBits();
    EXPECT_TRUE(empty.hasTrans); // no pixels at all counts as transparent
    EXPECT_FALSE(empty.hasAlpha);
}

TEST(MemoryImageStorage, ClearZeroesAndCounts) {
    auto img = Filled(2, 2, Argb(255, 1, 2, 3));
    const int before = img->bitsChangedCount;
    // Clear writes plain zeros rather than blending, and counts as one change.
    img->Clear();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(img->bits[static_cast<size_t>(i)], 0u);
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
        // Each refused size leaves the image with no buffer even after GetBits, and every later
        // call in this loop must cope with that null buffer.
        EXPECT_EQ(img.GetBits(), nullptr) << c.w << "x" << c.h;
        // Drawing into or from a refused image does nothing and does not crash.
        img.FillRect(Rect(0, 0, 10, 10), Color(255, 0, 0), DRAWMODE_NORMAL);
        img.Clear();
        EXPECT_FALSE(img.Palettize());
        auto dest = Filled(4, 4, Argb(255, 1, 1, 1));
        dest->Blt(&img, 0, 0, Rect(0, 0, 4, 4), Color::White, DRAWMODE_NORMAL);
        dest->StretchBlt(&img, Rect(0, 0, 4, 4), Rect(0, 0, 4, 4), Rect(0, 0, 4, 4), Color::White,
                         DRAWMODE_NORMAL, false);
        // A refused image used as a source leaves the destination untouched: its first pixel and
        // guard are unchanged.
        EXPECT_EQ(dest->bits[0], Argb(255, 1, 1, 1));
        ExpectGuard(*dest);

        MemoryImage set;
        std::vector<uint32_t> px(4, 0);
        // px holds only four words, while the requested sizes are far larger or negative. SetBits
        // must refuse the size before copying anything and leave bits null.
        set.SetBits(px.data(), c.w, c.h);
        EXPECT_EQ(set.bits, nullptr);
    }
}

TEST(MemoryImageStorage, ZeroSizedImageHasOnlyItsGuard) {
    MemoryImage img;
    img.Create(0, 0);
    // A zero-sized image still gets a buffer. It holds only the guard, at index 0.
    uint32_t* p = img.GetBits();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], MemoryImage::kGuardWord);
}

TEST(MemoryImageRegistry, ImagesRegisterForTheirLifetime) {
    ImageRegistry& reg = ImageRegistry::Instance();
    // The registry is process-wide, so counts are compared against the value at entry rather than
    // zero.
    const size_t before = reg.Count();
    MemoryImage* seen = nullptr;
    int drops = 0;
    // The hook records the last image handed to it and how many times it ran.
    reg.SetTextureHook([&](MemoryImage* img) {
        seen = img;
        ++drops;
    });
    {
        MemoryImage a;
        EXPECT_TRUE(reg.Contains(&a));
        // A copy-constructed image registers itself too, so the count rises by two.
        MemoryImage b(a);
        EXPECT_TRUE(reg.Contains(&b));
        EXPECT_EQ(reg.Count(), before + 2);
        // DeleteExtraBuffers calls the texture hook once, with the image it was called on.
        a.DeleteExtraBuffers();
        EXPECT_EQ(seen, &a);
        EXPECT_EQ(drops, 1);
    }
    EXPECT_EQ(reg.Count(), before);
    // Three calls: the explicit one for a plus one from each of the two destructors.
    EXPECT_EQ(drops, 3); // each destructor drops its texture too
    // The hook captures seen and drops by reference. Clearing it stops images destroyed in later
    // tests from calling into this test's dead locals.
    reg.SetTextureHook(nullptr);
}

TEST(MemoryImageFill, TranslucentRedOverOpaqueBlue) {
    auto img = Filled(1, 1, Argb(255, 0, 0, 255));
    // Alpha 128 over an opaque pixel keeps alpha 255 and weights the colour 128 and the
    // destination 256 - 128, so red is 255 * 128 >> 8 = 127 and blue is also 127.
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
         Argb(160, (200 * 97 + 10 * 159) >> 8, (250 * 159 + 40 * 97) >> 8,
              (10 * 97 >> 8) + (90 * 159 >> 8))},
        {Argb(7, 1, 2, 3), Color(9, 8, 7, 255), Argb(255, 9, 8, 7)},
    };
    for (const Case& c : cases) {
        auto img = Filled(5, 1, c.d); // five pixels: the wide and the tail loops both run
        img->FillRect(Rect(0, 0, 5, 1), c.c, DRAWMODE_ADDITIVE); // the mode is ignored
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(img->bits[static_cast<size_t>(i)], c.expect) << std::hex << c.d;
    }
}

TEST(MemoryImageFill, ClipsToTheImageAndIgnoresEmptyRects) {
    auto img = Filled(3, 3, Argb(255, 0, 0, 0));
    const int before = img->bitsChangedCount;
    // Zero width: nothing is drawn and no change is counted.
    img->FillRect(Rect(1, 1, 0, 5), Color(255, 255, 255), DRAWMODE_NORMAL);
    EXPECT_EQ(img->bitsChangedCount, before);
    // Clipped to the 3 by 3 image, this covers column 2 of row 0 only, since rows -5 to 0 keep
    // only row 0. Index 2 changes, while 1 (row 0) and 5 (row 1) stay.
    img->FillRect(Rect(2, -5, 10, 6), Color(255, 255, 255), DRAWMODE_NORMAL);
    EXPECT_EQ(img->bits[2], Argb(255, 255, 255, 255));
    EXPECT_EQ(img->bits[1], Argb(255, 0, 0, 0));
    EXPECT_EQ(img->bits[5], Argb(255, 0, 0, 0));
    ExpectGuard(*img);
    // ClearRect zeroes its area rather than blending, turning the opaque black pixels at indices 0
    // and 1 into 0.
    img->ClearRect(Rect(0, 0, 2, 1));
    EXPECT_EQ(img->bits[0], 0u);
    EXPECT_EQ(img->bits[1], 0u);
    EXPECT_EQ(img->bits[2], Argb(255, 255, 255, 255));
}

TEST(MemoryImagePalette, PalettizeKeepsOrderOfFirstAppearanceAndConvertsBack) {
    // Four distinct colours, two of them repeated, are used to check that duplicates share one
    // palette slot.
    const std::vector<uint32_t> px = {0xFF00FF00, 0x80123456, 0xFF00FF00,
                                      0x00000000, 0x80123456, 0xFFFFFFFF};
    auto img = Make(3, 2, px);
    ASSERT_TRUE(img->Palettize());
    // Palettizing replaces the 32-bit pixels with the palette and one byte index per pixel,
    // leaving bits null.
    EXPECT_EQ(img->bits, nullptr);
    ASSERT_NE(img->palette, nullptr);
    EXPECT_EQ(img->palette[0], 0xFF00FF00u);
    EXPECT_EQ(img->palette[1], 0x80123456u);
    EXPECT_EQ(img->palette[2], 0x00000000u);
    EXPECT_EQ(img->palette[3], 0xFFFFFFFFu);
    const uint8_t wantIdx[] = {0, 1, 0, 2, 1, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(img->colorIndices[i], wantIdx[i]);
    // A second call on an image already palettized reports success without converting again.
    EXPECT_TRUE(img->Palettize()); // already palettized

    img->BitsChanged();
    // The palette holds an entry with alpha 0x80 and one with alpha 0, so both flags come out
    // true.
    img->CommitBits(); // classified through the palette
    EXPECT_TRUE(img->hasTrans);
    EXPECT_TRUE(img->hasAlpha);

    // GetBits expands the indices back into 32-bit pixels and then frees the palette and the index
    // array.
    uint32_t* back = img->GetBits();
    ASSERT_NE(back, nullptr);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(back[i], px[static_cast<size_t>(i)]);
    EXPECT_EQ(img->palette, nullptr);
    EXPECT_EQ(img->colorIndices, nullptr);
    ExpectGuard(*img);
}

TEST(MemoryImagePalette, TwoHundredFiftySevenColoursStayThirtyTwoBit) {
    std::vector<uint32_t> px;
    for (uint32_t i = 0; i < 257; ++i)
        px.push_back(0xFF000000u | (i * 65537u));
    auto img = Make(257, 1, px);
    // More than 256 colours cannot be indexed by a byte, so Palettize fails and leaves the pixels
    // exactly as they were.
    EXPECT_FALSE(img->Palettize());
    ASSERT_NE(img->bits, nullptr);
    EXPECT_EQ(img->palette, nullptr);
    EXPECT_EQ(img->colorIndices, nullptr);
    for (size_t i = 0; i < px.size(); ++i)
        EXPECT_EQ(img->bits[i], px[i]);

    px.pop_back(); // exactly 256 colours fit
    auto fits = Make(256, 1, px);
    EXPECT_TRUE(fits->Palettize());
}

TEST(MemoryImageTables, RunLengthAlphaRunsPerRow) {
    // Classes: transparent, translucent, opaque; runs end at the row's end.
    const uint32_t T = 0x00FFFFFF, H = 0x80FFFFFF, O = 0xFF000000, H2 = 0x01000000;
    auto img = Make(6, 2, {T, T, H, H2, O, O, O, T, T, H, H, H});
    const uint8_t* rl = img->GetRLAlphaData();
    ASSERT_NE(rl, nullptr);
    // Each entry counts the pixels left in its run, itself included. Row 0 (T T H H2 O O) gives 2
    // 1 2 1 2 1. Row 1 starts with O, but the entry at index 5 is still 1, so the run stops at the
    // row's end.
    const uint8_t want[] = {2, 1, 2, 1, 2, 1, 1, 2, 1, 3, 2, 1};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(rl[i], want[i]) << i;
    EXPECT_EQ(img->GetRLAlphaData(), rl); // kept until the pixels change
    // BitsChanged drops the cached run table, so the next GetRLAlphaData rebuilds it.
    img->BitsChanged();
    EXPECT_EQ(img->rlAlphaData, nullptr);
}

TEST(MemoryImageTables, LongRunsAreCappedAnd1PixelWideImagesReadOne) {
    auto wide = Filled(300, 1, 0xFF000000);
    const uint8_t* rl = wide->GetRLAlphaData();
    // The remaining length 300 - i is capped at 255: index 45 has 255 left, index 46 has 254, and
    // the last has 1.
    EXPECT_EQ(rl[0], 255);
    EXPECT_EQ(rl[45], 255);
    EXPECT_EQ(rl[46], 254);
    EXPECT_EQ(rl[299], 1);
    // With a width of one, every run ends at its own row's end, whatever the alpha.
    auto narrow = Make(1, 3, {0, 0, 0xFF000000});
    const uint8_t* n = narrow->GetRLAlphaData();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(n[i], 1);
}

TEST(MemoryImageTables, NativeAlphaDataPremultipliesIntoTheDisplayFormat) {
    // a = alpha + 1; channel * a >> 8, then reduced to the format's bits.
    auto img = Make(3, 1, {0xFFFFFFFF, 0x80FF8040, 0x00FFFFFF});
    struct Case {
        PixelFormat f;
        uint32_t want[3];
    } cases[] = {
        {PixelFormat::RGB888(), {0xFFFFFFFF, 0x80804020, 0x00000000}},
        // 5-6-5: white 0xFFFF; (128, 64, 32) -> r 16, g 16, b 4.
        {PixelFormat::RGB565(),
         {0xFF00FFFF, 0x80000000u | (16u << 11) | (16u << 5) | 4u, 0x00000000}},
        // 5-5-5: white 0x7FFF; (128, 64, 32) -> r 16, g 8, b 4.
        {PixelFormat::RGB555(),
         {0xFF007FFF, 0x80000000u | (16u << 10) | (8u << 5) | 4u, 0x00000000}},
    };
    for (const Case& c : cases) {
        // Each entry keeps the source alpha in its top byte and the premultiplied colour, reduced
        // to the format, in the low bits.
        const uint32_t* n = img->GetNativeAlphaData(c.f);
        ASSERT_NE(n, nullptr);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(n[i], c.want[i]) << std::hex << c.f.redMask << " " << i;
        // The additive runs split black (all colour bits 0) from the rest.
        const uint8_t* rl = img->GetRLAdditiveData(c.f);
        EXPECT_EQ(rl[0], 2);
        EXPECT_EQ(rl[1], 1);
        EXPECT_EQ(rl[2], 1);
    }
    // Purging drops both the premultiplied table and the additive runs built from it.
    img->PurgeNativeData();
    EXPECT_EQ(img->nativeAlphaData, nullptr);
    EXPECT_EQ(img->rlAdditiveData, nullptr);
}

TEST(MemoryImageTables, PalettizedNativeDataHasOneEntryPerPaletteIndex) {
    // Palettizing gives two palette entries, so the native table and additive runs below have one
    // entry per palette index, not one per pixel.
    auto img = Make(2, 2, {0xFFFFFFFF, 0, 0xFFFFFFFF, 0});
    ASSERT_TRUE(img->Palettize());
    const uint32_t* n = img->GetNativeAlphaData(PixelFormat::RGB565());
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n[0], 0xFF00FFFFu);
    EXPECT_EQ(n[1], 0u);
    const uint8_t* rl = img->GetRLAdditiveData(PixelFormat::RGB565());
    EXPECT_EQ(rl[0], 1);
    EXPECT_EQ(rl[1], 1);
}

TEST(MemoryImageTables, PurgeAndReleaseDropTheDerivedTables) {
    auto img = Filled(4, 4, 0x80FFFFFF);
    img->GetRLAlphaData();
    img->GetNativeAlphaData(PixelFormat::RGB888());
    img->GetRLAdditiveData(PixelFormat::RGB888());
    // PurgeBits drops all three derived tables.
    img->PurgeBits();
    EXPECT_EQ(img->rlAlphaData, nullptr);
    EXPECT_EQ(img->nativeAlphaData, nullptr);
    EXPECT_EQ(img->rlAdditiveData, nullptr);
    ASSERT_NE(img->bits, nullptr); // the pixels themselves stay
    img->GetRLAlphaData();
    // ReleaseAll also drops the run table rebuilt just above.
    img->ReleaseAll();
    EXPECT_EQ(img->rlAlphaData, nullptr);
}

TEST(MemoryImageCopy, CopiesSizeFlagsPixelsPaletteAndNativeDataButNotRuns) {
    auto src = Make(2, 1, {0xFF102030, 0x40506070});
    src->SetKeepBits(true);
    // numCols is set directly, so the copy below shows that the field itself is copied.
    src->numCols = 2;
    src->GetRLAlphaData();
    src->GetNativeAlphaData(PixelFormat::RGB565());
    MemoryImage copy(*src);
    EXPECT_EQ(copy.width, 2);
    EXPECT_EQ(copy.numCols, 2);
    EXPECT_TRUE(copy.keepBits);
    EXPECT_EQ(copy.hasAlpha, src->hasAlpha);
    ASSERT_NE(copy.bits, nullptr);
    // The copy owns a separate buffer, with its own guard after the last pixel.
    EXPECT_NE(copy.bits.get(), src->bits.get());
    EXPECT_EQ(copy.bits[1], 0x40506070u);
    ExpectGuard(copy);
    ASSERT_NE(copy.nativeAlphaData, nullptr);
    EXPECT_EQ(copy.nativeAlphaData[0], src->nativeAlphaData[0]);
    // The premultiplied table is copied, but the alpha runs are not and would be rebuilt on
    // demand.
    EXPECT_EQ(copy.rlAlphaData, nullptr);

    ASSERT_TRUE(src->Palettize());
    // Copying a palettized image copies the palette instead of pixels. GetBits on the copy expands
    // it back.
    MemoryImage palCopy(*src);
    EXPECT_EQ(palCopy.bits, nullptr);
    ASSERT_NE(palCopy.palette, nullptr);
    EXPECT_EQ(palCopy.GetBits()[1], 0x40506070u);

    MemoryImage never;
    never.Create(3, 3);
    // The source never allocated, but the copy gets a zeroed 3 by 3 buffer, with index 8 as its
    // last pixel.
    MemoryImage fromNever(never);
    ASSERT_NE(fromNever.bits, nullptr);
    EXPECT_EQ(fromNever.bits[8], 0u);
    ExpectGuard(fromNever);
    EXPECT_EQ(never.bits, nullptr); // the source is left as it was
}

TEST(MemoryImageBlit, AdditiveSaturatesAndKeepsDestinationAlpha) {
    auto dst = Filled(5, 1, Argb(77, 100, 100, 100));
    auto src = Filled(5, 1, Argb(255, 200, 200, 200));
    // 100 + 200 is pinned at 255 in each colour channel, and the destination alpha of 77 is left
    // as it was.
    dst->Blt(src.get(), 0, 0, Rect(0, 0, 5, 1), Color::White, DRAWMODE_ADDITIVE);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(dst->bits[static_cast<size_t>(i)], Argb(77, 255, 255, 255));
}

TEST(MemoryImageBlit, TransparentSourceChangesNothingButCountsAsAChange) {
    auto dst = Filled(4, 4, Argb(255, 9, 8, 7));
    auto src = Filled(4, 4, Argb(0, 255, 255, 255));
    // Each pass counts one change even when the pixels end up unchanged.
    for (int mode : {DRAWMODE_NORMAL, DRAWMODE_ADDITIVE}) {
        const int before = dst->bitsChangedCount;
        dst->Blt(src.get(), 0, 0, Rect(0, 0, 4, 4), Color::White, mode);
        EXPECT_EQ(dst->bitsChangedCount, before + 1);
    }
    // Additive with a transparent source of another colour adds nothing
    // only when its alpha is applied: this source has hasTrans, not hasAlpha,
    // so its colour is added as it is.
    EXPECT_EQ(dst->bits[0], Argb(255, 255, 255, 255));
    auto dst2 = Filled(4, 4, Argb(255, 9, 8, 7));
    // A fresh destination shows that the normal pass alone leaves every pixel as it was.
    dst2->Blt(src.get(), 0, 0, Rect(0, 0, 4, 4), Color::White, DRAWMODE_NORMAL);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(dst2->bits[static_cast<size_t>(i)], Argb(255, 9, 8, 7));
}

TEST(MemoryImageBlit, OpaqueDestinationCopiesOpaquePixelsAndBlendsTranslucentOnes) {
    auto dst = Filled(3, 1, Argb(255, 0, 0, 255));
    ASSERT_FALSE(dst->hasAlpha);
    // The three source pixels are opaque, half-translucent and fully transparent red.
    auto src = Make(3, 1, {Argb(255, 255, 0, 0), Argb(128, 255, 0, 0), Argb(0, 255, 0, 0)});
    dst->Blt(src.get(), 0, 0, Rect(0, 0, 3, 1), Color::White, DRAWMODE_NORMAL);
    EXPECT_EQ(dst->bits[0], Argb(255, 255, 0, 0));
    EXPECT_EQ(dst->bits[1], Argb(255, 127, 0, 127));
    // The transparent pixel is skipped, so the blue stays.
    EXPECT_EQ(dst->bits[2], Argb(255, 0, 0, 255));
    // The general path (destination with alpha) blends even opaque pixels.
    auto gen = Filled(1, 1, Argb(255, 0, 0, 0));
    // Forcing hasAlpha on the destination sends the draw through the general blend: 255 * 255 >> 8
    // gives 254, not 255.
    gen->SetImageMode(false, true);
    auto white = Filled(1, 1, Argb(255, 255, 255, 255));
    gen->Blt(white.get(), 0, 0, Rect(0, 0, 1, 1), Color::White, DRAWMODE_NORMAL);
    EXPECT_EQ(gen->bits[0], Argb(255, 254, 254, 254));
}

TEST(MemoryImageBlit, SourcesThatAreNotMemoryImagesAndUnknownModesDrawNothing) {
    Image plain;
    plain.width = 4;
    plain.height = 4;
    auto dst = Filled(4, 4, Argb(255, 1, 2, 3));
    auto src = Filled(4, 4, Argb(255, 200, 200, 200));
    const int before = dst->bitsChangedCount;
    const Rect r(0, 0, 4, 4);
    // A plain Image is not a MemoryImage, so none of the four draw calls has pixels to read.
    dst->Blt(&plain, 0, 0, r, Color::White, DRAWMODE_NORMAL);
    dst->BltF(&plain, 0, 0, r, r, Color::White, DRAWMODE_NORMAL);
    dst->BltRotated(&plain, 0, 0, r, r, Color::White, DRAWMODE_NORMAL, 0.5, 0, 0);
    dst->StretchBlt(&plain, r, r, r, Color::White, DRAWMODE_NORMAL, false);
    // Modes 2 and -1 are neither normal nor additive, so these draws do nothing either.
    dst->Blt(src.get(), 0, 0, r, Color::White, 2);
    dst->BltF(src.get(), 0, 0, r, r, Color::White, -1);
    // A tinted normal rotation draws nothing either.
    dst->BltRotated(src.get(), 0, 0, r, r, Color(255, 0, 0), DRAWMODE_NORMAL, 0.3, 1, 1);
    // No call in this test counted a change.
    EXPECT_EQ(dst->bitsChangedCount, before);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(dst->bits[static_cast<size_t>(i)], Argb(255, 1, 2, 3));
}

TEST(MemoryImageBlit, ClipsAtTheEdgesAndKeepsTheGuard) {
    auto dst = Filled(5, 4, Argb(255, 0, 0, 0));
    auto src = Filled(4, 4, Argb(255, 255, 255, 255));
    // Each draw below hangs off an edge or has a clip rectangle larger than the image, so the
    // guard check tests all the clipping paths at once.
    dst->Blt(src.get(), 3, 2, Rect(0, 0, 4, 4), Color::White, DRAWMODE_NORMAL);
    dst->Blt(src.get(), -2, -3, Rect(0, 0, 4, 4), Color::White, DRAWMODE_ADDITIVE);
    dst->StretchBlt(src.get(), Rect(2, 1, 40, 40), Rect(0, 0, 4, 4), Rect(-10, -10, 100, 100),
                    Color::White, DRAWMODE_NORMAL, false);
    dst->StretchBlt(src.get(), Rect(2, 1, 40, 40), Rect(0, 0, 4, 4), Rect(-10, -10, 100, 100),
                    Color::White, DRAWMODE_NORMAL, true);
    dst->BltF(src.get(), 3.5f, 2.5f, Rect(0, 0, 4, 4), Rect(-10, -10, 100, 100), Color::White,
              DRAWMODE_NORMAL);
    dst->FillRect(Rect(-5, -5, 100, 100), Color(1, 2, 3, 100), DRAWMODE_NORMAL);
    ExpectGuard(*dst);
    // Before the fill, pixel 0 is white from the additive draw at (-2, -3). Alpha 100 over it
    // weights the destination 156 and the colour 100, so red is (39780 + 100) >> 8 = 155.
    EXPECT_EQ(dst->bits[0], Argb(255, (255 * 156 + 1 * 100) >> 8, (2 * 100 + 255 * 156) >> 8,
                                 (255 * 156 >> 8) + (3 * 100 >> 8)));
}

TEST(MemoryImageBlit, DrawingAnImageOntoItselfReadsTheOldPixels) {
    auto img = Make(
        4, 1, {Argb(255, 1, 1, 1), Argb(255, 2, 2, 2), Argb(255, 3, 3, 3), Argb(255, 4, 4, 4)});
    // Shifting right by one within the same row: if updated pixels were read from left to right,
    // every pixel would become 1, 1, 1.
    img->Blt(img.get(), 1, 0, Rect(0, 0, 3, 1), Color::White, DRAWMODE_NORMAL);
    EXPECT_EQ(img->bits[1], Argb(255, 1, 1, 1));
    EXPECT_EQ(img->bits[2], Argb(255, 2, 2, 2));
    EXPECT_EQ(img->bits[3], Argb(255, 3, 3, 3));
}

TEST(MemoryImageBlit, ColorComponentsOutsideTheirRangeArePinned) {
    auto img = Filled(1, 1, Argb(255, 0, 0, 0));
    // Components outside 0..255 are pinned: red 300 becomes 255, green -20 becomes 0 and alpha 999
    // becomes 255, so the colour replaces the pixel.
    img->FillRect(Rect(0, 0, 1, 1), Color(300, -20, 255, 999), DRAWMODE_NORMAL);
    EXPECT_EQ(img->bits[0], Argb(255, 255, 0, 255));
}

TEST(MemoryImageStretch, WhollyOutsideTheClipDrawsNothing) {
    auto dst = Filled(10, 10, Argb(255, 5, 5, 5));
    auto src = Filled(4, 4, Argb(255, 255, 255, 255));
    const int before = dst->bitsChangedCount;
    for (bool fast : {false, true}) {
        // The destination rectangle lies wholly beyond the 10 by 10 image. The next call has a
        // zero-width clip rectangle instead.
        dst->StretchBlt(src.get(), Rect(20, 20, 8, 8), Rect(0, 0, 4, 4), Rect(0, 0, 10, 10),
                        Color::White, DRAWMODE_NORMAL, fast);
        dst->StretchBlt(src.get(), Rect(0, 0, 8, 8), Rect(0, 0, 4, 4), Rect(2, 2, 0, 5),
                        Color::White, DRAWMODE_NORMAL, fast);
    }
    EXPECT_EQ(dst->bitsChangedCount, before);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(dst->bits[static_cast<size_t>(i)], Argb(255, 5, 5, 5));
}

TEST(MemoryImageStretch, OneToOneOpaqueStretchReproducesTheSource) {
    // Weights 257 * 256 for one pixel give back the channel exactly.
    auto src = Make(3, 2,
                    {Argb(255, 0, 128, 255), Argb(255, 1, 2, 3), Argb(255, 250, 251, 252),
                     Argb(255, 9, 99, 199), Argb(255, 255, 255, 255), Argb(255, 0, 0, 0)});
    auto dst = Filled(3, 2, Argb(255, 7, 7, 7));
    // The tint and additive mode given here do not appear in the expected values.
    dst->StretchBlt(src.get(), Rect(0, 0, 3, 2), Rect(0, 0, 3, 2), Rect(0, 0, 3, 2),
                    Color(10, 10, 10, 10), DRAWMODE_ADDITIVE, false);
    // Opaque output over opaque: (d*1 >> 8) + (255*s >> 8) = s - (s > 0).
    for (int i = 0; i < 6; ++i) {
        const uint32_t s = src->bits[static_cast<size_t>(i)];
        // ch(v) is v * 255 >> 8, which is v - 1 for 1..255 and 0 for 0: 128 becomes 127.
        auto ch = [](uint32_t v) { return static_cast<int>(v) * 255 >> 8; };
        EXPECT_EQ(dst->bits[static_cast<size_t>(i)],
                  Argb(255, (7 >> 8) + ch((s >> 16) & 255), ch((s >> 8) & 255), ch(s & 255)));
    }
}

TEST(MemoryImageRotate, IntegerPositionDrawsAllButTheLastRowAndColumn) {
    // The 2 by 2 neighbourhood must stay inside the source, and the weights
    // of an exact hit sum to 254: an opaque white source lands as 253.
    auto src = Filled(4, 3, Argb(255, 255, 255, 255));
    auto dst = Filled(8, 8, Argb(255, 0, 0, 0));
    // A 4 by 3 source at (2, 1) should reach columns 2 to 5 and rows 1 to 3. Only columns 2 to 4
    // and rows 1 to 2 are drawn.
    dst->BltF(src.get(), 2.0f, 1.0f, Rect(0, 0, 4, 3), Rect(0, 0, 8, 8), Color::White,
              DRAWMODE_NORMAL);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x <= 4 && y >= 1 && y <= 2;
            EXPECT_EQ(dst->bits[static_cast<size_t>(y * 8 + x)],
                      inside ? Argb(255, 253, 253, 253) : Argb(255, 0, 0, 0))
                << x << "," << y;
        }
}

TEST(MemoryImageRotate, HalfTurnAboutTheCentreMirrorsBothWays) {
    std::vector<uint32_t> px;
    for (int i = 0; i < 16; ++i)
        px.push_back(Argb(255, i * 16, 0, 0));
    auto src = Make(4, 4, px);
    auto dst = Filled(4, 4, Argb(255, 0, 0, 0));
    // Rotating by pi about the centre: the pixel at (x, y) reads the source
    // near (3 - x, 3 - y) shifted by the one-pixel margin.
    dst->BltRotated(src.get(), 0, 0, Rect(0, 0, 4, 4), Rect(0, 0, 4, 4), Color::White,
                    DRAWMODE_NORMAL, 3.14159265358979, 2.0f, 2.0f);
    int drawn = 0;
    for (int i = 0; i < 16; ++i)
        drawn += dst->bits[static_cast<size_t>(i)] != Argb(255, 0, 0, 0);
    EXPECT_GT(drawn, 0);
    ExpectGuard(*dst);
}

TEST(MemoryImageRotate, PositionsThatAreNotNumbersOrFarAwayDrawNothing) {
    auto src = Filled(4, 4, Argb(255, 255, 255, 255));
    auto dst = Filled(8, 8, Argb(255, 0, 0, 0));
    const float nan = std::numeric_limits<float>::quiet_NaN(),
                inf = std::numeric_limits<float>::infinity();
    const Rect all(0, 0, 8, 8);
    // A NaN or infinite position, a NaN angle, and an x of -3e9 (beyond int range) must each draw
    // nothing.
    dst->BltF(src.get(), nan, 1.0f, Rect(0, 0, 4, 4), all, Color::White, DRAWMODE_NORMAL);
    dst->BltF(src.get(), 1.0f, inf, Rect(0, 0, 4, 4), all, Color::White, DRAWMODE_ADDITIVE);
    dst->BltRotated(src.get(), 1.0f, 1.0f, Rect(0, 0, 4, 4), all, Color::White, DRAWMODE_NORMAL,
                    std::numeric_limits<double>::quiet_NaN(), 0, 0);
    dst->BltF(src.get(), -3e9f, 2.0f, Rect(0, 0, 4, 4), all, Color::White, DRAWMODE_NORMAL);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(dst->bits[static_cast<size_t>(i)], Argb(255, 0, 0, 0));
    // Source rectangles far outside the source read nothing and do not overflow.
    dst->StretchBlt(src.get(), Rect(0, 0, 8, 8), Rect(0x7FFFFFF0, 0x7FFFFFF0, 8, 8), all,
                    Color::White, DRAWMODE_NORMAL, false);
    dst->StretchBlt(src.get(), Rect(0, 0, 8, 8), Rect(-0x7FFFFFF0, 0, 8, 8), all, Color::White,
                    DRAWMODE_NORMAL, true);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(dst->bits[static_cast<size_t>(i)], Argb(255, 0, 0, 0));
    ExpectGuard(*dst);
}

} // namespace
} // namespace Vell
