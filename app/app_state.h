/* The demo's settings and live state, and the operations that change them: defaults, command
 * line, the intro camera and the controls (joystick buttons and held keys). */
#ifndef KELVARON_APP_STATE_H
#define KELVARON_APP_STATE_H

#include <stdint.h>

#include "pipeline/pipeline.h"
#include "pixels/surface.h"
#include "views/views.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The views AppState's view_mode selects, in the order the view button steps through them. */
typedef enum AppViewMode {
    APP_VIEW_LANDSCAPE, /* in perspective, or flat from straight above */
    APP_VIEW_PROFILES,
    APP_VIEW_HEIGHT_COLOURS,
    APP_VIEW_INTENSITY_COLOURS,
    APP_VIEW_MODE_COUNT
} AppViewMode;

/* Switches and flags hold 0 or 1. Angles are degrees; heights are height units (256 z steps). */
typedef struct AppState {
    double phase; /* animation phase in radians; the terrain's random balance follows it */
    int intro;    /* 1 while the intro camera move runs */
    DisplayBuffer screen; /* the display, as its host last described it */
    uint32_t video_flags; /* APP_DISPLAY_ bits (host.h) for the display */
    int width, height;    /* requested display size */
    int tile_size;        /* spacing of the coarsest terrain grid */
    Surface *terrain;     /* receives generated terrain while animate is off */
    Surface *lit;         /* lit and displayed */
    Pipeline *pipeline;   /* draws the random scene */
    int running;
    int scene_on;
    int animate;
    int shadows_on;
    int slopes_on;
    int terrain_dirty; /* regenerate in the coming frame */
    int relight;       /* relight lit in the coming frame */
    int view_mode;     /* an AppViewMode; any other value draws nothing */
    int view_scale;    /* power of two within its limits, for the profiles and height colours */
    float tilt;        /* exactly APP_MAX_TILT shows the landscape flat */
    float sun_elevation;
    float shade_floor;
    float water_level; /* the water passes run from 1.0 up */
    float haze;        /* the haze pass runs while non-zero */
    float terrain_base;
    float terrain_amplitude;
    float terrain_roughness;
    /* The number of the last -wN, -hN or -tN when it lies outside the int range, as the text
     * after the option's letters; null while width, height or tile_size holds the last number
     * given. Such a number leaves its field at 0, and the option check refuses it. */
    const char *width_beyond_int;
    const char *height_beyond_int;
    const char *tile_size_beyond_int;
} AppState;

/* The limits the demo keeps its settings within: the controls hold the view scale and the tilt
 * to theirs, the option check refuses display and tile sizes outside theirs, and the help text
 * quotes them. */
enum {
    APP_MIN_VIEW_SCALE = 2,
    APP_MAX_VIEW_SCALE = 256,
    APP_MIN_DISPLAY_SIZE = 1,
    APP_MAX_DISPLAY_SIZE = 16384,
    APP_MIN_TILE_SIZE = 1
};
/* The highest tilt, in degrees: the landscape seen from straight above, which the landscape view
 * draws flat. */
#define APP_MAX_TILT 90.0f

/* Joystick buttons; every press of any button also ends the intro. The controls act on them,
 * and the desktop's keys and help text name them. The handheld's pad directions are buttons
 * too; they, 11 and 13 have no action beyond ending the intro. */
enum {
    APP_BUTTON_PAD_UP = 0,
    APP_BUTTON_PAD_LEFT = 2,
    APP_BUTTON_PAD_DOWN = 4,
    APP_BUTTON_PAD_RIGHT = 6,
    APP_BUTTON_ANIMATE = 8,
    APP_BUTTON_QUIT = 9,
    APP_BUTTON_VIEW = 10,
    APP_BUTTON_END_INTRO = 11, /* no action of its own */
    APP_BUTTON_SCENE = 12,
    APP_BUTTON_SPARE = 13, /* no action of its own */
    APP_BUTTON_SHADOWS = 14,
    APP_BUTTON_SLOPES = 15,
    APP_BUTTON_SCALE_UP = 16,
    APP_BUTTON_SCALE_DOWN = 17
};

/* Writes every default; leaves screen, terrain, lit and pipeline untouched. */
void app_defaults(AppState *state);
/* Applies -d, -f, -hw, -wN, -hN, -tN (matched by prefix) and echoes each on standard output.
 * A number is read as atoi reads it (white space, a sign, then the digits up to the first other
 * character; no digits read as 0), except that one outside the int range is kept as its text. */
void app_parse_options(AppState *state, int argc, char **argv);

void app_start_intro(AppState *state);
void app_end_intro(AppState *state);
/* Advances the intro by dt seconds: the tilt rises, the sun climbs towards 45 degrees. */
void app_update_camera(AppState *state, float dt);

struct AppHost; /* host.h */
/* Takes the host's input events in order (joystick button presses; the close request quits),
 * then applies the controls held over dt seconds. */
void app_read_input(AppState *state, struct AppHost *host, float dt);
/* Applies the held controls (APP_HOLD_ bits, host.h) over dt seconds, each group's first line
 * held winning; the haze fades in every call. */
void app_apply_held_controls(AppState *state, uint32_t held, float dt);
/* One press of a joystick button: ends the intro, then the button's own action. */
void app_press_button(AppState *state, int button);

#ifdef __cplusplus
}

#include <string>

/* A number option's number as the echo lines and the option check show it: value as %d shows
 * it, or, when beyond_int holds the text of a number outside the int range, that number's sign
 * and digits in the same form. */
std::string app_number_text(int value, const char *beyond_int);
#endif

#endif
