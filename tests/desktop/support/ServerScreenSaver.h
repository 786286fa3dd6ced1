#pragma once
// The X server's own screensaver, asked through a connection of the test's
// own (the screensaver extension): make it start soon, and whether it runs.
#include <string>

namespace Desktop {

class ServerScreenSaver {
  public:
    explicit ServerScreenSaver(const std::string& display);
    ~ServerScreenSaver();
    ServerScreenSaver(const ServerScreenSaver&) = delete;
    ServerScreenSaver& operator=(const ServerScreenSaver&) = delete;

    // The display opened and has the extension.
    bool Usable() const;
    // Starts after this many seconds without input (blanking the screen).
    void SetTimeout(int seconds);
    // It runs now.
    bool On();
    // Milliseconds since the last input.
    unsigned long Idle();

  private:
    struct State;
    State* state;
};

} // namespace Desktop
