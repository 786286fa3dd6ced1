#pragma once
// What the playfield and the stage transition ask of the game application.
// The application implements it; tests drive the screens with a recording
// stand-in.

namespace Vell {

class Widget;

class GameHost {
  public:
    virtual ~GameHost() = default;

    // Schedules the stage transition; it starts after `delay` ticks.
    virtual void ShowBlotFade(int delay) = 0;
    // Pauses the Board and opens the options dialog.
    virtual void ShowOptions() = 0;
    // The transition has covered the screen: create the Board or lay out its next stage.
    virtual void StartGame() = 0;
    // The transition has removed itself: play starts.
    virtual void OnBlotFadeDone() = 0;
    // Deletes a widget at the next safe point (never inside its own handler).
    // An application class also derived from VellAppBase overrides it once,
    // forwarding to VellAppBase::DeferDelete.
    virtual void DeferDelete(Widget* widget) = 0;

    // Edge events of dance-pad controller 0; always false without a pad.
    virtual bool PadJustPressed(int /*button*/) { return false; }
    virtual bool PadJustReleased(int /*button*/) { return false; }
    // Controller 0 is a game controller (its Back button opens the options).
    virtual bool PadIsGameController() { return false; }
    // A controller was pulled out in this tick.
    virtual bool PadJustDisconnected() { return false; }
    // The playfield is paused: the transition over it waits too.
    virtual bool IsPlayPaused() { return false; }
    // A key released while the transition has the focus, for the playfield
    // beneath (its pause and options keys); nothing while there is none.
    virtual void PlayfieldKeyUp(int /*keyCode*/) {}

    // The game's sound effects.
    enum Sound {
        SOUND_DROP,     // a nib drops a blot
        SOUND_EDGE,     // a nib jumps off the sheet
        SOUND_SCAN,     // a blip of the scan
        SOUND_BONUS_70, // the four bonuses, in order
        SOUND_BONUS_80,
        SOUND_BONUS_90,
        SOUND_BONUS_100,
        SOUND_COUNT, // a number of the countdown
        SOUND_LEVEL_UP,
        SOUND_LEVEL_DOWN,
        SOUND_CLICK, // a button or a check box
        kNumSounds
    };
    // Plays one at the sound volume: pan -10000 (left) .. 10000 (right),
    // pitch in semitones. Sound never draws from Rand, so playing or not
    // playing changes nothing of the game.
    virtual void PlaySound(Sound /*sound*/, int /*pan*/ = 0, double /*pitch*/ = 0) {}
};

} // namespace Vell
