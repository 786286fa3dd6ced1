// The game's own sound effects and music, made by assetgen, loaded through the
// manifest and played through the sound manager and the music library into
// the audio device: heard at the volumes of the options' sliders, silent at
// zero and while muted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GameAppFixture.h"
#include "framework/platform/null/NullAudioDevice.h"
#include "framework/resource/ResourceManager.h"
#include "framework/sound/DSoundManager.h"
#include "framework/sound/MusicInterface.h"
#include "game/Board.h"

using namespace Vell;
using namespace Vell::Test;

namespace {

// The loudest sample of the next quarter of a second of the mix.
int Peak(NullAudioDevice& device) {
    int peak = 0;
    for (int16_t v : device.Pull(AudioDevice::kOutputRate / 4))
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    return peak;
}

TEST(GameAppSound, EffectsAndMusicFollowTheSlidersAndTheMute) {
    InFolder in(VELL_BUILD_DIR);
    auto app = MakeApp();
    app->Init();
    app->script = [&] {
        ASSERT_TRUE(
            app->PumpUntil([&] { return static_cast<bool>(app->loadingComplete); }, 50000000));
        NullAudioDevice* device = app->null->audioDevice;
        ASSERT_NE(device, nullptr);
        // One effect at a time, from its start.
        auto play = [&] {
            app->soundManager->StopAllSounds();
            app->PlaySound(GameHost::SOUND_BONUS_100);
        };
        for (const char* id : GameRes::kSoundIds)
            EXPECT_GE(app->resourceManager->GetSoundOrThrow(id), 0) << id;

        // The music alone: it plays from the title screen on.
        app->SetSfxVolume(0);
        app->SetMusicVolume(1);
        EXPECT_GT(Peak(*device), 1000) << "the music plays";
        app->SetMusicVolume(0);
        EXPECT_EQ(Peak(*device), 0) << "the music slider at zero";

        // An effect alone, at the effect slider's volume.
        app->SetSfxVolume(1);
        play();
        const int loud = Peak(*device);
        EXPECT_GT(loud, 4000);
        app->SetSfxVolume(0.3);
        play();
        const int soft = Peak(*device);
        EXPECT_GT(soft, 0);
        EXPECT_LT(soft, loud / 2) << "the slider turns it down";
        app->SetSfxVolume(0);
        play();
        EXPECT_EQ(Peak(*device), 0) << "the effect slider at zero";

        // Muted (the window minimised), neither is heard; unmuted both come back.
        app->SetSfxVolume(1);
        app->SetMusicVolume(1);
        app->Mute(true);
        play();
        EXPECT_EQ(Peak(*device), 0) << "muted";
        app->Unmute(true);
        play();
        EXPECT_GT(Peak(*device), 4000) << "unmuted";
    };
    ::testing::internal::CaptureStderr();
    app->Start();
    ::testing::internal::GetCapturedStderr();
}

// The game with every sound it asks for counted. A silent one plays none of
// them and has no sound at all: no audio device, no music library.
class CountingApp : public ScriptedGameApp {
  public:
    using ScriptedGameApp::ScriptedGameApp;
    bool silent = false;
    int played[GameHost::kNumSounds] = {};
    void PlaySound(Sound sound, int pan, double pitch) override {
        ++played[sound];
        if (!silent) GameApp::PlaySound(sound, pan, pitch);
    }
    int DemoEndTick() const { return demo.endTick; }
};

using TickSums = std::vector<std::pair<int, uint64_t>>;

std::unique_ptr<CountingApp> MakeCountingApp(bool silent, const std::string& commandLine,
                                             TickSums& sums) {
    auto p = std::make_unique<NullPlatform>();
    p->programFolder.clear();
    p->display.refreshRate = 20;
    auto app = std::make_unique<CountingApp>(std::move(p));
    app->silent = silent;
    app->soundDisabled = silent;
    app->UseCommandLine(commandLine);
    app->onTickChecksum = [&sums](int tick, uint64_t sum) { sums.emplace_back(tick, sum); };
    return app;
}

// A stage played with the game's own sounds and music at full volume, then
// replayed without any sound: the same state after every tick, draws of the
// shared generator included. Sound takes nothing from the game's random
// numbers, so the game's draws stay in their order whether it is heard or not.
TEST(GameAppSound, AReplayWithoutSoundFollowsARecordingFullOfIt) {
    InFolder in(VELL_BUILD_DIR);
    const fs::path dir = fs::path(VELL_TEST_OUT_DIR) / "game" / "GameAppSound.Replay";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string demo = (dir / "game.dmo").string();

    TickSums recorded, replayed;
    int heard[GameHost::kNumSounds] = {};
    {
        auto app = MakeCountingApp(false, "-record -demofile=\"" + demo + "\"", recorded);
        app->Init();
        ASSERT_TRUE(app->IsRecordingDemo());
        app->script = [&] {
            app->SetSfxVolume(1);
            app->SetMusicVolume(1);
            ASSERT_NO_FATAL_FAILURE(app->PressThroughTitleAndMenu());
            ASSERT_TRUE(app->PumpUntil([&] { return app->GetBoard() && !app->GetBlotFade(); }));
            Board* board = app->GetBoard();
            static const int kKeys[4] = {'Q', 'D', 'Z', 'X'};
            for (int i = 0; board->phase == Board::PHASE_PLAYING; ++i) {
                app->Key(kKeys[i % 4], true);
                app->PumpTicks(3);
                app->Key(kKeys[i % 4], false);
                app->PumpTicks(5);
            }
            // Through the scan and the next countdown.
            ASSERT_TRUE(app->PumpUntil([&] { return board->stagesFinished == 1; }));
            ASSERT_TRUE(app->PumpUntil([&] { return !app->GetBlotFade(); }));
            EXPECT_TRUE(app->musicInterface->IsPlaying(GameApp::kThemeSong)) << "the music";
        };
        ::testing::internal::CaptureStderr();
        app->Start();
        ::testing::internal::GetCapturedStderr();
        std::copy(std::begin(app->played), std::end(app->played), heard);
    }
    if (HasFatalFailure()) return;
    for (auto s :
         {GameHost::SOUND_DROP, GameHost::SOUND_SCAN, GameHost::SOUND_COUNT, GameHost::SOUND_CLICK})
        EXPECT_GT(heard[s], 0) << GameRes::kSoundIds[s] << " was played";
    ASSERT_GT(recorded.size(), 1500u) << "a whole stage was recorded";

    auto app = MakeCountingApp(true, "-play -demofile=\"" + demo + "\"", replayed);
    app->Init();
    ASSERT_TRUE(app->IsPlayingDemo());
    app->script = [&] {
        while (!app->shuttingDown && app->IsPlayingDemo() &&
               app->updateCount <= app->DemoEndTick() + 100)
            app->Pump();
    };
    ::testing::internal::CaptureStderr();
    app->Start();
    ::testing::internal::GetCapturedStderr();
    for (int s = 0; s < GameHost::kNumSounds; ++s)
        EXPECT_EQ(app->played[s], heard[s])
            << GameRes::kSoundIds[s] << ": the same sounds asked for";
    ASSERT_GE(replayed.size(), recorded.size());
    for (size_t i = 0; i < recorded.size(); ++i)
        ASSERT_EQ(replayed[i], recorded[i]) << "first differing tick " << recorded[i].first;
}

} // namespace
