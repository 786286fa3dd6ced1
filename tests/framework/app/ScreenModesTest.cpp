// Screen modes and 3D switching, with the real display on the null platform
// and a scripted layer over it: chosen Init results, a 3D mode that can be
// made to fail, and a capability test's verdict handed in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/VellAppBase.h"
#include "framework/graphics/D3DInterface.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/DDInterface.h"
#include "framework/imagelib/ImageLib.h"
#include "framework/platform/null/NullPlatform.h"
#include "framework/widget/Widget.h"
#include "framework/widget/WidgetManager.h"
#include "support/ExpectExit.h"

namespace Vell {
namespace {

// The real display, with scripted results in front of it. 3D is played by the
// 2D path (there is no renderer here) unless it is told to fail.
class ScriptedDisplay : public DDInterface {
  public:
    using DDInterface::DDInterface;

    std::deque<int> results;     // taken one per Init; then the real outcome
    std::vector<bool> initModes; // the windowed flag of every Init
    bool threeDWorks = true;

    int Init(bool windowedMode) override {
        initModes.push_back(windowedMode);
        bool want3D = is3D;
        if (!results.empty()) {
            int r = results.front();
            results.pop_front();
            if (r != RESULT_OK) {
                initialized = false;
                errorText = "Scripted: refused";
                return r;
            }
        }
        testerRanThisInit = false;
        is3D = false;
        int r = DDInterface::Init(windowedMode);
        is3D = want3D;
        if (afterInit) afterInit(*this);
        if (r == RESULT_OK && want3D && !threeDWorks) {
            errorText = "3D init error: scripted";
            return RESULT_3D_FAIL;
        }
        return r;
    }

    // A capability test that has run, with its findings.
    void GiveTester(const std::string& failure, const std::string& warning) {
        tester = std::make_unique<D3DTester>();
        tester->failureReason = failure;
        tester->warning = warning;
    }
    // The capability test ran during this Init; fresh findings are written
    // for a device seen for the first time, stored ones are only read.
    void TesterRanNow(const std::string& device) {
        testerRanThisInit = true;
        std::string stored;
        if (!host.RegistryReadString("Test3D\\DisplayGUID", stored) || stored != device)
            host.RegistryWriteString("Test3D\\DisplayGUID", device);
    }

    std::function<void(ScriptedDisplay&)> afterInit;
};

class ModesApp : public VellAppBase {
  public:
    explicit ModesApp(std::unique_ptr<NullPlatform> p) : VellAppBase(std::move(p)) {
        registryKey = "FernwoodWorks\\ModesTest";
        singleInstance = false;
    }
    NullPlatform& Null() { return static_cast<NullPlatform&>(GetPlatform()); }
    ScriptedDisplay& Display() { return *static_cast<ScriptedDisplay*>(GetDisplay()); }

    std::unique_ptr<DDInterface> CreateDisplayInterface() override {
        auto d = std::make_unique<ScriptedDisplay>(GetPlatform(), GetDisplayHost());
        if (prepare) prepare(*d);
        return d;
    }
    // Fatal errors also go to standard error, where death tests see them.
    void ShowFatalError(const std::string& text) override {
        std::fprintf(stderr, "FATAL ERROR: %s\n", text.c_str());
        VellAppBase::ShowFatalError(text);
    }

    std::function<void(ScriptedDisplay&)> prepare;
};

struct Counter : Widget {
    Counter() { Resize(0, 0, 640, 480); }
    void Draw(Graphics*) override { ++draws; }
    int draws = 0;
};

class ScreenModesTest : public ::testing::Test {
  protected:
    void MakeApp() {
        auto p = std::make_unique<NullPlatform>();
        platform = p.get();
        platform->settingsHive = hive;
        app = std::make_unique<ModesApp>(std::move(p));
    }
    void StartApp() {
        app->Init();
        app->running = true;
        app->widgetManager->AddWidget(&counter);
    }
    void TearDown() override {
        if (app && app->widgetManager) app->widgetManager->RemoveWidget(&counter);
        app.reset();
    }
    void AltEnter() {
        app->WindowProc(kMainWindowHandle, WM_SYSKEYDOWN, VK_RETURN, 1u << 29);
        app->ProcessQueuedMessages();
    }
    void DebugKey(int key) {
        app->debugKeys = true;
        app->WindowProc(kMainWindowHandle, WM_KEYDOWN, static_cast<uint32_t>(key), 0);
        app->ProcessQueuedMessages();
    }
    bool StoredIs3D(int* value) {
        MemorySettingsStore store(hive, "FernwoodWorks\\ModesTest");
        uint32_t type = 0;
        std::vector<uint8_t> bytes;
        if (!store.ReadValue("", "Is3D", type, bytes) || bytes.size() != 4) return false;
        *value = bytes[0];
        return true;
    }
    void StoreIs3D(bool on) { StoreDword("Is3D", on ? 1 : 0); }
    void StoreDword(const char* name, int value) {
        MemorySettingsStore store(hive, "FernwoodWorks\\ModesTest");
        uint8_t bytes[4] = {static_cast<uint8_t>(value), 0, 0, 0};
        store.WriteValue("", name, REG_DWORD, bytes, 4);
    }
    int StoredDword(const char* name) {
        MemorySettingsStore store(hive, "FernwoodWorks\\ModesTest");
        uint32_t type = 0;
        std::vector<uint8_t> bytes;
        if (!store.ReadValue("", name, type, bytes) || bytes.size() != 4) return -1;
        return bytes[0];
    }
    // The screen the widgets paint is the display's, and they all repaint.
    void ExpectScreenBoundAndDirty() {
        ASSERT_NE(app->GetScreenImage(), nullptr);
        EXPECT_EQ(app->widgetManager->screenImage, app->GetScreenImage());
        EXPECT_TRUE(counter.dirty);
    }

    std::shared_ptr<MemorySettingsHive> hive = std::make_shared<MemorySettingsHive>();
    NullPlatform* platform = nullptr;
    std::unique_ptr<ModesApp> app;
    Counter counter;
};

// --- window placement -------------------------------------------------------

struct PlacementCase {
    const char* name;
    int workX, workY, workW, workH;
    int preferredX, preferredY;
    int expectX, expectY;
};

const PlacementCase kPlacements[] = {
    // Centred across, 38.2 % of the free height down.
    {"CentredOn1024x768", 0, 0, 1024, 768, -1, -1, 192, 110},
    {"CentredBelowATopPanel", 0, 40, 1024, 728, -1, -1, 192, 40 + 94},
    {"InsideStaysPut", 0, 0, 1024, 768, 100, 120, 100, 120},
    // Partly off the work area: pulled back to leave a 4-pixel margin.
    {"OffTopRight", 0, 0, 1024, 768, 900, -50, 1024 - 640 - 4, 4},
    {"OffBottomLeft", 0, 0, 1024, 768, -100, 700, 4, 768 - 480 - 4},
    {"TouchingTheMarginCountsAsOff", 0, 0, 1024, 768, 380, 284, 380, 284 - 0},
    {"ReachingTheMarginIsPulledIn", 0, 0, 1024, 768, 381, 285, 380, 284},
    {"SecondMonitorArea", 1024, 0, 1280, 1024, 1000, 10, 1028, 10},
};

class PlacementTest : public ScreenModesTest,
                      public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(PlacementTest, WindowLandsOnTheWorkArea) {
    const PlacementCase& c = GetParam();
    MakeApp();
    platform->display.workX = c.workX;
    platform->display.workY = c.workY;
    platform->display.workWidth = c.workW;
    platform->display.workHeight = c.workH;
    platform->display.desktopWidth = c.workX + c.workW;
    platform->display.desktopHeight = c.workY + c.workH;
    app->preferredX = c.preferredX;
    app->preferredY = c.preferredY;
    StartApp();
    EXPECT_TRUE(platform->windowed);
    EXPECT_EQ(platform->windowX, c.expectX);
    EXPECT_EQ(platform->windowY, c.expectY);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlacementTest, ::testing::ValuesIn(kPlacements),
                         [](const auto& info) { return std::string(info.param.name); });

// --- switching between window and full screen ------------------------------

TEST_F(ScreenModesTest, AltEnterGoesFullScreenAndBackToWhereTheWindowWas) {
    MakeApp();
    app->preferredX = 200;
    app->preferredY = 150;
    StartApp();
    ASSERT_EQ(platform->windowX, 200);
    // The player drags the window; the move message is still on its way.
    platform->windowX = 260;
    platform->windowY = 170;

    counter.dirty = false;
    AltEnter();
    EXPECT_FALSE(app->windowed);
    EXPECT_FALSE(app->physWindowed);
    EXPECT_FALSE(platform->windowed);
    EXPECT_EQ(app->Display().initModes.back(), false);
    ExpectScreenBoundAndDirty();
    EXPECT_TRUE(platform->windowShown);

    // A frame in full screen reaches the platform.
    counter.dirty = true;
    int presents = platform->presentCount;
    ASSERT_TRUE(app->DrawFrame());
    EXPECT_EQ(platform->presentCount, presents + 1);

    AltEnter();
    EXPECT_TRUE(app->windowed);
    EXPECT_TRUE(platform->windowed);
    EXPECT_EQ(platform->windowX, 260);
    EXPECT_EQ(platform->windowY, 170);
    ExpectScreenBoundAndDirty();

    // And once more: the place is kept across repeated trips.
    AltEnter();
    AltEnter();
    EXPECT_EQ(platform->windowX, 260);
    EXPECT_EQ(platform->windowY, 170);
}

// Full screen saved, on a platform that enters it only after a key or click of
// the player's (a browser page at its start): the program starts in its window,
// keeps the setting, and the first press (whatever it is) takes it to full
// screen once; a mouse moving is no press.
struct FirstPress {
    const char* name;
    uint32_t message, wParam, lParam;
};

class FullScreenAtFirstPressTest : public ScreenModesTest,
                                   public ::testing::WithParamInterface<FirstPress> {};

TEST_P(FullScreenAtFirstPressTest, WindowUntilThePressThenFullScreen) {
    StoreDword("ScreenMode", 1);
    MakeApp();
    platform->fullScreenNeedsInput = true;
    StartApp();
    EXPECT_TRUE(app->windowed);
    EXPECT_TRUE(platform->windowed);
    app->SaveSettings();
    EXPECT_EQ(StoredDword("ScreenMode"), 1);

    app->WindowProc(kMainWindowHandle, WM_MOUSEMOVE, 0, (20u << 16) | 30u);
    app->ProcessQueuedMessages();
    EXPECT_TRUE(platform->windowed);

    counter.dirty = false;
    platform->fullScreenNeedsInput = false; // the press is the player's
    app->WindowProc(kMainWindowHandle, GetParam().message, GetParam().wParam, GetParam().lParam);
    app->ProcessQueuedMessages();
    EXPECT_FALSE(app->windowed);
    EXPECT_FALSE(app->physWindowed);
    EXPECT_FALSE(platform->windowed);
    ExpectScreenBoundAndDirty();
    // Settled: Alt+Enter switches as ever.
    AltEnter();
    EXPECT_TRUE(platform->windowed);
    app->SaveSettings();
    EXPECT_EQ(StoredDword("ScreenMode"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Presses, FullScreenAtFirstPressTest,
    ::testing::Values(FirstPress{"Key", WM_KEYDOWN, 'Q', 0},
                      FirstPress{"Click", WM_LBUTTONDOWN, MK_LBUTTON, (20u << 16) | 30u},
                      FirstPress{"RightClick", WM_RBUTTONDOWN, MK_RBUTTON, (20u << 16) | 30u},
                      // The mode switch itself goes to full screen, not there and back.
                      FirstPress{"AltEnter", WM_SYSKEYDOWN, VK_RETURN, 1u << 29}),
    [](const auto& info) { return std::string(info.param.name); });

// The platform took the window out of full screen itself (the player left a
// page's full screen with Escape): the program follows into its window.
TEST_F(ScreenModesTest, FullScreenLeftByThePlatformIsFollowed) {
    MakeApp();
    StartApp();
    platform->fullScreenLeft = true; // in a window it means nothing
    app->WindowProc(kMainWindowHandle, WM_TIMER, 100, 0);
    app->ProcessQueuedMessages();
    EXPECT_TRUE(platform->windowed);
    AltEnter();
    ASSERT_FALSE(platform->windowed);
    platform->fullScreenLeft = true;
    app->WindowProc(kMainWindowHandle, WM_TIMER, 100, 0);
    app->ProcessQueuedMessages();
    EXPECT_TRUE(app->windowed);
    EXPECT_TRUE(app->physWindowed);
    EXPECT_TRUE(platform->windowed);
    EXPECT_FALSE(platform->fullScreenLeft);
}

TEST_F(ScreenModesTest, WindowChosenBeforeTheFirstPressIsKept) {
    StoreDword("ScreenMode", 1);
    MakeApp();
    platform->fullScreenNeedsInput = true;
    StartApp();
    // The options' box unticked: the window the player sees becomes the choice.
    app->SwitchScreenMode(true);
    app->WindowProc(kMainWindowHandle, WM_KEYDOWN, 'Q', 0);
    app->ProcessQueuedMessages();
    EXPECT_TRUE(app->windowed);
    EXPECT_TRUE(platform->windowed);
    app->SaveSettings();
    EXPECT_EQ(StoredDword("ScreenMode"), 0);
}

// The window's icon is read from its file once and handed to the platform,
// which keeps it for the windows it makes later; a missing file leaves none.
TEST_F(ScreenModesTest, TheWindowIconComesFromItsImageFile) {
    const std::string paths[] = {std::string(VELL_TEST_DATA_DIR) + "/images/grey8.png",
                                 "no/such/icon.png", ""};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        MakeApp();
        app->windowIconPath = path;
        StartApp();
        auto expected = ImageLib::DecodeImageFile(path, false);
        if (!expected) {
            EXPECT_EQ(platform->iconWidth, 0);
            EXPECT_TRUE(platform->icon.empty());
        } else {
            EXPECT_EQ(platform->iconWidth, expected->width);
            EXPECT_EQ(platform->iconHeight, expected->height);
            EXPECT_EQ(platform->icon,
                      std::vector<uint32_t>(expected->GetBits(),
                                            expected->GetBits() + expected->PixelCount()));
            // Through full screen and back, the platform is not asked again.
            platform->iconWidth = -1;
            AltEnter();
            AltEnter();
            EXPECT_EQ(platform->iconWidth, -1);
        }
        TearDown();
    }
}

struct FullScreenRefusal {
    const char* name;
    bool platformRefuses;
    int result;
};

class FullScreenRefusedTest : public ScreenModesTest,
                              public ::testing::WithParamInterface<FullScreenRefusal> {};

TEST_P(FullScreenRefusedTest, ProgramStaysInAWindowAndStopsTrying) {
    MakeApp();
    app->preferredX = 100;
    app->preferredY = 100;
    platform->fullScreenFails = GetParam().platformRefuses;
    app->prepare = [&](ScriptedDisplay& d) { d.results = {RESULT_OK, GetParam().result}; };
    StartApp();
    counter.dirty = false;
    AltEnter();
    EXPECT_TRUE(app->fullScreenFailed);
    EXPECT_TRUE(app->windowed);
    EXPECT_TRUE(app->physWindowed);
    EXPECT_TRUE(platform->windowed);
    EXPECT_EQ(platform->windowX, 100);
    ExpectScreenBoundAndDirty();
    EXPECT_EQ(platform->timerPeriod, app->frameTimeMs);

    // Alt+Enter is swallowed from now on.
    int inits = static_cast<int>(app->Display().initModes.size());
    AltEnter();
    EXPECT_TRUE(app->windowed);
    EXPECT_EQ(static_cast<int>(app->Display().initModes.size()), inits);
}

INSTANTIATE_TEST_SUITE_P(Ways, FullScreenRefusedTest,
                         ::testing::Values(FullScreenRefusal{"ExclusiveRefused", false, 4},
                                           FullScreenRefusal{"ModeChangeRefused", false, 5},
                                           FullScreenRefusal{"PlatformRefuses", true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenModesTest, DesktopDepthUnusableInAWindowForcesFullScreenForGood) {
    MakeApp();
    platform->display.bitsPerPixel = 24;
    StartApp();
    EXPECT_TRUE(app->forceFullScreen);
    EXPECT_FALSE(app->windowed);
    EXPECT_FALSE(platform->windowed);
    // Full screen sets its own depth.
    EXPECT_EQ(app->GetDisplay()->bitsPerPixel, 32);
    ExpectScreenBoundAndDirty();
    AltEnter();
    EXPECT_FALSE(app->windowed);
    app->SwitchScreenMode(true);
    EXPECT_FALSE(app->windowed);
}

// Window fine, full screen refused, and the window again refused its depth.
void RunWindowFullScreenWindow() {
    auto app = std::make_unique<ModesApp>(std::make_unique<NullPlatform>());
    app->prepare = [](ScriptedDisplay& d) {
        d.results = {RESULT_OK, RESULT_EXCLUSIVE_FAIL, RESULT_INVALID_COLORDEPTH};
    };
    app->Init();
    app->SwitchScreenMode(false);
}

TEST(ScreenModes, DepthFailureInAWindowAfterFullScreenFailedIsFatal) {
    EXPECT_THAT(Vell::Test::ExpectExit(RunWindowFullScreenWindow, 1),
                ::testing::HasSubstr("Please set your desktop color depth to 16 bit."));
}

// A window ruled out by the desktop's depth, and full screen refused too:
// there is no mode left, which ends the program instead of running blind.
void RunWithNoModeLeft() {
    auto p = std::make_unique<NullPlatform>();
    p->display.bitsPerPixel = 24;
    p->fullScreenFails = true;
    auto app = std::make_unique<ModesApp>(std::move(p));
    app->Init();
}

TEST(ScreenModes, NoModeLeftIsFatal) {
    EXPECT_THAT(Vell::Test::ExpectExit(RunWithNoModeLeft, 1),
                ::testing::HasSubstr("Failed to initialize DirectDraw: RESULT_EXCLUSIVE_FAIL "
                                     "SetCooperativeLevel: the platform refused full screen"));
}

TEST(ScreenModes, A2DDisplayThatCannotStartIsFatalWithItsResultName) {
    auto app = std::make_unique<ModesApp>(std::make_unique<NullPlatform>());
    app->prepare = [](ScriptedDisplay& d) { d.results = {RESULT_SURFACE_FAIL}; };
    EXPECT_THAT(
        Vell::Test::ExpectExit([&] { app->Init(); }, 1),
        ::testing::HasSubstr("Failed to initialize DirectDraw: RESULT_SURFACE_FAIL Scripted: "
                             "refused"));
}

// --- colour depth -------------------------------------------------------------

struct DepthCase {
    const char* name;
    int desktop;
    const char* commandLine;
    FrameFormat expected;
};

class ColorDepthTest : public ScreenModesTest, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(ColorDepthTest, FramesGoOutInTheChosenFormat) {
    MakeApp();
    platform->display.bitsPerPixel = GetParam().desktop;
    platform->commandLine = GetParam().commandLine;
    StartApp();
    counter.dirty = true;
    ASSERT_TRUE(app->DrawFrame());
    EXPECT_EQ(platform->lastFrameFormat, GetParam().expected);
    EXPECT_EQ(
        platform->lastNativeFrame.size(),
        static_cast<size_t>(640 * 480 * (GetParam().expected == FrameFormat::XRGB8888 ? 4 : 2)));
}

INSTANTIATE_TEST_SUITE_P(
    Depths, ColorDepthTest,
    ::testing::Values(DepthCase{"Desktop32", 32, "", FrameFormat::XRGB8888},
                      DepthCase{"Desktop16", 16, "", FrameFormat::RGB565},
                      DepthCase{"Asked16", 32, "game -colordepth=16", FrameFormat::RGB565},
                      DepthCase{"Asked32", 16, "game -colordepth=32", FrameFormat::XRGB8888},
                      DepthCase{"NonsenseIsTheDesktops", 16, "game -colordepth=24",
                                FrameFormat::RGB565}),
    [](const auto& info) { return std::string(info.param.name); });

// --- 3D -----------------------------------------------------------------------

TEST_F(ScreenModesTest, ThreeDThatFailsToStartFallsBackTo2D) {
    MakeApp();
    StoreIs3D(true);
    app->prepare = [](ScriptedDisplay& d) {
        d.GiveTester("", "");
        d.threeDWorks = false;
    };
    StartApp();
    EXPECT_FALSE(app->Is3DAccelerated());
    EXPECT_TRUE(app->threeDChangedThisSession);
    EXPECT_TRUE(app->test3D);
    ExpectScreenBoundAndDirty();
    EXPECT_EQ(platform->timerPeriod, app->frameTimeMs);
    counter.dirty = true;
    EXPECT_TRUE(app->DrawFrame());
}

TEST_F(ScreenModesTest, StoredChoiceOverridesAutoEnable) {
    MakeApp();
    StoreIs3D(false);
    app->autoEnable3D = true;
    app->prepare = [](ScriptedDisplay& d) { d.GiveTester("", ""); };
    StartApp();
    EXPECT_FALSE(app->autoEnable3D);
    EXPECT_TRUE(app->test3D);
    EXPECT_FALSE(app->Is3DAccelerated());
    EXPECT_TRUE(app->Is3DRecommended());
}

// A choice stored for another card is void once the test has looked at this
// one; the same card answered from its stored findings keeps the choice.
TEST_F(ScreenModesTest, FreshTestFindingsEraseTheStoredChoiceStoredOnesDoNot) {
    for (bool sameCard : {true, false}) {
        SCOPED_TRACE(sameCard ? "same card" : "new card");
        hive = std::make_shared<MemorySettingsHive>();
        {
            MemorySettingsStore store(hive, "FernwoodWorks\\ModesTest");
            std::string card = "Old Card";
            std::vector<uint8_t> bytes(card.begin(), card.end());
            bytes.push_back(0);
            store.WriteValue("Test3D", "DisplayGUID", REG_SZ, bytes.data(),
                             static_cast<uint32_t>(bytes.size()));
        }
        StoreIs3D(false);
        MakeApp();
        app->prepare = [&](ScriptedDisplay& d) {
            d.GiveTester("", "");
            d.afterInit = [&](ScriptedDisplay& self) {
                self.TesterRanNow(sameCard ? "Old Card" : "New Card");
            };
        };
        StartApp();
        int value = -1;
        EXPECT_EQ(StoredIs3D(&value), sameCard);
        app->widgetManager->RemoveWidget(&counter);
        app.reset();
    }
}

TEST_F(ScreenModesTest, F8TogglesThreeDAndSaysSo) {
    MakeApp();
    app->prepare = [](ScriptedDisplay& d) { d.GiveTester("", "Low video memory."); };
    StartApp();
    EXPECT_TRUE(app->Is3DSupported());
    EXPECT_FALSE(app->Is3DRecommended());
    DebugKey(VK_F8);
    EXPECT_TRUE(app->Is3DAccelerated());
    ASSERT_FALSE(platform->boxes.empty());
    EXPECT_EQ(platform->boxes.back().title, "Mode Switch");
    EXPECT_EQ(platform->boxes.back().text, "3D-Mode: ON");
    ExpectScreenBoundAndDirty();
    DebugKey(VK_F8);
    EXPECT_FALSE(app->Is3DAccelerated());
    EXPECT_EQ(platform->boxes.back().text, "3D-Mode: OFF");
}

TEST_F(ScreenModesTest, F9ReportsModeVideoMemoryAndTextures) {
    MakeApp();
    StartApp();
    DebugKey(VK_F9);
    ASSERT_FALSE(platform->boxes.empty());
    EXPECT_EQ(platform->boxes.back().title, "Memory Usage");
    // 2D: the draw surface of 640 x 480 x 4 bytes, no textures.
    EXPECT_EQ(platform->boxes.back().text, "3D-Mode Off (3D is Unsupported on this system)\r\n\r\n"
                                           "Video Memory: 1,200/0 KB\r\n\r\n"
                                           "Texture Memory: 0 KB\r\n"
                                           "A8R8G8B8: 0 - 0 KB\r\n"
                                           "A4R4G4B4: 0 - 0 KB\r\n"
                                           "R5G6B5: 0 - 0 KB\r\n"
                                           "Palette8: 0 - 0 KB\r\n");
}

TEST_F(ScreenModesTest, F9CountsTexturesByFormatIn3D) {
    MakeApp();
    app->prepare = [](ScriptedDisplay& d) { d.GiveTester("", ""); };
    StartApp();
    app->Set3DAcceleration(true, true);
    ASSERT_TRUE(app->Is3DAccelerated());
    MemoryImage opaque, withAlpha, small;
    opaque.Create(64, 64);
    opaque.GetBits();
    opaque.SetImageMode(false, false);
    withAlpha.Create(32, 32);
    withAlpha.GetBits();
    withAlpha.SetImageMode(false, true);
    small.Create(16, 16);
    small.GetBits();
    small.imageFlags = IMAGE_FLAG_A4R4G4B4;
    DebugKey(VK_F9);
    const std::string& text = platform->boxes.back().text;
    EXPECT_NE(text.find("3D-Mode On (3D is Recommended on this system)"), std::string::npos)
        << text;
    EXPECT_NE(text.find("A8R8G8B8: 1 - 4 KB\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("A4R4G4B4: 1 - 0 KB\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("R5G6B5: 1 - 8 KB\r\n"), std::string::npos) << text;
}

// The questions at exit, by what the machine's test said and how the player answers.
struct QuestionCase {
    const char* name;
    const char* warning; // empty: 3D recommended
    bool storedBefore;   // a choice was stored before this run
    int answer;
    bool trouble;
    std::vector<std::string> asked; // first words of the questions asked
    int stored;                     // -1: no "Is3D" value afterwards
};

class ExitQuestionTest : public ScreenModesTest,
                         public ::testing::WithParamInterface<QuestionCase> {};

TEST_P(ExitQuestionTest, AskAndStore) {
    const QuestionCase& c = GetParam();
    MakeApp();
    app->titlePrefix = "Spattix";
    if (c.storedBefore) StoreIs3D(false);
    app->prepare = [&](ScriptedDisplay& d) { d.GiveTester("", c.warning); };
    std::vector<NullPlatform::Box> asked;
    platform->onMessageBox = [&](const NullPlatform::Box& b) {
        asked.push_back(b);
        return c.answer;
    };
    StartApp();
    app->SwitchScreenMode(true, true);
    ASSERT_TRUE(app->Is3DAccelerated());
    D3DInterface::threeDTrouble = c.trouble;
    app->widgetManager->RemoveWidget(&counter);
    app.reset();
    D3DInterface::threeDTrouble = false;

    ASSERT_EQ(asked.size(), c.asked.size());
    for (size_t i = 0; i < asked.size(); ++i) {
        EXPECT_EQ(asked[i].text.substr(0, c.asked[i].size()), c.asked[i]);
        EXPECT_EQ(asked[i].title, "Spattix Hardware Acceleration Confirmation");
        EXPECT_EQ(asked[i].flags, MB_YESNO | MB_ICONQUESTION);
    }
    int value = -1;
    if (!StoredIs3D(&value)) value = -1;
    EXPECT_EQ(value, c.stored);
}

const char* const kSwitchedOn =
    "Hardware Acceleration was switched on during this session.\r\nIf this resulted in slower "
    "performance, it should be switched off.\r\nWould you like to keep Hardware Acceleration "
    "switched on?";
const char* const kTroubled = "Hardware Acceleration may not have been working correctly";

INSTANTIATE_TEST_SUITE_P(
    Cases, ExitQuestionTest,
    ::testing::Values(
        // Not recommended and no choice stored: asked; No keeps nothing and asks no more.
        QuestionCase{"NotRecommendedNo", "Low video memory.", false, IDNO, true, {kSwitchedOn}, -1},
        QuestionCase{
            "NotRecommendedYes", "Low video memory.", false, IDYES, true, {kSwitchedOn}, 1},
        // Recommended, or a choice already stored: the flag is written without asking.
        QuestionCase{"Recommended", "", false, IDYES, false, {}, 1},
        QuestionCase{"ChoiceStored", "Low video memory.", true, IDYES, false, {}, 1},
        // Trouble with 3D: asked whether to keep it; No turns it off for next time.
        QuestionCase{"TroubleNo", "", false, IDNO, true, {kTroubled}, 0},
        QuestionCase{"TroubleYes", "", false, IDYES, true, {kTroubled}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// --- losing and recovering the display ----------------------------------------

TEST_F(ScreenModesTest, LostDisplayRecoversAndRepaintsEverything) {
    MakeApp();
    StartApp();
    counter.dirty = true;
    ASSERT_TRUE(app->DrawFrame());
    int inits = app->GetDisplay()->initCount;

    platform->failPresents = 1;
    counter.dirty = true;
    app->DrawFrame();
    EXPECT_TRUE(app->displayLost);
    // Active: the display starts again at once and every widget repaints.
    EXPECT_EQ(app->GetDisplay()->initCount, inits + 1);
    ExpectScreenBoundAndDirty();

    int presents = app->presentCount;
    app->DrawFrame(); // while lost, a frame step only presents
    EXPECT_FALSE(app->displayLost);
    EXPECT_EQ(app->lastRestoreAttempt, 0u);
    EXPECT_EQ(app->presentCount, presents + 1);
    counter.dirty = true;
    EXPECT_TRUE(app->DrawFrame());
}

TEST_F(ScreenModesTest, InactiveWindowRetriesOncePerSecond) {
    MakeApp();
    StartApp();
    platform->clock.Advance(5000);
    app->active = false;
    platform->presentResult = false;
    // The display stays down: every start fails with a result that means "later".
    app->Display().results = {RESULT_SURFACE_FAIL, RESULT_SURFACE_FAIL, RESULT_SURFACE_FAIL};
    size_t inits = app->Display().initModes.size();

    app->PresentScreen(nullptr);
    EXPECT_TRUE(app->displayLost);
    EXPECT_EQ(app->Display().initModes.size(), inits + 1);
    EXPECT_EQ(app->widgetManager->screenImage, nullptr);

    platform->clock.Advance(999);
    app->PresentScreen(nullptr);
    EXPECT_EQ(app->Display().initModes.size(), inits + 1) << "retried within a second";

    platform->clock.Advance(1);
    app->PresentScreen(nullptr);
    EXPECT_EQ(app->Display().initModes.size(), inits + 2);

    // Minimised: no attempts at all.
    app->minimized = true;
    platform->clock.Advance(5000);
    app->PresentScreen(nullptr);
    EXPECT_EQ(app->Display().initModes.size(), inits + 2);
    app->minimized = false;

    // Active again: an attempt at every present, and the next one succeeds.
    app->active = true;
    app->PresentScreen(nullptr);
    EXPECT_EQ(app->Display().initModes.size(), inits + 3);
    platform->presentResult = true;
    app->PresentScreen(nullptr);
    EXPECT_EQ(app->Display().initModes.size(), inits + 4);
    ExpectScreenBoundAndDirty();
    app->PresentScreen(nullptr);
    EXPECT_FALSE(app->displayLost);
}

TEST_F(ScreenModesTest, InactiveFullScreenWaitsUntilActive) {
    MakeApp();
    app->windowed = false;
    StartApp();
    ASSERT_FALSE(app->physWindowed);
    app->active = false;
    platform->failPresents = 1000;
    size_t inits = app->Display().initModes.size();
    app->PresentScreen(nullptr);
    platform->clock.Advance(3000);
    app->PresentScreen(nullptr);
    EXPECT_EQ(app->Display().initModes.size(), inits);
    // Active again: the next failed present starts the display again.
    app->active = true;
    platform->failPresents = 1;
    app->PresentScreen(nullptr);
    EXPECT_EQ(app->Display().initModes.size(), inits + 1);
    EXPECT_EQ(app->Display().initModes.back(), false);
    app->PresentScreen(nullptr);
    EXPECT_FALSE(app->displayLost);
}

TEST_F(ScreenModesTest, LostWindowWhoseDepthBecameUnusableGoesFullScreen) {
    MakeApp();
    StartApp();
    platform->failPresents = 1;
    app->Display().results = {RESULT_INVALID_COLORDEPTH};
    app->PresentScreen(nullptr);
    EXPECT_TRUE(app->forceFullScreen);
    EXPECT_FALSE(app->windowed);
    EXPECT_FALSE(platform->windowed);
    ExpectScreenBoundAndDirty();
}

TEST_F(ScreenModesTest, VideoOnlyDrawTakesTheBackBufferInFullScreen) {
    MakeApp();
    app->windowed = false;
    StartApp();
    DDImage* before = app->GetScreenImage();
    counter.dirty = false;
    app->SetVideoOnlyDraw(true);
    EXPECT_TRUE(app->GetDisplay()->videoOnlyDraw);
    EXPECT_EQ(app->widgetManager->screenImage, app->GetScreenImage());
    EXPECT_EQ(app->GetScreenImage()->surface, app->GetDisplay()->backBuffer.get());
    EXPECT_TRUE(counter.dirty);
    (void)before;
    // A window has no back buffer; the wish comes back with full screen.
    AltEnter();
    EXPECT_FALSE(app->GetDisplay()->videoOnlyDraw);
    AltEnter();
    EXPECT_TRUE(app->GetDisplay()->videoOnlyDraw);
}

} // namespace
} // namespace Vell
