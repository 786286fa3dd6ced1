// A font's layer images come through the application's own image loading, as
// every other image of the application does: the same files found, the same
// alpha companions merged, the same kind of image, and a derived application's
// own loader used.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../app/AppTestSupport.h"
#include "ResourceTestUtil.h"
#include "framework/font/ImageFont.h"
#include "framework/imagelib/ImageLib.h"
#include "framework/resource/ResourceManager.h"

using namespace Vell;
using namespace ResourceTest;

namespace {

// Writes down every image the application is asked for.
class LoaderApp : public apptest::TestApp {
  public:
    using TestApp::TestApp;
    DDImage* LoadImageFromFile(const std::string& path) override {
        asked.push_back(path);
        return TestApp::LoadImageFromFile(path);
    }
    std::vector<std::string> asked;
};

class FontLayerImage : public apptest::AppFixtureOf<LoaderApp> {
  protected:
    // No music library beside this test program: the silent players do.
    void BeforeInit() override { app->soundDisabled = true; }
};

TEST_F(FontLayerImage, ComesThroughTheApplicationsLoaderWithItsAlphaCompanion) {
    const std::string dir = ScratchDir();
    // The glyph strip has no alpha of its own: "_glyphs.png" beside it gives it.
    auto strip = ImageLib::Image::Create(4, 2);
    auto alpha = ImageLib::Image::Create(4, 2);
    for (int i = 0; i < 8; ++i) {
        strip->GetBits()[i] = 0xFFFFFFFF;
        alpha->GetBits()[i] = i < 4 ? 0xFF000000 : 0xFF000080;
    }
    ASSERT_TRUE(ImageLib::SavePNG(dir + "/glyphs.png", *strip));
    ASSERT_TRUE(ImageLib::SavePNG(dir + "/_glyphs.png", *alpha));
    WriteText(dir, "font.txt",
              "CreateLayer Main; LayerSetImage Main 'glyphs';"
              "LayerSetImageMap Main ('A' 'B') ((0 0 2 2) (2 0 2 2));");

    app->asked.clear();
    ImageFont font(app.get(), dir + "/font.txt");
    ASSERT_TRUE(font.fontData->initialized) << font.fontData->GetErrorText();
    EXPECT_EQ(app->asked, (std::vector<std::string>{dir + "/glyphs"}));
    ASSERT_EQ(font.fontData->layers.size(), 1u);
    Image* image = font.fontData->layers[0]->image;
    auto* ddImage = dynamic_cast<DDImage*>(image);
    ASSERT_NE(ddImage, nullptr) << "an image of the application's display";
    EXPECT_EQ(ddImage->GetBits()[0] >> 24, 0u);
    EXPECT_EQ(ddImage->GetBits()[4] >> 24, 0x80u);

    // The same through a manifest.
    WriteText(dir, "resources.xml",
              "<ResourceManifest><Resources id=\"F\">\n<Font id=\"FONT_M\" path=\"" + dir +
                  "/font.txt\"/>\n</Resources></ResourceManifest>\n");
    ResourceManager* resources = app->GetResourceManager();
    ASSERT_TRUE(resources->ParseManifest(dir + "/resources.xml")) << resources->GetErrorText();
    app->asked.clear();
    ASSERT_TRUE(resources->LoadGroup("F")) << resources->GetErrorText();
    EXPECT_EQ(app->asked, (std::vector<std::string>{dir + "/glyphs"}));
    resources->UnloadGroup("F");
}

TEST_F(FontLayerImage, AMissingImageIsTheDescriptorsError) {
    const std::string dir = ScratchDir();
    WriteText(dir, "font.txt", "CreateLayer Main;\nLayerSetImage Main 'none.png';");
    std::vector<std::string> shown;
    auto data = std::make_shared<FontData>();
    data->errorDisplay = [&](const std::string& text) { shown.push_back(text); };
    EXPECT_FALSE(data->LoadDescriptor(app.get(), dir + "/font.txt"));
    EXPECT_EQ(app->asked.back(), dir + "/none.png");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("Failed to Load Image on Line 2:"), std::string::npos) << shown[0];
}

} // namespace
