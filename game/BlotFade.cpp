#include "game/BlotFade.h"

#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/util/Rand.h"
#include "framework/widget/WidgetManager.h"
#include "game/GameHost.h"
#include "game/TickChecksum.h"

namespace Vell {

BlotFade::BlotFade(GameHost* application, int delayTicks) : app(application), delay(delayTicks) {
    hasHoles = true; // the blots leave the stage beneath visible until they close up
}

BlotFade::~BlotFade() = default;

void BlotFade::Update() {
    Widget::Update();
    // While the playfield beneath is paused the transition waits with it,
    // out of sight: the "Paused" veil is what the player sees, and the
    // countdown goes on from where it stopped once play resumes.
    const bool paused = app && app->IsPlayPaused();
    SetVisible(!paused);
    if (paused) return;
    if (delay > 0) {
        --delay;
        return;
    }
    if (state == STATE_DONE) return;

    // A state reached in this tick runs its own step at once.
    if (state == STATE_SPREADING) {
        if (static_cast<int>(fadeBlots.size()) < kMaxBlots) {
            FadeBlot b;
            b.y = Rand() % (height > 0 ? height : 1);
            b.x = Rand() % (width > 0 ? width : 1);
            b.celColumn = Rand() % (dripImage && dripImage->numCols > 0 ? dripImage->numCols : 1);
            b.celRow = Rand() % (dripImage && dripImage->numRows > 0 ? dripImage->numRows : 1);
            fadeBlots.push_back(b);
        }
        for (FadeBlot& b : fadeBlots)
            b.size += 0.04f;
        if (++counter >= 255) {
            state = STATE_FADING;
            if (app) app->StartGame();
        }
    }
    if (state == STATE_FADING) {
        if (--counter <= 0) {
            state = STATE_COUNTING;
            counter = 300;
        }
    }
    if (state == STATE_COUNTING) {
        if (--counter <= 0) {
            state = STATE_DONE;
            Finish();
        }
    }
    MarkDirty();
}

void BlotFade::KeyUp(int keyCode) {
    // The pause and the options reach the playfield from here too: during the
    // transition the keyboard focus is here, not on the playfield.
    if (app && (keyCode == kKeySpace || keyCode == kKeyEscape)) app->PlayfieldKeyUp(keyCode);
}

void BlotFade::KeyDown(int) {
    // Nothing to move the focus to: the menu buttons beneath are on their way out.
}

void BlotFade::Finish() {
    if (manager) manager->RemoveWidget(this);
    if (app) {
        app->DeferDelete(this);
        app->OnBlotFadeDone();
    }
}

void BlotFade::AddToChecksum(TickChecksum& sum) const {
    sum.Add(delay);
    sum.Add(state);
    sum.Add(counter);
    sum.Add(static_cast<uint64_t>(fadeBlots.size()));
    for (const FadeBlot& b : fadeBlots) {
        sum.Add(b.x);
        sum.Add(b.y);
        sum.Add(b.size);
        sum.Add(b.celColumn);
        sum.Add(b.celRow);
    }
}

void BlotFade::Draw(Graphics* g) {
    switch (state) {
    case STATE_SPREADING:
        if (!dripImage) return;
        for (const FadeBlot& b : fadeBlots) {
            int side = static_cast<int>(b.size * 64);
            Rect dest(static_cast<int>(b.x - b.size * 32), static_cast<int>(b.y - b.size * 32),
                      side, side);
            g->DrawImageCel(dripImage, dest, b.celColumn, b.celRow);
        }
        break;
    case STATE_FADING:
        g->SetColor(Color(0, 0, 0, counter));
        g->FillRect(0, 0, width, height);
        break;
    case STATE_COUNTING: {
        if (!countImage) return;
        int r = counter % 100;
        int grow = 100 - r;
        int cel = counter / 100;
        int w = countImage->GetCelWidth();
        int h = countImage->GetCelHeight();
        Rect dest(width / 2 - w / 2 - grow, height / 2 - h / 2 - grow, w + 2 * grow, h + 2 * grow);
        g->SetColor(Color(255, 255, 255, static_cast<int>(r * 2.5)));
        g->SetColorizeImages(true);
        g->DrawImageCel(countImage, dest, cel);
        g->SetColorizeImages(false);
        break;
    }
    default:
        break;
    }
}

} // namespace Vell
