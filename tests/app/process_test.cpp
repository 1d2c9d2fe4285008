// The built program run as a whole process, on SDL's dummy display or as in a text terminal:
// its output, its exit statuses and its screenshots.
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "demo_process.h"

namespace {

// FNV-1a of a PNG's pixels as 8-bit RGB; 0 when the file cannot be read.
uint64_t pixel_digest(const std::string &path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return 0;
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) return 0;
    uint64_t hash = 14695981039346656037u;
    for (const png_byte byte : rgb) hash = (hash ^ byte) * 1099511628211u;
    return hash;
}

// "Average fps: %f\n" and nothing else.
bool is_average_line(const std::string &out) {
    const std::string prefix = "Average fps: ";
    if (out.rfind(prefix, 0) != 0 || out.back() != '\n') return false;
    const std::string number = out.substr(prefix.size(), out.size() - prefix.size() - 1);
    const size_t point = number.find('.');
    return point != std::string::npos && number.size() - point - 1 == 6 &&
           number.find_first_not_of("0123456789.") == std::string::npos;
}

// The SDL 1.2 host hands the process over to the handheld's launcher when the demo ends; where
// there is none, and on the SDL 2 host, which has none to hand over to, the demo exits.
TEST_F(DemoProcess, FramesPrintTheirEchoAndTheAverageAndEndWithStatusZeroWithoutTheLauncher) {
    if (launcher_installed() && kDemoHost == "sdl12") GTEST_SKIP() << "the launcher is installed";
    const Outcome outcome = run("--frames=3");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    const std::string echo = "Requested frame count 3.\n";
    ASSERT_EQ(outcome.out.rfind(echo, 0), 0u) << outcome.out;
    EXPECT_TRUE(is_average_line(outcome.out.substr(echo.size()))) << outcome.out;
    EXPECT_EQ(outcome.err, "");
}

TEST_F(DemoProcess, ADisplayThatCannotBeOpenedFailsWithStatusOne) {
    const Outcome outcome = run("-w64 --frames=3", "no-such-driver");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "Requested width 64.\nRequested frame count 3.\n");
    EXPECT_EQ(outcome.err, "Failed to open screen!\n");
}

// A mistyped option is named once on standard error; the run and its status are as without it.
// Single-dash arguments that match no option stay unnamed: the handheld's launcher may pass them.
TEST_F(DemoProcess, AnUnknownDoubleDashOptionIsNamedOnceAndTheRunGoesOn) {
    const Outcome outcome = run("--frame=300 -x --frames=2 --dt=16 --screenshot=shot.png");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "kelvaron: ignoring unknown option '--frame=300'\n");
    EXPECT_EQ(outcome.out.rfind("Requested frame count 2.\nRequested frame time 16 ms.\n"
                                "Requested screenshot shot.png.\nAverage fps: ",
                                0),
              0u)
        << outcome.out;
    ASSERT_EQ(run("--frames=2 --dt=16 --screenshot=plain.png").status, 0);
    EXPECT_EQ(read_file(dir + "/shot.png"), read_file(dir + "/plain.png"));
}

// Whether the demo wrote a terminal control sequence: an ESC byte anywhere.
bool has_control_sequence(const Outcome &outcome) {
    return (outcome.out + outcome.err).find('\x1b') != std::string::npos;
}

struct RefusedCase {
    const char *args;
    const char *echo;
    const char *named;  // what the error line must mention
};

// Where SDL has a driver that draws with characters, its video takes the terminal over as it
// starts; where it has none, the demo would report a display that cannot be opened. Either
// way, each refusal must come first, as plain text.
TEST_F(DemoProcess, UnusableValuesAreRefusedPlainlyBeforeVideoStarts) {
    const RefusedCase cases[] = {
        {"-w0", "Requested width 0.\n", "-wN accepts 1 to 16384"},
        {"-h16385", "Requested height 16385.\n", "-hN accepts 1 to 16384"},
        {"-t0", "Requested tile size 0.\n", "-tN accepts 1 or more"},
        {"-w4294967616", "Requested width 4294967616.\n", "-wN accepts 1 to 16384"},
        {"-t4294967297", "Requested tile size 4294967297.\n", "-tN accepts 1 or more"},
        {"-width", "Requested width 0.\n", "-wN"},
        {"--frames=none", "", "--frames"},
        {"--dt=-5", "", "--dt"},
        {"--screenshot=", "", "--screenshot"},
        {"--water=256", "", "--water=256: give a whole number of height units from 0 to 255"},
        {"--frames --frame=3", "", "--frames: give a whole number"},
        // The desktop options are read before SDL starts, so before the handheld's echoes.
        {"-w640 --frames=0", "", "--frames"},
    };
    for (const RefusedCase &c : cases) {
        const Outcome outcome = run_in_text_terminal(c.args);
        EXPECT_EQ(outcome.status, 2) << c.args;
        EXPECT_EQ(outcome.out, c.echo) << c.args;
        EXPECT_NE(outcome.err.find(c.named), std::string::npos) << outcome.err;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
        EXPECT_FALSE(has_control_sequence(outcome)) << c.args;
    }
}

// Each host's help says what that host does: the SDL 1.2 host reads joystick 0, the handheld's
// buttons; the SDL 2 host has a window that F11 makes full screen, and reads a controller.
TEST_F(DemoProcess, HelpListsOptionsKeysAndWhatTheHostAddsPlainly) {
    const Outcome outcome = run_in_text_terminal("--help");
    EXPECT_EQ(outcome.status, 0);
    for (const char *text : {"Kelvaron " KELVARON_VERSION "\n", "--frames=N", "--dt=MS",
                             "--water=N", "--screenshot=FILE", "--view=NAME", "--version", "-wN",
                             "+ or = / -", "Page Up", "Escape", "button 10"}) {
        EXPECT_NE(outcome.out.find(text), std::string::npos) << text;
    }
    const bool sdl2 = kDemoHost == "sdl2";
    for (const auto &[text, present] :
         {std::pair{"Joystick 0: any button", !sdl2}, std::pair{"F11 switches", sdl2},
          std::pair{"-f opens\nit full screen", sdl2},
          std::pair{"  Start                button 8", sdl2}}) {
        EXPECT_EQ(outcome.out.find(text) != std::string::npos, present) << text;
    }
    EXPECT_EQ(outcome.err, "");
    EXPECT_FALSE(has_control_sequence(outcome));
}

TEST_F(DemoProcess, VersionIsOneLineWithTheProjectVersion) {
    // --frames=1 ends a demo that would take --version for a run.
    const Outcome outcome = run_in_text_terminal("--version --frames=1");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "kelvaron " KELVARON_VERSION "\n");
    EXPECT_EQ(outcome.err, "");
}

// A display size whose display the demo can open, but not its two surfaces of 8 bytes a pixel,
// under short_of_memory: 16000 x 16000 (768 MB of display, 2 GB each surface). The SDL 2 host
// holds its display three times (its own memory, a texture and the window), so it gets
// 12000 x 12000 (1.6 GB in all, 1.15 GB each surface).
int display_side_short_of_memory() {
    return kDemoHost == "sdl2" ? 12000 : 16000;
}

// Shell text that leaves the demo too little memory for its two surfaces but enough for the
// display it opens before them.
std::string short_of_memory() {
    // A 32-bit address space cannot hold the display and both surfaces. An address-space limit
    // would stop qemu-user instead, which reserves the guest's whole 4 GB as it starts.
    if (sizeof(void *) == 4) return "SDL_VIDEODRIVER=dummy";
    // AddressSanitizer reserves terabytes for its shadow memory and cannot start under such a
    // limit; its allocator refuses the large blocks instead. It warns of each refusal, so its
    // reports go to a file; the options the tests run with stay.
    if (kAddressSanitized) {
        return "SDL_VIDEODRIVER=dummy ASAN_OPTIONS=\"$ASAN_OPTIONS:allocator_may_return_null=1:"
               "max_allocation_size_mb=1024:log_path=asan\"";
    }
    return "ulimit -v 2000000 && SDL_VIDEODRIVER=dummy";
}

TEST_F(DemoProcess, SurfacesThatCannotBeAllocatedEndTheStartWithOneLineAndStatusOne) {
    const std::string side = std::to_string(display_side_short_of_memory());
    // --frames=1 ends the run should the surfaces fit after all.
    const Outcome outcome =
        run_after(short_of_memory(), "-w" + side + " -h" + side + " --frames=1");
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_EQ(outcome.out, "Requested width " + side + ".\nRequested height " + side +
                               ".\nRequested frame count 1.\n");
    const std::string ending = " surface for a " + side + " x " + side + " display.\n";
    EXPECT_EQ(outcome.err.rfind("kelvaron: cannot allocate the ", 0), 0u) << outcome.err;
    EXPECT_TRUE(outcome.err.ends_with(ending)) << outcome.err;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
}

TEST_F(DemoProcess, RunsWithTheSameFramesAndDtGiveTheSameScreenshot) {
    const std::string args = "-w160 -h120 --frames=20 --dt=50 --screenshot=";
    ASSERT_EQ(run(args + "a.png").status, 0);
    ASSERT_EQ(run(args + "b.png").status, 0);
    ASSERT_EQ(run("-w160 -h120 --frames=21 --dt=50 --screenshot=c.png").status, 0);
    const std::string a = read_file(dir + "/a.png");
    EXPECT_EQ(a.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(a, read_file(dir + "/b.png"));
    EXPECT_NE(a, read_file(dir + "/c.png")) << "one more frame moves the intro on";
}

// The display flags change how the host shows the display (full screen, on the SDL 2 host a
// window of the screen's size), never the picture.
TEST_F(DemoProcess, AFullScreenDisplayShowsTheSamePicture) {
    const std::string args = "-w160 -h120 --frames=5 --dt=16 --screenshot=";
    ASSERT_EQ(run(args + "window.png").status, 0);
    const Outcome full = run("-f -d " + args + "full.png");
    ASSERT_EQ(full.status, 0) << full.err;
    EXPECT_EQ(
        full.out.rfind("Requesting fullscreen display.\nRequesting double buffered display.\n", 0),
        0u)
        << full.out;
    EXPECT_EQ(read_file(dir + "/full.png"), read_file(dir + "/window.png"));
}

// The committed digest holds every build to one picture: x86-64 with and without its fast paths,
// the SDL 1.2 and the SDL 2 host alike, and the ARM builds under qemu, soft- and hard-float, 32-
// and 64-bit.
TEST_F(DemoProcess, EveryBuildDrawsTheSamePictureAfterThreeHundredFrames) {
    ASSERT_EQ(run("--frames=300 --dt=16 --screenshot=shot.png").status, 0);
    EXPECT_EQ(pixel_digest(dir + "/shot.png"), 0xf66e3433f8f494b8u);
}

TEST_F(DemoProcess, AScreenshotThatCannotBeWrittenIsAnError) {
    const Outcome outcome = run("--frames=1 --screenshot=no/such/folder/shot.png");
    EXPECT_NE(outcome.status, 0);
    EXPECT_NE(outcome.err.find("no/such/folder/shot.png"), std::string::npos) << outcome.err;
}

}  // namespace
