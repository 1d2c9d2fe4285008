// The demo's start-up, 100 frames and shut-down under LeakSanitizer, in the sanitizer build:
// every engine object it creates must be released by the time the process exits. Without the
// launcher the demo ends with exit(), which runs the leak check.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

#ifdef KELVARON_DEMO_PATH
constexpr const char *kDemo = KELVARON_DEMO_PATH;
#else
constexpr const char *kDemo = nullptr;
#endif

#ifdef __SANITIZE_ADDRESS__
constexpr bool kLeakChecked = true;
#else
constexpr bool kLeakChecked = false;
#endif

std::string folder_of(const std::string &path) {
    return path.substr(0, path.find_last_of('/'));
}

std::string read_file(const std::string &path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(DemoLeaks, HundredFramesLeaveNothingAllocated) {
    if (!kLeakChecked) GTEST_SKIP() << "only the sanitizer build checks for leaks";
    if (kDemo == nullptr) GTEST_SKIP() << "the demo's path was not compiled in";
    if (access("/usr/gp2x/gp2xmenu", X_OK) == 0) {
        GTEST_SKIP() << "the launcher would replace the process before the leak check";
    }
    char dir[] = "/tmp/kelvaron-leak-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string err = std::string(dir) + "/err.txt";
    // The demo keeps its records on main's stack until it exits, so stacks are not taken as
    // roots: an object the demo forgot to release counts as leaked although a record still
    // points at it. The suppressions cover SDL's and X11's own allocations only, and need the
    // full stacks of the slow unwinder.
    const std::string suppressions = folder_of(__FILE__) + "/leak_suppressions.txt";
    const std::string command = std::string("cd '") + dir +
                                "' && SDL_VIDEODRIVER=dummy "
                                "ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0 "
                                "LSAN_OPTIONS=use_stacks=0:suppressions='" +
                                suppressions + "' '" + kDemo + "' --frames=100 >/dev/null 2>'" +
                                err + "'";
    const int raw = std::system(command.c_str());
    const std::string report = read_file(err);
    std::system((std::string("rm -rf '") + dir + "'").c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 0) << report;
    EXPECT_EQ(report.find("LeakSanitizer"), std::string::npos) << report;
}

}  // namespace
