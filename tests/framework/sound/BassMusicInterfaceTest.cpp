/*
 * Tests the music player against a hand-built table of library functions whose fakes log every
 * call as text into one shared list, so each test compares the exact call sequence. The table
 * comes in two generations that differ in init, load and play arguments and in whether SetConfig
 * is set; the player chooses by the table's newerGeneration flag. Tests clear the log after
 * constructing a player so only the calls under test are compared. Fades advance one step per call
 * to Update.
 */
#include "framework/sound/BassMusicInterface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/platform/null/NullAudioDevice.h"

namespace Vell {
namespace {

// Every call the player makes, as text, so that tests read like the call sequence.
std::vector<std::string> calls;
// What every fake ChannelIsActive returns; tests set it to choose whether a channel counts as
// playing. SetUp does not reset it, so a changed value carries into later tests.
BASS_DWORD activeAnswer = 1;

void Log(const std::string& text) {
    calls.push_back(text);
}
// Shortens number formatting in the log lines.
std::string S(long long v) {
    return std::to_string(v);
}

// Every fake is a capture-free lambda, so it can only reach file-level state such as calls and
// activeAnswer.
BASS_INSTANCE FakeTable(bool newer) {
    BASS_INSTANCE t;
    t.newerGeneration = newer;
    t.BASS_Init_Old = [](int d, BASS_DWORD f, BASS_DWORD fl, void*) -> BASS_BOOL {
        Log("Init " + S(d) + " " + S(f) + " " + S(fl));
        return 1;
    };
    t.BASS_Init_New = [](int d, BASS_DWORD f, BASS_DWORD fl, void*, void*) -> BASS_BOOL {
        Log("Init " + S(d) + " " + S(f) + " " + S(fl) + " none");
        return 1;
    };
    t.BASS_Free = []() -> BASS_BOOL {
        Log("Free");
        return 1;
    };
    t.BASS_Start = []() -> BASS_BOOL {
        Log("Start");
        return 1;
    };
    t.BASS_Stop = []() -> BASS_BOOL {
        Log("Stop");
        return 1;
    };
    // SetConfig is set only on the newer table; the tests expect the older player never to call
    // it.
    if (newer)
        t.BASS_SetConfig = [](BASS_DWORD o, BASS_DWORD v) -> BASS_DWORD {
            Log("SetConfig " + S(o) + " " + S(v));
            return v;
        };
    t.BASS_SetGlobalVolumes = [](int a, int b, int c) {
        Log("SetGlobalVolumes " + S(a) + " " + S(b) + " " + S(c));
    };
    t.BASS_MusicLoad_Old = [](BASS_BOOL, const void* f, BASS_DWORD, BASS_DWORD,
                              BASS_DWORD fl) -> BASS_HANDLE {
        Log(std::string("MusicLoad ") + static_cast<const char*>(f) + " " + S(fl));
        // The older load returns handle 0 only for "bad.mod", which LoadMusic reports as a
        // failure; other modules get 100 and streams 200, the handles seen in expected logs.
        return std::string(static_cast<const char*>(f)) == "bad.mod" ? 0 : 100;
    };
    t.BASS_MusicLoad_New = [](BASS_BOOL, const void* f, BASS_DWORD, BASS_DWORD, BASS_DWORD fl,
                              BASS_DWORD fr) -> BASS_HANDLE {
        Log(std::string("MusicLoad ") + static_cast<const char*>(f) + " " + S(fl) + " " + S(fr));
        return 100;
    };
    t.BASS_MusicPlay = [](BASS_HANDLE h) -> BASS_BOOL {
        Log("MusicPlay " + S(h));
        return 1;
    };
    t.BASS_MusicPlayEx_Old = [](BASS_HANDLE h, BASS_DWORD p, int f, BASS_BOOL r) -> BASS_BOOL {
        Log("MusicPlayEx " + S(h) + " " + S(static_cast<int>(p)) + " " + S(f) + " " + S(r));
        return 1;
    };
    t.BASS_MusicPlayEx_New = [](BASS_HANDLE h, BASS_DWORD p, int f) -> BASS_BOOL {
        Log("MusicPlayEx " + S(h) + " " + S(static_cast<int>(p)) + " " + S(f));
        return 1;
    };
    t.BASS_MusicFree = [](BASS_HANDLE h) { Log("MusicFree " + S(h)); };
    t.BASS_MusicSetAmplify = [](BASS_HANDLE h, BASS_DWORD a) -> BASS_BOOL {
        Log("MusicSetAmplify " + S(h) + " " + S(a));
        return 1;
    };
    t.BASS_StreamCreateFile = [](BASS_BOOL, const void* f, BASS_DWORD, BASS_DWORD,
                                 BASS_DWORD) -> BASS_HANDLE {
        Log(std::string("StreamCreateFile ") + static_cast<const char*>(f));
        return 200;
    };
    t.BASS_StreamPlay = [](BASS_HANDLE h, BASS_BOOL fl, BASS_DWORD f) -> BASS_BOOL {
        Log("StreamPlay " + S(h) + " " + S(fl) + " " + S(f));
        return 1;
    };
    t.BASS_StreamFree = [](BASS_HANDLE h) { Log("StreamFree " + S(h)); };
    t.BASS_ChannelStop = [](BASS_DWORD h) -> BASS_BOOL {
        Log("ChannelStop " + S(h));
        return 1;
    };
    t.BASS_ChannelPause = [](BASS_DWORD h) -> BASS_BOOL {
        Log("ChannelPause " + S(h));
        return 1;
    };
    t.BASS_ChannelResume = [](BASS_DWORD h) -> BASS_BOOL {
        Log("ChannelResume " + S(h));
        return 1;
    };
    t.BASS_ChannelSetAttributes = [](BASS_DWORD h, int f, int v, int p) -> BASS_BOOL {
        Log("Attributes " + S(h) + " " + S(f) + " " + S(v) + " " + S(p));
        return 1;
    };
    // The handle is ignored, so IsPlaying gets the same answer for every channel.
    t.BASS_ChannelIsActive = [](BASS_DWORD) -> BASS_DWORD { return activeAnswer; };
    return t;
}

using Calls = std::vector<std::string>;

class BassMusicInterfaceTest : public ::testing::Test {
  protected:
    // calls is file-level, so it must be emptied before each test.
    void SetUp() override { calls.clear(); }
    // Fresh tables per test, so one test can replace a single fake without touching the others.
    BASS_INSTANCE newer = FakeTable(true);
    BASS_INSTANCE older = FakeTable(false);
};

TEST_F(BassMusicInterfaceTest, StartsEachGenerationWithItsOwnArguments) {
    {
        BassMusicInterface music(&newer, nullptr, nullptr);
        // The newer init passes device 1 and an extra null argument, logged as "none", and sets
        // option 0 to 2000 before starting; the older init uses device -1 and no config.
        EXPECT_EQ(calls, (Calls{"Init 1 44100 0 none", "SetConfig 0 2000", "Start"}));
        calls.clear();
    }
    // Leaving the scope shows that destruction stops and then frees.
    EXPECT_EQ(calls, (Calls{"Stop", "Free"}));
    calls.clear();
    BassMusicInterface music(&older, nullptr, nullptr);
    EXPECT_EQ(calls, (Calls{"Init -1 44100 0", "Start"}));
    // On the older generation 40 is the scale SetVolume uses: 1.0 gives 40 and 0.5 gives 20.
    EXPECT_EQ(music.maxVolume, 40);
}

TEST_F(BassMusicInterfaceTest, StartingKeepsTheMastersGain) {
    NullAudioDevice device;
    device.SetMasterGain(0.3);
    // Start is replaced by a fake that logs nothing, so the test only checks that construction
    // leaves the device's master gain at 0.3.
    newer.BASS_Start = []() -> BASS_BOOL { return 1; };
    BassMusicInterface music(&newer, nullptr, &device);
    EXPECT_DOUBLE_EQ(device.GetMasterGain(), 0.3);
}

TEST_F(BassMusicInterfaceTest, LoadPicksStreamOrModuleByExtension) {
    BassMusicInterface music(&older, nullptr, nullptr);
    calls.clear();
    // The extension check ignores case: ".OGG" goes to StreamCreateFile, while ".it" and ".mod" go
    // to MusicLoad with flag 4 on the older table and 516 plus a trailing 0 on the newer one.
    EXPECT_TRUE(music.LoadMusic(1, "music/Theme.OGG"));
    EXPECT_TRUE(music.LoadMusic(2, "music/theme.it"));
    EXPECT_FALSE(music.LoadMusic(3, "bad.mod"));
    EXPECT_EQ(calls, (Calls{"StreamCreateFile music/Theme.OGG", "MusicLoad music/theme.it 4",
                            "MusicLoad bad.mod 4"}));
    EXPECT_NE(music.GetSong(1), nullptr);
    EXPECT_EQ(music.GetSong(3), nullptr);
    // A loaded song starts at volume 0 until a play or fade raises it.
    EXPECT_DOUBLE_EQ(music.GetSong(1)->volume, 0.0);

    BassMusicInterface newerMusic(&newer, nullptr, nullptr);
    calls.clear();
    newerMusic.LoadMusic(1, "x.xm");
    EXPECT_EQ(calls, (Calls{"MusicLoad x.xm 516 0"}));
}

TEST_F(BassMusicInterfaceTest, PlaySetsFullVolumeThenRestartsTheChannel) {
    BassMusicInterface older1(&older, nullptr, nullptr);
    older1.LoadMusic(1, "a.mod");
    older1.LoadMusic(2, "b.wav");
    calls.clear();
    // Each play logs three steps: the attributes set to 100 with -1 in the other two slots, a
    // channel stop, then the play call; the module call carries offset 3, while the stream call
    // gets 0 0.
    older1.PlayMusic(1, 3, false);
    older1.PlayMusic(2, -1, true);
    EXPECT_EQ(calls,
              (Calls{"Attributes 100 -1 100 -101", "ChannelStop 100", "MusicPlayEx 100 3 4 1",
                     "Attributes 200 -1 100 -101", "ChannelStop 200", "StreamPlay 200 0 0"}));
    BassMusicInterface newer1(&newer, nullptr, nullptr);
    newer1.LoadMusic(1, "a.mod");
    calls.clear();
    newer1.PlayMusic(1, 0, true);
    EXPECT_EQ(calls,
              (Calls{"Attributes 100 -1 100 -101", "ChannelStop 100", "MusicPlayEx 100 0 512"}));
}

TEST_F(BassMusicInterfaceTest, FadeOutReachesZeroAndStopsOnTheTickItWouldGoBelow) {
    BassMusicInterface music(&older, nullptr, nullptr);
    music.LoadMusic(1, "a.mod");
    music.PlayMusic(1, 0, false);
    // Steps of 0.25 per Update, starting from the full volume set by PlayMusic.
    music.FadeOut(1, true, 0.25);
    const double expected[] = {0.75, 0.5, 0.25, 0.0};
    for (double v : expected) {
        calls.clear();
        music.Update();
        EXPECT_DOUBLE_EQ(music.GetSong(1)->volume, v);
        // The logged volume is volume * 100 cut to an int: 0.75 gives 75.
        EXPECT_EQ(calls, (Calls{"Attributes 100 -1 " + S(static_cast<int>(v * 100)) + " -101"}));
    }
    calls.clear();
    music.Update(); // 0 - 0.25 is below 0: clamped, and the song stops now
    // On that tick the stop comes before the final attribute call, and volumeAdd returns to 0, so
    // the next Update logs nothing.
    EXPECT_EQ(calls, (Calls{"ChannelStop 100", "Attributes 100 -1 0 -101"}));
    EXPECT_DOUBLE_EQ(music.GetSong(1)->volume, 0.0);
    EXPECT_DOUBLE_EQ(music.GetSong(1)->volumeAdd, 0.0);
    calls.clear();
    music.Update();
    EXPECT_TRUE(calls.empty());
}

TEST_F(BassMusicInterfaceTest, FadeOutWithoutStopKeepsPlayingAndSilentSongStartsNoFade) {
    BassMusicInterface music(&older, nullptr, nullptr);
    music.LoadMusic(1, "a.mod");
    music.FadeOut(1, true, 0.1); // volume is 0 after loading
    // Fading out from 0 has nowhere to go, so no step is stored.
    EXPECT_DOUBLE_EQ(music.GetSong(1)->volumeAdd, 0.0);
    music.PlayMusic(1, 0, false);
    // Without a stop the song reaches 0 and Update keeps setting 0 on each tick, with no
    // ChannelStop.
    music.FadeOut(1, false, 0.5);
    calls.clear();
    for (int i = 0; i < 3; ++i)
        music.Update();
    EXPECT_EQ(calls, (Calls{"Attributes 100 -1 50 -101", "Attributes 100 -1 0 -101",
                            "Attributes 100 -1 0 -101"}));
}

TEST_F(BassMusicInterfaceTest, FadeInClimbsToTheCapFromTheCurrentVolume) {
    BassMusicInterface music(&older, nullptr, nullptr);
    music.LoadMusic(1, "a.mod");
    music.SetSongMaxVolume(1, 0.5);
    calls.clear();
    music.FadeIn(1, -1, 0.125, false);
    // Without an offset FadeIn stops the channel, sets volume 0 and uses plain MusicPlay.
    EXPECT_EQ(calls, (Calls{"ChannelStop 100", "Attributes 100 -1 0 -101", "MusicPlay 100"}));
    // Steps of 0.125 reach the 0.5 cap after four Updates; the fifth stays at 0.5 and the step is
    // cleared.
    const double expected[] = {0.125, 0.25, 0.375, 0.5, 0.5};
    for (double v : expected) {
        music.Update();
        EXPECT_DOUBLE_EQ(music.GetSong(1)->volume, v);
    }
    EXPECT_DOUBLE_EQ(music.GetSong(1)->volumeAdd, 0.0);
    calls.clear();
    music.FadeIn(1, 2, 0.1, true); // with an offset the module plays as PlayMusic would
    // The restart starts at the current volume, 50, not at 0.
    EXPECT_EQ(calls,
              (Calls{"ChannelStop 100", "Attributes 100 -1 50 -101", "MusicPlayEx 100 2 0 1"}));
}

TEST_F(BassMusicInterfaceTest, MaxVolumeBelowTheCurrentOneLowersItAtOnce) {
    BassMusicInterface music(&older, nullptr, nullptr);
    music.LoadMusic(1, "a.mod");
    music.PlayMusic(1, 0, false);
    calls.clear();
    // Lowering the cap below the playing volume of 1.0 sets 0.3 at once, and a later PlayMusic
    // starts at the cap instead of at full volume.
    music.SetSongMaxVolume(1, 0.3);
    EXPECT_EQ(calls, (Calls{"Attributes 100 -1 30 -101"}));
    EXPECT_DOUBLE_EQ(music.GetSong(1)->volume, 0.3);
    music.PlayMusic(1, 0, false);
    EXPECT_DOUBLE_EQ(music.GetSong(1)->volume, 0.3);
}

TEST_F(BassMusicInterfaceTest, GlobalVolumePerGeneration) {
    BassMusicInterface old1(&older, nullptr, nullptr);
    calls.clear();
    old1.SetVolume(1.0);
    old1.SetVolume(0.5);
    // The older table gets volume * 40 three times; the newer one sets options 6 and 5 to the
    // volume as a percent.
    EXPECT_EQ(calls, (Calls{"SetGlobalVolumes 40 40 40", "SetGlobalVolumes 20 20 20"}));
    BassMusicInterface new1(&newer, nullptr, nullptr);
    calls.clear();
    new1.SetVolume(0.85);
    EXPECT_EQ(calls, (Calls{"SetConfig 6 85", "SetConfig 5 85"}));
}

TEST_F(BassMusicInterfaceTest, UnknownIdsDoNothingAndUnloadFreesByKind) {
    BassMusicInterface music(&older, nullptr, nullptr);
    calls.clear();
    // With unknown id 9, none of these calls reaches the library, and IsPlaying answers false.
    music.PlayMusic(9);
    music.StopMusic(9);
    music.FadeIn(9);
    music.FadeOut(9);
    music.SetSongVolume(9, 1);
    music.UnloadMusic(9);
    EXPECT_FALSE(music.IsPlaying(9));
    EXPECT_TRUE(calls.empty());
    music.LoadMusic(1, "a.mod");
    music.LoadMusic(2, "b.ogg");
    activeAnswer = 1;
    // An answer of 1 counts as playing; 3 does not.
    EXPECT_TRUE(music.IsPlaying(2));
    activeAnswer = 3;
    EXPECT_FALSE(music.IsPlaying(2));
    calls.clear();
    music.SetMusicAmplify(1, 0.5);
    music.UnloadAllMusic();
    // UnloadAllMusic stops every channel before freeing any, using MusicFree for modules and
    // StreamFree for streams; amplify 0.5 is sent as 50.
    EXPECT_EQ(calls, (Calls{"MusicSetAmplify 100 50", "ChannelStop 100", "ChannelStop 200",
                            "MusicFree 100", "StreamFree 200"}));
    EXPECT_EQ(music.GetSong(1), nullptr);
}

TEST(SilentMusicInterfaceTest, DoesNothingAndAnswersFalse) {
    // The base MusicInterface accepts every call but loads nothing and never reports playing.
    MusicInterface music;
    EXPECT_FALSE(music.LoadMusic(1, "a.mod"));
    music.PlayMusic(1);
    music.Update();
    EXPECT_FALSE(music.IsPlaying(1));
}

} // namespace
} // namespace Vell
