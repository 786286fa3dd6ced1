#pragma once
#include <vector>

namespace Vell {

enum AnimType { AnimNone = 0, AnimOnce = 1, AnimPingPong = 2, AnimLoop = 3 };

// How a cel-grid image animates. Filled from the resource manifest and copied
// into the image when it loads.
struct AnimInfo {
    AnimType animType = AnimNone;
    int frameDelay = 1;
    int numCels = 1;
    std::vector<int> perFrameDelay;
    std::vector<int> frameMap;
    int totalTime = 0;

    // Fills totalTime (and the frame map for ping-pong) from the fields above.
    void ComputeAnim();
};

} // namespace Vell
