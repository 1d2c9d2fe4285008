// Desktop additions: double-dash options, option checks, help, and key presses that stand in
// for the joystick buttons.
#include "desktop.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Any button ends the intro; this one does nothing else.
constexpr int BUTTON_WITHOUT_ACTION = 11;

struct PressKey {
    SDLKey key;
    const char *name;
    int button;
    const char *action;
};

// None of these keys is a held key of the controls.
const std::array<PressKey, 9> press_keys{{
    {SDLK_ESCAPE, "Escape", APP_BUTTON_QUIT, "quit; closing the window quits too"},
    {SDLK_a, "A", APP_BUTTON_ANIMATE, "landscape animation on / off"},
    {SDLK_v, "V", APP_BUTTON_VIEW, "next view: landscape, profiles, height colours, light"},
    {SDLK_s, "S", APP_BUTTON_SCENE, "random scene on / off"},
    {SDLK_h, "H", APP_BUTTON_SHADOWS, "shadows on / off"},
    {SDLK_l, "L", APP_BUTTON_SLOPES, "slope shading on / off"},
    {SDLK_RIGHTBRACKET, "]", APP_BUTTON_SCALE_UP, "double the view scale (up to 256)"},
    {SDLK_LEFTBRACKET, "[", APP_BUTTON_SCALE_DOWN, "halve the view scale (down to 2)"},
    {SDLK_SPACE, "Space", BUTTON_WITHOUT_ACTION, "end the intro"},
}};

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

// accepted names the range for the message.
bool check_range(const char *what, const char *option, int value, int low, int high,
                 const char *accepted) {
    if (value >= low && value <= high) return true;
    fprintf(stderr, "kelvaron: %s %d is out of range: %s accepts %s.\n", what, value, option,
            accepted);
    return false;
}

}  // namespace

extern "C" {

int app_parse_desktop_options(DesktopOptions *options, int argc, char **argv) {
    *options = DesktopOptions{0, -1, nullptr, 0, 0};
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
        } else if (strcmp(arg, "--help") == 0) {
            options->help = 1;
        } else if (strcmp(arg, "--version") == 0) {
            options->version = 1;
        }
    }
    return 0;
}

int app_check_options(const AppState *state) {
    const char *sizes = "1 to 16384";
    const bool fits =
        check_range("display width", "-wN", state->width, 1, APP_MAX_DISPLAY_SIZE, sizes) &&
        check_range("display height", "-hN", state->height, 1, APP_MAX_DISPLAY_SIZE, sizes) &&
        check_range("tile size", "-tN", state->tile_size, 1, INT32_MAX, "1 or more");
    return fits ? 0 : -1;
}

void app_print_help(FILE *out) {
    fprintf(out, "Kelvaron %s\n", KELVARON_VERSION);
    fputs(
        "Usage: kelvaron [options]\n"
        "\n"
        "A self-running fractal landscape. A number follows its option's letters directly.\n"
        "  -d                   double-buffered display\n"
        "  -f                   full-screen display\n"
        "  -hw                  hardware display surface (the default)\n"
        "  -wN                  display width, 1 to 16384 pixels (default 320)\n"
        "  -hN                  display height, 1 to 16384 pixels (default 240)\n"
        "  -tN                  terrain tile size, 1 or more (default 64)\n"
        "  --frames=N           end after N frames\n"
        "  --dt=MS              advance the frame clock by MS milliseconds per frame, so that\n"
        "                       runs repeat frame for frame (0 to 60000)\n"
        "  --screenshot=FILE    save the display as a PNG after the last frame\n"
        "  --help               show this text\n"
        "  --version            show the version\n"
        "\n"
        "Held keys:\n"
        "  + / -                terrain roughness up / down\n"
        "  Page Up / Page Down  terrain amplitude up / down\n"
        "  Home / End           terrain base height up / down\n"
        "  Up / Down            view tilt up / down (at 90 degrees the flat view)\n"
        "  Right / Left         sun elevation up / down\n"
        "\n"
        "Pressed keys, each standing for a joystick button:\n",
        out);
    for (const PressKey &press : press_keys) {
        fprintf(out, "  %-8s button %-4d %s\n", press.name, press.button, press.action);
    }
    fputs(
        "\n"
        "Joystick 0: any button ends the intro; buttons 8 animation, 9 quit, 10 next view,\n"
        "12 scene, 14 shadows, 15 slope shading, 16 / 17 view scale up / down.\n",
        out);
}

void app_print_version(FILE *out) {
    fputs("kelvaron " KELVARON_VERSION "\n", out);
}

void app_read_desktop_input(AppState *state, Uint8 *previous_keys) {
    SDL_PumpEvents();
    SDL_Event event;
    if (SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_QUITMASK) > 0) {
        app_press_button(state, APP_BUTTON_QUIT);
    }
    const Uint8 *keys = SDL_GetKeyState(nullptr);
    for (const PressKey &press : press_keys) {
        if (keys[press.key] != 0 && previous_keys[press.key] == 0) {
            app_press_button(state, press.button);
        }
    }
    memcpy(previous_keys, keys, SDLK_LAST);
}

}  // extern "C"
