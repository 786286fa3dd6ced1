/*
 * Builds a complete four-channel module in the 31-sample M.K. layout, entirely in memory. Synth
 * renders each of five instruments as a float waveform, and Theme scales them to signed bytes.
 * Compose fills six 64-row patterns with chords, melody and beat. Theme then writes the title, the
 * sample table, the order list, the signature, the pattern cells and the sample bytes in that
 * order. Cell pitches become periods relative to each instrument's BasePitch, so Synth and the
 * period lookup must agree on that pitch.
 */
#include "MusicArt.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "Random.h"

namespace AssetGen {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Instruments are made at the rate a module plays a sample on its note C-3
// (period 214), so that note sounds each instrument's own pitch.
constexpr int kSampleRate = 16726;
// Four channels is what the M.K. signature declares.
constexpr int kRows = 64, kChannels = 4;
constexpr int kSpeed = 6, kTempo = 96; // ticks per row, beats per minute: 4 rows a beat

// Periods of the three octaves a module offers (C-1 .. B-3), finetune 0.
constexpr int kPeriods[36] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                              428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                              214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

// Numbering starts at 1 because a cell's instrument 0 means no instrument; kInstruments is 5.
enum Instrument { BASS = 1, PLUCK, LEAD, KICK, HAT, kInstruments = HAT };

// The pitch (MIDI note) each instrument sounds on C-3.
int BasePitch(int instrument) {
    // KICK and HAT fall to the default and are tuned to C4.
    switch (instrument) {
    case BASS:
        return 48; // C3
    case PLUCK:
        return 64; // E4: the arpeggios reach from E3 to D5
    case LEAD:
        return 72; // C5
    default:
        return 60; // C4
    }
}

double Hz(double note) {
    // Equal temperament with MIDI note 69 at 440 Hz; note 48 gives about 130.8 Hz.
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

std::vector<float> Synth(int instrument) {
    const double f = Hz(BasePitch(instrument));
    auto make = [](double seconds) {
        // The length truncates: 1.4 s gives 23416 samples.
        return std::vector<float>(static_cast<size_t>(seconds * kSampleRate), 0.f);
    };
    std::vector<float> s;
    switch (instrument) {
    case BASS: {
        s = make(1.4);
        for (size_t i = 0; i < s.size(); ++i) {
            const double t = static_cast<double>(i) / kSampleRate;
            // A 6 ms linear attack, then a decay with a 0.55 s time constant; the upper harmonics
            // decay faster, so the tone darkens as it rings.
            const double env = std::min(1.0, t / 0.006) * std::exp(-t / 0.55);
            const double w = 2 * kPi * f * t;
            s[i] =
                static_cast<float>(env * (std::sin(w) + 0.3 * std::sin(2 * w) * std::exp(-t / 0.2) +
                                          0.08 * std::sin(3 * w) * std::exp(-t / 0.1)));
        }
        break;
    }
    case PLUCK: {
        // A plucked string: noise circulating in a delay line one period long.
        s = make(1.1);
        Random rnd(501);
        // E4 is about 329.6 Hz, and 16726 / 329.6 rounds to a 51-sample delay line.
        const size_t period = static_cast<size_t>(std::lround(kSampleRate / f));
        std::vector<double> line(period);
        double soft = 0;
        for (double& v : line)
            v = soft += 0.5 * (rnd.Range(-1, 1) - soft);
        for (size_t i = 0, at = 0; i < s.size(); ++i) {
            const size_t next = (at + 1) % period;
            s[i] = static_cast<float>(line[at]);
            // Averaging each sample with its neighbour, plus the 0.996 loss, makes high partials
            // die first and the whole string fade on every trip round the line.
            line[at] = 0.996 * 0.5 * (line[at] + line[next]);
            at = next;
        }
        break;
    }
    case LEAD: {
        // A soft mallet with a breath of vibrato as it rings.
        s = make(1.0);
        double phase = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            const double t = static_cast<double>(i) / kSampleRate;
            // The vibrato is 0.4% deep at 5.2 Hz and fades in over the first 0.3 s.
            const double vib = 1 + 0.004 * std::sin(2 * kPi * 5.2 * t) * std::min(1.0, t / 0.3);
            // Phase is accumulated rather than taken from t, so the varying frequency never makes
            // the phase jump.
            phase += 2 * kPi * f * vib / kSampleRate;
            const double env = std::min(1.0, t / 0.012) * std::exp(-t / 0.42);
            s[i] = static_cast<float>(env * (std::sin(phase) +
                                             0.25 * std::sin(2 * phase) * std::exp(-t / 0.15) +
                                             0.1 * std::sin(4.0 * phase) * std::exp(-t / 0.05)));
        }
        break;
    }
    case KICK: {
        s = make(0.3);
        double phase = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            const double t = static_cast<double>(i) / kSampleRate;
            // The pitch falls from 120 Hz toward 45 Hz with a 40 ms time constant.
            phase += 2 * kPi * (45 + 75 * std::exp(-t / 0.04)) / kSampleRate;
            s[i] = static_cast<float>(std::sin(phase) * std::min(1.0, t / 0.002) *
                                      std::exp(-t / 0.09));
        }
        break;
    }
    case HAT:
    default: {
        // Noise with its low part taken away: the scratch of a quill.
        s = make(0.07);
        Random rnd(502);
        double low = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            const double t = static_cast<double>(i) / kSampleRate;
            const double n = rnd.Range(-1, 1);
            // low is a one-pole low-pass of the noise, so n - low keeps only its high part.
            low += 0.25 * (n - low);
            s[i] = static_cast<float>((n - low) * std::exp(-t / 0.018));
        }
        break;
    }
    }
    // A fade over the last few milliseconds: a sample never ends in a click.
    const size_t fade = std::min<size_t>(s.size(), kSampleRate / 100);
    for (size_t i = 0; i < fade; ++i)
        s[s.size() - 1 - i] *= static_cast<float>(i) / fade;
    return s;
}

// One cell of a pattern.
struct Cell {
    int note = -1; // MIDI note, -1 none
    int instrument = 0;
    // Effect 0xC sets the channel volume to param (0..64); 0xF sets speed or tempo.
    int effect = 0, param = 0;
};
using Pattern = std::array<std::array<Cell, kChannels>, kRows>;

struct Chord {
    int bass;                 // MIDI note of the bass
    std::array<int, 3> tones; // the arpeggio's root, third and fifth
};

// Four bars: a bass on the half notes, a plucked arpeggio in eighths.
void LayChords(Pattern& p, const std::array<Chord, 4>& bars) {
    static const int kArp[8] = {0, 1, 2, 1, 3, 2, 1, 2}; // 3: the root an octave up
    for (int bar = 0; bar < 4; ++bar) {
        const Chord& c = bars[static_cast<size_t>(bar)];
        // Each bar is 16 rows, four beats of four rows.
        const int r = bar * 16;
        // The downbeat bass carries no effect, so it plays at the sample's default volume; row 8
        // is at 40, and row 12 plays the fifth above (+7) at 30.
        p[static_cast<size_t>(r)][0] = {c.bass, BASS, 0, 0};
        p[static_cast<size_t>(r + 8)][0] = {c.bass, BASS, 0xC, 40};
        p[static_cast<size_t>(r + 12)][0] = {c.bass + 7, BASS, 0xC, 30};
        for (int k = 0; k < 8; ++k) {
            const int step = kArp[k];
            const int note = step == 3 ? c.tones[0] + 12 : c.tones[static_cast<size_t>(step)];
            // Eighth notes fall every two rows, at volume 30 on the beat and 22 off it.
            p[static_cast<size_t>(r + 2 * k)][1] = {note, PLUCK, 0xC, k % 2 ? 22 : 30};
        }
    }
}

// Each pair is (row, MIDI note) on channel 2, at the lead's default volume.
void LayMelody(Pattern& p, std::initializer_list<std::pair<int, int>> notes) {
    for (auto [row, note] : notes)
        p[static_cast<size_t>(row)][2] = {note, LEAD, 0, 0};
}

void LayBeat(Pattern& p, bool full) {
    for (int r = 0; r < kRows; r += 4) {
        // Kicks fall on rows 0, 16, 32 and 48, and in the full beat also on 8, 24, 40 and 56. Note
        // 48 against the kick's base of 60 maps to period 428, so the drum plays an octave below
        // its rendered pitch.
        if (r % 16 == 0 || (full && r % 16 == 8))
            p[static_cast<size_t>(r)][3] = {48, KICK, 0xC, 44};
        else if (r % 8 == 4)
            p[static_cast<size_t>(r)][3] = {60, HAT, 0xC, full ? 16 : 10};
    }
}

std::vector<Pattern> Compose() {
    const std::array<Chord, 4> rise = {{{33, {57, 60, 64}},   // A minor
                                        {29, {53, 57, 60}},   // F
                                        {36, {60, 64, 67}},   // C
                                        {31, {55, 59, 62}}}}; // G
    const std::array<Chord, 4> turn = {{{38, {62, 65, 69}},   // D minor
                                        {33, {57, 60, 64}},   // A minor
                                        {29, {53, 57, 60}},   // F
                                        {28, {52, 56, 59}}}}; // E
    // Pattern 0 has only chords, pattern 1 adds the melody, and patterns 2 to 5 add the beat.
    std::vector<Pattern> patterns(6);
    for (size_t i = 0; i < patterns.size(); ++i)
        LayChords(patterns[i], i == 3 || i == 5 ? turn : rise);
    LayMelody(patterns[1], {{0, 76},
                            {4, 72},
                            {8, 69},
                            {12, 71},
                            {16, 72},
                            {22, 69},
                            {24, 65},
                            {32, 67},
                            {36, 72},
                            {40, 76},
                            {44, 74},
                            {48, 74},
                            {52, 71},
                            {56, 67}});
    LayMelody(patterns[2], {{0, 69},
                            {2, 72},
                            {4, 76},
                            {8, 79},
                            {12, 76},
                            {16, 77},
                            {20, 76},
                            {24, 72},
                            {28, 69},
                            {32, 72},
                            {36, 76},
                            {40, 79},
                            {44, 76},
                            {48, 74},
                            {50, 72},
                            {52, 71},
                            {56, 67},
                            {60, 71}});
    LayMelody(patterns[3], {{0, 74},
                            {4, 77},
                            {8, 76},
                            {12, 74},
                            {16, 72},
                            {20, 76},
                            {24, 72},
                            {28, 69},
                            {32, 69},
                            {36, 72},
                            {40, 77},
                            {44, 76},
                            {48, 71},
                            {52, 68},
                            {56, 71},
                            {60, 76}});
    LayMelody(patterns[4], {{0, 76},
                            {2, 74},
                            {4, 72},
                            {8, 69},
                            {12, 71},
                            {14, 72},
                            {16, 72},
                            {20, 69},
                            {24, 65},
                            {28, 67},
                            {32, 67},
                            {36, 72},
                            {40, 76},
                            {42, 77},
                            {44, 76},
                            {48, 74},
                            {52, 71},
                            {56, 79},
                            {60, 74}});
    LayMelody(patterns[5], {{0, 77},
                            {4, 76},
                            {8, 74},
                            {12, 72},
                            {16, 76},
                            {24, 72},
                            {32, 72},
                            {36, 69},
                            {40, 65},
                            {44, 69},
                            {48, 71},
                            {52, 68},
                            {56, 64},
                            {60, 68}});
    for (size_t i = 2; i < patterns.size(); ++i)
        LayBeat(patterns[i], i >= 4);
    // The first row sets the pace.
    patterns[0][0][3] = {-1, 0, 0xF, kSpeed};
    patterns[0][1][3] = {-1, 0, 0xF, kTempo};
    return patterns;
}

void Put16(std::vector<uint8_t>& out, unsigned v) {
    out.push_back(static_cast<uint8_t>(v >> 8)); // big-endian, as the format has it
    out.push_back(static_cast<uint8_t>(v));
}

// Longer text is cut to width, and shorter text is padded with zero bytes.
void PutText(std::vector<uint8_t>& out, const std::string& text, size_t width) {
    for (size_t i = 0; i < width; ++i)
        out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

} // namespace

std::vector<uint8_t> MusicArt::Theme() {
    static const char* const kNames[kInstruments] = {"ink bass", "quill pluck", "mallet",
                                                     "blot drum", "quill scratch"};
    // The default volumes (0..64), one per instrument in numbering order.
    static const int kVolumes[kInstruments] = {48, 34, 40, 44, 18};
    std::vector<std::vector<int8_t>> samples;
    for (int i = 1; i <= kInstruments; ++i) {
        std::vector<float> s = Synth(i);
        float top = 0;
        for (float v : s)
            top = std::max(top, std::abs(v));
        // Rounding down to an even count: the 0.3 s kick's 5017 samples become 5016 bytes, stored
        // as 2508 words.
        std::vector<int8_t> bytes(s.size() & ~size_t{1}); // lengths count words
        for (size_t k = 0; k < bytes.size(); ++k)
            bytes[k] =
                static_cast<int8_t>(std::clamp(std::lround(s[k] / top * 120.0), -127L, 127L));
        samples.push_back(std::move(bytes));
    }

    std::vector<uint8_t> out;
    PutText(out, "spattix ink", 20);
    // 31 slots of 30 bytes each: a 22-byte name, the length in words, finetune, volume, loop start
    // and loop length; the unused slots are zeroed.
    for (int i = 0; i < 31; ++i) {
        if (i < kInstruments) {
            PutText(out, kNames[i], 22);
            Put16(out, static_cast<unsigned>(samples[static_cast<size_t>(i)].size() / 2));
            out.push_back(0);                                 // finetune
            out.push_back(static_cast<uint8_t>(kVolumes[i])); // 0..64
            Put16(out, 0);
            // A loop length of one word marks a sample that does not loop.
            Put16(out, 1); // no loop
        } else {
            PutText(out, "", 22);
            Put16(out, 0);
            out.push_back(0);
            out.push_back(0);
            Put16(out, 0);
            Put16(out, 1);
        }
    }
    const std::vector<Pattern> patterns = Compose();
    const int order[6] = {0, 1, 2, 3, 4, 5};
    out.push_back(6);   // song length
    out.push_back(127); // the usual restart byte: the song starts over
    // The order table always has 128 entries; the first six play patterns 0 to 5 in turn.
    for (int i = 0; i < 128; ++i)
        out.push_back(static_cast<uint8_t>(i < 6 ? order[i] : 0));
    // The signature lands at byte 1080: 20 for the title, 930 for the sample table, 2 for length
    // and restart, and 128 for the order table.
    PutText(out, "M.K.", 4);
    // Each pattern is 1024 bytes: 64 rows of four channels with four bytes per cell.
    for (const Pattern& p : patterns)
        for (const auto& row : p)
            for (const Cell& c : row) {
                int period = 0;
                if (c.note >= 0) {
                    // For the lead's note 76, 76 - 72 + 24 = 28 gives period 170. Notes beyond the
                    // three octaves are clamped to the ends of the table.
                    const int index = c.note - BasePitch(c.instrument) + 24; // C-3 is index 24
                    period = kPeriods[std::clamp(index, 0, 35)];
                }
                // The cell packs the instrument's high nibble with the 12-bit period, then the
                // instrument's low nibble with the effect, then the parameter; empty notes write
                // period 0.
                out.push_back(static_cast<uint8_t>((c.instrument & 0xF0) | (period >> 8)));
                out.push_back(static_cast<uint8_t>(period & 0xFF));
                out.push_back(
                    static_cast<uint8_t>(((c.instrument & 0x0F) << 4) | (c.effect & 0x0F)));
                out.push_back(static_cast<uint8_t>(c.param));
            }
    // Sample bytes follow the patterns in instrument order, matching the lengths in the sample
    // table.
    for (const auto& s : samples)
        for (int8_t v : s)
            out.push_back(static_cast<uint8_t>(v));
    return out;
}

double MusicArt::ThemeSeconds() {
    // A tick lasts 2.5 / tempo seconds, so 6 patterns × 64 rows × 6 ticks × 2.5 / 96 comes to 60
    // seconds.
    return 6 * kRows * kSpeed * 2.5 / kTempo;
}

} // namespace AssetGen
