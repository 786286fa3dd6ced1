#include "framework/graphics/AnimInfo.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace Vell {

void AnimInfo::ComputeAnim() {
    ComputeAnim(numCels, 0, 0);
}

void AnimInfo::SetCelDelay(int step, int delay) {
    // Steps past the animation's own length are refused, so a stray call
    // cannot grow the list without bound.
    if (step < 0 || step >= std::max(numCels, MaxCels * 2)) return;
    if (static_cast<int>(perFrameDelay.size()) <= step) perFrameDelay.resize(step + 1, 0);
    perFrameDelay[step] = delay;
}

void AnimInfo::ComputeAnim(int cels, int beginDelay, int endDelay) {
    // The manifest is outside data: a cel count in the billions must not turn
    // into a frame list of that length.
    numCels = cels < 1 ? 1 : (cels > MaxCels ? MaxCels : cels);
    if (frameDelay < 1) frameDelay = 1;

    if (animType == AnimPingPong && numCels > 1) {
        frameMap.clear();
        for (int i = 0; i < numCels; ++i)
            frameMap.push_back(i);
        for (int i = numCels - 2; i >= 1; --i)
            frameMap.push_back(i);
    }
    if (!frameMap.empty()) numCels = static_cast<int>(frameMap.size());

    if (beginDelay > 0) SetCelDelay(0, beginDelay);
    if (endDelay > 0) SetCelDelay(numCels - 1, endDelay);

    int64_t total = 0;
    if (!perFrameDelay.empty()) {
        perFrameDelay.resize(numCels, 0);
        for (int& d : perFrameDelay) {
            if (d < 1) d = frameDelay;
            total += d;
        }
    } else {
        total = static_cast<int64_t>(numCels) * frameDelay;
    }
    totalTime = total > INT_MAX ? INT_MAX : static_cast<int>(total);

    if (!frameMap.empty()) frameMap.resize(numCels);
}

} // namespace Vell
