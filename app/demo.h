/* The running demo: start-up, one whole frame and shut-down. main keeps one AppRun and calls
 * these in turn, on the host it was built with, then lets the host hand the process over; tests
 * drive the same functions on a host of their own. */
#ifndef KELVARON_DEMO_H
#define KELVARON_DEMO_H

#include <stdint.h>

#include "app_state.h"
#include "desktop.h"
#include "host.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct AppRun {
    AppState state;
    RenderContext *context;
    AppHost *host;
    uint32_t start_ticks; /* taken just before the first frame; the average counts from it */
    uint32_t current_ticks, previous_ticks; /* the frame clock */
    int frame_count;
    float dt;        /* seconds, from the frame clock */
    Surface *target; /* the surface the current regeneration builds */
    int regenerating; /* this frame rebuilds the landscape */
    DesktopOptions desktop;
} AppRun;

/* app_start's result when the demo is ready for its first frame; any other result is the
 * status the program ends with: 0 after --help or --version, APP_STATUS_BAD_OPTION for an
 * option value that cannot be used, APP_STATUS_CANNOT_START when the display cannot be opened
 * or the engine objects for it cannot be allocated. */
enum { APP_STARTED = -1, APP_STATUS_CANNOT_START = 1 };

int app_start(AppRun *run, AppHost *host, int argc, char **argv);
/* One frame: input, camera, regeneration, relighting, drawing, flip, clock. */
void app_frame(AppRun *run);

/* The frame as the passes app_frame runs in turn; each does nothing in a frame that has no
 * work for it. */
typedef struct AppFramePass {
    const char *name;
    void (*run)(AppRun *run);
} AppFramePass;
extern const AppFramePass app_frame_passes[];
extern const int app_frame_pass_count;
/* Prints the average frame rate, saves the screenshot if asked, releases the engine objects.
 * Returns 0, or a non-zero status when the screenshot could not be written. */
int app_shut_down(AppRun *run);
/* Releases the engine objects that exist, in the order lit, terrain, pipeline, context. */
void app_release(AppRun *run);

/* dt in seconds between two tick counts; the difference is taken as signed 32-bit. */
float app_frame_time(uint32_t current, uint32_t previous);
/* Frames per second since start; the elapsed ticks are an unsigned 32-bit difference. */
double app_average_fps(int frame_count, uint32_t start, uint32_t now);

#ifdef __cplusplus
}
#endif

#endif
