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
};

} // namespace Vell
