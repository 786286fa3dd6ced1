#pragma once
// The game's music: an original loop in A minor (four bars of chords, a
// plucked arpeggio, a soft bass, a mallet melody and a little percussion),
// written as a four-channel tracker module ("M.K.") whose instruments are
// synthesised here. The music library plays it through its module player.
#include <cstdint>
#include <string>
#include <vector>

namespace AssetGen {
namespace MusicArt {

// The module's bytes: the same every time.
std::vector<uint8_t> Theme();

// How long the module plays before it loops, in seconds (for the notes).
double ThemeSeconds();

} // namespace MusicArt
} // namespace AssetGen
