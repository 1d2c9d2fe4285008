/* What the hosts (host.h) have in common, written once, so that a host's own file holds only what
 * its platform does differently:
 * - the desktop's keys and a game controller's buttons by name, each with what it does: its press
 *   stands for one of the handheld's joystick buttons, or holding it holds a control;
 * - the table in which a host gives its platform's codes for those names, checked as it is
 *   compiled: a name without a code, or a code given twice, does not compile;
 * - one frame's input: the keys and buttons down, and the queue of the frame's events that
 *   next_event hands to the demo one by one;
 * - a display in plain memory, for a host that shows each frame itself, and where it goes in a
 *   window of any size;
 * - PNG screenshots and the hand-over to the handheld's launcher, for the hosts that want them;
 * - the help's lines for the keys, a controller and joystick 0, printed from the same tables. */
#ifndef KELVARON_APP_HOST_PARTS_H
#define KELVARON_APP_HOST_PARTS_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "host.h"

/* The desktop's keys: first the keys whose press stands for a joystick button, in the order their
 * presses act within a frame; then the keys held down. */
enum AppKey {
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
};

/* A game controller's buttons, by their places on the usual pad, which are the handheld's. */
enum AppPadButton {
    APP_PAD_START,
    APP_PAD_BACK,
    APP_PAD_LEFT_SHOULDER,
    APP_PAD_RIGHT_SHOULDER,
    APP_PAD_A,
    APP_PAD_B,
    APP_PAD_X,
    APP_PAD_Y,
    APP_PAD_RIGHT_STICK,
    APP_PAD_LEFT_STICK,
    APP_PAD_UP,
    APP_PAD_DOWN,
    APP_PAD_LEFT,
    APP_PAD_RIGHT,
    APP_PAD_BUTTON_COUNT
};

/* What a key or a controller button does: its press stands for button (-1: none), and holding it
 * holds the APP_HOLD_ bits in held (host.h). name is how the help names it. */
struct AppControl {
    const char *name;
    int button;
    uint32_t held;
};
const AppControl &app_pad_control(AppPadButton button);

/* --- A host's table of its platform's codes --- */

/* One line of a host's table: a code of the platform's and the name it stands for. A name may
 * have several codes (the key that carries + unshifted on most keyboards, =, counts as +). */
template <typename Code, typename Name>
struct AppCode {
    Code code;
    Name name;
};

/* Why lines cannot serve as a table of count names: a name without a line, a line whose name is
 * not one of them, or a code on two lines. Null when they can. */
template <typename Code, typename Name>
constexpr const char *app_code_table_problem(const AppCode<Code, Name> *lines, std::size_t n,
                                             int count) {
    for (std::size_t k = 0; k < n; ++k) {
        const int name = static_cast<int>(lines[k].name);
        if (name < 0 || name >= count) return "a line names no key or button of the demo's";
        for (std::size_t j = k + 1; j < n; ++j) {
            if (lines[j].code == lines[k].code) return "a code is on two lines";
        }
    }
    for (int name = 0; name < count; ++name) {
        std::size_t k = 0;
        while (k < n && static_cast<int>(lines[k].name) != name) ++k;
        if (k == n) return "a key or button of the demo's has no code";
    }
    return nullptr;
}

/* A host's table of N lines for the names 0 to Count - 1. */
template <typename Code, typename Name, int Count, std::size_t N>
struct AppCodeTable {
    AppCode<Code, Name> lines[N];

    /* The name code stands for; false when the table does not hold code. */
    constexpr bool find(Code code, Name *name) const {
        for (const AppCode<Code, Name> &line : lines) {
            if (line.code == code) {
                *name = line.name;
                return true;
            }
        }
        return false;
    }
};

/* The table of a host's lines, made as the host is compiled. Lines with a problem (above) make it
 * fail to compile, at the throw: the host's table leaves out a name, or gives a code twice. */
template <typename Name, int Count, typename Code, std::size_t N>
consteval AppCodeTable<Code, Name, Count, N> app_code_table(const AppCode<Code, Name> (&lines)[N]) {
    if (app_code_table_problem(lines, N, Count) != nullptr) {
        throw app_code_table_problem(lines, N, Count);
    }
    AppCodeTable<Code, Name, Count, N> table{};
    for (std::size_t k = 0; k < N; ++k) table.lines[k] = lines[k];
    return table;
}

/* A host's keys, e.g. app_key_table<SDLKey>({{SDLK_ESCAPE, APP_KEY_ESCAPE}, ...}). */
template <typename Code, std::size_t N>
consteval auto app_key_table(const AppCode<Code, AppKey> (&lines)[N]) {
    return app_code_table<AppKey, APP_KEY_COUNT>(lines);
}

/* A host's controller buttons. */
template <typename Code, std::size_t N>
consteval auto app_pad_table(const AppCode<Code, AppPadButton> (&lines)[N]) {
    return app_code_table<AppPadButton, APP_PAD_BUTTON_COUNT>(lines);
}

/* --- One frame's input --- */

/* The frame's events the queue holds; more in one frame than any hand presses are dropped. */
enum { APP_MAX_FRAME_EVENTS = 64 };

/* The input a host gathers: which keys and controller buttons are down, and the events of the
 * frame that the demo is taking. A host's next_event is
 *     if (app_input_frame_begins(&input)) { ...the platform's events into the input...;
 *                                           app_input_key_presses(&input); }
 *     return app_input_next(&input, event);
 * and its held_controls app_input_held. Zero-initialised, it is ready: nothing down, no event. */
struct AppInput {
    uint8_t keys_down[APP_KEY_COUNT];
    uint8_t keys_before[APP_KEY_COUNT]; /* down when the presses were last taken */
    uint8_t pad_down[APP_PAD_BUTTON_COUNT];
    AppEvent events[APP_MAX_FRAME_EVENTS];
    int event_count, events_taken;
    int taking; /* the demo is taking this frame's events */
};

/* Whether this is the first next_event call of a frame, when the host adds the events that have
 * happened since the last frame. Events added before it (between frames) are kept. */
bool app_input_frame_begins(AppInput *input);
/* Adds an event to the frame's queue, after those added before. */
void app_input_event(AppInput *input, AppEvent event);
/* A key gone down or up. A name with two codes goes up with either: a hand holds one of them. */
void app_input_key(AppInput *input, AppKey key, bool down);
/* Adds a press of its button for each key down now that was not down the last time, in AppKey's
 * order. */
void app_input_key_presses(AppInput *input);
/* The keys down now press nothing: for a host that reads the keyboard's state, the keys held as
 * the demo starts. */
void app_input_keys_seen(AppInput *input);
/* A controller button gone down (its button's press is added to the queue) or up. */
void app_input_pad(AppInput *input, AppPadButton button, bool down);
/* The next event of the frame: returns 1 and fills event, or 0 when the frame has none left; the
 * queue is then empty for the next frame. */
int app_input_next(AppInput *input, AppEvent *event);
/* The APP_HOLD_ bits of the keys and controller buttons down. */
uint32_t app_input_held(const AppInput *input);

/* A code of a host's table gone down or up; a code the table does not hold is left alone.
 * Whether the table holds it. */
template <typename Code, std::size_t N>
bool app_input_key_code(AppInput *input, const AppCodeTable<Code, AppKey, APP_KEY_COUNT, N> &keys,
                        Code code, bool down) {
    AppKey key;
    if (!keys.find(code, &key)) return false;
    app_input_key(input, key, down);
    return true;
}

template <typename Code, std::size_t N>
void app_input_pad_code(AppInput *input,
                        const AppCodeTable<Code, AppPadButton, APP_PAD_BUTTON_COUNT, N> &buttons,
                        Code code, bool down) {
    AppPadButton button;
    if (buttons.find(code, &button)) app_input_pad(input, button, down);
}

/* --- A display in plain memory --- */

/* Red, green and blue bytes in that order, then with 4 bytes a pixel an opaque alpha byte (255);
 * rows padded to whole 4 bytes. */
struct AppMemoryDisplay {
    std::vector<uint8_t> pixels;
    DisplayBuffer display{};
};
/* Returns 0, or -1 when there is no memory for it. */
int app_memory_display_open(AppMemoryDisplay *memory, int w, int h, int bytes_per_pixel);

/* A rectangle of a window, in its pixels. */
struct AppPlace {
    int x, y, w, h;
};
/* Where a w x h display goes in a window of room_w x room_h pixels, centred: at the largest whole
 * scale that fits, every pixel sharp; where not even scale one fits, as large as fits, its shape
 * kept. */
AppPlace app_place_display(int w, int h, int room_w, int room_h);

/* --- What a host may plug into its AppHost --- */

/* save_screenshot: the display as an 8-bit RGB PNG (needs libpng). */
int app_save_png_screenshot(AppHost *host, const DisplayBuffer *display, const char *path);
/* hand_over: replaces the process with the handheld's launcher; returns only if that fails. */
void app_hand_over_to_launcher(AppHost *host);

/* --- The help's lines --- */

/* The held keys, and the pressed keys with their buttons. */
void app_print_key_help(FILE *out);
/* A controller's buttons with their buttons and what holding them does. */
void app_print_pad_help(FILE *out);
/* Joystick 0's buttons, the handheld's. */
void app_print_joystick_help(FILE *out);

#endif
