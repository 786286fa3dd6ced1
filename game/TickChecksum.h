#pragma once
// A running 64-bit FNV-1a hash of the game's logic state, taken after every
// tick: a replay that leaves the recorded path shows it at the first tick
// whose hash differs. Floats are hashed by their bits, so only a run that did
// the very same arithmetic matches.
#include <cstddef>
#include <cstdint>
#include <string>

namespace Vell {

class TickChecksum {
  public:
    void AddBytes(const void* data, size_t count);
    void Add(int value) { AddBytes(&value, sizeof value); }
    void Add(uint32_t value) { AddBytes(&value, sizeof value); }
    void Add(uint64_t value) { AddBytes(&value, sizeof value); }
    void Add(bool value) { Add(value ? 1 : 0); }
    void Add(float value) { AddBytes(&value, sizeof value); }
    // The length first, so that "ab" + "c" and "a" + "bc" differ.
    void Add(const std::string& text);

    uint64_t Value() const { return hash; }

  private:
    uint64_t hash = 0xCBF29CE484222325ull;
};

} // namespace Vell
