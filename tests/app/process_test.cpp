// The built program run as a whole process on SDL's dummy display: its output, its exit
// statuses and its screenshots.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

#ifdef KELVARON_DEMO_PATH
constexpr const char *DEMO = KELVARON_DEMO_PATH;
#else
constexpr const char *DEMO = nullptr;
#endif

struct Outcome {
    int status;
    std::string out, err;
};

std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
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

class DemoProcess : public testing::Test {
   protected:
    void SetUp() override {
        if (DEMO == nullptr) GTEST_SKIP() << "the demo's path was not compiled in";
        char pattern[] = "/tmp/kelvaron-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
    }

    // Runs the demo in the scratch folder with the given video driver and arguments.
    Outcome run(const std::string &args, const std::string &driver = "dummy") const {
        const std::string command = "cd '" + dir + "' && SDL_VIDEODRIVER=" + driver + " '" + DEMO +
                                    "' " + args + " >out.txt 2>err.txt";
        const int raw = std::system(command.c_str());
        const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return {status, read_file(dir + "/out.txt"), read_file(dir + "/err.txt")};
    }

    std::string dir;
};

TEST_F(DemoProcess, FramesPrintOnlyTheAverageAndEndWithStatusZeroWithoutTheLauncher) {
    if (access("/usr/gp2x/gp2xmenu", X_OK) == 0) GTEST_SKIP() << "the launcher is installed";
    const Outcome outcome = run("--frames=3");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(is_average_line(outcome.out)) << outcome.out;
    EXPECT_EQ(outcome.err, "");
}

TEST_F(DemoProcess, ADisplayThatCannotBeOpenedFailsWithStatusOne) {
    const Outcome outcome = run("-w64 --frames=3", "no-such-driver");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "Requested width 64.\n");
    EXPECT_EQ(outcome.err, "Failed to open screen!\n");
}

struct RefusedCase {
    const char *args;
    const char *echo;
    const char *named;  // what the error line must mention
};

TEST_F(DemoProcess, UnusableValuesAreRefusedBeforeTheDisplayOpens) {
    const RefusedCase cases[] = {
        {"-w0", "Requested width 0.\n", "-wN accepts 1 to 16384"},
        {"-h16385", "Requested height 16385.\n", "-hN accepts 1 to 16384"},
        {"-t0", "Requested tile size 0.\n", "-tN accepts 1 or more"},
        {"-width", "Requested width 0.\n", "-wN"},
        {"--frames=none", "", "--frames"},
        {"--dt=-5", "", "--dt"},
    };
    for (const RefusedCase &c : cases) {
        // An unusable driver shows that the refusal comes before the display is opened.
        const Outcome outcome = run(c.args, "no-such-driver");
        EXPECT_EQ(outcome.status, 2) << c.args;
        EXPECT_EQ(outcome.out, c.echo) << c.args;
        EXPECT_NE(outcome.err.find(c.named), std::string::npos) << outcome.err;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    }
}

TEST_F(DemoProcess, HelpListsOptionsKeysAndButtons) {
    const Outcome outcome = run("--help");
    EXPECT_EQ(outcome.status, 0);
    for (const char *text : {"--frames=N", "--dt=MS", "--screenshot=FILE", "-wN", "Page Up",
                             "Escape", "button 10", "Joystick 0"}) {
        EXPECT_NE(outcome.out.find(text), std::string::npos) << text;
    }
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

TEST_F(DemoProcess, AScreenshotThatCannotBeWrittenIsAnError) {
    const Outcome outcome = run("--frames=1 --screenshot=no/such/folder/shot.png");
    EXPECT_NE(outcome.status, 0);
    EXPECT_NE(outcome.err.find("no/such/folder/shot.png"), std::string::npos) << outcome.err;
}

}  // namespace
