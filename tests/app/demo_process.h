// The built demo run as a whole process, in a scratch folder of its own that is removed
// afterwards: its exit status and what it printed.
#ifndef KELVARON_TESTS_DEMO_PROCESS_H
#define KELVARON_TESTS_DEMO_PROCESS_H

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

// The demo the tests run, and the host it was built with (app/hosts): sdl12 or sdl2. The one
// the build names (KELVARON_DEMO_PATH), or another demo of the same build named in the
// environment (KELVARON_DEMO and KELVARON_DEMO_HOST, which tests/CMakeLists.txt sets for each
// further host), so that one test binary runs them all.
inline const char *from_environment(const char *name, const char *built) {
    const char *value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : built;
}

#ifdef KELVARON_DEMO_PATH
inline const char *const kDemo = from_environment("KELVARON_DEMO", KELVARON_DEMO_PATH);
#else
inline const char *const kDemo = from_environment("KELVARON_DEMO", nullptr);
#endif

#ifndef KELVARON_DEMO_HOST
#define KELVARON_DEMO_HOST ""
#endif
inline const std::string_view kDemoHost =
    from_environment("KELVARON_DEMO_HOST", KELVARON_DEMO_HOST);

// What runs a demo built for another processor (an emulator and its options); empty otherwise.
#ifdef KELVARON_DEMO_RUNNER
inline constexpr const char *kDemoRunner = KELVARON_DEMO_RUNNER " ";
#else
inline constexpr const char *kDemoRunner = "";
#endif

#ifdef __SANITIZE_ADDRESS__
inline constexpr bool kAddressSanitized = true;
#else
inline constexpr bool kAddressSanitized = false;
#endif

inline std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether the handheld's launcher is installed: the demo then replaces its own process with it
// when it ends, instead of exiting.
inline bool launcher_installed() {
    return access("/usr/gp2x/gp2xmenu", X_OK) == 0;
}

struct Outcome {
    int status;  // the exit status, or -1 when the process did not exit
    std::string out, err;
};

class DemoProcess : public testing::Test {
   protected:
    void SetUp() override {
        if (kDemo == nullptr) GTEST_SKIP() << "the demo's path was not compiled in";
        char pattern[] = "/tmp/kelvaron-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
    }

    // Runs the demo in the scratch folder with the given video driver, arguments and further
    // environment settings ("NAME=value ...").
    Outcome run(const std::string &args, const std::string &driver = "dummy",
                const std::string &environment = "") const {
        return run_after("SDL_VIDEODRIVER=" + driver + " " + environment, args);
    }

    // Runs the demo as it starts in a text terminal without a display (a text console, an SSH
    // session): no X or Wayland display and no video driver chosen, so SDL picks its driver
    // itself, one that draws with characters where it has one.
    Outcome run_in_text_terminal(const std::string &args) const {
        return run_after("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER TERM=xterm", args);
    }

    // Runs the demo in the scratch folder after the given shell text: environment settings,
    // or commands joined to them with "&&".
    Outcome run_after(const std::string &shell_text, const std::string &args) const {
        const std::string command = "cd '" + dir + "' && " + shell_text + " " + kDemoRunner + "'" +
                                    kDemo + "' " + args + " >out.txt 2>err.txt";
        const int raw = std::system(command.c_str());
        const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return {status, read_file(dir + "/out.txt"), read_file(dir + "/err.txt")};
    }

    std::string dir;
};

#endif
