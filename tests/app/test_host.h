// A host for the demo's tests: a display in memory of the format SDL 1.2 gives the demo (3 bytes
// a pixel, red in the highest), a clock that stands still, and input the test feeds in: events
// taken in the order given, and controls held until released.
#ifndef KELVARON_TESTS_TEST_HOST_H
#define KELVARON_TESTS_TEST_HOST_H

#include <deque>
#include <initializer_list>
#include <optional>

#include "host.h"
#include "support/display.h"

struct TestHost : AppHost {
    TestHost()
        : AppHost{start,   open_display, lock_display, unlock_display,
                  present, ticks,        next_event,   held_controls} {}

    std::optional<TestDisplay> display;
    bool open_fails = false;  // the display cannot be opened
    bool lock_fails = false;  // the display cannot be locked
    int locks = 0;            // lock_display calls that succeeded, each to be matched by
    int unlocks = 0;          // an unlock_display
    int presented = 0;        // frames shown
    uint32_t now = 0;         // the ticks
    std::deque<AppEvent> events;
    uint32_t held = 0;  // APP_HOLD_ bits

    void press(int button) { events.push_back({APP_EVENT_BUTTON, button}); }
    void close_window() { events.push_back({APP_EVENT_CLOSE, 0}); }
    void hold(uint32_t controls) { held |= controls; }
    void release_all() { held = 0; }

   private:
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
        TestHost &h = self(host);
        if (h.events.empty()) return 0;
        *event = h.events.front();
        h.events.pop_front();
        return 1;
    }
    static uint32_t held_controls(AppHost *host) { return self(host).held; }
};

#endif
