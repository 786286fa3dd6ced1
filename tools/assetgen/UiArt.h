#pragma once
// Paper and the controls drawn on it: parchment, buttons, the check box, the
// dialog frame and its buttons, the slider and the loading bar.
#include <vector>

#include "Canvas.h"

namespace AssetGen {

class UiArt {
public:
    // A parchment texture that wraps at its own edges; tone 0..2 picks the paper.
    static Canvas Parchment(int width, int height, int tone);

    enum class Look { Normal, Over, Down };
    // A rounded button face; its edges are even all round, so that it also
    // looks right drawn as a nine-part box of another size.
    static Canvas Button(int width, int height, Look look);
    // Two cels side by side: the empty box, then the ticked one.
    static Canvas Checkbox(int cel);
    // A nine-part frame whose edge and middle pieces tile seamlessly.
    static Canvas DialogBox(int size);
    // The three looks of a dialog button stacked top to bottom, and the one
    // shape they share (the alpha of a single look).
    static Canvas DialogButton(int width, int lookHeight);
    static Mask DialogButtonShape(int width, int lookHeight);
    // Three cells side by side: left cap, the middle that is tiled, right cap.
    static Canvas SliderTrack(int cell, int height);
    static Canvas SliderThumb(int width, int height);
    static Canvas LoaderBackground(int width, int height);
    static Canvas LoaderBar(int width, int height);
    static Canvas LoaderOutline(int width, int height);
};

} // namespace AssetGen
