#pragma once
// The real GameApp on the null platform with a small data set written into a
// scratch folder: a manifest with every id the game binds, plain PNG art and
// the two-glyph test font. The application's message loop is replaced by a
// script that pumps the real loop body one pass at a time on the fake clock.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "framework/imagelib/ImageLib.h"
#include "framework/platform/null/NullPlatform.h"
#include "framework/widget/ButtonWidget.h"
#include "framework/widget/WidgetManager.h"
#include "game/GameApp.h"

namespace Vell::Test {

namespace fs = std::filesystem;

class ScriptedGameApp : public GameApp {
  public:
    explicit ScriptedGameApp(std::unique_ptr<NullPlatform> p)
        : GameApp(std::move(p)), null(static_cast<NullPlatform*>(platform.get())) {}

    std::function<void()> script;         // runs instead of the main loop
    std::atomic<bool> holdLoading{false}; // the loading thread waits while set

    void LoadContent() override {
        while (holdLoading && !shuttingDown)
            std::this_thread::yield();
        GameApp::LoadContent();
    }
    std::vector<std::string> fatalErrors;
    NullPlatform* null;

    void RunMessageLoop(int modalDialogId) override {
        if (modalDialogId != -1 || !script) return GameApp::RunMessageLoop(modalDialogId);
        script();
        Shutdown();
    }
    void ShowFatalError(const std::string& text) override {
        fatalErrors.push_back(text);
        GameApp::ShowFatalError(text); // also on stderr
    }

    // Takes this command line instead of the process's.
    void UseCommandLine(const std::string& text) {
        ParseCommandLine(text);
        commandLineRead = true;
    }

    // One pass of the main loop.
    void Pump() { RunHeadlessPass(); }
    // Passes until the condition holds; false when it did not within maxPasses.
    bool PumpUntil(const std::function<bool()>& done, int maxPasses = 200000) {
        return RunHeadlessUntil(done, maxPasses);
    }
    void PumpTicks(int ticks) { RunHeadlessTicks(ticks, 200000); }
    // Waits for the loading thread, then the space bar through the title
    // screen and the menu's first button (which has the keyboard focus).
    void PressThroughTitleAndMenu() {
        ASSERT_TRUE(PumpUntil([&] { return static_cast<bool>(loadingComplete); }, 50000000));
        Press(VK_SPACE);
        Pump();
        ASSERT_NE(GetMenuScreen(), nullptr);
        Press(VK_SPACE);
        Pump();
    }
    void Click(int x, int y) {
        uint32_t at = static_cast<uint32_t>(x) | (static_cast<uint32_t>(y) << 16);
        null->PushMessage(WM_MOUSEMOVE, 0, at);
        null->PushMessage(WM_LBUTTONDOWN, 1, at);
        Pump();
        null->PushMessage(WM_LBUTTONUP, 0, at);
        Pump();
    }
    void ClickWidget(Widget* w) { Click(w->x + w->width / 2, w->y + w->height / 2); }
    void Key(int vk, bool down) {
        null->PushMessage(down ? WM_KEYDOWN : WM_KEYUP, static_cast<uint32_t>(vk));
    }
    void Char(char c) { null->PushMessage(WM_CHAR, static_cast<uint8_t>(c)); }
    // A whole key stroke as the keyboard gives it: down, its character if it
    // has one (Space, Enter, Escape, Tab), up.
    void Press(int vk) {
        Key(vk, true);
        if (vk == VK_SPACE || vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_TAB)
            Char(static_cast<char>(vk));
        Key(vk, false);
    }
};

class GameData {
  public:
    // Writes the data set into a fresh folder named after the running test.
    static std::string Make(bool withGameGroup = true) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        fs::path dir = fs::path(VELL_TEST_OUT_DIR) / "game" / name;
        fs::remove_all(dir);
        fs::create_directories(dir / "properties");
        fs::create_directories(dir / "images");
        fs::create_directories(dir / "fonts");
        fs::copy_file(fs::path(VELL_TEST_DATA_DIR) / "fonts" / "shadowed.txt",
                      dir / "fonts" / "shadowed.txt");
        fs::copy_file(fs::path(VELL_TEST_DATA_DIR) / "fonts" / "shadowed_glyphs.png",
                      dir / "fonts" / "shadowed_glyphs.png");

        auto solid = [&](const std::string& file, int w, int h, uint32_t c) {
            Png(dir / "images" / file, w, h, [c](int, int) { return c; });
        };
        solid("logo.png", 200, 60, 0xFF603020);
        solid("loader_bar.png", 200, 10, 0xFF20A040);
        solid("loader_bg.png", 200, 10, 0xFF808080);
        solid("loader_outline.png", 200, 10, 0x80000000);
        solid("parchment.png", 64, 64, 0xFFE8DCC0);
        solid("button_down.png", 130, 32, 0xFF404040);
        solid("button_normal.png", 130, 32, 0xFF808080);
        solid("button_over.png", 130, 32, 0xFFA0A0A0);
        solid("checkbox.png", 40, 20, 0xFF000000);
        solid("count.png", 96, 32, 0xFFFFFFFF);
        solid("dialog_box.png", 60, 60, 0xFFF0E0C0);
        solid("dialog_btn.png", 90, 90, 0xFF907050);
        solid("particle.png", 4, 4, 0xFFFFFFFF);
        solid("slider_thumb.png", 12, 16, 0xFF303030);
        solid("slider_track.png", 30, 8, 0xFF909090);
        // Two round blots side by side.
        Png(dir / "images" / "drips.png", 128, 64, [](int x, int y) {
            int dx = x % 64 - 32, dy = y - 32;
            return dx * dx + dy * dy < 30 * 30 ? 0xFF000000u : 0x00000000u;
        });

        std::string xml = "<?xml version=\"1.0\"?>\n<ResourceManifest>\n"
                          "<Resources id=\"Init\">\n"
                          "<Font id=\"FNT_SPATTIX\" path=\"fonts/shadowed.txt\"/>\n"
                          "<Font id=\"FNT_MAIN\" path=\"fonts/shadowed.txt\"/>\n"
                          "<SetDefaults path=\"images\"/>\n"
                          "<Image id=\"IMG_LOGO\" path=\"logo.png\"/>\n"
                          "</Resources>\n<Resources id=\"LoadScreen\">\n"
                          "<Image id=\"IMG_LOADER_BAR\" path=\"loader_bar.png\"/>\n"
                          "<Image id=\"IMG_LOADER_BG\" path=\"loader_bg.png\"/>\n"
                          "<Image id=\"IMG_LOADER_OUTLINE\" path=\"loader_outline.png\"/>\n"
                          "</Resources>\n";
        if (withGameGroup)
            xml += "<Resources id=\"Game\">\n"
                   "<Font id=\"FNT_POINTS\" path=\"!ref:FNT_MAIN\"/>\n"
                   "<Font id=\"FNT_SCORE\" path=\"!ref:FNT_MAIN\"/>\n"
                   "<Image id=\"IMG_BG_PARCHMENT\" path=\"parchment.png\"/>\n"
                   "<Image id=\"IMG_BUTTON_DOWN\" path=\"button_down.png\"/>\n"
                   "<Image id=\"IMG_BUTTON_NORMAL\" path=\"button_normal.png\"/>\n"
                   "<Image id=\"IMG_BUTTON_OVER\" path=\"button_over.png\"/>\n"
                   "<Image id=\"IMG_CHECKBOX\" path=\"checkbox.png\"/>\n"
                   "<Image id=\"IMG_COUNT_LIST\" path=\"count.png\" cols=\"3\"/>\n"
                   "<Image id=\"IMG_DIALOG_BOX\" path=\"dialog_box.png\" rows=\"3\" cols=\"3\"/>\n"
                   "<Image id=\"IMG_DIALOG_BTN\" path=\"dialog_btn.png\"/>\n"
                   "<Image id=\"IMG_DRIP_LIST\" path=\"drips.png\" cols=\"2\"/>\n"
                   "<Image id=\"IMG_PARTICLE\" path=\"particle.png\"/>\n"
                   "<Image id=\"IMG_SLIDER_THUMB\" path=\"slider_thumb.png\"/>\n"
                   "<Image id=\"IMG_SLIDER_TRACK\" path=\"slider_track.png\"/>\n"
                   "</Resources>\n";
        xml += "</ResourceManifest>\n";
        std::ofstream(dir / "properties" / "resources.xml", std::ios::binary) << xml;
        return dir.string();
    }

  private:
    template <class F> static void Png(const fs::path& path, int w, int h, F colour) {
        auto img = ImageLib::Image::Create(w, h);
        ASSERT_TRUE(img);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img->GetBits()[y * w + x] = colour(x, y);
        ASSERT_TRUE(ImageLib::SavePNG(path.string(), *img));
    }
};

// Runs the test body with the data folder as the current folder (the
// application reads its manifest relative to it), and restores it after.
class InFolder {
  public:
    explicit InFolder(const std::string& dir) : saved(fs::current_path()) { fs::current_path(dir); }
    ~InFolder() { fs::current_path(saved); }

  private:
    fs::path saved;
};

inline std::unique_ptr<ScriptedGameApp> MakeApp() {
    auto p = std::make_unique<NullPlatform>();
    p->programFolder.clear(); // stay in the folder the test chose
    // A slow display: five ticks per frame keeps a whole stage quick to play.
    p->display.refreshRate = 20;
    return std::make_unique<ScriptedGameApp>(std::move(p));
}

} // namespace Vell::Test
