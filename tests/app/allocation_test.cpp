// Start-up when the engine objects cannot be allocated, whichever allocation fails: one line
// names the object, what was created before it is released (the sanitizer build's leak check
// at exit finds anything left) and the status is 1.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "demo.h"
#include "support/failing_alloc.h"
#include "test_host.h"

namespace {

TEST(DemoAllocation, EachObjectThatCannotBeAllocatedIsNamedAndTheOthersReleased) {
    std::string program = "kelvaron", width = "-w200";
    char *argv[] = {program.data(), width.data(), nullptr};
    const std::string start = "kelvaron: cannot allocate the ";
    const std::string end = " for a 200 x 240 display.\n";
    std::set<std::string> named;
    // Each round lets one more of the engine's allocations succeed, until start-up does.
    for (int allowed = 0;; allowed++) {
        ASSERT_LT(allowed, 100) << "start-up never succeeded";
        AppRun run;
        TestHost host;
        failing_alloc::fail_after(allowed);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int status = app_start(&run, &host, 2, argv);
        failing_alloc::reset();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Requested width 200.\n");
        const std::string error = testing::internal::GetCapturedStderr();
        if (status == APP_STARTED) {
            EXPECT_EQ(error, "");
            app_release(&run);
            break;
        }
        SCOPED_TRACE(error);
        EXPECT_EQ(status, 1);
        ASSERT_EQ(error.rfind(start, 0), 0u);
        ASSERT_TRUE(error.ends_with(end));
        ASSERT_GT(error.size(), start.size() + end.size());
        named.insert(error.substr(start.size(), error.size() - start.size() - end.size()));
        EXPECT_EQ(run.context, nullptr);
        EXPECT_EQ(run.state.terrain, nullptr);
        EXPECT_EQ(run.state.lit, nullptr);
        EXPECT_EQ(run.state.pipeline, nullptr);
    }
    EXPECT_EQ(named, (std::set<std::string>{"render context", "terrain surface", "lit surface",
                                            "pipeline"}));
}

}  // namespace
