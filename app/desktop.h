/* What the demo adds for desktop systems: options for reproducible and headless runs, checks
 * of the option values, a help text and the version, the keys that the desktop hosts turn into
 * button presses and held controls, and screenshots. The double-dash options never match the
 * handheld's single-dash options. */
#ifndef KELVARON_DESKTOP_H
#define KELVARON_DESKTOP_H

#include <stdint.h>
#include <stdio.h>

#include "app_state.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { APP_MAX_FIXED_DT_MS = 60000 };

/* Exit status for option values that cannot be used. */
enum { APP_STATUS_BAD_OPTION = 2 };

/* The views --view=NAME starts in. */
typedef enum AppStartView {
    APP_START_PERSPECTIVE, /* the landscape in perspective, as the intro shows it: the default */
    APP_START_FLAT,        /* the landscape from straight above: the intro ends at once */
    APP_START_PROFILES,
    APP_START_HEIGHTS,
    APP_START_INTENSITIES,
    APP_START_VIEW_COUNT
} AppStartView;

typedef struct DesktopOptions {
    int frame_limit;        /* --frames=N: end after N frames; 0 runs until quit */
    int fixed_dt_ms;        /* --dt=MS: frame clock step; -1 follows the host's clock */
    const char *screenshot; /* --screenshot=FILE: PNG written after the last frame */
    int help;               /* --help */
    int version;            /* --version */
    AppStartView view;      /* --view=NAME */
} DesktopOptions;

/* Reads the double-dash options (the last of each wins) and ignores every other argument.
 * Returns 0, or -1 after one line on standard error for a value that cannot be used. */
int app_parse_desktop_options(DesktopOptions *options, int argc, char **argv);
/* Display width, display height and tile size must lie within their limits, which a number
 * outside the int range never does. Returns 0, or -1 after one line on standard error naming
 * the first option outside them and its range. */
int app_check_options(const AppState *state);
void app_print_help(FILE *out);
/* One line: the program's name and the project's version. */
void app_print_version(FILE *out);

/* Sets the state up for the view --view chose: the view mode, and for the flat view the end of
 * the intro. */
void app_start_view(AppState *state, AppStartView view);

/* The keys of the desktop hosts, whatever their keyboard library calls them: first the pressed
 * keys, each standing for a joystick button, in the order their presses act within a frame;
 * then the held keys. */
typedef enum AppKey {
    APP_KEY_ESCAPE,
    APP_KEY_A,
    APP_KEY_V,
    APP_KEY_S,
    APP_KEY_H,
    APP_KEY_L,
    APP_KEY_RIGHT_BRACKET,
    APP_KEY_LEFT_BRACKET,
    APP_KEY_SPACE,
    APP_KEY_PLUS,
    APP_KEY_KEYPAD_PLUS,
    APP_KEY_MINUS,
    APP_KEY_KEYPAD_MINUS,
    APP_KEY_PAGE_UP,
    APP_KEY_PAGE_DOWN,
    APP_KEY_HOME,
    APP_KEY_END,
    APP_KEY_UP,
    APP_KEY_DOWN,
    APP_KEY_LEFT,
    APP_KEY_RIGHT,
    APP_KEY_COUNT
} AppKey;

/* The desktop's keys as a host reads them once a frame: which are down now, and which were down
 * the time before. */
typedef struct AppKeyboard {
    uint8_t down[APP_KEY_COUNT];
    uint8_t before[APP_KEY_COUNT];
} AppKeyboard;

/* The buttons of the keys pressed since the last call (down now and not before), in AppKey's
 * order, into buttons (room for APP_KEY_COUNT); returns how many. The keys down now become the
 * keys down before. */
int app_keyboard_presses(AppKeyboard *keyboard, int *buttons);
/* The APP_HOLD_ bits (host.h) of the held keys that are down. */
uint32_t app_keyboard_held(const AppKeyboard *keyboard);

/* Writes the display as an 8-bit RGB PNG. Returns 0, or -1 after one line on standard error. */
int app_save_screenshot(const DisplayBuffer *display, const char *path);

#ifdef __cplusplus
}
#endif

#endif
