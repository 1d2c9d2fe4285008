// Whole frames of the running demo on SDL's dummy display: start-up, the dirty flags, the
// regeneration target, the view choice and the ways the loop ends.
#include <cmath>
#include <string>
#include <vector>

#include "demo.h"
#include "sdl_input.h"
#include "views/views.h"

namespace {

class DemoFrames : public SdlInput {
   protected:
    void start(std::vector<std::string> args = {"--dt=16"}) {
        args.insert(args.begin(), "kelvaron");
        std::vector<char *> argv;
        for (std::string &arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        ASSERT_EQ(app_start(&run, static_cast<int>(args.size()), argv.data()), APP_STARTED);
        started = true;
    }
    void TearDown() override {
        if (started) app_release(&run);
        SdlInput::TearDown();
    }

    // Ends the intro at the given tilt, so that the coming frame draws a chosen view.
    void leave_intro(float tilt) {
        run.state.intro = 0;
        run.state.tilt = tilt;
    }
    std::vector<Uint8> screen_bytes() const { return surface_bytes(run.state.screen); }
    static std::vector<Uint8> surface_bytes(const SDL_Surface *surface) {
        std::vector<Uint8> bytes;
        const int row_bytes = surface->w * surface->format->BytesPerPixel;
        for (int y = 0; y < surface->h; y++) {
            const Uint8 *row = static_cast<const Uint8 *>(surface->pixels) + y * surface->pitch;
            bytes.insert(bytes.end(), row, row + row_bytes);
        }
        return bytes;
    }
    // The display's picture as one view draws it on its own from lit.
    template <typename View>
    std::vector<Uint8> drawn_alone(View view) const {
        const SDL_PixelFormat *f = run.state.screen->format;
        SDL_Surface *copy =
            SDL_CreateRGBSurface(SDL_SWSURFACE, run.state.screen->w, run.state.screen->h,
                                 f->BitsPerPixel, f->Rmask, f->Gmask, f->Bmask, f->Amask);
        view(copy);
        std::vector<Uint8> bytes = surface_bytes(copy);
        SDL_FreeSurface(copy);
        return bytes;
    }
    static bool every_height_is(const Surface *surface, uint16_t z) {
        for (int y = 0; y < surface->h; y++) {
            for (int x = 0; x < surface->w; x++) {
                if (surface_pixel(surface, x, y)->z != z) return false;
            }
        }
        return true;
    }

    AppRun run;
    bool started = false;
};

TEST_F(DemoFrames, StartUpSizesTheSurfacesFromTheDisplay) {
    start({"-w200", "-h100"});
    const AppState &state = run.state;
    ASSERT_NE(state.screen, nullptr);
    EXPECT_EQ(state.screen->format->BitsPerPixel, 24);
    for (const Surface *surface : {state.terrain, state.lit}) {
        EXPECT_EQ(surface->w, state.screen->w + 1);
        EXPECT_EQ(surface->h, state.screen->h + 1);
        EXPECT_EQ(surface->context, run.context);
    }
    EXPECT_EQ(state.screen->w, 200);
    EXPECT_EQ(state.pipeline->context, run.context);
    EXPECT_EQ(run.context->refcount, 4) << "the surfaces and the pipeline hold the context";
    EXPECT_EQ(state.intro, 1);
    EXPECT_EQ(run.frame_count, 0);
    EXPECT_EQ(run.current_ticks, run.start_ticks);
    EXPECT_EQ(run.previous_ticks, run.start_ticks);
}

TEST_F(DemoFrames, FirstFrameBuildsTerrainCopiesItToLitAndKeepsTheIntroStill) {
    start();
    app_frame(&run);
    const AppState &state = run.state;
    EXPECT_EQ(run.dt, 0.0f);
    EXPECT_EQ(state.tilt, 15.0f);
    EXPECT_EQ(state.sun_elevation, 0.0f);
    EXPECT_EQ(run.target, state.terrain);
    EXPECT_EQ(state.terrain_dirty, 0);
    EXPECT_EQ(state.relight, 0);
    EXPECT_EQ(run.frame_count, 1);
    EXPECT_EQ(state.running, 1);
    for (int y = 0; y < state.lit->h - 1; y++) {
        for (int x = 0; x < state.lit->w; x++) {
            ASSERT_EQ(surface_pixel(state.lit, x, y)->z, surface_pixel(state.terrain, x, y)->z)
                << x << ", " << y;
        }
    }
    app_frame(&run);
    EXPECT_EQ(run.dt, 0.016f) << "--dt=16 steps the frame clock by 16 ms";
    EXPECT_EQ(run.frame_count, 2);
}

TEST_F(DemoFrames, QuitButtonEndsTheLoopAfterTheFrameIsDrawnAndCounted) {
    start();
    push_joystick_button(9);
    app_frame(&run);
    EXPECT_EQ(run.state.running, 0);
    EXPECT_EQ(run.frame_count, 1);
    EXPECT_EQ(run.state.tilt, 90.0f) << "the press ended the intro";
    EXPECT_EQ(screen_bytes(),
              drawn_alone([&](SDL_Surface *display) { view_flat(run.state.lit, display); }));
}

TEST_F(DemoFrames, FrameLimitEndsTheLoopWithoutTouchingTheIntro) {
    start({"--frames=3", "--dt=16"});
    for (int frame = 1; frame <= 3; frame++) {
        EXPECT_EQ(run.state.running, 1);
        app_frame(&run);
    }
    EXPECT_EQ(run.state.running, 0);
    EXPECT_EQ(run.frame_count, 3);
    EXPECT_EQ(run.state.intro, 1);
}

TEST_F(DemoFrames, AnimationBuildsIntoLitAndReseedsFromThePhase) {
    start();
    app_frame(&run);
    Pixel marker{};
    marker.z = 12345;
    surface_fill(CHAN_Z, run.state.terrain, nullptr, &marker);

    push_joystick_button(8);
    app_frame(&run);
    EXPECT_EQ(run.target, run.state.lit);
    EXPECT_TRUE(every_height_is(run.state.terrain, 12345)) << "terrain keeps what it held";
    EXPECT_EQ(run.state.phase, 0.8 + static_cast<double>(0.016f));
    RenderContext *fresh = context_create();
    context_reseed(fresh, static_cast<float>(sin(run.state.phase) * 0.5 + 0.5));
    EXPECT_EQ(run.context->balance, fresh->balance);
    context_release(fresh);

    push_joystick_button(8);
    app_frame(&run);
    EXPECT_EQ(run.target, run.state.terrain);
    EXPECT_FALSE(every_height_is(run.state.terrain, 12345)) << "switching off rebuilds terrain";
    EXPECT_EQ(run.state.phase, 0.8 + static_cast<double>(0.016f));
}

struct ViewCase {
    int view_mode;
    float tilt;
    void (*view)(Surface *lit, SDL_Surface *display, int scale);
};

TEST_F(DemoFrames, EachViewModeDrawsItsView) {
    const ViewCase cases[] = {
        {APP_VIEW_LANDSCAPE, 90.0f, [](Surface *lit, SDL_Surface *d, int) { view_flat(lit, d); }},
        {APP_VIEW_PROFILES, 30.0f,
         [](Surface *lit, SDL_Surface *d, int n) { view_profiles(lit, d, n); }},
        {APP_VIEW_HEIGHT_COLOURS, 30.0f,
         [](Surface *lit, SDL_Surface *d, int n) { view_height_colours(lit, d, n); }},
        {APP_VIEW_INTENSITY_COLOURS, 30.0f,
         [](Surface *lit, SDL_Surface *d, int) { view_intensity_colours(lit, d); }},
    };
    start();
    for (const ViewCase &c : cases) {
        SCOPED_TRACE(c.view_mode);
        SDL_FillRect(run.state.screen, nullptr, 0);
        leave_intro(c.tilt);
        run.state.view_mode = c.view_mode;
        run.state.view_scale = 8;
        app_frame(&run);
        EXPECT_EQ(screen_bytes(), drawn_alone([&](SDL_Surface *display) {
                      c.view(run.state.lit, display, run.state.view_scale);
                  }));
    }
}

TEST_F(DemoFrames, LandscapeBelowExactly90DrawsThePerspective) {
    start();
    leave_intro(89.99f);
    app_frame(&run);
    EXPECT_NE(screen_bytes(),
              drawn_alone([&](SDL_Surface *display) { view_flat(run.state.lit, display); }));
}

TEST_F(DemoFrames, UnknownViewModeDrawsNothing) {
    start();
    run.state.view_mode = APP_VIEW_MODE_COUNT;
    SDL_FillRect(run.state.screen, nullptr, SDL_MapRGB(run.state.screen->format, 1, 2, 3));
    const std::vector<Uint8> before = screen_bytes();
    app_frame(&run);
    EXPECT_EQ(screen_bytes(), before);
}

// --- Desktop controls ---

TEST_F(DemoFrames, KeyPressesActOnceAsTheirButtons) {
    start();
    hold({SDLK_v});
    app_frame(&run);
    EXPECT_EQ(run.state.intro, 0) << "a key press ends the intro like a button";
    EXPECT_EQ(run.state.view_mode, 1);
    app_frame(&run);
    EXPECT_EQ(run.state.view_mode, 1) << "a held key acts only when pressed";
    release_keys();
    app_frame(&run);
    hold({SDLK_v, SDLK_RIGHTBRACKET, SDLK_h});
    app_frame(&run);
    EXPECT_EQ(run.state.view_mode, 2);
    EXPECT_EQ(run.state.view_scale, 64);
    EXPECT_EQ(run.state.shadows_on, 0);
    EXPECT_EQ(run.state.running, 1);
}

TEST_F(DemoFrames, EscapeAndTheCloseRequestQuit) {
    for (bool escape : {true, false}) {
        start();
        if (escape) {
            hold({SDLK_ESCAPE});
        } else {
            push_event(SDL_QUIT);
        }
        app_frame(&run);
        EXPECT_EQ(run.state.running, 0);
        EXPECT_EQ(run.frame_count, 1);
        SDL_Event left;
        EXPECT_EQ(SDL_PollEvent(&left), 0);
        app_release(&run);
        started = false;
        release_keys();
    }
}

// --- Clock arithmetic ---

TEST(FrameClock, FrameTimeIsTheSignedTickDifferenceInSeconds) {
    struct Case {
        uint32_t current, previous;
        float dt;
    };
    for (const Case &c : {Case{0, 0, 0.0f}, Case{116, 100, 0.016f}, Case{5, 0xFFFFFFFBu, 0.01f},
                          Case{100, 116, -0.016f}}) {
        EXPECT_EQ(app_frame_time(c.current, c.previous), c.dt) << c.current << " " << c.previous;
    }
}

TEST(FrameClock, AverageCountsElapsedTicksUnsigned) {
    EXPECT_EQ(app_average_fps(60, 1000, 2000), 60.0);
    EXPECT_EQ(app_average_fps(10, 0xFFFFFF00u, 0x2E8u), 10.0) << "the counter wrapped";
    EXPECT_EQ(app_average_fps(1, 1, 0), 1000.0 / 4294967295.0);
    EXPECT_TRUE(std::isinf(app_average_fps(5, 7, 7)));
    EXPECT_TRUE(std::isnan(app_average_fps(0, 7, 7)));
}

}  // namespace
