// Desktop additions: double-dash options, option checks, help, and the keys that stand in for
// the joystick buttons and hold the controls.
#include "desktop.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host.h"

namespace {

struct PressKey {
    AppKey key;
    const char *name;
    int button;
    const char *action;  // for the help; a %d in it stands for limit
    int limit;
};

// In AppKey's order, which is the order their presses act in. None of them is a held key.
const std::array<PressKey, 9> press_keys{{
    {APP_KEY_ESCAPE, "Escape", APP_BUTTON_QUIT, "quit; closing the window quits too", 0},
    {APP_KEY_A, "A", APP_BUTTON_ANIMATE, "landscape animation on / off", 0},
    {APP_KEY_V, "V", APP_BUTTON_VIEW, "next view: landscape, profiles, height colours, light", 0},
    {APP_KEY_S, "S", APP_BUTTON_SCENE, "random scene on / off", 0},
    {APP_KEY_H, "H", APP_BUTTON_SHADOWS, "shadows on / off", 0},
    {APP_KEY_L, "L", APP_BUTTON_SLOPES, "slope shading on / off", 0},
    {APP_KEY_RIGHT_BRACKET, "]", APP_BUTTON_SCALE_UP, "double the view scale (up to %d)",
     APP_MAX_VIEW_SCALE},
    {APP_KEY_LEFT_BRACKET, "[", APP_BUTTON_SCALE_DOWN, "halve the view scale (down to %d)",
     APP_MIN_VIEW_SCALE},
    {APP_KEY_SPACE, "Space", APP_BUTTON_END_INTRO, "end the intro", 0},
}};

struct HeldKey {
    AppKey key;
    uint32_t control;
};

const std::array<HeldKey, 12> held_keys{{
    {APP_KEY_PLUS, APP_HOLD_ROUGHNESS_UP},
    {APP_KEY_KEYPAD_PLUS, APP_HOLD_ROUGHNESS_UP},
    {APP_KEY_MINUS, APP_HOLD_ROUGHNESS_DOWN},
    {APP_KEY_KEYPAD_MINUS, APP_HOLD_ROUGHNESS_DOWN},
    {APP_KEY_PAGE_UP, APP_HOLD_AMPLITUDE_UP},
    {APP_KEY_PAGE_DOWN, APP_HOLD_AMPLITUDE_DOWN},
    {APP_KEY_HOME, APP_HOLD_BASE_UP},
    {APP_KEY_END, APP_HOLD_BASE_DOWN},
    {APP_KEY_UP, APP_HOLD_TILT_UP},
    {APP_KEY_DOWN, APP_HOLD_TILT_DOWN},
    {APP_KEY_RIGHT, APP_HOLD_SUN_UP},
    {APP_KEY_LEFT, APP_HOLD_SUN_DOWN},
}};

// The names --view takes, in AppStartView's order.
const std::array<const char *, APP_START_VIEW_COUNT> view_names{
    {"perspective", "flat", "profiles", "heights", "intensities"}};

// "perspective, flat, ... or intensities".
std::string view_choices() {
    std::string text;
    for (int k = 0; k < APP_START_VIEW_COUNT; ++k) {
        if (k > 0) text += k + 1 < APP_START_VIEW_COUNT ? ", " : " or ";
        text += view_names[k];
    }
    return text;
}

bool parse_view(const char *text, AppStartView *view) {
    for (int k = 0; k < APP_START_VIEW_COUNT; ++k) {
        if (strcmp(text, view_names[k]) == 0) {
            *view = static_cast<AppStartView>(k);
            return true;
        }
    }
    return false;
}

// The handheld's options that take a number, with the range each accepts.
struct NumberOption {
    const char *option;
    const char *name;         // in the message for a value out of range
    const char *description;  // in the help
    const char *unit;         // after the range in the help
    int AppState::*value;
    const char *AppState::*beyond_int;  // the number's text when no int holds it
    int low, high;                      // a high of INT32_MAX sets no upper limit
    const char *note;                   // a second line of help, or null
};

const std::array<NumberOption, 3> number_options{{
    {"-wN", "display width", "display width", " pixels", &AppState::width,
     &AppState::width_beyond_int, APP_MIN_DISPLAY_SIZE, APP_MAX_DISPLAY_SIZE, nullptr},
    {"-hN", "display height", "display height", " pixels", &AppState::height,
     &AppState::height_beyond_int, APP_MIN_DISPLAY_SIZE, APP_MAX_DISPLAY_SIZE, nullptr},
    {"-tN", "tile size", "terrain tile size", "", &AppState::tile_size,
     &AppState::tile_size_beyond_int, APP_MIN_TILE_SIZE, INT32_MAX,
     "rounded down to a power of two: 100 builds as 64"},
}};

// "1 to 16384", or "1 or more" without an upper limit.
std::string range_text(const NumberOption &option) {
    char text[32];
    if (option.high == INT32_MAX) {
        snprintf(text, sizeof text, "%d or more", option.low);
    } else {
        snprintf(text, sizeof text, "%d to %d", option.low, option.high);
    }
    return text;
}

// Each with its range and its default.
void print_number_options(FILE *out) {
    AppState defaults{};
    app_defaults(&defaults);
    for (const NumberOption &option : number_options) {
        fprintf(out, "  %-20s %s, %s%s (default %d)\n", option.option, option.description,
                range_text(option).c_str(), option.unit, defaults.*option.value);
        if (option.note != nullptr) fprintf(out, "  %-20s %s\n", "", option.note);
    }
}

void print_press_keys(FILE *out) {
    for (const PressKey &press : press_keys) {
        fprintf(out, "  %-8s button %-4d ", press.name, press.button);
        fprintf(out, press.action, press.limit);
        fputc('\n', out);
    }
}

// The whole text must be a decimal number within [low, high].
bool parse_number(const char *text, long low, long high, int *out) {
    char *end = nullptr;
    errno = 0;
    const long value = strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || value < low || value > high) return false;
    *out = static_cast<int>(value);
    return true;
}

// Matches "--name=" and returns the text after it, or null.
const char *option_value(const char *arg, const char *name) {
    const size_t length = strlen(name);
    if (strncmp(arg, name, length) != 0 || arg[length] != '=') return nullptr;
    return arg + length + 1;
}

}  // namespace

extern "C" {

int app_parse_desktop_options(DesktopOptions *options, int argc, char **argv) {
    *options = DesktopOptions{0, -1, nullptr, 0, 0, APP_START_PERSPECTIVE};
    for (int k = 1; k < argc; k++) {
        const char *arg = argv[k];
        const char *value = nullptr;
        if ((value = option_value(arg, "--frames")) != nullptr) {
            if (!parse_number(value, 1, INT32_MAX, &options->frame_limit)) {
                fprintf(stderr, "kelvaron: --frames=%s: give a whole number from 1 to %d.\n", value,
                        INT32_MAX);
                return -1;
            }
        } else if ((value = option_value(arg, "--dt")) != nullptr) {
            if (!parse_number(value, 0, APP_MAX_FIXED_DT_MS, &options->fixed_dt_ms)) {
                fprintf(stderr, "kelvaron: --dt=%s: give whole milliseconds from 0 to %d.\n", value,
                        APP_MAX_FIXED_DT_MS);
                return -1;
            }
        } else if ((value = option_value(arg, "--screenshot")) != nullptr) {
            if (*value == '\0') {
                fputs("kelvaron: --screenshot= needs a file name.\n", stderr);
                return -1;
            }
            options->screenshot = value;
        } else if ((value = option_value(arg, "--view")) != nullptr) {
            if (!parse_view(value, &options->view)) {
                fprintf(stderr, "kelvaron: --view=%s: give %s.\n", value, view_choices().c_str());
                return -1;
            }
        } else if (strcmp(arg, "--help") == 0) {
            options->help = 1;
        } else if (strcmp(arg, "--version") == 0) {
            options->version = 1;
        }
    }
    return 0;
}

int app_check_options(const AppState *state) {
    for (const NumberOption &option : number_options) {
        const int value = state->*option.value;
        const char *beyond_int = state->*option.beyond_int;
        if (beyond_int != nullptr || value < option.low || value > option.high) {
            fprintf(stderr, "kelvaron: %s %s is out of range: %s accepts %s.\n", option.name,
                    app_number_text(value, beyond_int).c_str(), option.option,
                    range_text(option).c_str());
            return -1;
        }
    }
    return 0;
}

void app_print_help(FILE *out) {
    fprintf(out, "Kelvaron %s\n", KELVARON_VERSION);
    fputs(
        "Usage: kelvaron [options]\n"
        "\n"
        "A self-running fractal landscape. A number follows its option's letters directly.\n"
        "  -d                   double-buffered display\n"
        "  -f                   full-screen display\n"
        "  -hw                  hardware display surface (the default)\n",
        out);
    print_number_options(out);
    fprintf(out,
            "  --frames=N           end after N frames\n"
            "  --dt=MS              advance the frame clock by MS milliseconds per frame, so that\n"
            "                       runs repeat frame for frame (0 to %d)\n"
            "  --screenshot=FILE    save the display as a PNG after the last frame\n"
            "  --view=NAME          start in the view NAME: perspective (the default), flat\n"
            "                       (the intro ended), profiles, heights or intensities\n"
            "  --help               show this text\n"
            "  --version            show the version\n"
            "\n"
            "Held keys:\n"
            "  + / -                terrain roughness up / down\n"
            "  Page Up / Page Down  terrain amplitude up / down\n"
            "  Home / End           terrain base height up / down\n"
            "  Up / Down            view tilt up / down (at %g degrees the flat view)\n"
            "  Right / Left         sun elevation up / down\n"
            "\n"
            "Pressed keys, each standing for a joystick button:\n",
            APP_MAX_FIXED_DT_MS, static_cast<double>(APP_MAX_TILT));
    print_press_keys(out);
    fprintf(out,
            "\n"
            "Joystick 0: any button ends the intro; buttons %d animation, %d quit, %d next view,\n"
            "%d scene, %d shadows, %d slope shading, %d / %d view scale up / down.\n",
            APP_BUTTON_ANIMATE, APP_BUTTON_QUIT, APP_BUTTON_VIEW, APP_BUTTON_SCENE,
            APP_BUTTON_SHADOWS, APP_BUTTON_SLOPES, APP_BUTTON_SCALE_UP, APP_BUTTON_SCALE_DOWN);
}

void app_print_version(FILE *out) {
    fputs("kelvaron " KELVARON_VERSION "\n", out);
}

void app_start_view(AppState *state, AppStartView view) {
    switch (view) {
        case APP_START_FLAT:
            app_end_intro(state);
            break;
        case APP_START_PROFILES:
            state->view_mode = APP_VIEW_PROFILES;
            break;
        case APP_START_HEIGHTS:
            state->view_mode = APP_VIEW_HEIGHT_COLOURS;
            break;
        case APP_START_INTENSITIES:
            state->view_mode = APP_VIEW_INTENSITY_COLOURS;
            break;
        default:
            break;
    }
}

int app_keyboard_presses(AppKeyboard *keyboard, int *buttons) {
    int count = 0;
    for (const PressKey &press : press_keys) {
        if (keyboard->down[press.key] != 0 && keyboard->before[press.key] == 0) {
            buttons[count++] = press.button;
        }
    }
    memcpy(keyboard->before, keyboard->down, sizeof keyboard->before);
    return count;
}

uint32_t app_keyboard_held(const AppKeyboard *keyboard) {
    uint32_t held = 0;
    for (const HeldKey &key : held_keys) {
        if (keyboard->down[key.key] != 0) held |= key.control;
    }
    return held;
}

}  // extern "C"
