// Defaults, the command line and the start of the intro.
#include "app_state.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host.h"

extern "C" {

void app_defaults(AppState *state) {
    state->phase = 0.0;
    state->intro = 0;
    state->video_flags = APP_DISPLAY_HARDWARE;
    state->width = 320;
    state->height = 240;
    state->tile_size = 64;
    state->running = 1;
    state->scene_on = 1;
    state->animate = 0;
    state->shadows_on = 1;
    state->slopes_on = 1;
    state->terrain_dirty = 1;
    state->relight = 1;
    state->view_mode = APP_VIEW_LANDSCAPE;
    state->view_scale = 32;
    state->tilt = 0.0f;
    state->sun_elevation = 0.0f;
    state->shade_floor = 0.3f;
    state->water_level = 0.0f;
    state->haze = 140.0f;
    state->terrain_base = 60.0f;
    state->terrain_amplitude = 220.0f;
    state->terrain_roughness = 0.42f;
}

// Options are matched by prefix, first match wins: "-hw" comes before "-h", so it never sets
// the height, and a number must follow its letters directly ("-w640").
void app_parse_options(AppState *state, int argc, char **argv) {
    for (int k = 1; k < argc; k++) {
        const char *arg = argv[k];
        if (strncmp(arg, "-d", 2) == 0) {
            state->video_flags |= APP_DISPLAY_DOUBLE_BUFFERED;
            puts("Requesting double buffered display.");
        } else if (strncmp(arg, "-f", 2) == 0) {
            state->video_flags |= APP_DISPLAY_FULL_SCREEN;
            puts("Requesting fullscreen display.");
        } else if (strncmp(arg, "-hw", 3) == 0) {
            state->video_flags |= APP_DISPLAY_HARDWARE;
            puts("Requesting hardware display surface.");
        } else if (strncmp(arg, "-w", 2) == 0) {
            state->width = atoi(arg + 2);
            printf("Requested width %d.\n", state->width);
        } else if (strncmp(arg, "-h", 2) == 0) {
            state->height = atoi(arg + 2);
            printf("Requested height %d.\n", state->height);
        } else if (strncmp(arg, "-t", 2) == 0) {
            state->tile_size = atoi(arg + 2);
            printf("Requested tile size %d.\n", state->tile_size);
        }
    }
}

void app_start_intro(AppState *state) {
    state->phase = 0.8;
    state->tilt = 15.0f;
    state->sun_elevation = 0.0f;
    state->relight = 1;
    state->intro = 1;
}

}  // extern "C"
