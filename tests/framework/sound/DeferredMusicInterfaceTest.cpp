// The music player that is made with the first song: nothing is made (no
// library loaded) for a program that only sets volumes and ticks, the volume
// set before reaches the player when it comes, and a player that cannot be
// made leaves the music silent without asking again.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/sound/DeferredMusicInterface.h"

namespace Vell {
namespace {

struct Calls {
    int made = 0;
    std::vector<std::string> log;
};

class LoggingPlayer : public MusicInterface {
  public:
    explicit LoggingPlayer(Calls* c) : calls(c) {}
    bool LoadMusic(int id, const std::string& file) override {
        calls->log.push_back("load " + std::to_string(id) + " " + file);
        return true;
    }
    void PlayMusic(int id, int, bool) override {
        calls->log.push_back("play " + std::to_string(id));
    }
    void SetVolume(double v) override { calls->log.push_back("volume " + std::to_string(v)); }
    void Update() override { calls->log.push_back("update"); }
    bool IsPlaying(int) override { return true; }

  private:
    Calls* calls;
};

TEST(DeferredMusicInterface, NothingIsMadeUntilTheFirstSongAndTheVolumeWaitsForIt) {
    Calls calls;
    DeferredMusicInterface music([&] {
        ++calls.made;
        return std::make_unique<LoggingPlayer>(&calls);
    });
    music.SetVolume(0.25);
    music.Update();
    music.PlayMusic(1);
    music.StopAllMusic();
    EXPECT_FALSE(music.IsPlaying(1));
    EXPECT_EQ(calls.made, 0);
    EXPECT_FALSE(music.Started());

    ASSERT_TRUE(music.LoadMusic(1, "song.ogg"));
    music.PlayMusic(1);
    music.Update();
    EXPECT_TRUE(music.IsPlaying(1));
    EXPECT_EQ(calls.made, 1);
    EXPECT_EQ(calls.log,
              (std::vector<std::string>{"volume 0.250000", "load 1 song.ogg", "play 1", "update"}));
}

TEST(DeferredMusicInterface, APlayerThatCannotBeMadeLeavesTheMusicSilentAndIsNotAskedAgain) {
    int asked = 0;
    DeferredMusicInterface music([&]() -> std::unique_ptr<MusicInterface> {
        ++asked;
        return nullptr;
    });
    EXPECT_FALSE(music.LoadMusic(1, "song.ogg"));
    EXPECT_FALSE(music.LoadMusic(2, "other.ogg"));
    music.PlayMusic(1);
    music.Update();
    EXPECT_FALSE(music.IsPlaying(1));
    EXPECT_EQ(music.Player(), nullptr);
    EXPECT_EQ(asked, 1);
}

} // namespace
} // namespace Vell
