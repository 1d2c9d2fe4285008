// Defaults, the handheld's command line with its echoes, the desktop options with theirs and the
// warning for unknown ones, the checks of option values and the limits and buttons the help
// quotes.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "desktop.h"
#include "test_host.h"

namespace {

// Keeps the argument strings alive beside the argv that points into them, with "kelvaron" as
// argv[0] and a null pointer at the end.
struct Args {
    std::vector<std::string> text;
    std::vector<char *> argv;
    explicit Args(std::vector<std::string> given) : text(std::move(given)) {
        text.insert(text.begin(), "kelvaron");
        for (std::string &arg : text) argv.push_back(arg.data());
        argv.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(text.size()); }
};

TEST(AppDefaults, FillEverySettingAndLeaveThePointersAlone) {
    AppState state;
    // Every byte starts as 0x5a so any setting the defaults skip keeps that pattern and fails its
    // check; terrain points at the state itself as a recognisable non-null address.
    memset(&state, 0x5a, sizeof state);
    Surface *const terrain = reinterpret_cast<Surface *>(&state);
    state.terrain = terrain;
    // The screen buffer is copied first and compared byte for byte after: the defaults leave it
    // and the terrain pointer untouched.
    const DisplayBuffer screen = state.screen;
    app_defaults(&state);
    EXPECT_EQ(state.terrain, terrain);
    EXPECT_EQ(memcmp(&state.screen, &screen, sizeof screen), 0);
    EXPECT_EQ(state.phase, 0.0);
    EXPECT_EQ(state.intro, 0);
    EXPECT_EQ(state.video_flags, 0x00000001u);
    EXPECT_EQ(state.width, 320);
    EXPECT_EQ(state.height, 240);
    EXPECT_EQ(state.tile_size, 64);
    EXPECT_EQ(state.running, 1);
    EXPECT_EQ(state.scene_on, 1);
    EXPECT_EQ(state.animate, 0);
    EXPECT_EQ(state.shadows_on, 1);
    EXPECT_EQ(state.slopes_on, 1);
    EXPECT_EQ(state.terrain_dirty, 1);
    EXPECT_EQ(state.relight, 1);
    EXPECT_EQ(state.view_mode, 0);
    EXPECT_EQ(state.view_scale, 32);
    EXPECT_EQ(state.tilt, 0.0f);
    EXPECT_EQ(state.sun_elevation, 0.0f);
    EXPECT_EQ(state.shade_floor, 0.3f);
    EXPECT_EQ(state.water_level, 0.0f);
    EXPECT_EQ(state.haze, 140.0f);
    EXPECT_EQ(state.terrain_base, 60.0f);
    EXPECT_EQ(state.terrain_amplitude, 220.0f);
    EXPECT_EQ(state.terrain_roughness, 0.42f);
    // The three beyond-int pointers start out null, as no number outside the int range has been
    // read.
    EXPECT_EQ(state.width_beyond_int, nullptr);
    EXPECT_EQ(state.height_beyond_int, nullptr);
    EXPECT_EQ(state.tile_size_beyond_int, nullptr);
}

// args is the command line after argv[0], video_flags to tile_size the state after the parse, echo
// the expected standard output.
struct ParseCase {
    std::vector<std::string> args;
    uint32_t video_flags;
    int width, height, tile_size;
    const char *echo;
};

// Flags combine onto 0x1: -f with -d, or -double with -fast, give 0xC0000001 with echoes in
// argument order, while -hw only echoes; a size is read from the option's own text as atoi reads
// it, so "-w" followed by "640" gives 0, as do "-width" and "-t0x10", while "-w \t\n12px" gives
// 12; a repeated option keeps its last value; arguments that start with no known single-dash
// option, double-dash ones included, change and echo nothing.
const ParseCase parse_cases[] = {
    ParseCase{{}, 0x1, 320, 240, 64, ""},
    ParseCase{{"-f", "-d"},
              0xC0000001,
              320,
              240,
              64,
              "Requesting fullscreen display.\nRequesting double buffered display.\n"},
    ParseCase{{"-hw"}, 0x1, 320, 240, 64, "Requesting hardware display surface.\n"},
    ParseCase{{"-double", "-fast"},
              0xC0000001,
              320,
              240,
              64,
              "Requesting double buffered display.\nRequesting fullscreen display.\n"},
    ParseCase{{"-h200"}, 0x1, 320, 200, 64, "Requested height 200.\n"},
    ParseCase{{"-w", "640"}, 0x1, 0, 240, 64, "Requested width 0.\n"},
    ParseCase{{"-width"}, 0x1, 0, 240, 64, "Requested width 0.\n"},
    ParseCase{{"-w640", "-h480", "-t16"},
              0x1,
              640,
              480,
              16,
              "Requested width 640.\nRequested height 480.\nRequested tile size 16.\n"},
    ParseCase{{"-w100", "-w-7"}, 0x1, -7, 240, 64, "Requested width 100.\nRequested width -7.\n"},
    ParseCase{{"-t0x10"}, 0x1, 320, 240, 0, "Requested tile size 0.\n"},
    ParseCase{{"-w2147483647", "-h-2147483648", "-t+0000000000000000000064"},
              0x1,
              INT_MAX,
              INT_MIN,
              64,
              "Requested width 2147483647.\nRequested height -2147483648.\n"
              "Requested tile size 64.\n"},
    ParseCase{{"-w \t\n12px"}, 0x1, 12, 240, 64, "Requested width 12.\n"},
    ParseCase{{"-x", "640", "w640", ""}, 0x1, 320, 240, 64, ""},
    ParseCase{{"--frames=5", "--dt=16", "--help", "--screenshot=-w1.png"}, 0x1, 320, 240, 64, ""}};

// The defaults, then the command line args; returns the echo lines. The state may point into args.
std::string parse_with_echo(Args &args, AppState *state) {
    // The defaults come first so every case starts from the same state; only the parse's standard
    // output is captured and returned.
    app_defaults(state);
    testing::internal::CaptureStdout();
    app_parse_options(state, args.argc(), args.argv.data());
    return testing::internal::GetCapturedStdout();
}

TEST(ParseOptions, SetTheStateAndEchoEachOption) {
    for (const ParseCase &c : parse_cases) {
        Args args(c.args);
        // The trace names the failing case's arguments.
        SCOPED_TRACE(testing::PrintToString(c.args));
        AppState state;
        EXPECT_EQ(parse_with_echo(args, &state), c.echo);
        EXPECT_EQ(state.video_flags, c.video_flags);
        EXPECT_EQ(state.width, c.width);
        EXPECT_EQ(state.height, c.height);
        EXPECT_EQ(state.tile_size, c.tile_size);
        // Every number in these cases fits an int, so no beyond-int pointer is set.
        EXPECT_EQ(state.width_beyond_int, nullptr);
        EXPECT_EQ(state.height_beyond_int, nullptr);
        EXPECT_EQ(state.tile_size_beyond_int, nullptr);
    }
}

// args is the command line after argv[0]; echo is the parse's standard output.
struct BeyondIntCase {
    std::vector<std::string> args;
    const char *echo;
    const char *error;  // the check's line; null when the values are accepted
};

// No int holds these numbers: each is echoed as it was given and refused, unless a later number
// for the same option replaces it.
TEST(ParseOptions, NumbersOutsideTheIntRangeAreEchoedAsGivenAndRefused) {
    // 4294967616 is 2^32 + 320 and 4294967297 is 2^32 + 1, so keeping only the low 32 bits would
    // give a width or tile size in range; 2147483648 and -2147483649 lie one past INT_MAX and
    // INT_MIN. Each is echoed digit for digit and refused by the check, while INT_MAX passes as a
    // tile size and a later -w640 replaces a refused width.
    const BeyondIntCase cases[] = {
        {{"-w4294967616"},
         "Requested width 4294967616.\n",
         "kelvaron: display width 4294967616 is out of range: -wN accepts 1 to 16384.\n"},
        {{"-h-2147483649"},
         "Requested height -2147483649.\n",
         "kelvaron: display height -2147483649 is out of range: -hN accepts 1 to 16384.\n"},
        {{"-t4294967297"},
         "Requested tile size 4294967297.\n",
         "kelvaron: tile size 4294967297 is out of range: -tN accepts 1 or more.\n"},
        {{"-t2147483648"},
         "Requested tile size 2147483648.\n",
         "kelvaron: tile size 2147483648 is out of range: -tN accepts 1 or more.\n"},
        // Past the long long range too; blanks, sign and leading zeros as atoi reads them.
        {{"-h \t+00099999999999999999999999 rows"},
         "Requested height 99999999999999999999999.\n",
         "kelvaron: display height 99999999999999999999999 is out of range: -hN accepts 1 to "
         "16384.\n"},
        {{"-w640", "-t-18446744073709551617"},
         "Requested width 640.\nRequested tile size -18446744073709551617.\n",
         "kelvaron: tile size -18446744073709551617 is out of range: -tN accepts 1 or more.\n"},
        {{"-t2147483647"}, "Requested tile size 2147483647.\n", nullptr},
        {{"-w4294967616", "-w640"}, "Requested width 4294967616.\nRequested width 640.\n", nullptr},
    };
    // The parse's echo is checked first, then the check's single standard-error line with a result
    // of -1, or no output with 0.
    for (const BeyondIntCase &c : cases) {
        Args args(c.args);
        SCOPED_TRACE(testing::PrintToString(c.args));
        AppState state;
        EXPECT_EQ(parse_with_echo(args, &state), c.echo);
        testing::internal::CaptureStderr();
        const int result = app_check_options(&state);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.error ? c.error : "");
        EXPECT_EQ(result, c.error ? -1 : 0);
    }
}

// result is the parse's return; the remaining fields are the options after a parse that returned 0
// and go unchecked after a refusal.
struct DesktopCase {
    std::vector<std::string> args;
    int result;
    int frame_limit, fixed_dt_ms;
    const char *screenshot;
    int help, version;
    AppStartView view;
    int water_level;
};

constexpr AppStartView kPerspective = APP_START_PERSPECTIVE;

// The defaults are no frame limit (0), no fixed dt (-1), no screenshot and the perspective view; a
// repeated option keeps its last value, --dt accepts 0 to 60000 and --water whole decimals 0 to
// 255, leading zeros allowed ("0255" is 255). View names match exactly, so "Flat" and "flat2" are
// refused, as are a missing or empty value, a zero, trailing text and an oversized count.
const DesktopCase desktop_cases[] = {
    DesktopCase{{}, 0, 0, -1, nullptr, 0, 0, kPerspective, 0},
    // None of these is an option; the echo names those that begin with a double dash.
    DesktopCase{{"-f", "-w640", "-frames=3", "--frame=3", "--helpme", "-version", "--version=1",
                 "--views=flat", "-view=flat", "--", "--help=me"},
                0,
                0,
                -1,
                nullptr,
                0,
                0,
                kPerspective,
                0},
    DesktopCase{{"--frames=3", "--frames=600", "--dt=0", "--screenshot=a.png", "--help"},
                0,
                600,
                0,
                "a.png",
                1,
                0,
                kPerspective,
                0},
    DesktopCase{{"--version", "--dt=60000"}, 0, 0, 60000, nullptr, 0, 1, kPerspective, 0},
    DesktopCase{
        {"--view=flat", "--view=intensities"}, 0, 0, -1, nullptr, 0, 0, APP_START_INTENSITIES, 0},
    DesktopCase{{"--view=profiles"}, 0, 0, -1, nullptr, 0, 0, APP_START_PROFILES, 0},
    DesktopCase{{"--water=40", "--water=0255"}, 0, 0, -1, nullptr, 0, 0, kPerspective, 255},
    DesktopCase{{"--water=0"}, 0, 0, -1, nullptr, 0, 0, kPerspective, 0},
    DesktopCase{{"--frames=0"}, -1, 0, 0, nullptr, 0, 0, kPerspective, 0},
    DesktopCase{{"--frames=5x"}, -1, 0, 0, nullptr, 0, 0, kPerspective, 0},
    DesktopCase{{"--frames="}, -1, 0, 0, nullptr, 0, 0, kPerspective, 0},
    DesktopCase{{"--frames"}, -1, 0, 0, nullptr, 0, 0, kPerspective, 0},
    DesktopCase{{"--frames=99999999999"}, -1, 0, 0, nullptr, 0, 0, kPerspective, 0},
    DesktopCase{{"--dt=-1"}, -1, 0, 0, nullptr, 0, 0, kPerspective, 0},
    DesktopCase{{"--dt=60001"}, -1, 0, 0, nullptr, 0, 0, kPerspective, 0},
    DesktopCase{{"--dt"}, -1, 0, 0, nullptr, 0, 0, kPerspective, 0},
    DesktopCase{{"--water=256"}, -1, 0, 0, nullptr, 0, 0, kPerspective, 0},
    DesktopCase{{"--water=-1"}, -1, 0, 0, nullptr, 0, 0, kPerspective, 0},
    DesktopCase{{"--water=1.5"}, -1, 0, 0, nullptr, 0, 0, kPerspective, 0},
    DesktopCase{{"--water"}, -1, 0, 0, nullptr, 0, 0, kPerspective, 0},
    DesktopCase{{"--screenshot="}, -1, 0, 0, nullptr, 0, 0, kPerspective, 0},
    DesktopCase{{"--screenshot"}, -1, 0, 0, nullptr, 0, 0, kPerspective, 0},
    DesktopCase{{"--view=Flat"}, -1, 0, 0, nullptr, 0, 0, kPerspective, 0},
    DesktopCase{{"--view="}, -1, 0, 0, nullptr, 0, 0, kPerspective, 0},
    DesktopCase{{"--view"}, -1, 0, 0, nullptr, 0, 0, kPerspective, 0},
    DesktopCase{{"--view=flat2"}, -1, 0, 0, nullptr, 0, 0, kPerspective, 0}};

// The parse prints nothing but a refusal; echoes and warnings come from the echo.
TEST(DesktopOptions, ReadOnlyTheDoubleDashOptions) {
    // Each refusal prints one line starting with "kelvaron: " and the refused argument, which is
    // the last argument in every refused case; nothing goes to standard output either way.
    for (const DesktopCase &c : desktop_cases) {
        Args args(c.args);
        SCOPED_TRACE(testing::PrintToString(c.args));
        DesktopOptions options;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(app_parse_desktop_options(&options, args.argc(), args.argv.data()), c.result);
        const std::string error = testing::internal::GetCapturedStderr();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        if (c.result != 0) {
            // rfind at position 0 matches only at the start, so this checks a prefix.
            EXPECT_EQ(error.rfind("kelvaron: " + c.args.back(), 0), 0u) << error;
            EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
            continue;
        }
        EXPECT_EQ(error, "");
        EXPECT_EQ(options.frame_limit, c.frame_limit);
        EXPECT_EQ(options.fixed_dt_ms, c.fixed_dt_ms);
        EXPECT_STREQ(options.screenshot, c.screenshot);
        EXPECT_EQ(options.help, c.help);
        EXPECT_EQ(options.version, c.version);
        EXPECT_EQ(options.view, c.view);
        EXPECT_EQ(options.water_level, c.water_level);
    }
}

// The refusals of --water read as those of the other double-dash numbers.
TEST(DesktopOptions, AWaterLevelOutsideItsRangeIsRefusedWithItsRange) {
    // The refusal quotes the whole argument and the accepted range.
    Args args({"--water=256"});
    DesktopOptions options;
    testing::internal::CaptureStderr();
    EXPECT_EQ(app_parse_desktop_options(&options, args.argc(), args.argv.data()), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kelvaron: --water=256: give a whole number of height units from 0 to 255.\n");
}

// Each double-dash option that sets something is echoed as it comes, the last of each winning in
// the state but every one echoed; each argument beginning with a double dash that is none of them
// is named once on standard error.
TEST(DesktopOptions, EchoEachOptionAndNameEachUnknownOneOnce) {
    // -w640 and -x are not double-dash and are passed over; "--frame=300" appears twice and is
    // named twice, once per argument; "--" is named as unknown and does not end the options, so
    // --frames=5 after it is still echoed.
    Args args({"-w640", "--frames=300", "--frame=300", "--dt=16", "--view=flat", "--water=040",
               "--screenshot=a b.png", "--help", "--version", "--", "-x", "--frames=5", "--Water=3",
               "--frame=300"});
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    app_echo_desktop_options(args.argc(), args.argv.data());
    const std::string error = testing::internal::GetCapturedStderr();
    // --help and --version set flags but echo nothing; "--water=040" echoes as 40 and the
    // screenshot name keeps its blank.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Requested frame count 300.\nRequested frame time 16 ms.\nRequested view flat.\n"
              "Requested water level 40.\nRequested screenshot a b.png.\n"
              "Requested frame count 5.\n");
    EXPECT_EQ(error,
              "kelvaron: ignoring unknown option '--frame=300'\n"
              "kelvaron: ignoring unknown option '--'\n"
              "kelvaron: ignoring unknown option '--Water=3'\n"
              "kelvaron: ignoring unknown option '--frame=300'\n");
}

struct CheckCase {
    int width, height, tile_size;
    // width, height and tile_size are set on the defaults before the check.
    const char *option;  // named in the error line; null when the values are accepted
};

TEST(CheckOptions, RejectSizesOutsideTheirRangesWithOneLine) {
    // Both ends of each range pass: 1 and 16384 for width and height, and a tile size as large as
    // 1 << 30; each refused case puts one value just past its end.
    const CheckCase cases[] = {
        {1, 1, 1, nullptr},
        {16384, 16384, 1 << 30, nullptr},
        {0, 240, 64, "-wN accepts 1 to 16384"},
        {16385, 240, 64, "-wN accepts 1 to 16384"},
        {320, -1, 64, "-hN accepts 1 to 16384"},
        {320, 16385, 64, "-hN accepts 1 to 16384"},
        {320, 240, 0, "-tN accepts 1 or more"},
    };
    for (const CheckCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", " << c.tile_size);
        AppState state;
        app_defaults(&state);
        state.width = c.width;
        state.height = c.height;
        state.tile_size = c.tile_size;
        testing::internal::CaptureStderr();
        const int result = app_check_options(&state);
        const std::string error = testing::internal::GetCapturedStderr();
        if (c.option == nullptr) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(error, "");
            continue;
        }
        EXPECT_EQ(result, -1);
        // The line must name the option with its accepted range and be the only line printed.
        EXPECT_NE(error.find(c.option), std::string::npos) << error;
        EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
    }
}

// The help's lines that quote a limit or a button number, as they must read: the numbers are the
// ones the option check and the controls act on. The host's own lines come last.
TEST(Help, QuotesTheLimitsAndButtonsTheDemoKeepsAndEndsWithTheHosts) {
    // open_memstream gathers the help in a growing buffer whose pointer and size are final after
    // fclose; the text is copied out and the buffer freed.
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    ASSERT_NE(out, nullptr);
    TestHost host;
    app_print_help(out, &host);
    fclose(out);
    const std::string help(text, size);
    free(text);
    // Each expected text begins with a newline, so it must start a line of the help rather than
    // appear inside one; "100 builds as 64" is the largest power of two not above 100.
    for (const char *line : {
             "\n  -wN                  display width, 1 to 16384 pixels (default 320)\n",
             "\n  -hN                  display height, 1 to 16384 pixels (default 240)\n",
             "\n  -tN                  terrain tile size, 1 or more (default 64)\n"
             "                       rounded down to a power of two: 100 builds as 64\n",
             "\n                       runs repeat frame for frame (0 to 60000)\n",
             "\n  --water=N            water up to N height units, 0 to 255 (default 0: none)\n",
             "\n  + or = / -           terrain roughness up / down (the keypad's + and - too)\n",
             "\n  Up / Down            view tilt up / down (at 90 degrees the flat view)\n",
             "\n  ]        button 16   double the view scale (up to 256)\n",
             "\n  [        button 17   halve the view scale (down to 2)\n",
             "\n  Space    button 11   end the intro\n",
         }) {
        EXPECT_NE(help.find(line), std::string::npos) << line << "in\n" << help;
    }
    // The host's lines come at the very end, after a blank line.
    EXPECT_TRUE(help.ends_with("\n\nThe test host's own lines.\n")) << help;
}

// The lines a host adds for joystick 0 and for a controller.
TEST(Help, TheJoystickAndAControllerAsTheyAct) {
    // Each pair is a printer that takes only a stream and the lines its output must contain; the
    // joystick text is checked whole, its line break included.
    for (const auto &[print, lines] : {
             std::pair{&app_print_joystick_help,
                       std::vector<std::string>{
                           "Joystick 0: any button ends the intro; buttons 8 animation, 9 quit, "
                           "10 next view,\n12 scene, 14 shadows, 15 slope shading, 16 / 17 view "
                           "scale up / down.\n"}},
             std::pair{&app_print_pad_help,
                       std::vector<std::string>{
                           "\n  Start                button 8    landscape animation on / off\n",
                           "\n  B                    button 13   end the intro\n",
                           "\n  pad up               button 0    end the intro; held: view tilt "
                           "up\n",
                           "\n  pad left             button 2    end the intro; held: sun "
                           "elevation down\n"}},
         }) {
        char *text = nullptr;
        size_t size = 0;
        FILE *out = open_memstream(&text, &size);
        ASSERT_NE(out, nullptr);
        print(out);
        fclose(out);
        const std::string help(text, size);
        free(text);
        for (const std::string &line : lines) {
            EXPECT_NE(help.find(line), std::string::npos) << line << "in\n" << help;
        }
    }
}

}  // namespace
