// Desktop additions: double-dash options with their echoes, option checks, help and version.
#include "desktop.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host_parts.h"

namespace {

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

// The whole text must be a decimal number within [low, high].
bool parse_number(const char *text, long low, long high, int *out) {
    char *end = nullptr;
    errno = 0;
    const long value = strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || value < low || value > high) return false;
    *out = static_cast<int>(value);
    return true;
}

// Whether arg is the option name, alone (value null) or with "=" and a value (value the text
// after it).
bool matches(const char *arg, const char *name, const char **value) {
    const size_t length = strlen(name);
    if (strncmp(arg, name, length) != 0) return false;
    if (arg[length] == '\0') {
        *value = nullptr;
        return true;
    }
    if (arg[length] != '=') return false;
    *value = arg + length + 1;
    return true;
}

// The double-dash options that take a number, with the range each accepts.
struct LongNumberOption {
    const char *name;
    int DesktopOptions::*value;
    int low, high;
    const char *wanted;  // in the message for a value that cannot be used
    const char *echo;    // what the echo line calls it, and the unit after the number
    const char *unit;
};

const std::array<LongNumberOption, 3> long_number_options{{
    {"--frames", &DesktopOptions::frame_limit, 1, INT32_MAX, "a whole number", "frame count", ""},
    {"--dt", &DesktopOptions::fixed_dt_ms, 0, APP_MAX_FIXED_DT_MS, "whole milliseconds",
     "frame time", " ms"},
    {"--water", &DesktopOptions::water_level, 0, APP_MAX_WATER_LEVEL,
     "a whole number of height units", "water level", ""},
}};

constexpr DesktopOptions DESKTOP_DEFAULTS{0, -1, nullptr, 0, 0, APP_START_PERSPECTIVE, 0};

// The options' one reading of an argument, for the parse and the echo alike: returns 1 when arg
// is an option, read into options (and echoed if asked), 0 when it is none, and -1 after one
// line on standard error when its value cannot be used.
int read_long_option(DesktopOptions *options, const char *arg, bool echo) {
    const char *value = nullptr;
    for (const LongNumberOption &option : long_number_options) {
        if (!matches(arg, option.name, &value)) continue;
        int number = 0;
        if (value == nullptr || !parse_number(value, option.low, option.high, &number)) {
            fprintf(stderr, "kelvaron: %s: give %s from %d to %d.\n", arg, option.wanted,
                    option.low, option.high);
            return -1;
        }
        options->*option.value = number;
        if (echo) printf("Requested %s %d%s.\n", option.echo, number, option.unit);
        return 1;
    }
    if (matches(arg, "--screenshot", &value)) {
        if (value == nullptr || *value == '\0') {
            fprintf(stderr, "kelvaron: %s needs a file name.\n", arg);
            return -1;
        }
        options->screenshot = value;
        if (echo) printf("Requested screenshot %s.\n", value);
        return 1;
    }
    if (matches(arg, "--view", &value)) {
        if (value == nullptr || !parse_view(value, &options->view)) {
            fprintf(stderr, "kelvaron: %s: give %s.\n", arg, view_choices().c_str());
            return -1;
        }
        if (echo) printf("Requested view %s.\n", value);
        return 1;
    }
    // The two that ask for something to be shown instead of a run; they take no value.
    if (strcmp(arg, "--help") == 0) {
        options->help = 1;
        return 1;
    }
    if (strcmp(arg, "--version") == 0) {
        options->version = 1;
        return 1;
    }
    return 0;
}

}  // namespace

extern "C" {

int app_parse_desktop_options(DesktopOptions *options, int argc, char **argv) {
    *options = DESKTOP_DEFAULTS;
    for (int k = 1; k < argc; k++) {
        if (read_long_option(options, argv[k], false) < 0) return -1;
    }
    return 0;
}

void app_echo_desktop_options(int argc, char **argv) {
    DesktopOptions echoed = DESKTOP_DEFAULTS;
    for (int k = 1; k < argc; k++) {
        const char *arg = argv[k];
        if (read_long_option(&echoed, arg, true) == 0 && strncmp(arg, "--", 2) == 0) {
            fprintf(stderr, "kelvaron: ignoring unknown option '%s'\n", arg);
        }
    }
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

void app_print_help(FILE *out, AppHost *host) {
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
            "  --water=N            water up to N height units, 0 to %d (default 0: none)\n"
            "  --screenshot=FILE    save the display as a PNG after the last frame\n"
            "  --view=NAME          start in the view NAME: perspective (the default), flat\n"
            "                       (the intro ended), profiles, heights or intensities\n"
            "  --help               show this text\n"
            "  --version            show the version\n"
            "Each option is echoed as it is read. An argument that begins with -- and is none of\n"
            "these is named on standard error and ignored.\n"
            "\n",
            APP_MAX_FIXED_DT_MS, APP_MAX_WATER_LEVEL);
    app_print_key_help(out);
    if (host->print_help != nullptr) {
        fputc('\n', out);
        host->print_help(host, out);
    }
}

void app_print_version(FILE *out) {
    fputs("kelvaron " KELVARON_VERSION "\n", out);
}

void app_apply_desktop_options(AppState *state, const DesktopOptions *options) {
    switch (options->view) {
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
    state->water_level = static_cast<float>(options->water_level);
}

}  // extern "C"
