// The demo in a web page (built by Emscripten): its entry point and its host. The same start-up,
// frames and shut-down as app/main.cpp, with the browser's animation frames in place of the loop.
// The display is 4-byte RGBA memory that each frame puts on the page's canvas; the page
// (web/index.html) hands in the keys it sees, its on-screen buttons and its press-and-hold
// buttons, and turns its query into the command line, so the options keep their rules and
// messages. A page writes no files, and nothing follows the demo.
#include <emscripten.h>

#include <string_view>

#include "demo.h"
#include "host_parts.h"

namespace {

// The page's side (index.html): the frame count after each frame, the status the demo ended with
// (APP_STARTED never), and the display's bytes to be shown on the canvas.
EM_JS(void, page_frame_drawn, (int frame_count), { Module.frameDrawn(frame_count); });
EM_JS(void, page_demo_ended, (int status), { Module.demoEnded(status); });
EM_JS(void, page_show, (const uint8_t *rgba, int w, int h), { Module.show(rgba, w, h); });

// The keys by their KeyboardEvent.code, which names a key by its place on a US keyboard: + is
// Shift and = there, so = (Equal) is +; a plain + key has no code of its own.
constexpr auto keys = app_key_table<std::string_view>({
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
});

struct PageHost : AppHost {
    explicit PageHost(const AppHost &functions) : AppHost(functions) {}

    AppMemoryDisplay memory;
    // The on-screen buttons' presses wait here for the next frame, with the keys.
    AppInput input{};
};

PageHost &self(AppHost *host) {
    return *static_cast<PageHost *>(host);
}

void start(AppHost *) {}

// Opaque from the start: the views write the colour bytes only.
int open_display(AppHost *host, const AppDisplayRequest *request, DisplayBuffer *display) {
    PageHost &h = self(host);
    if (app_memory_display_open(&h.memory, request->width, request->height, 4) != 0) return -1;
    *display = h.memory.display;
    return 0;
}

int lock_display(AppHost *host, DisplayBuffer *display) {
    *display = self(host).memory.display;
    return 0;
}

void unlock_display(AppHost *) {}

void present(AppHost *host) {
    const DisplayBuffer &display = self(host).memory.display;
    page_show(static_cast<const uint8_t *>(display.pixels), display.w, display.h);
}

uint32_t ticks(AppHost *) {
    return static_cast<uint32_t>(static_cast<uint64_t>(emscripten_get_now()));
}

// The on-screen buttons in the order pressed, then the keys pressed since the previous frame.
int next_event(AppHost *host, AppEvent *event) {
    AppInput &input = self(host).input;
    if (app_input_frame_begins(&input)) app_input_key_presses(&input);
    return app_input_next(&input, event);
}

uint32_t held_controls(AppHost *host) {
    return app_input_held(&self(host).input);
}

PageHost page_host(AppHost{.start = start,
                           .open_display = open_display,
                           .lock_display = lock_display,
                           .unlock_display = unlock_display,
                           .present = present,
                           .ticks = ticks,
                           .next_event = next_event,
                           .held_controls = held_controls,
                           .save_screenshot = nullptr,
                           .hand_over = nullptr,
                           .print_help = nullptr});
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
    app_input_event(&page_host.input, {APP_EVENT_BUTTON, button});
}

// A key down (1) or up (0), by its KeyboardEvent.code; the page's press-and-hold buttons hold the
// keys they stand for. Returns whether the demo reads the key.
EMSCRIPTEN_KEEPALIVE int web_key(const char *code, int down) {
    return app_input_key_code(&page_host.input, keys, std::string_view{code}, down != 0) ? 1 : 0;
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
