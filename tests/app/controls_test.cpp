// Joystick buttons, held controls, the keys and a controller's buttons through a host, the
// display's place in a window, and the intro camera.
#include <gtest/gtest.h>

#include <cstring>
#include <string_view>
#include <vector>

#include "app_state.h"
#include "test_host.h"

namespace {

// Zeroes the whole struct before app_defaults so the padding and any field the defaults leave
// alone are zero; the memcmp comparisons in later tests depend on that. The result has no intro
// running (intro is 0), view_mode 0, view_scale 32, tilt 0, haze 140 and roughness 0.42, as the
// tests below rely on.
AppState after_intro() {
    AppState state;
    memset(&state, 0, sizeof state);
    app_defaults(&state);
    return state;
}

// --- Joystick buttons ---

struct ToggleCase {
    int button;
    // The 0-or-1 switch the button flips.
    int AppState::*field;
    int AppState::*flag;  // null: the button sets no flag
};

// Each button is pressed twice: the first press flips its switch, the second restores it. Both
// flags are cleared before every press, so each press must set its own flag by itself and leave
// the other at 0.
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
        // Read from the defaults, which must be 0 or 1 for the 1 - before expectation to hold.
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

// From the default view_mode 0, button 10 steps 1, 2, 3 and wraps to 0 on the fourth press.
TEST(Buttons, ViewCyclesThroughFourModes) {
    AppState state = after_intro();
    for (int expected : {1, 2, 3, 0, 1}) {
        app_press_button(&state, 10);
        EXPECT_EQ(state.view_mode, expected);
    }
}

// Button 16 doubles the default 32 to 64, 128, 256 and then stays at 256; button 17 halves from
// there to 128 and so on down to 2, where a further press leaves it at 2.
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

// The memcmp covers every byte, padding included, so the listed buttons must change nothing at all
// while no intro runs. Buttons 11 and 13 end an intro in the next test, but with none running they
// have no effect.
TEST(Buttons, QuitClearsRunningAndButtonsWithoutActionChangeNothing) {
    AppState state = after_intro();
    AppState before;
    memcpy(&before, &state, sizeof state);
    for (int button : {0, 7, 11, 13, 18, 255}) app_press_button(&state, button);
    EXPECT_EQ(memcmp(&before, &state, sizeof state), 0);
    app_press_button(&state, 9);
    EXPECT_EQ(state.running, 0);
}

// The tilt of 40 stands for a camera part way through the intro. Each press must snap it to 90
// with the sun at 45 and set relight. Button 10 still advances view_mode to 1, so ending the intro
// comes before the button's own action.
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

// Three presses of button 10 move view_mode from 0 to 3 within one call.
TEST(ReadInput, ActsOnEveryEventInOrderAndTheCloseRequestQuits) {
    AppState state = after_intro();
    TestHost host;
    for (int k = 0; k < 3; k++) host.press(10);
    app_read_input(&state, &host, 0.0f);
    EXPECT_EQ(state.view_mode, 3);
    EXPECT_EQ(state.running, 1);
    EXPECT_EQ(host.input.event_count, 0) << "every event is taken";

    // The scale goes 32, 64, 128: the press queued after the close request is still acted on, and
    // running is cleared.
    host.press(16);
    host.close_window();
    host.press(16);
    app_read_input(&state, &host, 0.0f);
    EXPECT_EQ(state.view_scale, 128) << "the presses after the close request still act";
    EXPECT_EQ(state.running, 0);
}

// Either a close request or a press of button 13 must end the intro as a press does: tilt 90 and
// sun 45.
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
    // The one float field the case checks.
    float AppState::*field;
    float start;
    float dt;
    // The field's value after one app_read_input call of dt seconds.
    float expected;
    int relight;  // every call sets terrain_dirty through the haze; relight only the sun keys
};

// Rates are per second: roughness 0.25 (0.5 + 0.25 x 1 = 0.75), amplitude and base 32 (220 - 32 x
// 0.5 = 204, 60 - 32 = 28), haze fades 32 (140 - 16 = 124), tilt and sun 15 (15 + 15 = 30, 45 - 15
// = 30). Limits are 0 to 2 for roughness, 0 to 256 for amplitude and base, and 0 to 90 for tilt
// and sun. When both directions are held, up wins for roughness and tilt, and down wins for
// amplitude, base and sun.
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

// The haze is zeroed first so its own fade cannot change a case, and haze cases set their start
// value afterwards.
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

// Holding tilt-up for 0.5 s takes the tilt from 0 to 7.5 and the haze fades from 140 to 124. The
// memcmp requires every other byte to be unchanged.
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

// At 32 a second the default haze of 140 lasts 140 / 32 = 4.375 s. After 4375 steps of 1 ms the
// float sum is not yet exactly 0, but it is under 0.01, and the next step clamps it to 0.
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

// --- The keys and a controller's buttons, through a host ---

struct KeyCase {
    // The key's name as the host's key table gives it.
    std::string_view name;
    int button;     // the button a press stands for, or -1
    uint32_t held;  // what holding it holds
};

// Every line of a host's key table, as the help lists the keys.
const KeyCase key_cases[] = {
    {"Escape", APP_BUTTON_QUIT, 0},
    {"A", APP_BUTTON_ANIMATE, 0},
    {"V", APP_BUTTON_VIEW, 0},
    {"S", APP_BUTTON_SCENE, 0},
    {"H", APP_BUTTON_SHADOWS, 0},
    {"L", APP_BUTTON_SLOPES, 0},
    {"]", APP_BUTTON_SCALE_UP, 0},
    {"[", APP_BUTTON_SCALE_DOWN, 0},
    {"Space", APP_BUTTON_END_INTRO, 0},
    {"+", -1, APP_HOLD_ROUGHNESS_UP},
    {"=", -1, APP_HOLD_ROUGHNESS_UP},
    {"keypad +", -1, APP_HOLD_ROUGHNESS_UP},
    {"-", -1, APP_HOLD_ROUGHNESS_DOWN},
    {"keypad -", -1, APP_HOLD_ROUGHNESS_DOWN},
    {"Page Up", -1, APP_HOLD_AMPLITUDE_UP},
    {"Page Down", -1, APP_HOLD_AMPLITUDE_DOWN},
    {"Home", -1, APP_HOLD_BASE_UP},
    {"End", -1, APP_HOLD_BASE_DOWN},
    {"Up", -1, APP_HOLD_TILT_UP},
    {"Down", -1, APP_HOLD_TILT_DOWN},
    {"Left", -1, APP_HOLD_SUN_DOWN},
    {"Right", -1, APP_HOLD_SUN_UP},
};
// Keeps this table the same length as the host's table, so every key of the host is checked.
static_assert(std::size(key_cases) == std::size(test_keys.lines));

// A key for a button gives exactly one APP_EVENT_BUTTON and holds nothing. A key for a held
// control gives no event and sets only its hold bits. Releasing any key clears the held bits.
TEST(Keys, EachPressesItsButtonOrHoldsItsControl) {
    for (const KeyCase &c : key_cases) {
        SCOPED_TRACE(c.name);
        TestHost host;
        host.key(c.name, true);
        const std::vector<AppEvent> events = host.frame_events();
        if (c.button >= 0) {
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].type, APP_EVENT_BUTTON);
            EXPECT_EQ(events[0].button, c.button);
        } else {
            EXPECT_TRUE(events.empty());
        }
        EXPECT_EQ(host.held_now(), c.held);
        host.key(c.name, false);
        EXPECT_EQ(host.held_now(), 0u);
    }
}

// = is the key that carries + unshifted on most keyboards: on every host it raises the roughness
// as + does, and - lowers it.
TEST(Keys, EqualsRaisesTheRoughnessAsPlusDoes) {
    // Half a second at 0.25 a second moves the default 0.42 by 0.125.
    for (const char *key : {"+", "=", "-"}) {
        SCOPED_TRACE(key);
        AppState state = after_intro();
        TestHost host;
        host.key(key, true);
        app_read_input(&state, &host, 0.5f);
        EXPECT_EQ(state.terrain_roughness, key[0] == '-' ? 0.42f - 0.125f : 0.42f + 0.125f);
    }
}

// A key held down presses its button once; it presses again only after it was seen up. Presses
// of one frame come in AppKey's order, whatever order the keys went down in, after the events
// the host took first.
TEST(Keys, AKeyPressesOnceUntilReleased) {
    // Space and V go down, in that order, and a button press is queued directly. The frame yields
    // SCENE first, then V before Space, which is AppKey's order. Up only holds, so it makes no
    // event.
    TestHost host;
    host.key("Space", true);
    host.key("V", true);
    host.key("Up", true);
    host.press(APP_BUTTON_SCENE);
    std::vector<AppEvent> events = host.frame_events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].button, APP_BUTTON_SCENE);
    EXPECT_EQ(events[1].button, APP_BUTTON_VIEW);
    EXPECT_EQ(events[2].button, APP_BUTTON_END_INTRO);
    EXPECT_TRUE(host.frame_events().empty()) << "still held";
    EXPECT_EQ(host.held_now(), uint32_t{APP_HOLD_TILT_UP});
    host.key("V", false);
    EXPECT_TRUE(host.frame_events().empty());
    host.key("V", true);
    events = host.frame_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].button, APP_BUTTON_VIEW);
}

// A frame's events beyond the queue's room are dropped; the next frame starts with an empty one.
TEST(Keys, AFrameTakesAtMostItsQueueAndTheNextStartsEmpty) {
    // Presses 0 to APP_MAX_FRAME_EVENTS + 4 are queued. Only the first APP_MAX_FRAME_EVENTS are
    // kept, so the last event kept is button APP_MAX_FRAME_EVENTS - 1 and the overflow is dropped
    // from the end.
    TestHost host;
    for (int k = 0; k < APP_MAX_FRAME_EVENTS + 5; ++k) host.press(k);
    const std::vector<AppEvent> events = host.frame_events();
    ASSERT_EQ(events.size(), size_t{APP_MAX_FRAME_EVENTS});
    EXPECT_EQ(events.back().button, APP_MAX_FRAME_EVENTS - 1);
    host.close_window();
    const std::vector<AppEvent> next = host.frame_events();
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].type, APP_EVENT_CLOSE);
}

// A controller's buttons are the handheld's, at the same places; the pad's directions also hold
// the tilt and the sun as the arrow keys do.
TEST(Keys, AControllersButtonsStandForTheHandheldsAndItsPadHolds) {
    // Listed in AppPadButton order, since the loop converts each index to the button. The four pad
    // directions both press a button and hold a control.
    const KeyCase cases[] = {
        {"Start", APP_BUTTON_ANIMATE, 0},
        {"Back", APP_BUTTON_QUIT, 0},
        {"left shoulder", APP_BUTTON_VIEW, 0},
        {"right shoulder", APP_BUTTON_END_INTRO, 0},
        {"A", APP_BUTTON_SCENE, 0},
        {"B", APP_BUTTON_SPARE, 0},
        {"X", APP_BUTTON_SHADOWS, 0},
        {"Y", APP_BUTTON_SLOPES, 0},
        {"right stick pressed", APP_BUTTON_SCALE_UP, 0},
        {"left stick pressed", APP_BUTTON_SCALE_DOWN, 0},
        {"pad up", APP_BUTTON_PAD_UP, APP_HOLD_TILT_UP},
        {"pad down", APP_BUTTON_PAD_DOWN, APP_HOLD_TILT_DOWN},
        {"pad left", APP_BUTTON_PAD_LEFT, APP_HOLD_SUN_DOWN},
        {"pad right", APP_BUTTON_PAD_RIGHT, APP_HOLD_SUN_UP},
    };
    // Makes the table cover every pad button, one line each.
    static_assert(std::size(cases) == APP_PAD_BUTTON_COUNT);
    for (int k = 0; k < APP_PAD_BUTTON_COUNT; ++k) {
        const KeyCase &c = cases[k];
        const AppPadButton button = static_cast<AppPadButton>(k);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(app_pad_control(button).name, c.name);
        TestHost host;
        host.pad(button, true);
        const std::vector<AppEvent> events = host.frame_events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].button, c.button);
        EXPECT_EQ(host.held_now(), c.held);
        host.pad(button, false);
        EXPECT_TRUE(host.frame_events().empty()) << "a release presses nothing";
        EXPECT_EQ(host.held_now(), 0u);
    }
}

// A host's table must give every key a code and no code twice; app_key_table refuses to compile
// one that does not, for the reason app_code_table_problem gives.
TEST(KeyTables, ATableWithoutAKeyOrWithACodeTwiceIsRefused) {
    using Line = AppCode<int, AppKey>;
    // One line per key, with codes 100 up to 100 + APP_KEY_COUNT - 1: every key has a code and no
    // code repeats.
    std::vector<Line> lines;
    for (int key = 0; key < APP_KEY_COUNT; ++key) lines.push_back({100 + key, AppKey(key)});
    const auto problem = [&] {
        return app_code_table_problem(lines.data(), lines.size(), APP_KEY_COUNT);
    };
    EXPECT_EQ(problem(), nullptr);
    // Code 7 is new, so a key with two codes is still accepted.
    lines.push_back({7, APP_KEY_PLUS});
    EXPECT_EQ(problem(), nullptr) << "a second code for a key";

    // A copy with APP_KEY_END's line removed is checked through the lambda, which reads lines, and
    // the swap then restores the full table.
    std::vector<Line> without_end = lines;
    without_end.erase(without_end.begin() + APP_KEY_END);
    std::swap(lines, without_end);
    EXPECT_STREQ(problem(), "a key or button of the demo's has no code");
    std::swap(lines, without_end);

    // Reuses APP_KEY_A's code for V, so one code stands on two lines.
    lines.push_back({100 + APP_KEY_A, APP_KEY_V});
    EXPECT_STREQ(problem(), "a code is on two lines");
    // Code 1 is unique, but APP_KEY_COUNT is one past the last key.
    lines.back() = {1, APP_KEY_COUNT};
    EXPECT_STREQ(problem(), "a line names no key or button of the demo's");
}

// --- The display's place in a window ---

TEST(DisplayPlace, WholeScalesCentredAndBelowOneTheShapeKept) {
    struct Case {
        int w, h, room_w, room_h;
        AppPlace place;
    };
    // A room at least as large as the display gets the largest whole scale that fits, centred. For
    // 700 x 500 the scale is 2, giving 640 x 480 at (60 / 2, 20 / 2) = (30, 10); for 639 x 1000
    // the scale is 1 and x = 319 / 2 = 159. Below scale one, 300 x 200 gives 320 x 200 / 240 = 266
    // wide at x = (300 - 266) / 2 = 17, and 1920 x 1080 in 1280 x 1024 fills the width as 1280 x
    // 720 at y = 152.
    const Case cases[] = {
        {320, 240, 320, 240, {0, 0, 320, 240}},
        {320, 240, 700, 500, {30, 10, 640, 480}},
        {320, 240, 1920, 1080, {320, 60, 1280, 960}},
        {320, 240, 639, 1000, {159, 380, 320, 240}},
        // Below scale one: the tighter of the width and the height fills the room.
        {320, 240, 300, 200, {17, 0, 266, 200}},
        {320, 240, 160, 900, {0, 390, 160, 120}},
        {1920, 1080, 1280, 1024, {0, 152, 1280, 720}},
        {320, 240, 0, 0, {0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.w << " x " << c.h << " in " << c.room_w << " x " << c.room_h);
        const AppPlace place = app_place_display(c.w, c.h, c.room_w, c.room_h);
        EXPECT_EQ(place.x, c.place.x);
        EXPECT_EQ(place.y, c.place.y);
        EXPECT_EQ(place.w, c.place.w);
        EXPECT_EQ(place.h, c.place.h);
    }
}

// Three-byte rows of 15 bytes round up to a pitch of 16, so 3 rows take 48 bytes. Four-byte rows
// of 20 bytes need no padding, and each fourth byte starts at 255 while the rest are 0.
TEST(MemoryDisplay, RowsPaddedToFourBytesAndFourBytePixelsOpaque) {
    AppMemoryDisplay rgb;
    ASSERT_EQ(app_memory_display_open(&rgb, 5, 3, 3), 0);
    EXPECT_EQ(rgb.display.pitch, 16);
    EXPECT_EQ(rgb.pixels.size(), 48u);
    EXPECT_EQ(display_buffer_usable(&rgb.display), 1);
    AppMemoryDisplay rgba;
    ASSERT_EQ(app_memory_display_open(&rgba, 5, 3, 4), 0);
    EXPECT_EQ(rgba.display.pitch, 20);
    for (size_t k = 0; k < rgba.pixels.size(); ++k) EXPECT_EQ(rgba.pixels[k], k % 4 == 3 ? 255 : 0);
}

// --- Intro camera ---

TEST(Intro, StartSetsOnlyTheIntroFields) {
    // Only phase, tilt, sun_elevation, relight and intro may differ from the defaults afterwards.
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
    // The tilt rises 10.5 a second: 1.11 + 0.033 x 10.5 = 1.4565, and 89.9 + 0.017 x 10.5 is
    // clamped to 90. Every step sets relight and leaves the intro running.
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

// With no intro running, neither a camera step nor ending the intro changes any byte.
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
    // The 10000-frame cap stops the loop if the intro never ends. Starting from tilt 15, at 0.01 s
    // a frame, the tilt is still below 90 at frame 710 and exactly 90 by frame 720.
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
    // last_sun holds the sun before the final step, so that step started at or below 44.9 and left
    // the sun at exactly 45 as it ended the intro.
    EXPECT_NEAR(frames * dt, 17.5f, 0.1f);
    EXPECT_LE(last_sun, 44.9f);
    EXPECT_EQ(state.tilt, 90.0f);
    EXPECT_EQ(state.sun_elevation, 45.0f);
}

}  // namespace
