#pragma once
// What SDL leaves to the window manager on an X desktop, done here when
// there is none: SDL asks the window manager to make a window full screen,
// and without one the X window stays as it was while SDL draws as if it
// covered the screen (a cropped picture). Other desktops always manage their
// windows; there these answer "managed" and do nothing.
struct SDL_Window;

namespace Vell {

// Whether a window manager looks after the window's X display.
bool X11HasWindowManager(SDL_Window* window);
// Puts the X window itself at (x, y) with the given size, raised; false when
// it is no X window.
bool X11PlaceWindow(SDL_Window* window, int x, int y, int width, int height);
// Where the window's client area stands on the screen now, asked of the X
// server; false when it is no X window.
bool X11ClientPosition(SDL_Window* window, int* x, int* y);
// Asks for the X window at (x, y): under a window manager that is where its
// frame goes. False when it is no X window.
bool X11MoveWindow(SDL_Window* window, int x, int y);
// Lets go of the screensaver suspension SDL's connection may hold: without a
// desktop bus SDL suspends the X screensaver through its extension, and its
// SDL_EnableScreenSaver never lifts that (SDL 2.26). Harmless when none is held.
void X11ReleaseScreenSaver(SDL_Window* window);

// Takes X protocol errors over from SDL, whose handler passes them on to
// Xlib's default one: that prints and ends the program wherever it stands (a
// window destroyed by another program ended the crash window before it could
// keep the report on the clipboard). Here each error is said on stderr (the
// first few) and the program goes on. Call once the video subsystem runs;
// harmless off X and when called again.
void X11CatchProtocolErrors();
// True once after an X error said the window is gone (another program
// destroyed it): the program's requests on it can only fail from then on.
bool X11WindowLost(SDL_Window* window);
// SDL_DestroyWindow, then a wait until the X server has answered: the errors
// of requests on a window already gone then come to the handler above, not
// to Xlib's default one, which SDL puts back as its video subsystem ends.
void X11DestroyWindow(SDL_Window* window);

} // namespace Vell
