#pragma once
// The game's sound effects, synthesised in code: mono, 22050 samples per
// second, built from sines, plucked strings and filtered noise with their
// envelopes. Every sound draws its noise from its own seeded Random, so the
// same program always makes the same samples.
#include <cstdint>
#include <vector>

namespace AssetGen {

struct Sound {
    int rate = 22050;
    std::vector<float> samples; // -1..1
};

namespace SoundArt {

Sound Drop();          // a blot dropping from a nib: a soft, wet plop that falls in pitch
Sound Edge();          // a nib hitting the edge of the sheet: a dull papery knock
Sound ScanTick();      // one blip of the scan (the game raises its pitch as the scan goes down)
Sound Bonus(int tier); // 0..3: the 70, 80, 90 and 100 percent bonus, ever longer and brighter
Sound Count();         // one number of the countdown: a wooden tock
Sound LevelUp();       // a rising three-note figure
Sound LevelDown();     // a falling one, in minor
Sound Click();         // a button: a short dry click

// 16-bit samples, the peak brought to `peak` of full scale.
std::vector<int16_t> ToPcm(const Sound& sound, double peak = 0.7);

} // namespace SoundArt
} // namespace AssetGen
