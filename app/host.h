/* The seam between the demo and the platform it runs on. A host opens the display, shows each
 * frame, keeps the clock and turns its devices' input into the demo's own events: presses of the
 * handheld's joystick buttons, the window's close request, and the controls held down. It also
 * saves screenshots where it can write files, says what it adds to --help, and decides what
 * happens to the process once the demo has ended. The demo knows nothing else of the platform,
 * so a host for another window library, a browser or a test is this interface and nothing more;
 * what hosts have in common (the desktop's keys and what they do, the queue of a frame's presses,
 * a display in plain memory) is written once, in host_parts.h.
 *
 * Every function takes the host itself first; a host keeps what it needs in a record that begins
 * with its AppHost (in C++, one derived from it). */
#ifndef KELVARON_APP_HOST_H
#define KELVARON_APP_HOST_H

#include <stdint.h>
#include <stdio.h>

#include "views/views.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Display flags for AppDisplayRequest, the values of the handheld's display library. A host
 * honours those it can (full screen at least, where it has a screen) and ignores the others. */
#define APP_DISPLAY_HARDWARE 0x00000001u
#define APP_DISPLAY_DOUBLE_BUFFERED 0x40000000u
#define APP_DISPLAY_FULL_SCREEN 0x80000000u

typedef struct AppDisplayRequest {
    int width, height; /* display pixels */
    uint32_t flags;    /* APP_DISPLAY_ bits */
    const char *title; /* the window's title */
    const char *name;  /* its short name, where the platform shows one (an icon's title) */
} AppDisplayRequest;

typedef enum AppEventType {
    APP_EVENT_BUTTON, /* a joystick button pressed: button holds its number */
    APP_EVENT_CLOSE   /* the window's close request */
} AppEventType;

typedef struct AppEvent {
    AppEventType type;
    int button;
} AppEvent;

/* The controls held down, as bits: each pair raises and lowers one setting at its rate per
 * second for as long as it is held. */
enum {
    APP_HOLD_ROUGHNESS_UP = 1 << 0,
    APP_HOLD_ROUGHNESS_DOWN = 1 << 1,
    APP_HOLD_AMPLITUDE_UP = 1 << 2,
    APP_HOLD_AMPLITUDE_DOWN = 1 << 3,
    APP_HOLD_BASE_UP = 1 << 4,
    APP_HOLD_BASE_DOWN = 1 << 5,
    APP_HOLD_TILT_UP = 1 << 6,
    APP_HOLD_TILT_DOWN = 1 << 7,
    APP_HOLD_SUN_UP = 1 << 8,
    APP_HOLD_SUN_DOWN = 1 << 9
};

typedef struct AppHost AppHost;
struct AppHost {
    /* Starts the platform's input and clock, once, before the command line is read; the
     * display comes later. */
    void (*start)(AppHost *host);
    /* Opens the display and describes it into display: its size, which may differ from the one
     * requested, and its format; its pixels may be reached only once locked. Returns 0, or -1
     * (having printed nothing) when it cannot be opened. */
    int (*open_display)(AppHost *host, const AppDisplayRequest *request, DisplayBuffer *display);
    /* Makes the display's pixels ready to be drawn into or read, and describes them into
     * display, 3 or 4 bytes a pixel. Returns 0, or -1 when they cannot be reached this time
     * (display is then left as it was). Each 0 is followed by one unlock_display. */
    int (*lock_display)(AppHost *host, DisplayBuffer *display);
    void (*unlock_display)(AppHost *host);
    /* Shows the frame drawn into the display. */
    void (*present)(AppHost *host);
    /* Milliseconds from a fixed start; the count may wrap around. */
    uint32_t (*ticks)(AppHost *host);
    /* The next input event since the last call, in the order they happened: returns 1 and fills
     * event, or 0 when there is none left for this frame. */
    int (*next_event)(AppHost *host, AppEvent *event);
    /* The APP_HOLD_ bits of the controls held now, read once all events are taken. */
    uint32_t (*held_controls)(AppHost *host);
    /* Writes the display, locked, into the file path as a picture. Returns 0, or -1 after one
     * line on standard error. Null on a host that writes no files. */
    int (*save_screenshot)(AppHost *host, const DisplayBuffer *display, const char *path);
    /* Once the demo has ended and released everything: replaces the process with the program
     * that follows the demo (on the handheld, its launcher), and returns only if that fails.
     * Null where nothing follows; the program then ends. */
    void (*hand_over)(AppHost *host);
    /* Prints what --help adds for this host: its devices, its display's behaviour. Called
     * before start. Null: nothing. */
    void (*print_help)(AppHost *host, FILE *out);
};

/* The host this program was built with (one of app/hosts/). */
AppHost *app_platform_host(void);

#ifdef __cplusplus
}
#endif

#endif
