/*
 * Runs decode-sound on sound files made by other programs and checks the line it prints, the raw
 * 16-bit samples it writes, that no cache file appears, and the messages for refused or missing
 * files. Each case copies the file into a fresh scratch directory under the name "s" with its own
 * extension.
 */
#include "ToolRunner.h"

using namespace ToolTest;

namespace {

std::string Sound(const std::string& name) {
    return std::string(VELL_TEST_DATA_DIR) + "/sounds/" + name;
}

TEST(DecodeSound, FilesOtherProgramsMadeLoad) {
    struct Case {
        const char* file;
        const char* line;
        const char* samples; // the raw 16-bit samples expected, or none
    };
    // The first field follows the channel count, 1 for mono and 2 for stereo; the stereo MP3's
    // last field, 8820, is twice the mono's 4410, and the 16-bit extensible WAV must yield the
    // same sample bytes as the stereo MP3.
    const Case cases[] = {
        {"tone_mono.mp3", "1 22050 16 4410\n", nullptr},
        {"tone_stereo.mp3", "2 22050 16 8820\n", nullptr},
        {"extensible16.wav", "2 22050 16 8820\n", "tone_stereo.mp3.s16"},
        {"extensible24.wav", "2 22050 16 4412\n", "extensible24.wav.s16"},
    };
    for (const Case& c : cases) {
        // The chain takes the name without its extension.
        const std::string dir = ScratchDir();
        const std::string name = c.file;
        // rfind keeps the dot, so "tone_mono.mp3" gives ".mp3" and the copy is "s.mp3"; the tool
        // is then given ".../s" with no extension.
        const std::string ext = name.substr(name.rfind('.'));
        fs::copy_file(Sound(name), dir + "/s" + ext);
        const std::string out = dir + "/pcm.raw";
        Result r = RunTool({"decode-sound", dir + "/s", "--out", out});
        EXPECT_EQ(r.exitCode, 0) << c.file << r.err;
        EXPECT_EQ(r.out, c.line) << c.file;
        if (c.samples) {
            EXPECT_EQ(ReadAll(out), ReadAll(Sound(c.samples))) << c.file;
        }
        // Decoding must not leave a "cached_s.wav" beside the input.
        EXPECT_FALSE(fs::exists(dir + "/cached_s.wav")) << "checking writes no cache";
    }
}

TEST(DecodeSound, RefusedFilesSayWhy) {
    const std::string dir = ScratchDir();
    fs::copy_file(Sound("extensible-float.wav"), dir + "/f.wav");
    // The float extensible WAV is refused with exit 1, an empty stdout, and a message naming the
    // file and the reason.
    Result r = RunTool({"decode-sound", dir + "/f"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("f.wav: extensible format whose sub-format is not PCM"), std::string::npos)
        << r.err;
    // When no file with any known extension exists, the message lists the extensions that were
    // tried.
    r = RunTool({"decode-sound", dir + "/none"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(".wav, .mp3, .ogg or .au"), std::string::npos) << r.err;
}

} // namespace
