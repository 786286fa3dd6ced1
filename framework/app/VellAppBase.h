#pragma once
// The application object. This is the first cut of its interface: the
// application spine work fills it in.
namespace Vell {

class VellAppBase {
public:
    VellAppBase();
    virtual ~VellAppBase();

    // Cursor kinds: 0 arrow, 1 hand, 2 drag (more in the window layer).
    void SetCursorType(int type);

    int cursorType = 0;
};

// The current application: set at the end of construction, cleared in the destructor.
extern VellAppBase* gVellApp;

} // namespace Vell
