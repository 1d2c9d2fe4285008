// A host for the demo's tests: a display in memory of the format SDL 1.2 gives the demo (3 bytes
// a pixel, red in the highest), a clock that stands still, screenshots and help that are only
// noted, and input the test feeds in through the parts every host shares (host_parts.h): events
// taken in the order given, keys by the names the help gives them (a table of the host's own, as
// every host has one for its platform's codes), a controller's buttons, and controls held as
// bits until released.
#ifndef KELVARON_TESTS_TEST_HOST_H
#define KELVARON_TESTS_TEST_HOST_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host_parts.h"
#include "support/display.h"

inline constexpr auto test_keys = app_key_table<std::string_view>({
    {"Escape", APP_KEY_ESCAPE},
    {"A", APP_KEY_A},
    {"V", APP_KEY_V},
    {"S", APP_KEY_S},
    {"H", APP_KEY_H},
    {"L", APP_KEY_L},
    {"]", APP_KEY_RIGHT_BRACKET},
    {"[", APP_KEY_LEFT_BRACKET},
    {"Space", APP_KEY_SPACE},
    {"+", APP_KEY_PLUS},
    {"=", APP_KEY_PLUS},
    {"keypad +", APP_KEY_KEYPAD_PLUS},
    {"-", APP_KEY_MINUS},
    {"keypad -", APP_KEY_KEYPAD_MINUS},
    {"Page Up", APP_KEY_PAGE_UP},
    {"Page Down", APP_KEY_PAGE_DOWN},
    {"Home", APP_KEY_HOME},
    {"End", APP_KEY_END},
    {"Up", APP_KEY_UP},
    {"Down", APP_KEY_DOWN},
    {"Left", APP_KEY_LEFT},
    {"Right", APP_KEY_RIGHT},
});

struct TestHost : AppHost {
    TestHost()
        : AppHost{.start = Seam::start,
                  .open_display = Seam::open_display,
                  .lock_display = Seam::lock_display,
                  .unlock_display = Seam::unlock_display,
                  .present = Seam::present,
                  .ticks = Seam::ticks,
                  .next_event = Seam::next_event,
                  .held_controls = Seam::held_controls,
                  .save_screenshot = Seam::save_screenshot,
                  .hand_over = nullptr,
                  .print_help = Seam::print_help} {}

    std::optional<TestDisplay> display;
    bool open_fails = false;         // the display cannot be opened
    bool lock_fails = false;         // the display cannot be locked
    bool screenshot_fails = false;   // a screenshot cannot be written
    int locks = 0;                   // lock_display calls that succeeded, each to be matched by
    int unlocks = 0;                 // an unlock_display
    int presented = 0;               // frames shown
    std::string screenshot;          // the path of the last screenshot written
    bool screenshot_locked = false;  // the display was locked while it was written
    uint32_t now = 0;                // the ticks
    AppInput input{};
    uint32_t held = 0;  // APP_HOLD_ bits held besides the keys and the controller

    void press(int button) { app_input_event(&input, {APP_EVENT_BUTTON, button}); }
    void close_window() { app_input_event(&input, {APP_EVENT_CLOSE, 0}); }
    // A key by its name in test_keys, as a host's platform reports a key going down or up.
    void key(std::string_view name, bool down) {
        app_input_key_code(&input, test_keys, name, down);
    }
    void pad(AppPadButton button, bool down) { app_input_pad(&input, button, down); }
    void hold(uint32_t controls) { held |= controls; }
    void release_all() { held = 0; }

    // One frame's input as the demo takes it, through the seam: the events, then what is held.
    std::vector<AppEvent> frame_events() {
        AppHost &seam = *this;
        std::vector<AppEvent> events;
        AppEvent event;
        while (seam.next_event(&seam, &event) != 0) events.push_back(event);
        return events;
    }
    uint32_t held_now() {
        AppHost &seam = *this;
        return seam.held_controls(&seam);
    }

   private:
    // The seam's functions, in a record of their own so that their names do not hide AppHost's.
    struct Seam {
        static TestHost &self(AppHost *host) { return *static_cast<TestHost *>(host); }

        static void start(AppHost *) {}
        static int open_display(AppHost *host, const AppDisplayRequest *request,
                                DisplayBuffer *display) {
            TestHost &h = self(host);
            if (h.open_fails) return -1;
            h.display.emplace(request->width, request->height, 3, 16, 8, 0);
            *display = *h.display->get();
            display->pixels = nullptr;  // reached only once locked
            return 0;
        }
        static int lock_display(AppHost *host, DisplayBuffer *display) {
            TestHost &h = self(host);
            if (h.lock_fails) return -1;
            ++h.locks;
            *display = *h.display->get();
            return 0;
        }
        static void unlock_display(AppHost *host) { ++self(host).unlocks; }
        static void present(AppHost *host) { ++self(host).presented; }
        static uint32_t ticks(AppHost *host) { return self(host).now; }
        static int next_event(AppHost *host, AppEvent *event) {
            AppInput &input = self(host).input;
            if (app_input_frame_begins(&input)) app_input_key_presses(&input);
            return app_input_next(&input, event);
        }
        static uint32_t held_controls(AppHost *host) {
            return app_input_held(&self(host).input) | self(host).held;
        }
        static int save_screenshot(AppHost *host, const DisplayBuffer *display, const char *path) {
            TestHost &h = self(host);
            if (h.screenshot_fails) return -1;
            h.screenshot = path;
            h.screenshot_locked = display->pixels != nullptr && h.locks > h.unlocks;
            return 0;
        }
        static void print_help(AppHost *, FILE *out) { fputs("The test host's own lines.\n", out); }
    };
};

#endif
