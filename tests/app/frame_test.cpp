// Whole frames of the running demo on a test host: start-up, the dirty flags, the regeneration
// target, the view choice, the display's locking and the ways the loop ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "demo.h"
#include "terrain/terrain.h"
#include "test_host.h"
#include "views/views.h"

namespace {

// Runs the demo inside the test process on a TestHost: start() parses the arguments into run, each
// app_frame call advances one frame, and TearDown releases the run only when start succeeded and
// no test has released it itself.
class DemoFrames : public testing::Test {
   protected:
    // The arguments stay in args, as a program's do: the run keeps pointers into them.
    void start(std::vector<std::string> given = {"--dt=16"}) {
        // The program name goes in front as argv[0], so given holds only the options as a user
        // would type them.
        args = std::move(given);
        args.insert(args.begin(), "kelvaron");
        // Each pointer points into a string of the member args, which outlives the run; the list
        // ends with a null pointer like main's argv.
        std::vector<char *> argv;
        for (std::string &arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        // An ASSERT in this helper returns from start alone, which leaves started false so
        // TearDown does not release a run that never started.
        ASSERT_EQ(app_start(&run, &host, static_cast<int>(args.size()), argv.data()), APP_STARTED);
        started = true;
    }
    void TearDown() override {
        // Tests that release or shut down the run themselves clear started first, so this release
        // happens at most once.
        if (started) app_release(&run);
    }

    // Ends the intro at the given tilt, so that the coming frame draws a chosen view.
    void leave_intro(float tilt) {
        // Writing the state directly skips the input that would end the intro; the view tests
        // below use tilt 90 for the flat landscape and 30 for the others.
        run.state.intro = 0;
        run.state.tilt = tilt;
    }
    std::vector<uint8_t> screen_bytes() const { return host.display->bytes(); }
    // The display's picture as one view draws it on its own from lit.
    template <typename View>
    std::vector<uint8_t> drawn_alone(View view) const {
        // The copy has the display's size, depth and channel shifts, so its bytes compare byte for
        // byte with those the frame wrote.
        const DisplayBuffer *d = host.display->get();
        TestDisplay copy(d->w, d->h, d->bytes_per_pixel, d->red_shift, d->green_shift,
                         d->blue_shift);
        view(copy.get());
        return copy.bytes();
    }
    // Checks the z channel of every pixel, the extra row and column past the screen included.
    static bool every_height_is(const Surface *surface, uint16_t z) {
        for (int y = 0; y < surface->h; y++) {
            for (int x = 0; x < surface->w; x++) {
                if (surface_pixel(surface, x, y)->z != z) return false;
            }
        }
        return true;
    }

    TestHost host;
    AppRun run;
    std::vector<std::string> args;
    bool started = false;
};

TEST_F(DemoFrames, StartUpSizesTheSurfacesFromTheDisplay) {
    start({"-w200", "-h100"});
    const AppState &state = run.state;
    // -w200 and -h100 size the screen; terrain and lit are each one pixel wider and taller, 201 by
    // 101, and share the run's context.
    EXPECT_EQ(state.screen.w, 200);
    EXPECT_EQ(state.screen.h, 100);
    for (const Surface *surface : {state.terrain, state.lit}) {
        EXPECT_EQ(surface->w, state.screen.w + 1);
        EXPECT_EQ(surface->h, state.screen.h + 1);
        EXPECT_EQ(surface->context, run.context);
    }
    EXPECT_EQ(state.pipeline->context, run.context);
    // Four references: the two surfaces and the pipeline named in the message, plus one more.
    EXPECT_EQ(run.context->refcount, 4) << "the surfaces and the pipeline hold the context";
    // A fresh run starts in the intro with no frames counted and all three tick stamps equal.
    EXPECT_EQ(state.intro, 1);
    EXPECT_EQ(run.frame_count, 0);
    EXPECT_EQ(run.current_ticks, run.start_ticks);
    EXPECT_EQ(run.previous_ticks, run.start_ticks);
}

TEST_F(DemoFrames, FirstFrameBuildsTerrainCopiesItToLitAndKeepsTheIntroStill) {
    start();
    app_frame(&run);
    const AppState &state = run.state;
    // With previous and current ticks equal, the first frame's dt is 0, so the intro's tilt of 15
    // and sun elevation of 0 are still the starting values.
    EXPECT_EQ(run.dt, 0.0f);
    EXPECT_EQ(state.tilt, 15.0f);
    EXPECT_EQ(state.sun_elevation, 0.0f);
    // The first frame builds into terrain and clears both dirty flags.
    EXPECT_EQ(run.target, state.terrain);
    EXPECT_EQ(state.terrain_dirty, 0);
    EXPECT_EQ(state.relight, 0);
    EXPECT_EQ(run.frame_count, 1);
    EXPECT_EQ(state.running, 1);
    // The last row of lit is left out: as the water test notes, the perspective view uses lit's
    // last rows as scratch.
    for (int y = 0; y < state.lit->h - 1; y++) {
        for (int x = 0; x < state.lit->w; x++) {
            ASSERT_EQ(surface_pixel(state.lit, x, y)->z, surface_pixel(state.terrain, x, y)->z)
                << x << ", " << y;
        }
    }
    app_frame(&run);
    // 16 ms becomes a dt of 0.016f seconds.
    EXPECT_EQ(run.dt, 0.016f) << "--dt=16 steps the frame clock by 16 ms";
    EXPECT_EQ(run.frame_count, 2);
}

TEST_F(DemoFrames, QuitButtonEndsTheLoopAfterTheFrameIsDrawnAndCounted) {
    start();
    // Button 9 quits; the press also ends the intro, so the frame draws the flat view at tilt 90
    // before the loop stops.
    host.press(9);
    app_frame(&run);
    EXPECT_EQ(run.state.running, 0);
    EXPECT_EQ(run.frame_count, 1);
    EXPECT_EQ(run.state.tilt, 90.0f) << "the press ended the intro";
    // The whole screen must match view_flat drawing lit on a fresh display, and the frame is still
    // presented once.
    EXPECT_EQ(screen_bytes(), drawn_alone([&](const DisplayBuffer *display) {
                  view_flat(run.state.lit, display);
              }));
    EXPECT_EQ(host.presented, 1);
}

TEST_F(DemoFrames, FrameLimitEndsTheLoopWithoutTouchingTheIntro) {
    // The limit of 3 stops the loop after the third frame; running is checked before each one to
    // show it stays 1 until then.
    start({"--frames=3", "--dt=16"});
    for (int frame = 1; frame <= 3; frame++) {
        EXPECT_EQ(run.state.running, 1);
        app_frame(&run);
    }
    EXPECT_EQ(run.state.running, 0);
    EXPECT_EQ(run.frame_count, 3);
    // No input arrived, so reaching the limit leaves the intro running.
    EXPECT_EQ(run.state.intro, 1);
}

TEST_F(DemoFrames, AnimationBuildsIntoLitAndReseedsFromThePhase) {
    start();
    // The first frame builds the terrain; the marker then overwrites every z in it, so a later
    // rebuild shows as a changed height.
    app_frame(&run);
    Pixel marker{};
    marker.z = 12345;
    surface_fill(CHAN_Z, run.state.terrain, nullptr, &marker);

    // Button 8 turns animation on: the frame builds into lit instead of terrain and leaves the
    // marked terrain alone.
    host.press(8);
    app_frame(&run);
    EXPECT_EQ(run.target, run.state.lit);
    EXPECT_TRUE(every_height_is(run.state.terrain, 12345)) << "terrain keeps what it held";
    // The phase is expected as 0.8 plus one frame's dt of 0.016f, computed in double, about 0.816.
    EXPECT_EQ(run.state.phase, 0.8 + static_cast<double>(0.016f));
    // A fresh context reseeded from sin(phase) * 0.5 + 0.5, a value from 0 to 1, must reach the
    // same balance as the run's, which shows the animated frame reseeded from the phase.
    RenderContext *fresh = context_create();
    context_reseed(fresh, static_cast<float>(sin(run.state.phase) * 0.5 + 0.5));
    EXPECT_EQ(run.context->balance, fresh->balance);
    context_release(fresh);

    // The second press turns animation off: the build targets terrain again, overwriting the
    // marker, and the phase does not advance in that frame.
    host.press(8);
    app_frame(&run);
    EXPECT_EQ(run.target, run.state.terrain);
    EXPECT_FALSE(every_height_is(run.state.terrain, 12345)) << "switching off rebuilds terrain";
    EXPECT_EQ(run.state.phase, 0.8 + static_cast<double>(0.016f));
}

// One view mode, the tilt that selects it and the view as drawn alone; lambdas without captures
// convert to this pointer type, and views without a scale ignore the third argument.
struct ViewCase {
    int view_mode;
    float tilt;
    void (*view)(Surface *lit, const DisplayBuffer *display, int scale);
};

TEST_F(DemoFrames, EachViewModeDrawsItsView) {
    const ViewCase cases[] = {
        {APP_VIEW_LANDSCAPE, 90.0f,
         [](Surface *lit, const DisplayBuffer *d, int) { view_flat(lit, d); }},
        {APP_VIEW_PROFILES, 30.0f,
         [](Surface *lit, const DisplayBuffer *d, int n) { view_profiles(lit, d, n); }},
        {APP_VIEW_HEIGHT_COLOURS, 30.0f,
         [](Surface *lit, const DisplayBuffer *d, int n) { view_height_colours(lit, d, n); }},
        {APP_VIEW_INTENSITY_COLOURS, 30.0f,
         [](Surface *lit, const DisplayBuffer *d, int) { view_intensity_colours(lit, d); }},
    };
    start();
    for (const ViewCase &c : cases) {
        SCOPED_TRACE(c.view_mode);
        // Zeroing the display clears what the previous case drew before this case's frame.
        std::fill(host.display->bytes().begin(), host.display->bytes().end(), 0);
        leave_intro(c.tilt);
        run.state.view_mode = c.view_mode;
        // A scale of 8 reaches both the frame and the view drawn alone, so views that take a scale
        // are compared at the same one.
        run.state.view_scale = 8;
        app_frame(&run);
        EXPECT_EQ(screen_bytes(), drawn_alone([&](const DisplayBuffer *display) {
                      c.view(run.state.lit, display, run.state.view_scale);
                  }));
    }
}

TEST_F(DemoFrames, LandscapeBelowExactly90DrawsThePerspective) {
    start();
    // 89.99 is just below 90, which must already give the perspective rather than the flat
    // picture.
    leave_intro(89.99f);
    app_frame(&run);
    EXPECT_NE(screen_bytes(), drawn_alone([&](const DisplayBuffer *display) {
                  view_flat(run.state.lit, display);
              }));
}

TEST_F(DemoFrames, UnknownViewModeDrawsNothing) {
    start();
    // APP_VIEW_MODE_COUNT is one past the last mode; the frame must leave the display's bytes,
    // filled with 7, untouched.
    run.state.view_mode = APP_VIEW_MODE_COUNT;
    std::fill(host.display->bytes().begin(), host.display->bytes().end(), 7);
    const std::vector<uint8_t> before = screen_bytes();
    app_frame(&run);
    EXPECT_EQ(screen_bytes(), before);
}

// The display is drawn only while locked, once a frame, and a frame whose lock fails draws
// nothing and is still shown and counted.
TEST_F(DemoFrames, TheViewDrawsOnlyWhileTheDisplayIsLocked) {
    start();
    app_frame(&run);
    // One frame takes exactly one lock and one unlock.
    EXPECT_EQ(host.locks, 1);
    EXPECT_EQ(host.unlocks, 1);
    // With the lock failing, the display keeps its 7s and no further unlock follows, yet the frame
    // is presented and counted.
    host.lock_fails = true;
    std::fill(host.display->bytes().begin(), host.display->bytes().end(), 7);
    const std::vector<uint8_t> before = screen_bytes();
    app_frame(&run);
    EXPECT_EQ(screen_bytes(), before);
    EXPECT_EQ(host.unlocks, 1);
    EXPECT_EQ(host.presented, 2);
    EXPECT_EQ(run.frame_count, 2);
}

// --view chooses the view the demo starts in; the flat view ends the intro.
TEST_F(DemoFrames, TheStartingViewIsChosenByName) {
    // option is the --view argument, view_mode and intro what the run starts with; the tilt
    // follows intro, 15 in the intro and 90 otherwise.
    struct Case {
        const char *option;
        int view_mode;
        int intro;
    };
    for (const Case &c :
         {Case{"--view=perspective", APP_VIEW_LANDSCAPE, 1},
          Case{"--view=flat", APP_VIEW_LANDSCAPE, 0}, Case{"--view=profiles", APP_VIEW_PROFILES, 1},
          Case{"--view=heights", APP_VIEW_HEIGHT_COLOURS, 1},
          Case{"--view=intensities", APP_VIEW_INTENSITY_COLOURS, 1}}) {
        SCOPED_TRACE(c.option);
        // The fixture's run is reused, so each case releases its run and clears started before the
        // next start.
        start({c.option});
        EXPECT_EQ(run.state.view_mode, c.view_mode);
        EXPECT_EQ(run.state.intro, c.intro);
        EXPECT_EQ(run.state.tilt, c.intro ? 15.0f : 90.0f);
        app_release(&run);
        started = false;
    }
}

TEST_F(DemoFrames, ADisplayThatCannotBeOpenedEndsTheStartWithStatusOne) {
    // With the display failing to open, start returns APP_STATUS_CANNOT_START, prints one line and
    // creates no context; started stays false, so TearDown skips the release.
    host.open_fails = true;
    std::string program = "kelvaron";
    char *argv[] = {program.data(), nullptr};
    testing::internal::CaptureStderr();
    EXPECT_EQ(app_start(&run, &host, 1, argv), APP_STATUS_CANNOT_START);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Failed to open screen!\n");
    EXPECT_EQ(run.context, nullptr);
}

// --water sets the level the water passes run at: the sea bed is flattened in the build and the
// water tinted in the relighting, which a run without water does neither of. (The heights view
// leaves lit as the relighting made it; the perspective view uses its last rows as scratch.)
TEST_F(DemoFrames, AWaterLevelFlattensTheSeaBedAndTintsTheWater) {
    start({"--water=90", "--view=heights"});
    EXPECT_EQ(run.state.water_level, 90.0f);
    app_frame(&run);

    // A second run with its own host and no water supplies the dry terrain the expected one is
    // derived from.
    TestHost dry_host;
    AppRun dry;
    std::string program = "kelvaron", view = "--view=heights";
    char *argv[] = {program.data(), view.data(), nullptr};
    ASSERT_EQ(app_start(&dry, &dry_host, 2, argv), APP_STARTED);
    app_frame(&dry);
    // expected is a full copy of the dry terrain flattened at level 90, then compared with the wet
    // run's terrain pixel by pixel, every byte.
    Surface *expected = surface_create(run.context, dry.state.terrain->w, dry.state.terrain->h);
    surface_copy(CHAN_ALL, dry.state.terrain, nullptr, expected, 0, 0);
    flatten_water(expected, 90);
    EXPECT_EQ(run.state.terrain->h, expected->h);
    bool same_terrain = true, some_below = false;
    for (int y = 0; y < expected->h; y++) {
        for (int x = 0; x < expected->w; x++) {
            const Pixel &a = *surface_pixel(run.state.terrain, x, y);
            const Pixel &b = *surface_pixel(expected, x, y);
            same_terrain = same_terrain && memcmp(&a, &b, sizeof a) == 0;
            // Heights here are z values of 256 per height unit: level 90 is z 23040, so some_below
            // shows the level reaches part of the landscape.
            some_below = some_below || a.z <= 90 * 256;
        }
    }
    EXPECT_TRUE(same_terrain) << "the dry run's terrain with its sea bed flattened";
    EXPECT_TRUE(some_below) << "the level lies above some of the landscape";

    // The wet run's sun, shade floor and haze with the level 90 among them; expected is relit from
    // the wet terrain, and each row of lit must match it and differ somewhere from the dry run's
    // lit.
    const Lighting lighting = {run.state.sun_elevation, 1, run.state.shade_floor, 1, 1, 90,
                               run.state.haze};
    light_landscape(expected, run.state.terrain, &lighting);
    bool same_light = true, as_dry = true;
    for (int y = 0; y < expected->h; y++) {
        const size_t row = sizeof(Pixel) * expected->w;
        same_light = same_light && memcmp(surface_pixel(run.state.lit, 0, y),
                                          surface_pixel(expected, 0, y), row) == 0;
        as_dry = as_dry && memcmp(surface_pixel(run.state.lit, 0, y),
                                  surface_pixel(dry.state.lit, 0, y), row) == 0;
    }
    EXPECT_TRUE(same_light) << "lit with the water tinted";
    EXPECT_FALSE(as_dry);
    // expected holds the wet run's context and is released before that run; dry is released here
    // as it is no fixture member.
    surface_release(expected);
    app_release(&dry);
}

// The screenshot goes through the host, which writes it while the display is locked; a host that
// writes no files, or fails to, makes the shut-down end with status 1.
TEST_F(DemoFrames, TheHostWritesTheScreenshotAtTheShutDown) {
    // fails makes the host's write fail, no_files removes save_screenshot, status is
    // app_shut_down's result and error its standard error.
    struct Case {
        bool fails, no_files;
        int status;
        const char *error;
    };
    for (const Case &c : {Case{false, false, 0, ""}, Case{true, false, 1, ""},
                          Case{false, true, 1,
                               "kelvaron: cannot write the screenshot shot.png: this platform "
                               "saves no files\n"}}) {
        // A fresh host per case resets the lock counters and the screenshot record.
        host = TestHost();
        host.screenshot_fails = c.fails;
        if (c.no_files) host.save_screenshot = nullptr;
        // One frame, then the shut-down writes shot.png through the host.
        start({"--frames=1", "--screenshot=shot.png"});
        app_frame(&run);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(app_shut_down(&run), c.status);
        // The shut-down ends the run, so started is cleared to keep TearDown from releasing it
        // again.
        started = false;
        // Standard output is captured only to keep it out of the test log.
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.error);
        // The host records the name only after a successful write, and whether the display was
        // locked at that moment; locks and unlocks stay balanced in every case.
        EXPECT_EQ(host.screenshot, c.status == 0 ? "shot.png" : "");
        EXPECT_EQ(host.screenshot_locked, c.status == 0);
        EXPECT_EQ(host.locks, host.unlocks);
    }
}

// Start-up through the host: the handheld's echoes, then the desktop's in the order given, and
// one warning for each unknown double-dash argument; the run starts as without them.
TEST_F(DemoFrames, AnUnknownOptionIsNamedOnceAndTheRunStartsAsWithoutIt) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // --frame=300 is not --frames, so it is warned about; the rest are echoed, the handheld's -w
    // and -h first, then the double-dash ones in the order given.
    start({"--frame=300", "--frames=2", "-w200", "-h100", "--water=40", "--dt=16"});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kelvaron: ignoring unknown option '--frame=300'\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Requested width 200.\nRequested height 100.\nRequested frame count 2.\n"
              "Requested water level 40.\nRequested frame time 16 ms.\n");
    // The unknown option leaves --frames=2 and -w200 in effect.
    EXPECT_EQ(run.desktop.frame_limit, 2);
    EXPECT_EQ(run.state.screen.w, 200);
}

// --- Input through the host ---

TEST_F(DemoFrames, ButtonsAndHeldControlsActInTheFrameThatTakesThem) {
    start();
    // The press of the view button and the held tilt control are both taken in the first frame.
    host.press(APP_BUTTON_VIEW);
    host.hold(APP_HOLD_TILT_DOWN);
    app_frame(&run);
    EXPECT_EQ(run.state.intro, 0) << "a press ends the intro";
    EXPECT_EQ(run.state.view_mode, 1);
    // The press ends the intro and sets tilt 90, and the hold moves the tilt by dt times a rate,
    // with dt 0 in the first frame.
    EXPECT_EQ(run.state.tilt, 90.0f) << "the first frame has dt 0";
    app_frame(&run);
    // The press counts once, so the view stays at 1; at dt 0.016 the tilt falls at 15 degrees per
    // second, to 89.76.
    EXPECT_EQ(run.state.view_mode, 1);
    EXPECT_EQ(run.state.tilt, 90.0f - 0.016f * 15.0f);
}

TEST_F(DemoFrames, TheCloseRequestQuitsAfterTheFrame) {
    start();
    // The window's close request stops the loop only after the frame is drawn, presented and
    // counted.
    host.close_window();
    app_frame(&run);
    EXPECT_EQ(run.state.running, 0);
    EXPECT_EQ(run.frame_count, 1);
    EXPECT_EQ(host.presented, 1);
}

// --- Clock arithmetic ---

TEST(FrameClock, FrameTimeIsTheSignedTickDifferenceInSeconds) {
    struct Case {
        uint32_t current, previous;
        float dt;
    };
    // 5 minus 0xFFFFFFFB wraps to 10 ticks, 0.01 s; 100 minus 116 stays signed as -16 ticks,
    // -0.016 s.
    for (const Case &c : {Case{0, 0, 0.0f}, Case{116, 100, 0.016f}, Case{5, 0xFFFFFFFBu, 0.01f},
                          Case{100, 116, -0.016f}}) {
        EXPECT_EQ(app_frame_time(c.current, c.previous), c.dt) << c.current << " " << c.previous;
    }
}

TEST(FrameClock, AverageCountsElapsedTicksUnsigned) {
    // The rate is frames times 1000 over the unsigned elapsed ticks, here 60 * 1000 / 1000.
    EXPECT_EQ(app_average_fps(60, 1000, 2000), 60.0);
    // 0x2E8 minus 0xFFFFFF00 wraps to 1000 ticks, so 10 frames give 10 per second.
    EXPECT_EQ(app_average_fps(10, 0xFFFFFF00u, 0x2E8u), 10.0) << "the counter wrapped";
    // A now before the start wraps to 4294967295 ticks instead of going negative.
    EXPECT_EQ(app_average_fps(1, 1, 0), 1000.0 / 4294967295.0);
    // With no ticks elapsed, 5 frames give infinity and 0 frames NaN, as the division leaves them.
    EXPECT_TRUE(std::isinf(app_average_fps(5, 7, 7)));
    EXPECT_TRUE(std::isnan(app_average_fps(0, 7, 7)));
}

}  // namespace
