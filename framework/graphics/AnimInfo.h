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
    // The same with the cel count and the extra time of the first and last
    // step given (0 for none); cels is capped at MaxCels.
    void ComputeAnim(int cels, int beginDelay, int endDelay);
    // Time of cel step `step`, growing perFrameDelay with zeros as needed.
    void SetCelDelay(int step, int delay);

    // No image has more cels than pixels along a side (16384).
    static constexpr int MaxCels = 16384;
};

} // namespace Vell
