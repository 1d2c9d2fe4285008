// Joystick buttons, held keys and the intro camera.
#include <cstring>
#include <vector>

#include "app_state.h"
#include "sdl_input.h"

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

class ReadInput : public SdlInput {};

TEST_F(ReadInput, ActsOnEveryJoystickPressAndIgnoresOtherEvents) {
    AppState state = after_intro();
    for (int k = 0; k < 3; k++) push_joystick_button(10);
    push_joystick_button(9, SDL_JOYBUTTONUP);
    push_event(SDL_QUIT);
    push_event(SDL_KEYDOWN);
    app_read_input(&state, 0.0f);
    EXPECT_EQ(state.view_mode, 3);
    EXPECT_EQ(state.running, 1);
    SDL_Event left;
    EXPECT_EQ(SDL_PollEvent(&left), 0) << "the queue is drained";
}

TEST_F(ReadInput, AJoystickPressEndsTheIntro) {
    AppState state = after_intro();
    app_start_intro(&state);
    push_joystick_button(13);
    app_read_input(&state, 0.0f);
    EXPECT_EQ(state.intro, 0);
    EXPECT_EQ(state.tilt, 90.0f);
    EXPECT_EQ(state.sun_elevation, 45.0f);
}

// --- Held keys ---

struct HeldCase {
    const char *name;
    std::vector<SDLKey> keys;
    float AppState::*field;
    float start;
    float dt;
    float expected;
    int relight;  // every call sets terrain_dirty through the haze; relight only the sun keys
};

const HeldCase held_cases[] = {
    HeldCase{"PlusWinsOverMinus",
             {SDLK_PLUS, SDLK_MINUS},
             &AppState::terrain_roughness,
             0.5f,
             1.0f,
             0.75f,
             0},
    HeldCase{"KeypadMinus", {SDLK_KP_MINUS}, &AppState::terrain_roughness, 0.5f, 0.5f, 0.375f, 0},
    HeldCase{"RoughnessUpToTwo", {SDLK_KP_PLUS}, &AppState::terrain_roughness, 1.9f, 1.0f, 2.0f, 0},
    HeldCase{
        "RoughnessDownToZero", {SDLK_MINUS}, &AppState::terrain_roughness, 0.1f, 1.0f, 0.0f, 0},
    HeldCase{"PageDownWinsOverPageUp",
             {SDLK_PAGEUP, SDLK_PAGEDOWN},
             &AppState::terrain_amplitude,
             220.0f,
             0.5f,
             204.0f,
             0},
    HeldCase{"AmplitudeStaysAt256",
             {SDLK_PAGEUP},
             &AppState::terrain_amplitude,
             256.0f,
             0.5f,
             256.0f,
             0},
    HeldCase{
        "EndWinsOverHome", {SDLK_HOME, SDLK_END}, &AppState::terrain_base, 60.0f, 1.0f, 28.0f, 0},
    HeldCase{"BaseDownToZero", {SDLK_END}, &AppState::terrain_base, 10.0f, 1.0f, 0.0f, 0},
    HeldCase{"BaseUpTo256", {SDLK_HOME}, &AppState::terrain_base, 250.0f, 1.0f, 256.0f, 0},
    HeldCase{"HazeFadesWithoutKeys", {}, &AppState::haze, 140.0f, 0.5f, 124.0f, 0},
    HeldCase{"HazeStopsAtZero", {}, &AppState::haze, 10.0f, 1.0f, 0.0f, 0},
    HeldCase{"UpWinsOverDown", {SDLK_DOWN, SDLK_UP}, &AppState::tilt, 15.0f, 1.0f, 30.0f, 0},
    HeldCase{"TiltStaysAtExactly90", {SDLK_UP}, &AppState::tilt, 90.0f, 0.25f, 90.0f, 0},
    HeldCase{"TiltDownToZero", {SDLK_DOWN}, &AppState::tilt, 5.0f, 1.0f, 0.0f, 0},
    // The product dt x 15 is rounded to single precision before it is added.
    HeldCase{"TiltSinglePrecisionSteps", {SDLK_UP}, &AppState::tilt, 0.3f, 0.017f, 0.555000067f, 0},
    HeldCase{"LeftWinsOverRight",
             {SDLK_RIGHT, SDLK_LEFT},
             &AppState::sun_elevation,
             45.0f,
             1.0f,
             30.0f,
             1},
    HeldCase{"SunStaysAt90", {SDLK_RIGHT}, &AppState::sun_elevation, 90.0f, 0.5f, 90.0f, 1},
    HeldCase{
        "SunKeyFlagsEvenWithDtZero", {SDLK_LEFT}, &AppState::sun_elevation, 30.0f, 0.0f, 30.0f, 1},
    HeldCase{"NoKeyNoSunChange", {}, &AppState::sun_elevation, 30.0f, 1.0f, 30.0f, 0}};

TEST_F(ReadInput, HeldKeysChangeTheirFieldAtTheirRateWithinTheirLimit) {
    for (const HeldCase &c : held_cases) {
        SCOPED_TRACE(c.name);
        release_keys();
        AppState state = after_intro();
        state.haze = 0.0f;
        state.terrain_dirty = 0;
        state.relight = 0;
        state.*c.field = c.start;
        for (SDLKey key : c.keys) hold({key});
        app_read_input(&state, c.dt);
        EXPECT_EQ(state.*c.field, c.expected);
        EXPECT_EQ(state.terrain_dirty, 1);
        EXPECT_EQ(state.relight, c.relight);
    }
}

TEST_F(ReadInput, HeldKeysLeaveTheOtherFieldsAlone) {
    AppState state = after_intro();
    AppState expected;
    memcpy(&expected, &state, sizeof state);
    state.terrain_dirty = 0;
    hold({SDLK_UP});
    app_read_input(&state, 0.5f);
    expected.tilt = 7.5f;
    expected.haze = 124.0f;
    expected.terrain_dirty = 1;
    EXPECT_EQ(memcmp(&expected, &state, sizeof state), 0);
}

TEST_F(ReadInput, HazeFadesToZeroAfter4375MillisecondsOfFrames) {
    AppState state = after_intro();
    for (int frame = 0; frame < 4375; frame++) {
        ASSERT_GT(state.haze, 0.0f) << frame;
        app_read_input(&state, 0.001f);
    }
    EXPECT_LT(state.haze, 0.01f);
    app_read_input(&state, 0.001f);
    EXPECT_EQ(state.haze, 0.0f);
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
