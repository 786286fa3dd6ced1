/*
 * Plays music through an entry-point table for an FMOD-style library. Each song id maps to a Song
 * that holds either a module or a sample played on a channel, plus the fade state it inherits.
 * Loading always goes through Store, which first unloads whatever had the same id. Playing,
 * pausing and stopping branch on whether the song has a module. Every volume the library sees
 * comes from Apply, so Update must run each tick for fades to move. Sample songs are written back
 * as WAV caches when decoded from .ogg, and intro-and-loop songs are spliced into one sample with
 * loop points.
 */
#include "framework/sound/FModMusicInterface.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "framework/sound/SoundLoader.h"
#include "framework/util/Path.h"

namespace Vell {
namespace {

// Bytes in one frame: one or two channels times one or two bytes per value, so 16-bit stereo gives
// 2*2 = 4 and 8-bit mono gives 1.
int BytesPerFrame(unsigned int mode) {
    return ((mode & FSOUND_MONO) ? 1 : 2) * ((mode & FSOUND_8BITS) ? 1 : 2);
}

// Appends the low 16 bits of v, least significant byte first, the byte order the WAV header in
// LoadSample needs; higher bits are dropped.
void Le16(std::vector<char>& out, uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
// Low half first, then high half, so 0x12345678 comes out as 78 56 34 12.
void Le32(std::vector<char>& out, uint32_t v) {
    Le16(out, v & 0xFFFF);
    Le16(out, v >> 16);
}

// The sample's bytes through Lock and Unlock; empty when the library gives none.
std::vector<uint8_t> SampleBytes(FMOD_INSTANCE& fmod, FSOUND_SAMPLE* sample) {
    const unsigned int mode = fmod.FSOUND_Sample_GetMode(sample);
    // The library reports the length in frames, and multiplying by the frame size gives the byte
    // count to lock: 1000 frames of 16-bit stereo is 4000 bytes.
    const uint64_t length =
        static_cast<uint64_t>(fmod.FSOUND_Sample_GetLength(sample)) * BytesPerFrame(mode);
    // Empty samples and anything over 64 MiB (64 << 20 bytes) give no bytes, which callers treat
    // as nothing to cache or decode. Checking the 64-bit product first keeps the int cast in the
    // Lock call from overflowing.
    if (length == 0 || length > (64u << 20)) return {};
    void* p1 = nullptr;
    void* p2 = nullptr;
    unsigned int n1 = 0, n2 = 0;
    // The lock can return the range in two pieces; a failed lock yields no bytes.
    if (!fmod.FSOUND_Sample_Lock(sample, 0, static_cast<int>(length), &p1, &p2, &n1, &n2))
        return {};
    std::vector<uint8_t> bytes;
    // Both pieces are appended in order, so the result is one contiguous run.
    if (p1) bytes.insert(bytes.end(), static_cast<uint8_t*>(p1), static_cast<uint8_t*>(p1) + n1);
    if (p2) bytes.insert(bytes.end(), static_cast<uint8_t*>(p2), static_cast<uint8_t*>(p2) + n2);
    // Unlocked with exactly the pointers and sizes the lock returned.
    fmod.FSOUND_Sample_Unlock(sample, p1, p2, n1, n2);
    // Trimmed so the two pieces together never yield more than the requested length.
    bytes.resize(std::min<size_t>(bytes.size(), length));
    return bytes;
}

} // namespace

// AcquireFmod ends the process when the library or a required entry point is missing, so the
// delegated constructor never receives a null table from here.
FModMusicInterface::FModMusicInterface(AudioDevice* device,
                                       const MusicLibrary::ErrorReporter& report,
                                       const std::string& libraryFile)
    : FModMusicInterface(MusicLibrary::AcquireFmod(report, libraryFile), device) {
    // Set after delegation because the delegated constructor clears it; the destructor releases
    // the library reference only when it is set.
    ownsReference = true;
}

FModMusicInterface::FModMusicInterface(FMOD_INSTANCE* table, AudioDevice* device)
    : fmod(table), ownsReference(false), device(device) {
    // Output is routed through the device only when both a device and the optional render entry
    // point exist; otherwise output stays null and the destructor leaves the device alone.
    if (device && fmod->VellMusic_Render) {
        output = std::make_unique<LibraryMusicInput>(fmod->VellMusic_Render);
        device->SetMusicInput(output.get());
    }
}

FModMusicInterface::~FModMusicInterface() {
    // The device is detached before the library reference is dropped, and output itself is
    // destroyed only after this body, so the device never keeps a pointer to a destroyed input.
    if (output) device->SetMusicInput(nullptr);
    if (ownsReference) MusicLibrary::ReleaseFmod();
    songs.clear();
}

// Null for an unknown id; every per-song public call returns quietly in that case.
FModMusicInterface::Song* FModMusicInterface::Find(int songId) {
    auto it = songs.find(songId);
    return it == songs.end() ? nullptr : &it->second;
}

// Read-only view of just the fade state of a song; null for an unknown id.
const MusicFade* FModMusicInterface::GetSong(int songId) const {
    auto it = songs.find(songId);
    return it == songs.end() ? nullptr : &it->second;
}

void FModMusicInterface::Apply(const Song& song) {
    // The library volume is the song's fade volume times the interface volume times the per-kind
    // maximum, truncated: song 0.5, volume 1.0 and maximum 100 give a module 50. A sample song
    // with no channel yet is left alone.
    if (song.module)
        fmod->FMUSIC_SetMasterVolume(song.module,
                                     static_cast<int>(song.volume * volume * moduleMaxVolume));
    else if (song.channel >= 0)
        fmod->FSOUND_SetVolume(song.channel,
                               static_cast<int>(song.volume * volume * sampleMaxVolume));
}

void FModMusicInterface::Play(Song& song, int offset, bool noLoop) {
    if (song.module) {
        Apply(song);
        fmod->FMUSIC_SetLooping(song.module, noLoop ? 0 : 1);
        fmod->FMUSIC_PlaySong(song.module);
        // The order offset is applied after PlaySong; volume and looping are set before it starts.
        fmod->FMUSIC_SetOrder(song.module, offset);
    } else {
        // Reuses the song's own channel when it has one, so replaying does not take a second
        // channel. The result is stored even when negative, which marks the song as having no
        // channel.
        song.channel =
            fmod->FSOUND_PlaySound(song.channel >= 0 ? song.channel : FSOUND_FREE, song.sample);
        if (song.channel < 0) return;
        // Samples loop by their own looping flag, not by noLoop.
        fmod->FSOUND_SetLoopMode(song.channel, song.looping ? FSOUND_LOOP_NORMAL : FSOUND_LOOP_OFF);
        Apply(song);
    }
}

bool FModMusicInterface::Continue(Song& song, bool noLoop) {
    // A module is unpaused first and only then asked whether it plays, so a paused module counts
    // as under way; a finished one returns false and the caller restarts it.
    if (song.module) {
        fmod->FMUSIC_SetPaused(song.module, 0);
        if (!fmod->FMUSIC_IsPlaying(song.module)) return false;
        fmod->FMUSIC_SetLooping(song.module, noLoop ? 0 : 1);
    } else {
        // A sample that never got a channel cannot be continued.
        if (song.channel < 0) return false;
        fmod->FSOUND_SetPaused(song.channel, 0);
        if (!fmod->FSOUND_IsPlaying(song.channel)) return false;
    }
    Apply(song);
    return true;
}

void FModMusicInterface::Stop(Song& song) {
    // Volume drops to 0 so Apply stays silent and a later fade starts from zero; the module or
    // channel handle is kept for reuse.
    song.volume = 0.0;
    if (song.module)
        fmod->FMUSIC_StopSong(song.module);
    else if (song.channel >= 0)
        fmod->FSOUND_StopSound(song.channel);
}

void FModMusicInterface::Free(const Song& song) {
    // The library frees modules when it closes; it has no call to free one earlier.
    if (song.sample) fmod->FSOUND_Sample_Free(song.sample);
}

void FModMusicInterface::Store(int songId, const Song& song) {
    // Any song already under this id is stopped and freed first, so loading over an id never
    // leaves two library objects for one entry.
    UnloadMusic(songId);
    songs[songId] = song;
}

bool FModMusicInterface::LoadMusic(int songId, const std::string& fileName) {
    Song song;
    // On failure nothing is stored, and a song already under the id stays untouched.
    song.module = fmod->FMUSIC_LoadSong(fileName.c_str());
    if (!song.module) return false;
    Store(songId, song);
    return true;
}

FSOUND_SAMPLE* FModMusicInterface::LoadSample(const std::string& fileName) {
    const std::string cacheName = SoundLoader::CacheName(fileName);
    // A cached WAV is tried first; when it loads, it is returned as is and nothing is written.
    if (FSOUND_SAMPLE* cached = fmod->FSOUND_Sample_Load(FSOUND_FREE, cacheName.c_str(), 0, 0))
        return cached;
    FSOUND_SAMPLE* sample =
        fmod->FSOUND_Sample_Load(FSOUND_FREE, (fileName + ".ogg").c_str(), 0, 0);
    if (!sample) return nullptr;
    // This cache has no dependency chunk: it is trusted as long as it exists.
    const unsigned int mode = fmod->FSOUND_Sample_GetMode(sample);
    // 44100 is what the header uses if GetDefaults leaves the frequency unchanged.
    int frequency = 44100, unused = 0;
    fmod->FSOUND_Sample_GetDefaults(sample, &frequency, &unused, &unused, &unused);
    const std::vector<uint8_t> data = SampleBytes(*fmod, sample);
    // Builds a 44-byte PCM WAV header. The RIFF size is the data size plus 36 (WAVE tag 4, fmt
    // chunk 8+16, data header 8). Then come format 1, channels, rate, bytes per second and block
    // align: 22050 Hz 16-bit stereo gives 22050*2*16/8 = 88200 and 4.
    if (!data.empty()) {
        const int channels = (mode & FSOUND_MONO) ? 1 : 2;
        const int bits = (mode & FSOUND_8BITS) ? 8 : 16;
        std::vector<char> out;
        out.insert(out.end(), {'R', 'I', 'F', 'F'});
        Le32(out, static_cast<uint32_t>(data.size() + 36));
        out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
        Le32(out, 16);
        Le16(out, 1);
        Le16(out, static_cast<uint32_t>(channels));
        Le32(out, static_cast<uint32_t>(frequency));
        Le32(out, static_cast<uint32_t>(frequency * channels * bits / 8));
        Le16(out, static_cast<uint32_t>(channels * bits / 8));
        Le16(out, static_cast<uint32_t>(bits));
        out.insert(out.end(), {'d', 'a', 't', 'a'});
        Le32(out, static_cast<uint32_t>(data.size()));
        out.insert(out.end(), data.begin(), data.end());
        // Trusted without a time check, so it must never be left half written.
        ReplaceFileBytes(cacheName, out.data(), out.size());
    }
    // The decoded sample is returned whether or not a cache was written.
    return sample;
}

bool FModMusicInterface::LoadSampleSong(int songId, const std::string& fileName, bool loop) {
    Song song;
    song.sample = LoadSample(fileName);
    if (!song.sample) return false;
    // Play sets the channel's loop mode from this flag.
    song.looping = loop;
    Store(songId, song);
    return true;
}

bool FModMusicInterface::LoadIntroAndLoopSong(int songId, const std::string& introFile,
                                              const std::string& loopFile) {
    FSOUND_SAMPLE* intro = LoadSample(introFile);
    // The loop file is loaded only once the intro has loaded.
    FSOUND_SAMPLE* loop = intro ? LoadSample(loopFile) : nullptr;
    FSOUND_SAMPLE* combined = nullptr;
    if (intro && loop) {
        int introFrequency = 0, loopFrequency = 0, unused = 0;
        fmod->FSOUND_Sample_GetDefaults(intro, &introFrequency, &unused, &unused, &unused);
        fmod->FSOUND_Sample_GetDefaults(loop, &loopFrequency, &unused, &unused, &unused);
        const unsigned int mode = fmod->FSOUND_Sample_GetMode(intro);
        // The bytes are joined raw, so both samples must share rate and mode; otherwise nothing is
        // combined and the call fails.
        if (introFrequency == loopFrequency && mode == fmod->FSOUND_Sample_GetMode(loop)) {
            const std::vector<uint8_t> a = SampleBytes(*fmod, intro);
            const std::vector<uint8_t> b = SampleBytes(*fmod, loop);
            const int block = BytesPerFrame(mode);
            // Whole frames only: with 4-byte frames an intro of 40000 bytes gives 10000 frames.
            const int introFrames = static_cast<int>(a.size() / block);
            const int loopFrames = static_cast<int>(b.size() / block);
            if (introFrames > 0 && loopFrames > 0)
                combined = fmod->FSOUND_Sample_Alloc(FSOUND_FREE, introFrames + loopFrames, mode,
                                                     introFrequency, 255, 128, 255);
            if (combined) {
                void* p1 = nullptr;
                void* p2 = nullptr;
                unsigned int n1 = 0, n2 = 0;
                const size_t total = a.size() + b.size();
                // The whole span must arrive in the first piece; a split or short lock frees the
                // new sample so no half-filled song is stored.
                if (fmod->FSOUND_Sample_Lock(combined, 0, static_cast<int>(total), &p1, &p2, &n1,
                                             &n2) &&
                    p1 && n1 >= total) {
                    std::memcpy(p1, a.data(), a.size());
                    std::memcpy(static_cast<uint8_t*>(p1) + a.size(), b.data(), b.size());
                    // Unlocked before the loop points are set; with 10000 intro frames and 5000
                    // loop frames the points become 10000 and 14999.
                    fmod->FSOUND_Sample_Unlock(combined, p1, p2, n1, n2);
                    // The loop part follows the intro and runs to the last frame.
                    fmod->FSOUND_Sample_SetLoopPoints(combined, introFrames,
                                                      introFrames + loopFrames - 1);
                } else {
                    fmod->FSOUND_Sample_Free(combined);
                    combined = nullptr;
                }
            }
        }
    }
    // Both source samples are freed on every path; only the combined one is kept.
    if (intro) fmod->FSOUND_Sample_Free(intro);
    if (loop) fmod->FSOUND_Sample_Free(loop);
    if (!combined) return false;
    Song song;
    song.sample = combined;
    // Always looping, so Play gives it a looping channel mode.
    song.looping = true;
    Store(songId, song);
    return true;
}

void FModMusicInterface::PlayMusic(int songId, int offset, bool noLoop) {
    Song* song = Find(songId);
    if (!song) return;
    // Starts at the song's cap with no fade running; noLoop also becomes the fade's stop flag.
    song->volume = song->volumeCap;
    song->volumeAdd = 0.0;
    song->stopOnFade = noLoop;
    Play(*song, offset, noLoop);
}

void FModMusicInterface::StopMusic(int songId) {
    if (Song* song = Find(songId)) Stop(*song);
}

void FModMusicInterface::PauseMusic(int songId) {
    Song* song = Find(songId);
    if (!song) return;
    // Pausing keeps the channel and volume, so ResumeMusic or a FadeIn at offset -1 picks up from
    // here.
    if (song->module)
        fmod->FMUSIC_SetPaused(song->module, 1);
    else if (song->channel >= 0)
        fmod->FSOUND_SetPaused(song->channel, 1);
}

void FModMusicInterface::ResumeMusic(int songId) {
    Song* song = Find(songId);
    if (!song) return;
    if (song->module)
        fmod->FMUSIC_SetPaused(song->module, 0);
    else if (song->channel >= 0)
        fmod->FSOUND_SetPaused(song->channel, 0);
}

void FModMusicInterface::StopAllMusic() {
    for (auto& [id, song] : songs)
        Stop(song);
}

void FModMusicInterface::UnloadMusic(int songId) {
    Song* song = Find(songId);
    // Unloading an unknown id does nothing; Store relies on that.
    if (!song) return;
    Stop(*song);
    Free(*song);
    songs.erase(songId);
}

void FModMusicInterface::UnloadAllMusic() {
    // Every song is stopped before any is freed.
    StopAllMusic();
    for (auto& [id, song] : songs)
        Free(song);
    songs.clear();
}

void FModMusicInterface::PauseAllMusic() {
    for (auto& [id, song] : songs)
        PauseMusic(id);
}

void FModMusicInterface::ResumeAllMusic() {
    for (auto& [id, song] : songs)
        ResumeMusic(id);
}

void FModMusicInterface::FadeIn(int songId, int offset, double speed, bool noLoop) {
    Song* song = Find(songId);
    if (!song) return;
    // A positive speed; Update raises the volume until it reaches the cap.
    song->volumeAdd = speed;
    song->stopOnFade = noLoop;
    // At offset -1 a song still under way (faded out without stopping, or paused) carries on
    // from where it is. The library cannot resume a stopped song: that one starts over.
    if (offset == -1 && Continue(*song, noLoop)) return;
    // Stop zeroes the volume, so it is saved and restored around the call: a song faded halfway
    // out climbs back from there rather than from silence.
    const double from = song->volume;
    Stop(*song);
    song->volume = from; // the fade starts from where the song was
    Play(*song, offset, noLoop);
}

void FModMusicInterface::FadeOut(int songId, bool stopSong, double speed) {
    Song* song = Find(songId);
    if (!song) return;
    // A song already silent gets no fade, though its stop flag is still set; FadeOutAll fades
    // every song regardless.
    if (song->volume != 0.0) song->volumeAdd = -speed;
    song->stopOnFade = stopSong;
}

void FModMusicInterface::FadeOutAll(bool stopSong, double speed) {
    for (auto& [id, song] : songs) {
        song.volumeAdd = -speed;
        song.stopOnFade = stopSong;
    }
}

void FModMusicInterface::SetSongVolume(int songId, double v) {
    Song* song = Find(songId);
    if (!song) return;
    song->volume = v;
    Apply(*song);
}

void FModMusicInterface::SetSongMaxVolume(int songId, double v) {
    Song* song = Find(songId);
    if (!song) return;
    song->volumeCap = v;
    // Lowering the cap also lowers a louder current volume: cap 0.5 on a song at 0.8 leaves 0.5.
    // Raising the cap leaves the volume alone.
    song->volume = std::min(song->volume, v);
    Apply(*song);
}

bool FModMusicInterface::IsPlaying(int songId) {
    Song* song = Find(songId);
    if (!song) return false;
    if (song->module) return fmod->FMUSIC_IsPlaying(song->module) != 0;
    // A sample song without a channel counts as not playing.
    return song->channel >= 0 && fmod->FSOUND_IsPlaying(song->channel) != 0;
}

void FModMusicInterface::SetVolume(double v) {
    volume = v;
    // Reapplied to every song so the new interface volume is heard at once.
    for (auto& [id, song] : songs)
        Apply(song);
}

void FModMusicInterface::SetMusicAmplify(int, double) {}

void FModMusicInterface::Update() {
    for (auto& [id, song] : songs) {
        if (song.volumeAdd == 0.0) continue;
        // Only songs with a running fade change. When Step reports a fade that ran out at 0 with
        // stopOnFade set, the song is stopped; its volume is applied either way. At speed 0.004 a
        // full-volume song reaches 0 in about 250 ticks.
        if (song.Step()) Stop(song);
        Apply(song);
    }
}

std::optional<AudioClip> FModMusicInterface::DecodeSampleFile(FMOD_INSTANCE& fmod,
                                                              const std::string& fileName) {
    // Loads into a free slot, reads out the format and raw bytes, then frees the sample, so the
    // clip owns its data. An empty read or a format that fails IsValid gives no clip.
    FSOUND_SAMPLE* sample = fmod.FSOUND_Sample_Load(FSOUND_FREE, fileName.c_str(), 0, 0);
    if (!sample) return std::nullopt;
    const unsigned int mode = fmod.FSOUND_Sample_GetMode(sample);
    int frequency = 0, unused = 0;
    fmod.FSOUND_Sample_GetDefaults(sample, &frequency, &unused, &unused, &unused);
    AudioClip clip;
    clip.format =
        AudioFormat{(mode & FSOUND_MONO) ? 1 : 2, frequency, (mode & FSOUND_8BITS) ? 8 : 16};
    clip.bytes = SampleBytes(fmod, sample);
    fmod.FSOUND_Sample_Free(sample);
    if (clip.bytes.empty() || !clip.format.IsValid()) return std::nullopt;
    return clip;
}

} // namespace Vell
