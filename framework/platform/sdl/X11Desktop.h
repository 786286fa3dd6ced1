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

} // namespace Vell
