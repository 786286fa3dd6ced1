// Game controllers through SDL, on SDL's virtual joysticks (no device needed):
// a game controller is read in the standard layout, a dance mat by its raw
// buttons, SDL_GAMECONTROLLERCONFIG makes another device a game controller,
// and devices plugged in or pulled out take and leave their slots at the next
// Refresh.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>

#include "framework/platform/sdl/SdlJoysticks.h"

namespace Vell {
namespace {

class SdlJoysticksTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Nothing here has a window with the keyboard focus: input is input.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        unsetenv("SDL_GAMECONTROLLERCONFIG");
    }
    void TearDown() override {
        joysticks.Close();
        unsetenv("SDL_GAMECONTROLLERCONFIG");
    }

    // A virtual device; its SDL device index (attached devices only).
    static int Attach(SDL_JoystickType type, const char* name, int buttons, int axes) {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = static_cast<Uint16>(type);
        desc.nbuttons = static_cast<Uint16>(buttons);
        desc.naxes = static_cast<Uint16>(axes);
        desc.name = name;
        return SDL_JoystickAttachVirtualEx(&desc);
    }
    static int AttachController(const char* name = "Test Pad") {
        return Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, name, SDL_CONTROLLER_BUTTON_MAX,
                      SDL_CONTROLLER_AXIS_MAX);
    }
    // The SDL joystick of a slot's device, for setting its virtual state.
    static SDL_Joystick* Device(int deviceIndex) {
        return SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(deviceIndex));
    }

    SdlJoysticks joysticks;
};

TEST_F(SdlJoysticksTest, ControllerPluggedInIsReadInTheStandardLayoutAndLeavesWhenPulled) {
    ASSERT_EQ(joysticks.Open(), 0) << SDL_GetError();
    EXPECT_EQ(joysticks.Refresh(), 0u);
    EXPECT_EQ(joysticks.GetKind(0), Joysticks::KIND_NONE);

    const int pad = AttachController();
    ASSERT_GE(pad, 0) << SDL_GetError();
    EXPECT_EQ(joysticks.Refresh(), 1u) << "taken at the next refresh";
    EXPECT_EQ(joysticks.GetKind(0), Joysticks::KIND_CONTROLLER);
    EXPECT_EQ(joysticks.Poll(0), Joysticks::JOY_OK);

    SDL_Joystick* j = Device(pad);
    ASSERT_NE(j, nullptr);
    // A virtual controller's buttons and axes are the standard layout's, in order.
    SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_START, 1);
    SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
    SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTY, -30000);
    joysticks.Refresh();
    Joysticks::ControllerState state;
    ASSERT_TRUE(joysticks.GetControllerState(0, &state));
    for (int b = 0; b < Joysticks::kNumButtons; ++b)
        EXPECT_EQ(state.buttons[b] != 0,
                  b == Joysticks::BUTTON_START || b == Joysticks::BUTTON_DPAD_LEFT)
            << "button " << b;
    EXPECT_EQ(state.axes[Joysticks::AXIS_LEFT_Y], -30000);
    EXPECT_EQ(state.axes[Joysticks::AXIS_LEFT_X], 0);

    ASSERT_EQ(SDL_JoystickDetachVirtual(pad), 0);
    EXPECT_EQ(joysticks.Refresh(), 0u) << "pulled out: the slot is empty";
    EXPECT_EQ(joysticks.Poll(0), Joysticks::JOY_FAILED);
    EXPECT_FALSE(joysticks.GetControllerState(0, &state));

    const int again = AttachController();
    ASSERT_GE(again, 0);
    EXPECT_EQ(joysticks.Refresh(), 1u) << "plugged in again: slot 0 again";
    SDL_JoystickDetachVirtual(again);
}

TEST_F(SdlJoysticksTest, DanceMatIsReadByItsRawButtonsBesideAController) {
    ASSERT_EQ(joysticks.Open(), 0);
    const int pad = AttachController();
    const int mat = Attach(SDL_JOYSTICK_TYPE_DANCE_PAD, "Test Mat", 12, 0);
    ASSERT_GE(mat, 0) << SDL_GetError();
    ASSERT_EQ(joysticks.Refresh(), 3u);
    EXPECT_EQ(joysticks.GetKind(0), Joysticks::KIND_CONTROLLER);
    EXPECT_EQ(joysticks.GetKind(1), Joysticks::KIND_RAW);

    SDL_JoystickSetVirtualButton(Device(mat), 8, 1);
    joysticks.Refresh();
    uint8_t raw[Joysticks::kMaxButtons];
    ASSERT_TRUE(joysticks.GetButtons(1, raw));
    for (int b = 0; b < 12; ++b)
        EXPECT_EQ(raw[b] != 0, b == 8) << "button " << b;
    Joysticks::ControllerState state;
    EXPECT_FALSE(joysticks.GetControllerState(1, &state)) << "a mat has no standard layout";

    // The controller in front goes; the mat keeps its slot.
    SDL_JoystickDetachVirtual(pad);
    EXPECT_EQ(joysticks.Refresh(), 2u);
    EXPECT_EQ(joysticks.GetKind(1), Joysticks::KIND_RAW);
    SDL_JoystickDetachVirtual(0); // the mat is device 0 now
}

TEST_F(SdlJoysticksTest, FifthDeviceWaitsForAFreeSlot) {
    ASSERT_EQ(joysticks.Open(), 0);
    const char* names[5] = {"Pad A", "Pad B", "Pad C", "Pad D", "Pad E"};
    for (const char* n : names)
        ASSERT_GE(AttachController(n), 0);
    EXPECT_EQ(joysticks.Refresh(), 15u);
    SDL_JoystickDetachVirtual(1); // "Pad B", slot 1
    EXPECT_EQ(joysticks.Refresh(), 15u) << "the fifth takes the freed slot";
    for (int i = SDL_NumJoysticks() - 1; i >= 0; --i)
        SDL_JoystickDetachVirtual(i);
    EXPECT_EQ(joysticks.Refresh(), 0u);
}

// A device SDL does not know as a game controller becomes one through a
// mapping in SDL_GAMECONTROLLERCONFIG (read when the service starts), and its
// buttons then arrive where the mapping puts them.
TEST_F(SdlJoysticksTest, GameControllerConfigMakesAnArcadeBoxAController) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
    const int probe = Attach(SDL_JOYSTICK_TYPE_ARCADE_PAD, "Arcade Box", 8, 2);
    ASSERT_GE(probe, 0);
    char guid[33];
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(probe), guid, sizeof guid);
    SDL_JoystickDetachVirtual(probe);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    {
        // Without a mapping: a raw device.
        SdlJoysticks plain;
        ASSERT_EQ(plain.Open(), 0);
        const int box = Attach(SDL_JOYSTICK_TYPE_ARCADE_PAD, "Arcade Box", 8, 2);
        plain.Refresh();
        EXPECT_EQ(plain.GetKind(0), Joysticks::KIND_RAW);
        SDL_JoystickDetachVirtual(box);
        plain.Close();
    }

    // Mappings carry the GUID without its name checksum (bytes 2 and 3).
    std::string mapping = guid;
    mapping.replace(4, 4, "0000");
    mapping += ",Arcade Box,a:b3,start:b0,leftx:a0,lefty:a1,";
    setenv("SDL_GAMECONTROLLERCONFIG", mapping.c_str(), 1);
    ASSERT_EQ(joysticks.Open(), 0);
    const int box = Attach(SDL_JOYSTICK_TYPE_ARCADE_PAD, "Arcade Box", 8, 2);
    joysticks.Refresh();
    ASSERT_EQ(joysticks.GetKind(0), Joysticks::KIND_CONTROLLER);
    SDL_JoystickSetVirtualButton(Device(box), 0, 1);
    SDL_JoystickSetVirtualButton(Device(box), 3, 1);
    joysticks.Refresh();
    Joysticks::ControllerState state;
    ASSERT_TRUE(joysticks.GetControllerState(0, &state));
    EXPECT_TRUE(state.buttons[Joysticks::BUTTON_START]);
    EXPECT_TRUE(state.buttons[Joysticks::BUTTON_A]);
    EXPECT_FALSE(state.buttons[Joysticks::BUTTON_B]);
    SDL_JoystickDetachVirtual(box);
}

} // namespace
} // namespace Vell
