// Defaults, the command line and the start of the intro.
#include "app_state.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host.h"

namespace {

// The number at the start of text as atoi reads it. strtoll reads the same characters and,
// unlike atoi, defines what a number too large for it gives: the largest long long of its sign,
// which lies outside the int range too. Returns false, leaving value alone, for a number outside
// the int range.
bool read_int(const char *text, int *value) {
    const long long number = strtoll(text, nullptr, 10);
    if (number < INT_MIN || number > INT_MAX) return false;
    *value = static_cast<int>(number);
    return true;
}

// Stores the number after a number option's letters and echoes it, e.g. "Requested width 640.";
// a number outside the int range is kept as its text and echoed as it was given.
void request(const char *what, const char *text, int *value, const char **beyond_int) {
    if (read_int(text, value)) {
        *beyond_int = nullptr;
    } else {
        *value = 0;
        *beyond_int = text;
    }
    printf("Requested %s %s.\n", what, app_number_text(*value, *beyond_int).c_str());
}

}  // namespace

std::string app_number_text(int value, const char *beyond_int) {
    if (beyond_int == nullptr) return std::to_string(value);
    const char *p = beyond_int;
    while (isspace(static_cast<unsigned char>(*p))) ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    while (*p == '0') ++p;
    const size_t digits = strspn(p, "0123456789");
    if (digits == 0) return "0";
    std::string text = negative ? "-" : "";
    return text.append(p, digits);
}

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
    state->width_beyond_int = nullptr;
    state->height_beyond_int = nullptr;
    state->tile_size_beyond_int = nullptr;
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
            request("width", arg + 2, &state->width, &state->width_beyond_int);
        } else if (strncmp(arg, "-h", 2) == 0) {
            request("height", arg + 2, &state->height, &state->height_beyond_int);
        } else if (strncmp(arg, "-t", 2) == 0) {
            request("tile size", arg + 2, &state->tile_size, &state->tile_size_beyond_int);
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
