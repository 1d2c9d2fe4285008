// The demo's start-up, 100 frames and shut-down under LeakSanitizer, in the sanitizer build:
// every engine object it creates must be released by the time the process exits. Without the
// launcher the demo ends with exit(), which runs the leak check.
#include <string>

#include "demo_process.h"

namespace {

std::string folder_of(const std::string &path) {
    return path.substr(0, path.find_last_of('/'));
}

using DemoLeaks = DemoProcess;

TEST_F(DemoLeaks, HundredFramesLeaveNothingAllocated) {
    if (!kAddressSanitized) GTEST_SKIP() << "only the sanitizer build checks for leaks";
    if (launcher_installed()) {
        GTEST_SKIP() << "the launcher would replace the process before the leak check";
    }
    // The demo keeps its records on main's stack until it exits, so stacks are not taken as
    // roots: an object the demo forgot to release counts as leaked although a record still
    // points at it. The suppressions cover SDL's and X11's own allocations only, and need the
    // full stacks of the slow unwinder.
    const std::string suppressions = folder_of(__FILE__) + "/leak_suppressions.txt";
    const Outcome outcome = run("--frames=100", "dummy",
                                "ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0 "
                                "LSAN_OPTIONS=use_stacks=0:suppressions='" +
                                    suppressions + "'");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err.find("LeakSanitizer"), std::string::npos) << outcome.err;
}

}  // namespace
