// Images loaded by the application live on its display: an opaque image whose
// record asks for a display surface moves there (the surface becomes its only
// copy), one with partly transparent pixels stays in memory, and both read
// back the pixels of their files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "AppTestSupport.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/DDInterface.h"
#include "framework/imagelib/ImageLib.h"
#include "framework/resource/ResourceManager.h"

using namespace Vell;
using Vell::apptest::AppFixture;

namespace {

namespace fs = std::filesystem;

std::string Scratch() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fs::path dir = fs::path(VELL_TEST_OUT_DIR) / "app" /
                   (std::string(info->test_suite_name()) + "." + info->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

// 4 by 2 pixels of 5-bit-exact colours (they survive a 5-6-5 surface unchanged).
uint32_t Pixel(int x, int y, uint32_t alpha) {
    return (alpha << 24) | (static_cast<uint32_t>(x * 64) << 16) |
           (static_cast<uint32_t>(y * 128) << 8) | 0x40u;
}

void WritePng(const std::string& path, uint32_t alpha) {
    auto img = ImageLib::Image::Create(4, 2);
    ASSERT_TRUE(img);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            img->GetBits()[y * 4 + x] = Pixel(x, y, alpha);
    ASSERT_TRUE(ImageLib::SavePNG(path, *img));
}

class ResourceSurfaces : public AppFixture {};

TEST_F(ResourceSurfaces, OpaqueDisplaySurfaceImagesMoveToTheScreenFormat) {
    ASSERT_NE(app->GetDisplay(), nullptr);
    ASSERT_TRUE(app->GetDisplay()->initialized);
    const std::string dir = Scratch();
    WritePng(dir + "/solid.png", 255);
    WritePng(dir + "/soft.png", 128);
    std::ofstream(dir + "/resources.xml")
        << "<ResourceManifest>\n<Resources id=\"G\">\n<SetDefaults path=\"" << dir << "\"/>\n"
        << "<Image id=\"SOLID\" path=\"solid.png\" ddsurface=\"\"/>\n"
        << "<Image id=\"SOFT\" path=\"soft.png\" nopal=\"\" ddsurface=\"\"/>\n"
        << "<Image id=\"PLAIN\" path=\"solid.png\"/>\n"
        << "</Resources>\n</ResourceManifest>\n";
    ResourceManager& rm = *app->GetResourceManager();
    ASSERT_TRUE(rm.ParseManifest(dir + "/resources.xml")) << rm.GetErrorText();
    ASSERT_TRUE(rm.LoadGroup("G")) << rm.GetErrorText();

    auto* solid = dynamic_cast<DDImage*>(rm.FindImageRes("SOLID")->image.get());
    auto* soft = dynamic_cast<DDImage*>(rm.FindImageRes("SOFT")->image.get());
    auto* plain = dynamic_cast<DDImage*>(rm.FindImageRes("PLAIN")->image.get());
    ASSERT_TRUE(solid && soft && plain);
    EXPECT_EQ(solid->display, app->GetDisplay());

    // On the surface only, and palettised when the surface is next rebuilt.
    ASSERT_NE(solid->surface, nullptr);
    EXPECT_EQ(solid->surface->format, app->GetDisplay()->GetPixelFormat());
    EXPECT_TRUE(solid->SurfaceIsMaster());
    EXPECT_TRUE(solid->wantPalettize);
    // Partly transparent pixels keep an image in memory; so does a record without the option.
    EXPECT_EQ(soft->surface, nullptr);
    EXPECT_TRUE(soft->hasAlpha);
    EXPECT_EQ(plain->surface, nullptr);
    EXPECT_NE(plain->palette, nullptr);

    const uint32_t* s = solid->GetBits();
    const uint32_t* t = soft->GetBits();
    ASSERT_TRUE(s && t);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(s[y * 4 + x], Pixel(x, y, 255)) << x << "," << y;
            EXPECT_EQ(t[y * 4 + x], Pixel(x, y, 128)) << x << "," << y;
        }
}

TEST_F(ResourceSurfaces, LoadImageFromFileMakesADisplayImage) {
    const std::string dir = Scratch();
    WritePng(dir + "/solid.png", 255);
    std::unique_ptr<DDImage> image(app->LoadImageFromFile(dir + "/solid.png"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->display, app->GetDisplay());
    EXPECT_EQ(image->width, 4);
    EXPECT_EQ(image->GetBits()[5], Pixel(1, 1, 255));
    EXPECT_EQ(app->LoadImageFromFile(dir + "/missing.png"), nullptr);
}

} // namespace
