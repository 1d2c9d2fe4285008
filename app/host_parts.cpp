// What the hosts share: the keys' and controller buttons' meanings, one frame's input, a display
// in plain memory and its place in a window, the hand-over to the launcher and the help's lines.
#include "host_parts.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "app_state.h"

namespace {

constexpr const char *LAUNCHER_DIRECTORY = "/usr/gp2x";
constexpr const char *LAUNCHER = "/usr/gp2x/gp2xmenu";

constexpr int NO_BUTTON = -1;
constexpr uint32_t NOT_HELD = 0;

template <typename Name>
struct NamedControl {
    Name name;
    AppControl control;
};

// Each table below has its names in order, once each, so that a name is its line's index.
template <typename Name, std::size_t N>
constexpr bool in_order(const std::array<NamedControl<Name>, N> &table) {
    for (std::size_t k = 0; k < N; ++k) {
        if (static_cast<std::size_t>(table[k].name) != k) return false;
    }
    return true;
}

constexpr std::array<NamedControl<AppKey>, APP_KEY_COUNT> key_controls{{
    {APP_KEY_ESCAPE, {"Escape", APP_BUTTON_QUIT, NOT_HELD}},
    {APP_KEY_A, {"A", APP_BUTTON_ANIMATE, NOT_HELD}},
    {APP_KEY_V, {"V", APP_BUTTON_VIEW, NOT_HELD}},
    {APP_KEY_S, {"S", APP_BUTTON_SCENE, NOT_HELD}},
    {APP_KEY_H, {"H", APP_BUTTON_SHADOWS, NOT_HELD}},
    {APP_KEY_L, {"L", APP_BUTTON_SLOPES, NOT_HELD}},
    {APP_KEY_RIGHT_BRACKET, {"]", APP_BUTTON_SCALE_UP, NOT_HELD}},
    {APP_KEY_LEFT_BRACKET, {"[", APP_BUTTON_SCALE_DOWN, NOT_HELD}},
    {APP_KEY_SPACE, {"Space", APP_BUTTON_END_INTRO, NOT_HELD}},
    {APP_KEY_PLUS, {"+", NO_BUTTON, APP_HOLD_ROUGHNESS_UP}},
    {APP_KEY_KEYPAD_PLUS, {"keypad +", NO_BUTTON, APP_HOLD_ROUGHNESS_UP}},
    {APP_KEY_MINUS, {"-", NO_BUTTON, APP_HOLD_ROUGHNESS_DOWN}},
    {APP_KEY_KEYPAD_MINUS, {"keypad -", NO_BUTTON, APP_HOLD_ROUGHNESS_DOWN}},
    {APP_KEY_PAGE_UP, {"Page Up", NO_BUTTON, APP_HOLD_AMPLITUDE_UP}},
    {APP_KEY_PAGE_DOWN, {"Page Down", NO_BUTTON, APP_HOLD_AMPLITUDE_DOWN}},
    {APP_KEY_HOME, {"Home", NO_BUTTON, APP_HOLD_BASE_UP}},
    {APP_KEY_END, {"End", NO_BUTTON, APP_HOLD_BASE_DOWN}},
    {APP_KEY_UP, {"Up", NO_BUTTON, APP_HOLD_TILT_UP}},
    {APP_KEY_DOWN, {"Down", NO_BUTTON, APP_HOLD_TILT_DOWN}},
    {APP_KEY_LEFT, {"Left", NO_BUTTON, APP_HOLD_SUN_DOWN}},
    {APP_KEY_RIGHT, {"Right", NO_BUTTON, APP_HOLD_SUN_UP}},
}};
static_assert(in_order(key_controls));

// The same places as the handheld's buttons, so the buttons work as its table says. The pad's
// directions also hold the tilt and the sun, as the arrow keys do.
constexpr std::array<NamedControl<AppPadButton>, APP_PAD_BUTTON_COUNT> pad_controls{{
    {APP_PAD_START, {"Start", APP_BUTTON_ANIMATE, NOT_HELD}},
    {APP_PAD_BACK, {"Back", APP_BUTTON_QUIT, NOT_HELD}},
    {APP_PAD_LEFT_SHOULDER, {"left shoulder", APP_BUTTON_VIEW, NOT_HELD}},
    {APP_PAD_RIGHT_SHOULDER, {"right shoulder", APP_BUTTON_END_INTRO, NOT_HELD}},
    {APP_PAD_A, {"A", APP_BUTTON_SCENE, NOT_HELD}},
    {APP_PAD_B, {"B", APP_BUTTON_SPARE, NOT_HELD}},
    {APP_PAD_X, {"X", APP_BUTTON_SHADOWS, NOT_HELD}},
    {APP_PAD_Y, {"Y", APP_BUTTON_SLOPES, NOT_HELD}},
    {APP_PAD_RIGHT_STICK, {"right stick pressed", APP_BUTTON_SCALE_UP, NOT_HELD}},
    {APP_PAD_LEFT_STICK, {"left stick pressed", APP_BUTTON_SCALE_DOWN, NOT_HELD}},
    {APP_PAD_UP, {"pad up", APP_BUTTON_PAD_UP, APP_HOLD_TILT_UP}},
    {APP_PAD_DOWN, {"pad down", APP_BUTTON_PAD_DOWN, APP_HOLD_TILT_DOWN}},
    {APP_PAD_LEFT, {"pad left", APP_BUTTON_PAD_LEFT, APP_HOLD_SUN_DOWN}},
    {APP_PAD_RIGHT, {"pad right", APP_BUTTON_PAD_RIGHT, APP_HOLD_SUN_UP}},
}};
static_assert(in_order(pad_controls));

// --- The help ---

struct ButtonAction {
    int button;
    const char *action;  // a %d in it stands for limit
    int limit;
};

// Every other button ends the intro and does nothing else.
const ButtonAction button_actions[] = {
    {APP_BUTTON_QUIT, "quit", 0},
    {APP_BUTTON_ANIMATE, "landscape animation on / off", 0},
    {APP_BUTTON_VIEW, "next view: landscape, profiles, height colours, light", 0},
    {APP_BUTTON_SCENE, "random scene on / off", 0},
    {APP_BUTTON_SHADOWS, "shadows on / off", 0},
    {APP_BUTTON_SLOPES, "slope shading on / off", 0},
    {APP_BUTTON_SCALE_UP, "double the view scale (up to %d)", APP_MAX_VIEW_SCALE},
    {APP_BUTTON_SCALE_DOWN, "halve the view scale (down to %d)", APP_MIN_VIEW_SCALE},
};

struct HeldAction {
    uint32_t held;
    const char *action;
};

const HeldAction held_actions[] = {
    {APP_HOLD_TILT_UP, "view tilt up"},
    {APP_HOLD_TILT_DOWN, "view tilt down"},
    {APP_HOLD_SUN_UP, "sun elevation up"},
    {APP_HOLD_SUN_DOWN, "sun elevation down"},
};

// One help line: the name, its button and what the button does, and what holding it does.
void print_control(FILE *out, int name_width, const AppControl &control) {
    fprintf(out, "  %-*s button %-4d ", name_width, control.name, control.button);
    const ButtonAction *action =
        std::find_if(std::begin(button_actions), std::end(button_actions),
                     [&](const ButtonAction &a) { return a.button == control.button; });
    if (action != std::end(button_actions)) {
        fprintf(out, action->action, action->limit);
    } else {
        fputs("end the intro", out);
    }
    for (const HeldAction &held : held_actions) {
        if (control.held == held.held) fprintf(out, "; held: %s", held.action);
    }
    fputc('\n', out);
}

}  // namespace

const AppControl &app_pad_control(AppPadButton button) {
    return pad_controls[button].control;
}

// --- One frame's input ---

bool app_input_frame_begins(AppInput *input) {
    if (input->taking) return false;
    input->taking = 1;
    return true;
}

void app_input_event(AppInput *input, AppEvent event) {
    if (input->event_count < APP_MAX_FRAME_EVENTS) input->events[input->event_count++] = event;
}

void app_input_key(AppInput *input, AppKey key, bool down) {
    input->keys_down[key] = down ? 1 : 0;
}

void app_input_key_presses(AppInput *input) {
    for (int key = 0; key < APP_KEY_COUNT; ++key) {
        const AppControl &control = key_controls[key].control;
        if (control.button != NO_BUTTON && input->keys_down[key] != 0 &&
            input->keys_before[key] == 0) {
            app_input_event(input, {APP_EVENT_BUTTON, control.button});
        }
    }
    app_input_keys_seen(input);
}

void app_input_keys_seen(AppInput *input) {
    memcpy(input->keys_before, input->keys_down, sizeof input->keys_before);
}

void app_input_pad(AppInput *input, AppPadButton button, bool down) {
    input->pad_down[button] = down ? 1 : 0;
    if (down) app_input_event(input, {APP_EVENT_BUTTON, pad_controls[button].control.button});
}

int app_input_next(AppInput *input, AppEvent *event) {
    if (input->events_taken < input->event_count) {
        *event = input->events[input->events_taken++];
        return 1;
    }
    input->event_count = input->events_taken = 0;
    input->taking = 0;
    return 0;
}

uint32_t app_input_held(const AppInput *input) {
    uint32_t held = 0;
    for (int key = 0; key < APP_KEY_COUNT; ++key) {
        if (input->keys_down[key] != 0) held |= key_controls[key].control.held;
    }
    for (int button = 0; button < APP_PAD_BUTTON_COUNT; ++button) {
        if (input->pad_down[button] != 0) held |= pad_controls[button].control.held;
    }
    return held;
}

// --- A display in plain memory ---

int app_memory_display_open(AppMemoryDisplay *memory, int w, int h, int bytes_per_pixel) {
    const int pitch = (w * bytes_per_pixel + 3) & ~3;
    try {
        memory->pixels.assign(static_cast<std::size_t>(pitch) * h, 0);
    } catch (const std::bad_alloc &) {
        return -1;
    }
    if (bytes_per_pixel == 4) {
        for (std::size_t k = 3; k < memory->pixels.size(); k += 4) memory->pixels[k] = 255;
    }
    memory->display = {memory->pixels.data(), w, h, pitch, bytes_per_pixel, 0, 8, 16};
    return 0;
}

// Below scale one the display fills the room's width or its height, whichever is tighter: the
// width when room_w / w <= room_h / h, that is room_w * h <= room_h * w (in 64 bits, as the
// products of two sizes up to 2^31 need).
AppPlace app_place_display(int w, int h, int room_w, int room_h) {
    const int scale = std::min(room_w / w, room_h / h);
    int place_w = w * scale;
    int place_h = h * scale;
    if (scale < 1) {
        const int64_t across = int64_t{room_w} * h;
        const int64_t down = int64_t{room_h} * w;
        if (across <= down) {
            place_w = room_w;
            place_h = static_cast<int>(across / w);
        } else {
            place_w = static_cast<int>(down / h);
            place_h = room_h;
        }
    }
    return {(room_w - place_w) / 2, (room_h - place_h) / 2, place_w, place_h};
}

// --- The hand-over ---

// Buffered output would be lost when the launcher replaces the process, so it is flushed.
void app_hand_over_to_launcher(AppHost *) {
    fflush(stdout);
    if (chdir(LAUNCHER_DIRECTORY) != 0) {
        // Ignored: the launcher is started by its full path either way.
    }
    execl(LAUNCHER, LAUNCHER, static_cast<char *>(nullptr));
}

// --- The help's lines ---

void app_print_key_help(FILE *out) {
    fprintf(out,
            "Held keys:\n"
            "  + or = / -           terrain roughness up / down (the keypad's + and - too)\n"
            "  Page Up / Page Down  terrain amplitude up / down\n"
            "  Home / End           terrain base height up / down\n"
            "  Up / Down            view tilt up / down (at %g degrees the flat view)\n"
            "  Right / Left         sun elevation up / down\n"
            "\n"
            "Pressed keys, each standing for a joystick button:\n",
            static_cast<double>(APP_MAX_TILT));
    for (const NamedControl<AppKey> &key : key_controls) {
        if (key.control.button != NO_BUTTON) print_control(out, 8, key.control);
    }
    fputs("Closing the window quits, as Escape does.\n", out);
}

void app_print_pad_help(FILE *out) {
    fputs("A game controller's buttons, each standing for a joystick button:\n", out);
    for (const NamedControl<AppPadButton> &button : pad_controls) {
        print_control(out, 20, button.control);
    }
}

void app_print_joystick_help(FILE *out) {
    fprintf(out,
            "Joystick 0: any button ends the intro; buttons %d animation, %d quit, %d next view,\n"
            "%d scene, %d shadows, %d slope shading, %d / %d view scale up / down.\n",
            APP_BUTTON_ANIMATE, APP_BUTTON_QUIT, APP_BUTTON_VIEW, APP_BUTTON_SCENE,
            APP_BUTTON_SHADOWS, APP_BUTTON_SLOPES, APP_BUTTON_SCALE_UP, APP_BUTTON_SCALE_DOWN);
}
