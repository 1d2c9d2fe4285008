// The demo in a web page (built by Emscripten): the same start-up, frames and shut-down as
// app/main.cpp, with the browser's animation frames in place of the loop, on a host of the page's
// own. The display is 4-byte RGBA memory that each frame puts on the page's canvas; the page
// (index.html) hands in the keys it sees, its on-screen buttons and its press-and-hold buttons,
// and turns its query into the command line, so the options keep their rules and messages.
#include <emscripten.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "demo.h"

namespace {

// The page's side (index.html): the frame count after each frame, the status the demo ended with
// (APP_STARTED never), and the display's bytes to be shown on the canvas.
EM_JS(void, page_frame_drawn, (int frame_count), { Module.frameDrawn(frame_count); });
EM_JS(void, page_demo_ended, (int status), { Module.demoEnded(status); });
EM_JS(void, page_show, (const uint8_t *rgba, int w, int h), { Module.show(rgba, w, h); });

// The keys the page passes on, by their KeyboardEvent.code; the key that carries + unshifted on
// most keyboards (Equal) counts as +.
struct KeyCode {
    const char *code;
    AppKey key;
};
constexpr KeyCode key_codes[] = {
    {"Escape", APP_KEY_ESCAPE},
    {"KeyA", APP_KEY_A},
    {"KeyV", APP_KEY_V},
    {"KeyS", APP_KEY_S},
    {"KeyH", APP_KEY_H},
    {"KeyL", APP_KEY_L},
    {"BracketRight", APP_KEY_RIGHT_BRACKET},
    {"BracketLeft", APP_KEY_LEFT_BRACKET},
    {"Space", APP_KEY_SPACE},
    {"Equal", APP_KEY_PLUS},
    {"NumpadAdd", APP_KEY_KEYPAD_PLUS},
    {"Minus", APP_KEY_MINUS},
    {"NumpadSubtract", APP_KEY_KEYPAD_MINUS},
    {"PageUp", APP_KEY_PAGE_UP},
    {"PageDown", APP_KEY_PAGE_DOWN},
    {"Home", APP_KEY_HOME},
    {"End", APP_KEY_END},
    {"ArrowUp", APP_KEY_UP},
    {"ArrowDown", APP_KEY_DOWN},
    {"ArrowLeft", APP_KEY_LEFT},
    {"ArrowRight", APP_KEY_RIGHT},
};

// The on-screen buttons' presses wait here for the next frame; more than fit in one frame's
// time are dropped.
constexpr int MAX_WAITING = 64;

struct PageHost : AppHost {
    explicit PageHost(const AppHost &functions) : AppHost(functions) {}

    std::vector<uint8_t> pixels;
    DisplayBuffer display{};
    AppKeyboard keyboard{};
    int waiting[MAX_WAITING]{};
    int waiting_count = 0, waiting_taken = 0;
    int presses[APP_KEY_COUNT]{};
    int press_count = 0, presses_taken = 0;
    bool reading = false;  // a frame's events are being taken
};

PageHost &self(AppHost *host) {
    return *static_cast<PageHost *>(host);
}

void start(AppHost *) {}

// Opaque from the start: the views write the colour bytes only.
int open_display(AppHost *host, const AppDisplayRequest *request, DisplayBuffer *display) {
    PageHost &h = self(host);
    const int w = request->width, rows = request->height;
    h.pixels.assign(static_cast<size_t>(w) * rows * 4, 0);
    for (size_t k = 3; k < h.pixels.size(); k += 4) h.pixels[k] = 255;
    h.display = {h.pixels.data(), w, rows, w * 4, 4, 0, 8, 16};
    *display = h.display;
    return 0;
}

int lock_display(AppHost *host, DisplayBuffer *display) {
    *display = self(host).display;
    return 0;
}

void unlock_display(AppHost *) {}

void present(AppHost *host) {
    const PageHost &h = self(host);
    page_show(h.pixels.data(), h.display.w, h.display.h);
}

uint32_t ticks(AppHost *) {
    return static_cast<uint32_t>(static_cast<uint64_t>(emscripten_get_now()));
}

// The on-screen buttons in the order pressed, then the keys pressed since the previous frame.
int next_event(AppHost *host, AppEvent *event) {
    PageHost &h = self(host);
    if (!h.reading) {
        h.reading = true;
        h.press_count = app_keyboard_presses(&h.keyboard, h.presses);
        h.presses_taken = 0;
    }
    if (h.waiting_taken < h.waiting_count) {
        *event = {APP_EVENT_BUTTON, h.waiting[h.waiting_taken++]};
        return 1;
    }
    if (h.presses_taken < h.press_count) {
        *event = {APP_EVENT_BUTTON, h.presses[h.presses_taken++]};
        return 1;
    }
    h.waiting_count = h.waiting_taken = 0;
    h.reading = false;
    return 0;
}

uint32_t held_controls(AppHost *host) {
    return app_keyboard_held(&self(host).keyboard);
}

PageHost page_host(AppHost{start, open_display, lock_display, unlock_display, present, ticks,
                           next_event, held_controls});
AppRun run;

void end_demo() {
    emscripten_cancel_main_loop();
    page_demo_ended(app_shut_down(&run));
}

void frame() {
    app_frame(&run);
    page_frame_drawn(run.frame_count);
    if (!run.state.running) end_demo();
}

}  // namespace

extern "C" {

// The page's on-screen buttons stand for the joystick's buttons.
EMSCRIPTEN_KEEPALIVE void web_press_button(int button) {
    PageHost &h = page_host;
    if (h.waiting_count < MAX_WAITING) h.waiting[h.waiting_count++] = button;
}

// A key down (1) or up (0), by its KeyboardEvent.code; the page's press-and-hold buttons hold the
// keys they stand for. Returns whether the demo reads the key.
EMSCRIPTEN_KEEPALIVE int web_key(const char *code, int down) {
    for (const KeyCode &k : key_codes) {
        if (strcmp(k.code, code) == 0) {
            page_host.keyboard.down[k.key] = down != 0;
            return 1;
        }
    }
    return 0;
}

// The page takes no --screenshot: its canvas is the picture.
int app_save_screenshot(const DisplayBuffer *, const char *path) {
    fprintf(stderr, "kelvaron: cannot write the screenshot %s: a web page saves no files\n", path);
    return -1;
}

}  // extern "C"

int main(int argc, char **argv) {
    const int status = app_start(&run, &page_host, argc, argv);
    if (status != APP_STARTED) {
        page_demo_ended(status);
        return status;
    }
    // Frame rate 0: one frame per animation frame of the browser.
    emscripten_set_main_loop(frame, 0, 0);
    return 0;
}
