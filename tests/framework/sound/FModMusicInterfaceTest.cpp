/*
 * Runs FModMusicInterface against fake library functions that log each call into a shared list, so
 * each test can compare the exact call sequence. The fake loader refuses one file name and every
 * other call succeeds. Whether a song counts as running comes from a global flag. The log and the
 * flag are globals, so each test clears or sets them before relying on them.
 */
#include "framework/sound/FModMusicInterface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Vell {
namespace {

std::vector<std::string> calls;
void Log(const std::string& text) {
    calls.push_back(text);
}
std::string S(long long v) {
    return std::to_string(v);
}

// The fake IsPlaying answers from this flag, and every test shares it, so a test that sets it
// false must set it back.
bool moduleRunning = true;
FMUSIC_MODULE* const kModule = reinterpret_cast<FMUSIC_MODULE*>(0x10);

FMOD_INSTANCE FakeTable() {
    FMOD_INSTANCE t;
    t.FMUSIC_LoadSong = [](const char* name) -> FMUSIC_MODULE* {
        Log(std::string("LoadSong ") + name);
        return std::string(name) == "bad.xm" ? nullptr : kModule;
    };
    t.FMUSIC_PlaySong = [](FMUSIC_MODULE*) -> FMOD_BOOL {
        Log("PlaySong");
        return 1;
    };
    t.FMUSIC_StopSong = [](FMUSIC_MODULE*) -> FMOD_BOOL {
        Log("StopSong");
        return 1;
    };
    t.FMUSIC_SetLooping = [](FMUSIC_MODULE*, FMOD_BOOL l) -> FMOD_BOOL {
        Log("SetLooping " + S(l));
        return 1;
    };
    t.FMUSIC_SetOrder = [](FMUSIC_MODULE*, int o) -> FMOD_BOOL {
        Log("SetOrder " + S(o));
        return 1;
    };
    t.FMUSIC_SetPaused = [](FMUSIC_MODULE*, FMOD_BOOL p) -> FMOD_BOOL {
        Log("SetPaused " + S(p));
        return 1;
    };
    t.FMUSIC_SetMasterVolume = [](FMUSIC_MODULE*, int v) -> FMOD_BOOL {
        Log("MasterVolume " + S(v));
        return 1;
    };
    t.FMUSIC_IsPlaying = [](FMUSIC_MODULE*) -> FMOD_BOOL { return moduleRunning ? 1 : 0; };
    return t;
}

using Calls = std::vector<std::string>;

TEST(FModMusicInterfaceTest, ModuleSongsPlayFadeAndFollowThePlayerVolume) {
    calls.clear();
    FMOD_INSTANCE table = FakeTable();
    FModMusicInterface music(&table, nullptr);
    EXPECT_FALSE(music.LoadMusic(1, "bad.xm"));
    ASSERT_TRUE(music.LoadMusic(1, "tune.xm"));
    calls.clear();
    music.SetVolume(0.5);
    music.PlayMusic(1, 4, true);
    // Volume 0.5 is sent as master volume 50. The third argument true comes out as SetLooping 0,
    // and the start order 4 is set only after PlaySong.
    EXPECT_EQ(calls, (Calls{"MasterVolume 0", "MasterVolume 50", "SetLooping 0", "PlaySong",
                            "SetOrder 4"}));
    EXPECT_TRUE(music.IsPlaying(1));

    music.FadeOut(1, true, 0.5);
    calls.clear();
    music.Update();
    music.Update();
    // Traced from volume 50, the fade goes 50 → 25 → 0, and the song is not stopped yet.
    EXPECT_EQ(calls, (Calls{"MasterVolume 25", "MasterVolume 0"}));
    calls.clear();
    music.Update(); // would go below 0: stops here
    EXPECT_EQ(calls, (Calls{"StopSong", "MasterVolume 0"}));

    calls.clear();
    music.PauseMusic(1);
    music.ResumeMusic(1);
    music.SetMusicAmplify(1, 2.0); // no such call in this library
    music.PauseMusic(7);
    // Only the pause and resume of song 1 reach the library, and the unknown id 7 logs nothing.
    EXPECT_EQ(calls, (Calls{"SetPaused 1", "SetPaused 0"}));
}

TEST(FModMusicInterfaceTest, FadeInAtOffsetMinusOneKeepsARunningSongGoing) {
    calls.clear();
    moduleRunning = true;
    FMOD_INSTANCE table = FakeTable();
    FModMusicInterface music(&table, nullptr);
    ASSERT_TRUE(music.LoadMusic(1, "tune.xm"));
    music.PlayMusic(1, 0, false);
    music.FadeOut(1, false, 1.0);
    music.Update();
    calls.clear();
    music.FadeIn(1, -1, 0.5, true);
    // The running song is unpaused and kept, then faded in from volume 0, and one Update takes it
    // to 50.
    EXPECT_EQ(calls, (Calls{"SetPaused 0", "SetLooping 0", "MasterVolume 0"}));
    calls.clear();
    music.Update();
    EXPECT_EQ(calls, (Calls{"MasterVolume 50"}));

    // A stopped song cannot be resumed by this library: it starts over.
    moduleRunning = false;
    calls.clear();
    music.FadeIn(1, -1, 0.5, false);
    // Once the flag says the song has stopped, FadeIn stops it and plays it afresh at volume 50,
    // with SetLooping 1 for a false last argument.
    EXPECT_EQ(calls, (Calls{"SetPaused 0", "StopSong", "MasterVolume 50", "SetLooping 1",
                            "PlaySong", "SetOrder -1"}));
    moduleRunning = true;
}

} // namespace
} // namespace Vell
