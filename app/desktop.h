/* What the demo adds for desktop systems: options for reproducible and headless runs and for the
 * water, checks of the option values, a help text and the version. The double-dash options never
 * match the handheld's single-dash options; every argument that begins with a double dash is one
 * of them or a mistake, which is named on standard error and otherwise ignored. */
#ifndef KELVARON_DESKTOP_H
#define KELVARON_DESKTOP_H

#include <stdint.h>
#include <stdio.h>

#include "app_state.h"
#include "host.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { APP_MAX_FIXED_DT_MS = 60000 };
/* The highest --water level: 256 height units would be z 65536, which 16 bits do not hold. */
enum { APP_MAX_WATER_LEVEL = 255 };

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
    const char *screenshot; /* --screenshot=FILE: written by the host after the last frame */
    int help;               /* --help */
    int version;            /* --version */
    AppStartView view;      /* --view=NAME */
    int water_level;        /* --water=N: height units; 0, no water */
} DesktopOptions;

/* Reads the double-dash options (the last of each wins) and ignores every other argument,
 * printing nothing. Returns 0, or -1 after one line on standard error for a value that cannot be
 * used (or a value option given without one, as --frames). */
int app_parse_desktop_options(DesktopOptions *options, int argc, char **argv);
/* Once app_parse_desktop_options has accepted the arguments: in their order, one line on standard
 * output for each double-dash option that sets something, e.g. "Requested frame count 300.", and
 * one on standard error for each argument that begins with a double dash and is none of the
 * options, e.g. "kelvaron: ignoring unknown option '--frame=300'". */
void app_echo_desktop_options(int argc, char **argv);
/* Display width, display height and tile size must lie within their limits, which a number
 * outside the int range never does. Returns 0, or -1 after one line on standard error naming
 * the first option outside them and its range. */
int app_check_options(const AppState *state);
/* The options, the keys, and what host adds (host.h's print_help). */
void app_print_help(FILE *out, AppHost *host);
/* One line: the program's name and the project's version. */
void app_print_version(FILE *out);

/* Sets the state up as the options ask: the view --view chose (its view mode, and for the flat
 * view the end of the intro) and the water level. */
void app_apply_desktop_options(AppState *state, const DesktopOptions *options);

#ifdef __cplusplus
}
#endif

#endif
