// A playback replays the recorded run's settings, never the player's: after
// any playback session the player's settings file is unchanged byte for byte,
// however the session ends.
#include <gtest/gtest.h>

#include <filesystem>

#include "framework/app/AppTestSupport.h"
#include "framework/util/Path.h"

namespace Vell::apptest {
namespace {

namespace fs = std::filesystem;

// Every app points at this registry key, and the settings file then lands at
// FernwoodWorks/Spattix/settings.reg below the settings root, as the player path built in SetUp
// shows.
const char* const kKey = "FernwoodWorks\\Spattix";

// Wipes and recreates the directory on every call, so files left by an earlier run cannot make the
// before-and-after comparison pass by accident.
fs::path OutDir(const std::string& name) {
    fs::path d = fs::path(VELL_TEST_OUT_DIR) / "playback-settings" / name;
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

// The NullPlatform's settingsRoot decides where settings are read and written; the recorder and
// the player get separate roots so the recording run can never touch the player's file.
std::unique_ptr<TestApp> MakeApp(const fs::path& settingsRoot, const std::string& commandLine) {
    auto p = std::make_unique<NullPlatform>();
    p->settingsRoot = settingsRoot.string();
    p->commandLine = commandLine;
    auto app = std::make_unique<TestApp>(std::move(p));
    app->registryKey = kKey;
    app->productVersion = "1.0";
    return app;
}

// Returns the sentinel "(none)" when the file cannot be read within the 1 MiB limit, so a missing
// file compares unequal to any real contents.
std::string FileText(const fs::path& path) {
    std::vector<unsigned char> bytes;
    if (!ReadFileBytes(path.string(), bytes, 1 << 20)) return "(none)";
    return std::string(bytes.begin(), bytes.end());
}

class PlaybackSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // One directory per test name keeps the two tests from sharing a demo or a settings file.
        dir = OutDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        demoPath = (dir / "run.dmo").string();
        // The recorded run: its own settings (loud music, full screen).
        auto rec = MakeApp(dir / "recorder", "t -record -demofile=\"" + demoPath + "\"");
        rec->Init();
        rec->musicVolume = 1.0;
        rec->windowed = false;
        rec->RunHeadlessTicks(120, 100000);
        // Closing the window and then running until shutdown lets the recorder finish the demo
        // before the file is checked.
        rec->Null().PushMessage(WM_CLOSE);
        rec->RunHeadlessUntil([&] { return rec->shuttingDown.load(); }, 100000);
        rec.reset();
        ASSERT_TRUE(fs::exists(demoPath));

        // The player's own settings, made by a run of their own.
        auto own = MakeApp(dir / "player", "t");
        own->Init();
        own->musicVolume = 0.3;
        own->sfxVolume = 0.6;
        own->preferredX = 40;
        // This shutdown is what writes the player's settings file that the assertion below
        // requires.
        own->Shutdown();
        own.reset();
        playerFile = dir / "player" / "FernwoodWorks" / "Spattix" / "settings.reg";
        before = FileText(playerFile);
        ASSERT_NE(before, "(none)");
    }

    // Shares the player's settings root, so any settings write during playback would land on
    // playerFile.
    std::unique_ptr<TestApp> Player() {
        return MakeApp(dir / "player", "t -play -demofile=\"" + demoPath + "\"");
    }

    fs::path dir, playerFile;
    std::string demoPath, before;
};

TEST_F(PlaybackSettingsTest, ADemoPlayedToItsRecordedCloseLeavesThemAlone) {
    auto app = Player();
    app->Init();
    ASSERT_TRUE(app->IsPlayingDemo());
    EXPECT_TRUE(app->RunHeadlessUntil([&] { return app->shuttingDown.load(); }, 200000));
    // Destroying the app first makes any write done during teardown part of what is compared.
    app.reset();
    EXPECT_EQ(FileText(playerFile), before);
}

TEST_F(PlaybackSettingsTest, ClosingThePlaybackWindowLeavesThemAlone) {
    auto app = Player();
    app->Init();
    app->RunHeadlessTicks(20, 100000);
    // This closes playback partway, after 20 ticks, long before the recorded close that the other
    // test runs to.
    app->Null().PushMessage(WM_CLOSE);
    app->RunHeadlessUntil([&] { return app->shuttingDown.load(); }, 100000);
    app.reset();
    EXPECT_EQ(FileText(playerFile), before);
}

} // namespace
} // namespace Vell::apptest
