// Joystick buttons, held controls, the desktop's keys and the intro camera.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app_state.h"
#include "desktop.h"
#include "test_host.h"

namespace {

AppState after_intro() {
    AppState state;
    memset(&state, 0, sizeof state);
    app_defaults(&state);
    return state;
}

// --- Joystick buttons ---

struct ToggleCase {
    int button;
    int AppState::*field;
    int AppState::*flag;  // null: the button sets no flag
};

TEST(Buttons, TogglesFlipTheirSwitchAndSetTheirFlag) {
    const ToggleCase cases[] = {
        {8, &AppState::animate, &AppState::terrain_dirty},
        {12, &AppState::scene_on, &AppState::terrain_dirty},
        {14, &AppState::shadows_on, &AppState::relight},
        {15, &AppState::slopes_on, &AppState::relight},
    };
    for (const ToggleCase &c : cases) {
        SCOPED_TRACE(c.button);
        AppState state = after_intro();
        const int before = state.*c.field;
        for (int press = 1; press <= 2; press++) {
            state.terrain_dirty = 0;
            state.relight = 0;
            app_press_button(&state, c.button);
            EXPECT_EQ(state.*c.field, press == 1 ? 1 - before : before);
            EXPECT_EQ(state.terrain_dirty, c.flag == &AppState::terrain_dirty ? 1 : 0);
            EXPECT_EQ(state.relight, c.flag == &AppState::relight ? 1 : 0);
        }
    }
}

TEST(Buttons, ViewCyclesThroughFourModes) {
    AppState state = after_intro();
    for (int expected : {1, 2, 3, 0, 1}) {
        app_press_button(&state, 10);
        EXPECT_EQ(state.view_mode, expected);
    }
}

TEST(Buttons, ScaleDoublesUpTo256AndHalvesDownTo2) {
    AppState state = after_intro();
    for (int expected : {64, 128, 256, 256}) {
        app_press_button(&state, 16);
        EXPECT_EQ(state.view_scale, expected);
    }
    for (int expected : {128, 64, 32, 16, 8, 4, 2, 2}) {
        app_press_button(&state, 17);
        EXPECT_EQ(state.view_scale, expected);
    }
}

TEST(Buttons, QuitClearsRunningAndButtonsWithoutActionChangeNothing) {
    AppState state = after_intro();
    AppState before;
    memcpy(&before, &state, sizeof state);
    for (int button : {0, 7, 11, 13, 18, 255}) app_press_button(&state, button);
    EXPECT_EQ(memcmp(&before, &state, sizeof state), 0);
    app_press_button(&state, 9);
    EXPECT_EQ(state.running, 0);
}

TEST(Buttons, AnyPressEndsTheIntroBeforeItsOwnAction) {
    for (int button : {11, 13, 10}) {
        AppState state = after_intro();
        app_start_intro(&state);
        state.tilt = 40.0f;
        state.relight = 0;
        app_press_button(&state, button);
        EXPECT_EQ(state.intro, 0);
        EXPECT_EQ(state.tilt, 90.0f);
        EXPECT_EQ(state.sun_elevation, 45.0f);
        EXPECT_EQ(state.relight, 1);
        EXPECT_EQ(state.view_mode, button == 10 ? 1 : 0);
    }
}

TEST(ReadInput, ActsOnEveryEventInOrderAndTheCloseRequestQuits) {
    AppState state = after_intro();
    TestHost host;
    for (int k = 0; k < 3; k++) host.press(10);
    app_read_input(&state, &host, 0.0f);
    EXPECT_EQ(state.view_mode, 3);
    EXPECT_EQ(state.running, 1);
    EXPECT_TRUE(host.events.empty()) << "every event is taken";

    host.press(16);
    host.close_window();
    host.press(16);
    app_read_input(&state, &host, 0.0f);
    EXPECT_EQ(state.view_scale, 128) << "the presses after the close request still act";
    EXPECT_EQ(state.running, 0);
}

TEST(ReadInput, APressOrTheCloseRequestEndsTheIntro) {
    for (const bool close : {false, true}) {
        AppState state = after_intro();
        app_start_intro(&state);
        TestHost host;
        if (close) {
            host.close_window();
        } else {
            host.press(13);
        }
        app_read_input(&state, &host, 0.0f);
        EXPECT_EQ(state.intro, 0);
        EXPECT_EQ(state.tilt, 90.0f);
        EXPECT_EQ(state.sun_elevation, 45.0f);
    }
}

// --- Held controls ---

struct HeldCase {
    const char *name;
    uint32_t held;
    float AppState::*field;
    float start;
    float dt;
    float expected;
    int relight;  // every call sets terrain_dirty through the haze; relight only the sun keys
};

const HeldCase held_cases[] = {
    HeldCase{"RoughnessUpWinsOverDown", APP_HOLD_ROUGHNESS_UP | APP_HOLD_ROUGHNESS_DOWN,
             &AppState::terrain_roughness, 0.5f, 1.0f, 0.75f, 0},
    HeldCase{"RoughnessDown", APP_HOLD_ROUGHNESS_DOWN, &AppState::terrain_roughness, 0.5f, 0.5f,
             0.375f, 0},
    HeldCase{"RoughnessUpToTwo", APP_HOLD_ROUGHNESS_UP, &AppState::terrain_roughness, 1.9f, 1.0f,
             2.0f, 0},
    HeldCase{"RoughnessDownToZero", APP_HOLD_ROUGHNESS_DOWN, &AppState::terrain_roughness, 0.1f,
             1.0f, 0.0f, 0},
    HeldCase{"AmplitudeDownWinsOverUp", APP_HOLD_AMPLITUDE_UP | APP_HOLD_AMPLITUDE_DOWN,
             &AppState::terrain_amplitude, 220.0f, 0.5f, 204.0f, 0},
    HeldCase{"AmplitudeStaysAt256", APP_HOLD_AMPLITUDE_UP, &AppState::terrain_amplitude, 256.0f,
             0.5f, 256.0f, 0},
    HeldCase{"BaseDownWinsOverUp", APP_HOLD_BASE_UP | APP_HOLD_BASE_DOWN, &AppState::terrain_base,
             60.0f, 1.0f, 28.0f, 0},
    HeldCase{"BaseDownToZero", APP_HOLD_BASE_DOWN, &AppState::terrain_base, 10.0f, 1.0f, 0.0f, 0},
    HeldCase{"BaseUpTo256", APP_HOLD_BASE_UP, &AppState::terrain_base, 250.0f, 1.0f, 256.0f, 0},
    HeldCase{"HazeFadesWithoutControls", 0, &AppState::haze, 140.0f, 0.5f, 124.0f, 0},
    HeldCase{"HazeStopsAtZero", 0, &AppState::haze, 10.0f, 1.0f, 0.0f, 0},
    HeldCase{"TiltUpWinsOverDown", APP_HOLD_TILT_DOWN | APP_HOLD_TILT_UP, &AppState::tilt, 15.0f,
             1.0f, 30.0f, 0},
    HeldCase{"TiltStaysAtExactly90", APP_HOLD_TILT_UP, &AppState::tilt, 90.0f, 0.25f, 90.0f, 0},
    HeldCase{"TiltDownToZero", APP_HOLD_TILT_DOWN, &AppState::tilt, 5.0f, 1.0f, 0.0f, 0},
    // The product dt x 15 is rounded to single precision before it is added.
    HeldCase{"TiltSinglePrecisionSteps", APP_HOLD_TILT_UP, &AppState::tilt, 0.3f, 0.017f,
             0.555000067f, 0},
    HeldCase{"SunDownWinsOverUp", APP_HOLD_SUN_UP | APP_HOLD_SUN_DOWN, &AppState::sun_elevation,
             45.0f, 1.0f, 30.0f, 1},
    HeldCase{"SunStaysAt90", APP_HOLD_SUN_UP, &AppState::sun_elevation, 90.0f, 0.5f, 90.0f, 1},
    HeldCase{"SunFlagsEvenWithDtZero", APP_HOLD_SUN_DOWN, &AppState::sun_elevation, 30.0f, 0.0f,
             30.0f, 1},
    HeldCase{"NothingHeldNoSunChange", 0, &AppState::sun_elevation, 30.0f, 1.0f, 30.0f, 0}};

TEST(ReadInput, HeldControlsChangeTheirFieldAtTheirRateWithinTheirLimit) {
    for (const HeldCase &c : held_cases) {
        SCOPED_TRACE(c.name);
        AppState state = after_intro();
        state.haze = 0.0f;
        state.terrain_dirty = 0;
        state.relight = 0;
        state.*c.field = c.start;
        TestHost host;
        host.hold(c.held);
        app_read_input(&state, &host, c.dt);
        EXPECT_EQ(state.*c.field, c.expected);
        EXPECT_EQ(state.terrain_dirty, 1);
        EXPECT_EQ(state.relight, c.relight);
    }
}

TEST(ReadInput, HeldControlsLeaveTheOtherFieldsAlone) {
    AppState state = after_intro();
    AppState expected;
    memcpy(&expected, &state, sizeof state);
    state.terrain_dirty = 0;
    TestHost host;
    host.hold(APP_HOLD_TILT_UP);
    app_read_input(&state, &host, 0.5f);
    expected.tilt = 7.5f;
    expected.haze = 124.0f;
    expected.terrain_dirty = 1;
    EXPECT_EQ(memcmp(&expected, &state, sizeof state), 0);
}

TEST(ReadInput, HazeFadesToZeroAfter4375MillisecondsOfFrames) {
    AppState state = after_intro();
    TestHost host;
    for (int frame = 0; frame < 4375; frame++) {
        ASSERT_GT(state.haze, 0.0f) << frame;
        app_read_input(&state, &host, 0.001f);
    }
    EXPECT_LT(state.haze, 0.01f);
    app_read_input(&state, &host, 0.001f);
    EXPECT_EQ(state.haze, 0.0f);
}

// --- The desktop's keys ---

// Each key's press, or what it holds, as the help and the README list them.
TEST(Keyboard, PressedKeysStandForTheirButtonsAndHeldKeysHoldTheirControls) {
    const int buttons[] = {9, 8, 10, 12, 14, 15, 16, 17, 11};  // Escape, A, V, S, H, L, ], [, Space
    const uint32_t held[] = {APP_HOLD_ROUGHNESS_UP,   APP_HOLD_ROUGHNESS_UP,
                             APP_HOLD_ROUGHNESS_DOWN, APP_HOLD_ROUGHNESS_DOWN,
                             APP_HOLD_AMPLITUDE_UP,   APP_HOLD_AMPLITUDE_DOWN,
                             APP_HOLD_BASE_UP,        APP_HOLD_BASE_DOWN,
                             APP_HOLD_TILT_UP,        APP_HOLD_TILT_DOWN,
                             APP_HOLD_SUN_DOWN,       APP_HOLD_SUN_UP};  // + keypad+ - keypad- ...
    static_assert(std::size(buttons) + std::size(held) == APP_KEY_COUNT);
    for (int key = 0; key < APP_KEY_COUNT; ++key) {
        SCOPED_TRACE(key);
        AppKeyboard keyboard{};
        keyboard.down[key] = 1;
        int pressed[APP_KEY_COUNT];
        const int count = app_keyboard_presses(&keyboard, pressed);
        const bool is_press = key < static_cast<int>(std::size(buttons));
        ASSERT_EQ(count, is_press ? 1 : 0);
        if (is_press) {
            EXPECT_EQ(pressed[0], buttons[key]);
            EXPECT_EQ(app_keyboard_held(&keyboard), 0u);
        } else {
            EXPECT_EQ(app_keyboard_held(&keyboard), held[key - std::size(buttons)]);
        }
    }
}

// A key held down presses its button once; it presses again only after it was seen up. Presses
// of one frame come in AppKey's order, whatever order the keys went down in.
TEST(Keyboard, AKeyPressesOnceUntilReleased) {
    AppKeyboard keyboard{};
    int pressed[APP_KEY_COUNT];
    keyboard.down[APP_KEY_SPACE] = keyboard.down[APP_KEY_V] = keyboard.down[APP_KEY_UP] = 1;
    ASSERT_EQ(app_keyboard_presses(&keyboard, pressed), 2);
    EXPECT_EQ(pressed[0], APP_BUTTON_VIEW);
    EXPECT_EQ(pressed[1], APP_BUTTON_END_INTRO);
    EXPECT_EQ(app_keyboard_presses(&keyboard, pressed), 0) << "still held";
    EXPECT_EQ(app_keyboard_held(&keyboard), uint32_t{APP_HOLD_TILT_UP});
    keyboard.down[APP_KEY_V] = 0;
    EXPECT_EQ(app_keyboard_presses(&keyboard, pressed), 0);
    keyboard.down[APP_KEY_V] = 1;
    ASSERT_EQ(app_keyboard_presses(&keyboard, pressed), 1);
    EXPECT_EQ(pressed[0], APP_BUTTON_VIEW);
}

// --- Intro camera ---

TEST(Intro, StartSetsOnlyTheIntroFields) {
    AppState state = after_intro();
    AppState expected;
    memcpy(&expected, &state, sizeof state);
    state.relight = 0;
    app_start_intro(&state);
    expected.phase = 0.8;
    expected.tilt = 15.0f;
    expected.sun_elevation = 0.0f;
    expected.relight = 1;
    expected.intro = 1;
    EXPECT_EQ(memcmp(&expected, &state, sizeof state), 0);
}

struct CameraStep {
    float tilt, sun, dt;
    float expected_tilt, expected_sun;
};

// The tilt is summed in double precision; the sun's drift is a single-precision product and
// sum, its easing a double-precision product and sum. Each row tells these roundings apart
// from plainer ones.
TEST(Intro, OneStepRoundsAsSpecified) {
    const CameraStep steps[] = {
        {1.11f, 0.0f, 0.033f, 1.45650005f, 0.1793354f},
        {1.11f, 10.3f, 0.016f, 1.278f, 10.3704967f},
        {1.11f, 10.3f, 0.00900000054f, 1.20450008f, 10.3396597f},
        {89.9f, 44.0f, 0.017f, 90.0f, 44.0176125f},
    };
    for (const CameraStep &step : steps) {
        AppState state = after_intro();
        state.intro = 1;
        state.relight = 0;
        state.tilt = step.tilt;
        state.sun_elevation = step.sun;
        app_update_camera(&state, step.dt);
        EXPECT_EQ(state.tilt, step.expected_tilt);
        EXPECT_EQ(state.sun_elevation, step.expected_sun);
        EXPECT_EQ(state.relight, 1);
        EXPECT_EQ(state.intro, 1);
    }
}

TEST(Intro, DoesNothingOnceEnded) {
    AppState state = after_intro();
    AppState expected;
    memcpy(&expected, &state, sizeof state);
    app_update_camera(&state, 1.0f);
    app_end_intro(&state);
    EXPECT_EQ(memcmp(&expected, &state, sizeof state), 0);
}

// Tilt reaches 90 after 75 / 10.5 = 7.14 s; the sun passes 44.9 after about 17.5 s.
TEST(Intro, RisesToTheFlatViewAndEndsByItself) {
    AppState state = after_intro();
    app_start_intro(&state);
    const float dt = 0.01f;
    int frames = 0;
    float last_sun = 0.0f;
    while (state.intro != 0 && frames < 10000) {
        last_sun = state.sun_elevation;
        app_update_camera(&state, dt);
        frames++;
        if (frames == 710) {
            EXPECT_LT(state.tilt, 90.0f);
        }
        if (frames == 720) {
            EXPECT_EQ(state.tilt, 90.0f);
        }
    }
    EXPECT_NEAR(frames * dt, 17.5f, 0.1f);
    EXPECT_LE(last_sun, 44.9f);
    EXPECT_EQ(state.tilt, 90.0f);
    EXPECT_EQ(state.sun_elevation, 45.0f);
}

}  // namespace
