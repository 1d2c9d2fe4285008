// The demo's life: start-up, the frame loop's body and shut-down.
#include "demo.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pixels/convert.h"
#include "shapes/shapes.h"
#include "terrain/terrain.h"
#include "views/views.h"

namespace {

constexpr int SCENE_SHAPES = 30;

// The desktop's options, read before the host starts at all: --help, --version and refused values
// end the program here. Returns APP_STARTED or the status to end with.
int read_desktop_options(AppRun *run, int argc, char **argv) {
    if (app_parse_desktop_options(&run->desktop, argc, argv) != 0) return APP_STATUS_BAD_OPTION;
    if (run->desktop.help) {
        app_print_help(stdout, run->host);
        return 0;
    }
    if (run->desktop.version) {
        app_print_version(stdout);
        return 0;
    }
    return APP_STARTED;
}

// The handheld's options with their echoes, the desktop's echoes and warnings, then the checks of
// the handheld's values (the desktop's were checked as they were read).
int read_handheld_options(AppState *state, int argc, char **argv) {
    app_parse_options(state, argc, argv);
    app_echo_desktop_options(argc, argv);
    if (app_check_options(state) != 0) return APP_STATUS_BAD_OPTION;
    return APP_STARTED;
}

// The display opens only once every option has been echoed and checked: in a terminal without a
// display, a host's video may draw with characters and take the terminal over as it starts, so
// text printed after that would be lost or arrive wrapped in control sequences.
int open_display(AppRun *run) {
    AppState *state = &run->state;
    const AppDisplayRequest request{state->width, state->height, state->video_flags,
                                    "Kelvaron Test - a software landscape in 2.5D", "Kelvaron"};
    if (run->host->open_display(run->host, &request, &state->screen) != 0) {
        fwrite("Failed to open screen!\n", 1, 23, stderr);
        return APP_STATUS_CANNOT_START;
    }
    return APP_STARTED;
}

// Start-up ends when an engine object cannot be allocated: one line names it with the display
// size that asked for it, and whatever was created before it is released.
int cannot_allocate(AppRun *run, const char *what) {
    fprintf(stderr, "kelvaron: cannot allocate the %s for a %d x %d display.\n", what,
            run->state.screen.w, run->state.screen.h);
    app_release(run);
    return APP_STATUS_CANNOT_START;
}

// The surfaces follow the display the host actually opened, one pixel larger each way, so the
// views never read outside them. The pipeline comes after the surfaces so that its working
// span, which lives in the context, is already as wide as they are.
int create_engine_objects(AppRun *run) {
    AppState *state = &run->state;
    const int w = state->screen.w + 1;
    const int h = state->screen.h + 1;
    run->context = context_create();
    if (run->context == nullptr) return cannot_allocate(run, "render context");
    state->terrain = surface_create(run->context, w, h);
    if (state->terrain == nullptr) return cannot_allocate(run, "terrain surface");
    state->lit = surface_create(run->context, w, h);
    if (state->lit == nullptr) return cannot_allocate(run, "lit surface");
    state->pipeline = pipeline_create(run->context);
    if (state->pipeline == nullptr) return cannot_allocate(run, "pipeline");
    // These repeat the defaults pipeline_create has just set, on purpose: the demo's start-up is
    // a fixed sequence of engine calls, and these five belong to it.
    pipeline_set_z_mode(state->pipeline, PIPE_Z_COPY | PIPE_ZTEST_ABOVE);
    pipeline_set_aux(state->pipeline, 0);
    pipeline_set_alpha(state->pipeline, PIPE_A_LEVEL, 1.0f);
    pipeline_set_intensity(state->pipeline, PIPE_I_LEVEL, 1.0f);
    pipeline_set_flags(state->pipeline, PIPE_BLEND_R | PIPE_BLEND_G | PIPE_BLEND_B | PIPE_Z_WRITE);
    return APP_STARTED;
}

// The frame, pass by pass. Each pass decides for itself whether it has work this frame, from the
// flags the first passes set; app_frame runs them in order, and the handheld benchmark counts
// each one's instructions through the same table.

void read_controls(AppRun *run) {
    AppState *state = &run->state;
    run->dt = app_frame_time(run->current_ticks, run->previous_ticks);
    app_read_input(state, run->host, run->dt);
    app_update_camera(state, run->dt);
    if (state->animate) state->phase = state->phase + static_cast<double>(run->dt);
}

// The landscape is built into lit while animating (relighting then resets only its
// intensities) and into terrain otherwise. Reseeding from the phase makes successive builds
// morph smoothly. The flags change first: no pass of the regeneration reads them.
void build_terrain(AppRun *run) {
    AppState *state = &run->state;
    run->regenerating = state->animate || state->terrain_dirty;
    if (!run->regenerating) return;
    state->terrain_dirty = 0;
    state->relight = 1;
    run->target = state->animate ? state->lit : state->terrain;
    const float balance = static_cast<float>(sin(state->phase) * 0.5 + 0.5);
    context_reseed(run->context, balance);
    terrain_build(run->target, state->terrain_base, state->terrain_amplitude,
                  state->terrain_roughness, state->tile_size);
}

void draw_scene(AppRun *run) {
    if (run->regenerating && run->state.scene_on) {
        draw_random_scene(run->state.pipeline, run->target, SCENE_SHAPES);
    }
}

bool has_water(const AppState *state) {
    return state->water_level >= 1.0f;
}

int water_level(const AppState *state) {
    return kelvaron::trunc_to_int(state->water_level);
}

void flatten_sea_bed(AppRun *run) {
    if (run->regenerating && has_water(&run->state)) {
        flatten_water(run->target, water_level(&run->state));
    }
}

// Relighting starts from the unlit terrain (or, while animating, from lit's own colours and
// heights) and runs the lighting passes whose switches are on, in one walk over the rows. The
// flag is taken here, as no later pass reads it.
void relight(AppRun *run) {
    AppState *state = &run->state;
    if (!state->relight) return;
    state->relight = 0;
    const Lighting lighting = {state->sun_elevation, state->slopes_on,  state->shade_floor,
                               state->shadows_on,    has_water(state),  water_level(state),
                               state->haze};
    light_landscape(state->lit, state->animate ? nullptr : state->terrain, &lighting);
}

void draw_selected_view(AppState *state) {
    const DisplayBuffer *screen = &state->screen;
    switch (state->view_mode) {
        case APP_VIEW_LANDSCAPE:
            if (state->tilt == APP_MAX_TILT) {
                view_flat(state->lit, screen);
            } else {
                view_perspective(state->lit, screen, state->tilt);
            }
            break;
        case APP_VIEW_PROFILES:
            view_profiles(state->lit, screen, state->view_scale);
            break;
        case APP_VIEW_HEIGHT_COLOURS:
            view_height_colours(state->lit, screen, state->view_scale);
            break;
        case APP_VIEW_INTENSITY_COLOURS:
            view_intensity_colours(state->lit, screen);
            break;
        default:
            break;
    }
}

// The display is locked for the drawing alone; a display that cannot be locked this frame is
// not drawn.
void draw_view(AppRun *run) {
    AppHost *host = run->host;
    if (host->lock_display(host, &run->state.screen) != 0) return;
    draw_selected_view(&run->state);
    host->unlock_display(host);
}

// The frame clock follows the host's ticks, or steps by a fixed count with --dt so that runs
// repeat frame for frame.
void advance_clock(AppRun *run) {
    run->previous_ticks = run->current_ticks;
    if (run->desktop.fixed_dt_ms >= 0) {
        run->current_ticks += static_cast<uint32_t>(run->desktop.fixed_dt_ms);
    } else {
        run->current_ticks = run->host->ticks(run->host);
    }
    run->frame_count++;
}

void present(AppRun *run) {
    run->host->present(run->host);
    advance_clock(run);
    // --frames ends the loop once the last frame has been drawn and counted.
    if (run->desktop.frame_limit > 0 && run->frame_count >= run->desktop.frame_limit) {
        run->state.running = 0;
    }
}

// The display as the last frame left it, read while locked and written by the host; a display
// that cannot be locked is described as one with no pixels, which the screenshot refuses.
int save_screenshot(AppRun *run) {
    AppHost *host = run->host;
    const char *path = run->desktop.screenshot;
    if (host->save_screenshot == nullptr) {
        fprintf(stderr, "kelvaron: cannot write the screenshot %s: this platform saves no files\n",
                path);
        return 1;
    }
    DisplayBuffer *screen = &run->state.screen;
    const bool locked = host->lock_display(host, screen) == 0;
    if (!locked) screen->pixels = nullptr;
    const int saved = host->save_screenshot(host, screen, path);
    if (locked) host->unlock_display(host);
    return saved == 0 ? 0 : 1;
}

}  // namespace

extern "C" {

float app_frame_time(uint32_t current, uint32_t previous) {
    const float ticks = static_cast<float>(static_cast<int32_t>(current - previous));
    return static_cast<float>(static_cast<double>(ticks) * 0.001);
}

double app_average_fps(int frame_count, uint32_t start, uint32_t now) {
    const uint32_t elapsed = now - start;
    return static_cast<double>(frame_count) * 1000.0 / static_cast<double>(elapsed);
}

int app_start(AppRun *run, AppHost *host, int argc, char **argv) {
    memset(run, 0, sizeof *run);
    run->host = host;
    AppState *state = &run->state;
    app_defaults(state);
    int status = read_desktop_options(run, argc, argv);
    if (status != APP_STARTED) return status;
    host->start(host);
    status = read_handheld_options(state, argc, argv);
    if (status != APP_STARTED) return status;
    status = open_display(run);
    if (status != APP_STARTED) return status;
    status = create_engine_objects(run);
    if (status != APP_STARTED) return status;
    app_start_intro(state);
    app_apply_desktop_options(state, &run->desktop);

    run->start_ticks = host->ticks(host);
    run->current_ticks = run->start_ticks;
    run->previous_ticks = run->start_ticks;
    run->frame_count = 0;
    return APP_STARTED;
}

const AppFramePass app_frame_passes[] = {
    {"controls", read_controls},   {"terrain", build_terrain},   {"random scene", draw_scene},
    {"sea bed", flatten_sea_bed},  {"relight", relight},         {"view", draw_view},
    {"flip and clock", present},
};
const int app_frame_pass_count = sizeof app_frame_passes / sizeof app_frame_passes[0];

void app_frame(AppRun *run) {
    for (const AppFramePass &pass : app_frame_passes) pass.run(run);
}

void app_release(AppRun *run) {
    if (run->state.lit != nullptr) surface_release(run->state.lit);
    if (run->state.terrain != nullptr) surface_release(run->state.terrain);
    if (run->state.pipeline != nullptr) pipeline_release(run->state.pipeline);
    if (run->context != nullptr) context_release(run->context);
    run->state.lit = nullptr;
    run->state.terrain = nullptr;
    run->state.pipeline = nullptr;
    run->context = nullptr;
}

int app_shut_down(AppRun *run) {
    AppHost *host = run->host;
    printf("Average fps: %f\n",
           app_average_fps(run->frame_count, run->start_ticks, host->ticks(host)));
    int status = 0;
    if (run->desktop.screenshot != nullptr) status = save_screenshot(run);
    app_release(run);
    return status;
}

}  // extern "C"
