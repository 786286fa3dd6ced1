// The SDL backend on SDL's dummy video driver: SDL events pushed into SDL's
// queue come out as window messages with virtual keys and packed parameters.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <vector>

#include "framework/platform/sdl/SdlPlatform.h"

namespace Vell {
namespace {

// Each test gets a fresh SdlPlatform with one window on SDL's dummy driver. The helpers push a
// single SDL event into SDL's queue and then drain every message the platform makes from it. A
// test can therefore check the exact count and order of messages that one event produces.
class SdlPlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL reads this variable when video starts, so it must be set before InitVideo. The dummy
        // driver lets the tests run without a display.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        std::string error;
        ASSERT_TRUE(platform.InitVideo(&error)) << error;
        ASSERT_TRUE(platform.CreateMainWindow("Test", 640, 480, true, -1, -1));
        // This discards whatever creating the window queued, so each test sees only the messages
        // from its own events.
        Drain();
        // The only window is ours; find its id.
        for (Uint32 id = 1; id < 16 && windowId == 0; ++id)
            if (SDL_GetWindowFromID(id)) windowId = id;
    }

    // PollMessage is called until it returns false, and the messages keep their queue order. An
    // event that yields a key message and a character, for example, comes back as two entries, key
    // first.
    std::vector<WindowMessage> Drain() {
        std::vector<WindowMessage> out;
        WindowMessage m;
        while (platform.PollMessage(&m)) out.push_back(m);
        return out;
    }

    // The pressed or released state follows the event type, so callers give only the type.
    // windowID is filled in because the platform ties keyboard events to the window found in
    // SetUp.
    std::vector<WindowMessage> Key(Uint32 type, SDL_Scancode sc, Uint16 mod, bool repeat = false) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.scancode = sc;
        e.key.keysym.mod = mod;
        e.key.windowID = windowId;
        SDL_PushEvent(&e);
        return Drain();
    }

    // The event is taken by value, so a test can reuse its own copy with one field changed, as the
    // mouse-enter test does.
    std::vector<WindowMessage> Push(SDL_Event e) {
        SDL_PushEvent(&e);
        return Drain();
    }

    SdlPlatform platform;
    // This stays 0 if SetUp finds no window among ids 1 to 15. Events then carry window id 0.
    Uint32 windowId = 0;
};

// Expected wParam values are virtual-key codes. Letters use their uppercase character code (81 for
// 'Q', 68 for 'D'), and right Shift gives the generic Shift code 16. Alt without Ctrl, and F10 on
// its own, turn a key into a system key. Ctrl+Alt stays an ordinary key. "Alt released" has no
// modifiers set and is still a system key-up, because the key itself is Alt. Every case must give
// exactly one message, so none of these keys may also produce a character.
TEST_F(SdlPlatformTest, KeysBecomeKeyMessagesAndAltMakesThemSystemKeys) {
    struct Case {
        const char* name;
        Uint32 type;
        SDL_Scancode sc;
        Uint16 mod;
        uint32_t message, key;
    };
    const Case cases[] = {
        {"plain Q", SDL_KEYDOWN, SDL_SCANCODE_Q, KMOD_NONE, WM_KEYDOWN, 81},
        {"Q released", SDL_KEYUP, SDL_SCANCODE_Q, KMOD_NONE, WM_KEYUP, 81},
        {"Alt+Q", SDL_KEYDOWN, SDL_SCANCODE_Q, KMOD_LALT, WM_SYSKEYDOWN, 81},
        {"Alt+Enter", SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_RALT, WM_SYSKEYDOWN, 13},
        {"Alt itself", SDL_KEYDOWN, SDL_SCANCODE_LALT, KMOD_LALT, WM_SYSKEYDOWN, 18},
        {"Alt released", SDL_KEYUP, SDL_SCANCODE_LALT, KMOD_NONE, WM_SYSKEYUP, 18},
        {"Ctrl+Alt+D is not a system key", SDL_KEYDOWN, SDL_SCANCODE_D, KMOD_LCTRL | KMOD_LALT,
         WM_KEYDOWN, 68},
        {"F10", SDL_KEYDOWN, SDL_SCANCODE_F10, KMOD_NONE, WM_SYSKEYDOWN, 121},
        {"keypad 7", SDL_KEYDOWN, SDL_SCANCODE_KP_7, KMOD_NUM, WM_KEYDOWN, 103},
        {"right shift", SDL_KEYDOWN, SDL_SCANCODE_RSHIFT, KMOD_RSHIFT, WM_KEYDOWN, 16},
    };
    for (const Case& c : cases) {
        auto msgs = Key(c.type, c.sc, c.mod);
        ASSERT_EQ(msgs.size(), 1u) << c.name;
        EXPECT_EQ(msgs[0].message, c.message) << c.name;
        EXPECT_EQ(msgs[0].wParam, c.key) << c.name;
        // The message carries the platform's own window handle, 1, not SDL's window id.
        EXPECT_EQ(msgs[0].window, 1u) << c.name;
    }
}

// lParam packs the key flags: the low 16 bits hold the repeat count, bit 29 is set while Alt is
// held, bit 30 marks a key that was already down, and bit 31 marks a release.
TEST_F(SdlPlatformTest, KeyFlagsInLParam) {
    auto down = Key(SDL_KEYDOWN, SDL_SCANCODE_A, KMOD_LALT);
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(down[0].lParam & 0xFFFF, 1u);       // repeat count
    EXPECT_TRUE(down[0].lParam & (1u << 29));     // Alt held
    EXPECT_FALSE(down[0].lParam & (1u << 31));
    // SDL's repeat flag sets bit 30. Bit 29 is not checked here because no modifier is held.
    auto repeat = Key(SDL_KEYDOWN, SDL_SCANCODE_A, KMOD_NONE, true);
    EXPECT_TRUE(repeat[0].lParam & (1u << 30));   // was already down
    auto up = Key(SDL_KEYUP, SDL_SCANCODE_A, KMOD_NONE);
    EXPECT_TRUE(up[0].lParam & (1u << 31));       // released
}

// Enter, Backspace, Tab and Escape give their key-down message first, then a WM_CHAR carrying the
// control code: 13, 8, 9 and 27.
TEST_F(SdlPlatformTest, EditingKeysAlsoMakeCharacters) {
    for (auto [sc, ch] : {std::pair{SDL_SCANCODE_RETURN, 13}, {SDL_SCANCODE_BACKSPACE, 8},
                          {SDL_SCANCODE_TAB, 9}, {SDL_SCANCODE_ESCAPE, 27}}) {
        auto msgs = Key(SDL_KEYDOWN, sc, KMOD_NONE);
        ASSERT_EQ(msgs.size(), 2u);
        EXPECT_EQ(msgs[1].message, WM_CHAR);
        EXPECT_EQ(msgs[1].wParam, static_cast<uint32_t>(ch));
    }
}

// The UTF-8 text is decoded to code points, and only those up to 0xFF are sent as characters. The
// euro sign is dropped, so four characters give three messages, and e-acute arrives as 0xE9.
TEST_F(SdlPlatformTest, TextInputBecomesLatin1Characters) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = windowId;
    SDL_strlcpy(e.text.text, "a\xC3\xA9\xE2\x82\xAC!", sizeof e.text.text); // a, e-acute, euro, !
    auto msgs = Push(e);
    ASSERT_EQ(msgs.size(), 3u);
    EXPECT_EQ(msgs[0].wParam, static_cast<uint32_t>('a'));
    EXPECT_EQ(msgs[1].wParam, 0xE9u);
    EXPECT_EQ(msgs[2].wParam, static_cast<uint32_t>('!'));
    for (const auto& m : msgs) EXPECT_EQ(m.message, WM_CHAR);
}

// A lead byte whose continuation byte is missing gives no character at all. The terminating NUL
// ends the decoding instead of being read as part of the sequence.
TEST_F(SdlPlatformTest, TruncatedUtf8IsDroppedNotOverread) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = windowId;
    SDL_strlcpy(e.text.text, "\xC3", sizeof e.text.text);
    EXPECT_TRUE(Push(e).empty());
}

// A two-click press becomes a double-click message, while one or three clicks give a plain press.
// A release is always a plain release, whatever the click count. x and y are packed into lParam as
// signed low and high words.
TEST_F(SdlPlatformTest, MouseButtonsWithClickCounts) {
    struct Case {
        Uint8 button, clicks;
        Uint32 type;
        uint32_t message;
    };
    const Case cases[] = {
        {SDL_BUTTON_LEFT, 1, SDL_MOUSEBUTTONDOWN, WM_LBUTTONDOWN},
        {SDL_BUTTON_LEFT, 2, SDL_MOUSEBUTTONDOWN, WM_LBUTTONDBLCLK},
        {SDL_BUTTON_LEFT, 3, SDL_MOUSEBUTTONDOWN, WM_LBUTTONDOWN},
        {SDL_BUTTON_LEFT, 2, SDL_MOUSEBUTTONUP, WM_LBUTTONUP},
        {SDL_BUTTON_RIGHT, 2, SDL_MOUSEBUTTONDOWN, WM_RBUTTONDBLCLK},
        {SDL_BUTTON_RIGHT, 1, SDL_MOUSEBUTTONUP, WM_RBUTTONUP},
        {SDL_BUTTON_MIDDLE, 1, SDL_MOUSEBUTTONDOWN, WM_MBUTTONDOWN},
    };
    for (const Case& c : cases) {
        SDL_Event e{};
        e.type = c.type;
        e.button.windowID = windowId;
        e.button.button = c.button;
        e.button.clicks = c.clicks;
        e.button.x = 100;
        e.button.y = 200;
        auto msgs = Push(e);
        ASSERT_EQ(msgs.size(), 1u);
        EXPECT_EQ(msgs[0].message, c.message);
        EXPECT_EQ(LowWordSigned(msgs[0].lParam), 100);
        EXPECT_EQ(HighWordSigned(msgs[0].lParam), 200);
    }
    // SDL's X1 button has no message, so the event yields nothing.
    SDL_Event x1{};
    x1.type = SDL_MOUSEBUTTONDOWN;
    x1.button.button = SDL_BUTTON_X1;
    EXPECT_TRUE(Push(x1).empty());
}

// The wheel's y is multiplied by 120 and stored in the high word of wParam. A flipped direction
// negates it, so y = 1 flipped gives -120, and y = -2 gives -240.
TEST_F(SdlPlatformTest, WheelDeltaIsInUnitsOf120PositiveAwayFromTheUser) {
    struct Case {
        int y;
        Uint32 direction;
        int delta;
    };
    const Case cases[] = {{1, SDL_MOUSEWHEEL_NORMAL, 120},
                          {-1, SDL_MOUSEWHEEL_NORMAL, -120},
                          {1, SDL_MOUSEWHEEL_FLIPPED, -120},
                          {-2, SDL_MOUSEWHEEL_NORMAL, -240}};
    for (const Case& c : cases) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = windowId;
        e.wheel.y = c.y;
        e.wheel.direction = c.direction;
        auto msgs = Push(e);
        ASSERT_EQ(msgs.size(), 1u);
        EXPECT_EQ(msgs[0].message, WM_MOUSEWHEEL);
        EXPECT_EQ(HighWordSigned(msgs[0].wParam), c.delta);
    }
    // A purely sideways scroll (y = 0) produces no message.
    SDL_Event sideways{};
    sideways.type = SDL_MOUSEWHEEL;
    sideways.wheel.x = 1;
    EXPECT_TRUE(Push(sideways).empty());
}

// Focus changes become WM_ACTIVATEAPP, with wParam 1 when gained and 0 when lost. Minimize and
// restore become WM_SIZE, close becomes WM_CLOSE, and expose becomes WM_PAINT. SDL_QUIT also
// becomes WM_CLOSE.
TEST_F(SdlPlatformTest, WindowEventsBecomeFocusSizeAndCloseMessages) {
    struct Case {
        Uint8 event;
        uint32_t message, wParam;
    };
    const Case cases[] = {
        {SDL_WINDOWEVENT_FOCUS_LOST, WM_ACTIVATEAPP, 0},   {SDL_WINDOWEVENT_FOCUS_GAINED, WM_ACTIVATEAPP, 1},
        {SDL_WINDOWEVENT_MINIMIZED, WM_SIZE, SIZE_MINIMIZED}, {SDL_WINDOWEVENT_RESTORED, WM_SIZE, SIZE_RESTORED},
        {SDL_WINDOWEVENT_CLOSE, WM_CLOSE, 0},              {SDL_WINDOWEVENT_EXPOSED, WM_PAINT, 0},
    };
    for (const Case& c : cases) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = windowId;
        e.window.event = c.event;
        auto msgs = Push(e);
        // The cast makes the Uint8 print as a number rather than as a character.
        ASSERT_EQ(msgs.size(), 1u) << int(c.event);
        EXPECT_EQ(msgs[0].message, c.message);
        EXPECT_EQ(msgs[0].wParam, c.wParam);
    }
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    auto msgs = Push(quit);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].message, WM_CLOSE);
}

// Entering the window sets overWindow, motion updates the stored position, and leaving clears
// overWindow. The messages from enter and leave are not checked.
TEST_F(SdlPlatformTest, MouseEnterAndLeaveShowInTheMouseState) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = windowId;
    e.window.event = SDL_WINDOWEVENT_ENTER;
    Push(e);
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.windowID = windowId;
    move.motion.x = 30;
    move.motion.y = 40;
    auto msgs = Push(move);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].message, WM_MOUSEMOVE);
    MouseState m = platform.GetMouseState();
    EXPECT_TRUE(m.overWindow);
    EXPECT_EQ(m.x, 30);
    EXPECT_EQ(m.y, 40);
    e.window.event = SDL_WINDOWEVENT_LEAVE;
    Push(e);
    EXPECT_FALSE(platform.GetMouseState().overWindow);
}

// Present takes 32-bit pixels at the window's size and returns false when given no pixels. The
// refresh rate must be positive even on the dummy driver.
TEST_F(SdlPlatformTest, PresentsAScreenImageAndKnowsTheRefreshRate) {
    std::vector<uint32_t> pixels(640 * 480, 0xFF336699u);
    EXPECT_TRUE(platform.Present(pixels.data(), 640, 480));
    EXPECT_FALSE(platform.Present(nullptr, 640, 480));
    EXPECT_GT(platform.GetDisplayInfo().refreshRate, 0);
}

// Two rounds set every kind again after it has already been set. Each round ends with Arrow after
// None, and the final query requires the cursor to be visible again.
TEST_F(SdlPlatformTest, EveryCursorKindCanBeSetRepeatedly) {
    for (int round = 0; round < 2; ++round)
        for (CursorKind k : {CursorKind::Arrow, CursorKind::Hand, CursorKind::Drag, CursorKind::IBeam,
                             CursorKind::NotAllowed, CursorKind::None, CursorKind::Arrow})
            platform.SetCursor(k);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

} // namespace
} // namespace Vell
