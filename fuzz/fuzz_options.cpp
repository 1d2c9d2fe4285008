// The demo's command line: the fuzzer's bytes split at zero bytes into arguments, read by the
// handheld's option parser and by the desktop options, then checked as the demo checks them
// before it opens a display, and echoed. Whatever the arguments, a command line the checks accept
// asks for a display and a tile size the demo can use, a water level within its range and no
// number outside the int range; and the echo names each argument that begins with a double dash
// and is none of the desktop's options once, in order, and nothing else, on standard error.
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app_state.h"
#include "desktop.h"
#include "fuzz_support.h"
#include "host.h"

namespace {

FILE *discard = nullptr;

// The parsers echo every option and explain every refusal; the fuzzer has no use for the
// text. glibc's stdout and stderr are variables that may be reassigned, so the text goes to
// /dev/null while the demo's code runs and the fuzzer's own reports still reach stderr.
class Quiet {
   public:
    explicit Quiet(FILE *err = discard) : out_(stdout), err_(stderr) {
        stdout = discard;
        stderr = err;
    }
    ~Quiet() {
        stdout = out_;
        stderr = err_;
    }
    Quiet(const Quiet &) = delete;
    Quiet &operator=(const Quiet &) = delete;

   private:
    FILE *out_, *err_;
};

// What the echo writes on standard error for args: a warning for each argument that begins with a
// double dash and is not one of the desktop's options (--help, --version, or a value option with
// or without "=" and its value; the parse refuses the latter without one).
std::string expected_warnings(const std::vector<std::string> &args) {
    std::string warnings;
    for (size_t k = 1; k < args.size(); ++k) {
        const std::string &arg = args[k];
        if (arg.rfind("--", 0) != 0 || arg == "--help" || arg == "--version") continue;
        bool known = false;
        for (const char *name : {"--frames", "--dt", "--water", "--screenshot", "--view"}) {
            const size_t length = std::strlen(name);
            known = known || (arg.compare(0, length, name) == 0 &&
                              (arg.size() == length || arg[length] == '='));
        }
        if (!known) warnings += "kelvaron: ignoring unknown option '" + arg + "'\n";
    }
    return warnings;
}

// The text after "--water=" of the last argument that gives one, or null.
const char *last_water(const std::vector<std::string> &args) {
    const char *text = nullptr;
    for (size_t k = 1; k < args.size(); ++k) {
        if (args[k].rfind("--water=", 0) == 0) text = args[k].c_str() + 8;
    }
    return text;
}

std::vector<std::string> split_arguments(const uint8_t *data, size_t size) {
    std::vector<std::string> args{"kelvaron"};
    std::string arg;
    for (size_t k = 0; k < size && args.size() < 64; ++k) {
        if (data[k] == 0) {
            args.push_back(arg);
            arg.clear();
        } else {
            arg.push_back(static_cast<char>(data[k]));
        }
    }
    if (!arg.empty() && args.size() < 64) args.push_back(arg);
    return args;
}

// The text after the letters of the last argument that gives -w, -h or -t a number (an argument
// beginning with "-hw" is the flag instead), or null.
const char *last_number(const std::vector<std::string> &args, char letter) {
    const char *text = nullptr;
    for (size_t k = 1; k < args.size(); ++k) {
        const std::string &arg = args[k];
        if (arg.size() >= 2 && arg[0] == '-' && arg[1] == letter && arg.rfind("-hw", 0) != 0) {
            text = arg.c_str() + 2;
        }
    }
    return text;
}

// The number at the start of text as atoi reads it (white space, a sign, digits), read the
// other way, as a double: exact within the int range, and on the right side of its ends
// beyond it.
double number_value(const char *text) {
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    const size_t sign = *text == '-' || *text == '+' ? 1 : 0;
    const std::string number(text, sign + std::strspn(text + sign, "0123456789"));
    return std::strtod(number.c_str(), nullptr);
}

struct NumberOption {
    char letter;
    int value;
    const char *beyond_int;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    discard = std::fopen("/dev/null", "w");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<std::string> args = split_arguments(data, size);
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(args.size());

    AppState state;
    app_defaults(&state);
    DesktopOptions desktop;
    int parsed, checked;
    {
        Quiet quiet;
        app_parse_options(&state, argc, argv.data());
        parsed = app_parse_desktop_options(&desktop, argc, argv.data());
        checked = app_check_options(&state);
    }
    FUZZ_CHECK(parsed == 0 || parsed == -1);
    FUZZ_CHECK((state.video_flags & ~(APP_DISPLAY_HARDWARE | APP_DISPLAY_DOUBLE_BUFFERED |
                                       APP_DISPLAY_FULL_SCREEN)) == 0);
    // Each number option holds its last number, or, for a number outside the int range, 0 and
    // that number's text, which the check refuses: never a value the number wrapped to.
    const NumberOption numbers[] = {{'w', state.width, state.width_beyond_int},
                                    {'h', state.height, state.height_beyond_int},
                                    {'t', state.tile_size, state.tile_size_beyond_int}};
    for (const NumberOption &number : numbers) {
        const char *text = last_number(args, number.letter);
        if (text == nullptr) continue;
        const double n = number_value(text);
        if (n < INT_MIN || n > INT_MAX) {
            FUZZ_CHECK(number.beyond_int == text && number.value == 0 && checked == -1);
        } else {
            FUZZ_CHECK(number.beyond_int == nullptr && number.value == static_cast<int>(n));
        }
    }
    if (checked == 0) {
        FUZZ_CHECK(state.width >= APP_MIN_DISPLAY_SIZE && state.width <= APP_MAX_DISPLAY_SIZE);
        FUZZ_CHECK(state.height >= APP_MIN_DISPLAY_SIZE && state.height <= APP_MAX_DISPLAY_SIZE);
        FUZZ_CHECK(state.tile_size >= APP_MIN_TILE_SIZE);
    } else {
        FUZZ_CHECK(checked == -1);
    }
    if (parsed == 0) {
        // The echo, with its warnings caught.
        char *warnings = nullptr;
        size_t size = 0;
        FILE *err = open_memstream(&warnings, &size);
        FUZZ_CHECK(err != nullptr);
        {
            Quiet quiet(err);
            app_echo_desktop_options(argc, argv.data());
        }
        std::fclose(err);
        FUZZ_CHECK(std::string(warnings, size) == expected_warnings(args));
        std::free(warnings);

        const char *water = last_water(args);
        FUZZ_CHECK(desktop.water_level == (water == nullptr ? 0 : std::atoi(water)));
        FUZZ_CHECK(desktop.water_level >= 0 && desktop.water_level <= APP_MAX_WATER_LEVEL);
        FUZZ_CHECK(desktop.frame_limit >= 0);
        FUZZ_CHECK(desktop.fixed_dt_ms >= -1 && desktop.fixed_dt_ms <= APP_MAX_FIXED_DT_MS);
        FUZZ_CHECK(desktop.screenshot == nullptr || desktop.screenshot[0] != '\0');
        FUZZ_CHECK(desktop.view >= APP_START_PERSPECTIVE && desktop.view < APP_START_VIEW_COUNT);
    }
    return 0;
}
