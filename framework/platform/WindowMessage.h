#pragma once
// Window messages as the application's window procedure sees them. The numbers
// are the classic Windows ones, because the demo files store them and the input
// routing was written against their meanings.
#include <cstdint>

namespace Vell {

enum WindowMessageId : uint32_t {
    WM_NULL = 0x0000,
    WM_DESTROY = 0x0002,
    WM_MOVE = 0x0003,        // lParam: client left (low word), top (high word)
    WM_SIZE = 0x0005,        // wParam: SIZE_RESTORED or SIZE_MINIMIZED
    WM_ACTIVATEAPP = 0x001C, // wParam: 1 gained focus, 0 lost it
    WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010,
    WM_ENDSESSION = 0x0016,
    WM_KEYDOWN = 0x0100, // wParam: virtual key; lParam: repeat/scan/flags
    WM_KEYUP = 0x0101,
    WM_CHAR = 0x0102,       // wParam: character code 1..255
    WM_SYSKEYDOWN = 0x0104, // key pressed while Alt is held (and F10)
    WM_SYSKEYUP = 0x0105,
    WM_SYSCHAR = 0x0106,
    WM_TIMER = 0x0113,     // wParam: timer id
    WM_MOUSEMOVE = 0x0200, // wParam: MK_* mask; lParam: x low word, y high word
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_LBUTTONDBLCLK = 0x0203,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_RBUTTONDBLCLK = 0x0206,
    WM_MBUTTONDOWN = 0x0207,
    WM_MBUTTONUP = 0x0208,
    WM_MBUTTONDBLCLK = 0x0209,
    WM_MOUSEWHEEL =
        0x020A, // wParam high word: signed delta, 120 per notch, positive away from the user
    WM_MOUSELEAVE = 0x02A3,
    WM_MOUSEENTER = 0x02A4, // (no Windows twin) the pointer came over the client area
    WM_USER = 0x0400,
    WM_APP_NOTIFY = 0xC001, // a second instance asks the first one to come to the front
};

enum : uint32_t { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2 };
enum : uint32_t {
    MK_LBUTTON = 0x01,
    MK_RBUTTON = 0x02,
    MK_SHIFT = 0x04,
    MK_CONTROL = 0x08,
    MK_MBUTTON = 0x10
};
constexpr int WHEEL_DELTA = 120;

// One queued message. Window handles are small numbers: 1 is the main window,
// 2 the hidden one, 0 none.
struct WindowMessage {
    uint32_t window = 0;
    uint32_t message = WM_NULL;
    uint32_t wParam = 0;
    uint32_t lParam = 0;
};

constexpr uint32_t MakeLParam(int low, int high) {
    return (static_cast<uint32_t>(low) & 0xFFFFu) | ((static_cast<uint32_t>(high) & 0xFFFFu) << 16);
}
constexpr int LowWordSigned(uint32_t v) {
    return static_cast<int16_t>(v & 0xFFFFu);
}
constexpr int HighWordSigned(uint32_t v) {
    return static_cast<int16_t>((v >> 16) & 0xFFFFu);
}

constexpr bool IsMouseMessage(uint32_t m) {
    return m >= WM_MOUSEMOVE && m <= WM_MBUTTONDBLCLK;
}

// Click code of a button message as widgets and demos count it: 1 left,
// 2 left double, -1 right, -2 right double, 3 middle; 0 for anything else.
constexpr int MouseClickCode(uint32_t m) {
    switch (m) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        return 1;
    case WM_LBUTTONDBLCLK:
        return 2;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        return -1;
    case WM_RBUTTONDBLCLK:
        return -2;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
        return 3;
    default:
        return 0;
    }
}

} // namespace Vell
