#include "SoundArt.h"

#include <algorithm>
#include <cmath>

#include "Random.h"

namespace AssetGen {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRate = 22050;

// A note's frequency by its MIDI number (69 = A 440 Hz).
double Hz(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

Sound Blank(double seconds) {
    Sound s;
    s.rate = kRate;
    s.samples.assign(static_cast<size_t>(seconds * kRate), 0.0f);
    return s;
}

// Rises linearly over `attack` seconds, then falls away with time constant `decay`.
double Envelope(double t, double attack, double decay) {
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / decay);
}

// One-pole low-pass: smooths white noise into a softer rush.
class LowPass {
  public:
    explicit LowPass(double cutoffHz) : k(1.0 - std::exp(-2.0 * kPi * cutoffHz / kRate)) {}
    double operator()(double x) { return y += k * (x - y); }

  private:
    double k;
    double y = 0;
};

// A plucked string (Karplus-Strong): a burst of noise circulating in a delay
// line one period long, averaged a little on every pass.
void Pluck(Sound& s, double start, int note, double gain, double seconds, uint64_t seed,
           double damping = 0.996) {
    Random rnd(seed);
    const double f = Hz(note);
    const int period = std::max(2, static_cast<int>(std::lround(kRate / f)));
    std::vector<double> line(static_cast<size_t>(period));
    LowPass soften(f * 6);
    for (double& v : line)
        v = soften(rnd.Range(-1, 1));
    const size_t first = static_cast<size_t>(start * kRate);
    const size_t count = static_cast<size_t>(seconds * kRate);
    size_t at = 0;
    for (size_t i = 0; i < count && first + i < s.samples.size(); ++i) {
        const size_t next = (at + 1) % line.size();
        const double out = line[at];
        line[at] = damping * 0.5 * (line[at] + line[next]);
        at = next;
        const double fadeOut = std::min(1.0, (count - i) / (0.02 * kRate)); // no click at the end
        s.samples[first + i] += static_cast<float>(out * gain * fadeOut);
    }
}

// A struck bar: a few inharmonic partials, the higher ones dying first.
void Mallet(Sound& s, double start, double f, double gain, double decay) {
    const double ratios[3] = {1.0, 2.76, 5.4};
    const double weights[3] = {1.0, 0.35, 0.12};
    const size_t first = static_cast<size_t>(start * kRate);
    for (size_t i = first; i < s.samples.size(); ++i) {
        const double t = static_cast<double>(i - first) / kRate;
        double v = 0;
        for (int p = 0; p < 3; ++p)
            v += weights[p] * std::sin(2 * kPi * f * ratios[p] * t) *
                 Envelope(t, 0.002, decay / (1 + p * 1.5));
        s.samples[i] += static_cast<float>(v * gain);
    }
}

// A sine gliding from one pitch to another, with its envelope.
void Glide(Sound& s, double start, double from, double to, double glide, double gain, double attack,
           double decay) {
    const size_t first = static_cast<size_t>(start * kRate);
    double phase = 0;
    for (size_t i = first; i < s.samples.size(); ++i) {
        const double t = static_cast<double>(i - first) / kRate;
        const double k = std::min(1.0, t / glide);
        const double f = from * std::pow(to / from, k);
        phase += 2 * kPi * f / kRate;
        s.samples[i] += static_cast<float>(std::sin(phase) * gain * Envelope(t, attack, decay));
    }
}

// Noise through a low-pass, with its envelope.
void Rush(Sound& s, double start, double cutoff, double gain, double attack, double decay,
          uint64_t seed) {
    Random rnd(seed);
    LowPass filter(cutoff);
    const size_t first = static_cast<size_t>(start * kRate);
    for (size_t i = first; i < s.samples.size(); ++i) {
        const double t = static_cast<double>(i - first) / kRate;
        s.samples[i] +=
            static_cast<float>(filter(rnd.Range(-1, 1)) * gain * Envelope(t, attack, decay));
    }
}

} // namespace

Sound SoundArt::Drop() {
    Sound s = Blank(0.28);
    Glide(s, 0.0, 520, 150, 0.09, 0.9, 0.003, 0.07);
    Glide(s, 0.012, 1040, 300, 0.06, 0.18, 0.002, 0.03); // the wet edge of the plop
    Rush(s, 0.0, 2500, 0.35, 0.001, 0.012, 11);
    return s;
}

Sound SoundArt::Edge() {
    Sound s = Blank(0.18);
    Rush(s, 0.0, 1400, 1.0, 0.001, 0.025, 21);
    Glide(s, 0.0, 140, 80, 0.05, 0.8, 0.002, 0.04);
    return s;
}

Sound SoundArt::ScanTick() {
    Sound s = Blank(0.09);
    Mallet(s, 0.0, 1320, 0.6, 0.03);
    return s;
}

Sound SoundArt::Bonus(int tier) {
    tier = std::clamp(tier, 0, 3);
    // Ever more notes of a bright major figure, each a plucked string over a bell.
    static const int kFigure[7] = {72, 76, 79, 84, 88, 91, 96}; // C E G C E G C
    const int notes = 2 + tier + (tier == 3 ? 2 : 0);
    const double step = 0.085;
    Sound s = Blank(step * notes + 0.9);
    for (int n = 0; n < notes; ++n) {
        Pluck(s, step * n, kFigure[n], 0.55, 0.8, 31 + static_cast<uint64_t>(n), 0.997);
        Mallet(s, step * n, Hz(kFigure[n] + 12), 0.12 + 0.03 * tier, 0.25);
    }
    if (tier == 3) {
        // A shimmer over the top for the full cover.
        Random rnd(39);
        for (int k = 0; k < 12; ++k)
            Mallet(s, 0.3 + 0.04 * k, Hz(96 + rnd.Int(0, 2) * 4), 0.05, 0.12);
    }
    return s;
}

Sound SoundArt::Count() {
    Sound s = Blank(0.2);
    Mallet(s, 0.0, 880, 0.8, 0.05);
    Rush(s, 0.0, 3000, 0.15, 0.0005, 0.004, 51);
    return s;
}

Sound SoundArt::LevelUp() {
    Sound s = Blank(0.75);
    const int notes[3] = {67, 72, 76}; // G C E
    for (int n = 0; n < 3; ++n) {
        Pluck(s, 0.11 * n, notes[n], 0.6, 0.6, 61 + static_cast<uint64_t>(n));
        Glide(s, 0.11 * n, Hz(notes[n]), Hz(notes[n]), 0.01, 0.25, 0.01, 0.15);
    }
    return s;
}

Sound SoundArt::LevelDown() {
    Sound s = Blank(0.8);
    const int notes[3] = {64, 60, 57}; // E C A
    for (int n = 0; n < 3; ++n) {
        Pluck(s, 0.13 * n, notes[n], 0.6, 0.65, 71 + static_cast<uint64_t>(n), 0.994);
        Glide(s, 0.13 * n, Hz(notes[n]), Hz(notes[n]) * 0.985, 0.12, 0.2, 0.01, 0.14);
    }
    return s;
}

Sound SoundArt::Click() {
    Sound s = Blank(0.04);
    Rush(s, 0.0, 4000, 0.8, 0.0005, 0.003, 81);
    Glide(s, 0.0, 1800, 900, 0.01, 0.5, 0.0005, 0.006);
    return s;
}

std::vector<int16_t> SoundArt::ToPcm(const Sound& sound, double peak) {
    float top = 0;
    for (float v : sound.samples)
        top = std::max(top, std::abs(v));
    const double scale = top > 0 ? peak * 32767.0 / top : 0.0;
    // The last ten milliseconds fade out: a sound cut off while it still
    // rings ends in a click.
    const size_t fade = std::min(sound.samples.size(), static_cast<size_t>(sound.rate / 100));
    std::vector<int16_t> pcm(sound.samples.size());
    for (size_t i = 0; i < pcm.size(); ++i) {
        const size_t left = pcm.size() - 1 - i;
        const double gain = left < fade ? static_cast<double>(left) / fade : 1.0;
        pcm[i] = static_cast<int16_t>(
            std::clamp(std::lround(sound.samples[i] * scale * gain), -32767L, 32767L));
    }
    return pcm;
}

} // namespace AssetGen
