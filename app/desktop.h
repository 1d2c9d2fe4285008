/* What the demo adds for desktop systems: options for reproducible and headless runs, checks
 * of the option values, a help text and the version, keyboard presses for the joystick
 * buttons, and screenshots. The double-dash options never match the handheld's single-dash
 * options. */
#ifndef KELVARON_DESKTOP_H
#define KELVARON_DESKTOP_H

#include <SDL.h>
#include <stdio.h>

#include "app_state.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { APP_MAX_FIXED_DT_MS = 60000 };

/* Exit status for option values that cannot be used. */
enum { APP_STATUS_BAD_OPTION = 2 };

typedef struct DesktopOptions {
    int frame_limit;        /* --frames=N: end after N frames; 0 runs until quit */
    int fixed_dt_ms;        /* --dt=MS: frame clock step; -1 follows SDL_GetTicks */
    const char *screenshot; /* --screenshot=FILE: PNG written after the last frame */
    int help;               /* --help */
    int version;            /* --version */
} DesktopOptions;

/* Reads the double-dash options (the last of each wins) and ignores every other argument.
 * Returns 0, or -1 after one line on standard error for a value that cannot be used. */
int app_parse_desktop_options(DesktopOptions *options, int argc, char **argv);
/* Display width, display height and tile size must lie within their limits. Returns 0, or -1
 * after one line on standard error naming the first option outside them and its range. */
int app_check_options(const AppState *state);
void app_print_help(FILE *out);
/* One line: the program's name and the project's version. */
void app_print_version(FILE *out);

/* The window's close request (left in the queue) and keys pressed since the previous frame
 * act as joystick button presses: Escape and the close request quit. */
void app_read_desktop_input(AppState *state, Uint8 *previous_keys);

/* Writes the display as an 8-bit RGB PNG. Returns 0, or -1 after one line on standard error. */
int app_save_screenshot(SDL_Surface *display, const char *path);

#ifdef __cplusplus
}
#endif

#endif
