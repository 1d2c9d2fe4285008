// The demo's entry point in a web page (built by Emscripten): the same start-up, frames and
// shut-down as app/main.cpp, with the browser's animation frames in place of the loop. The page
// (index.html) turns its query into the command line, so the options keep their rules and
// messages.
#include <emscripten.h>

#include <cstdio>

#include "demo.h"

namespace {

AppRun run;

// The page's side (index.html): the frame count after each frame, and the status the demo
// ended with (APP_STARTED never).
EM_JS(void, page_frame_drawn, (int frame_count), { Module.frameDrawn(frame_count); });
EM_JS(void, page_demo_ended, (int status), { Module.demoEnded(status); });

// Emscripten's display is 32-bit RGBA whose format gives the channel masks but leaves every
// shift at 0, while the views place the colour bytes by the shifts: they are taken from the
// masks. Unlocking the display puts its bytes on the page's canvas.
void complete_display_format(SDL_Surface *display) {
    SDL_PixelFormat *format = display->format;
    const auto shift_of = [](Uint32 mask) {
        return static_cast<Uint8>(mask != 0 ? __builtin_ctz(mask) : 0);
    };
    format->Rshift = shift_of(format->Rmask);
    format->Gshift = shift_of(format->Gmask);
    format->Bshift = shift_of(format->Bmask);
}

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
    if (run.state.running) app_press_button(&run.state, button);
}

// The page takes no --screenshot: its canvas is the picture.
int app_save_screenshot(SDL_Surface *, const char *path) {
    fprintf(stderr, "kelvaron: cannot write the screenshot %s: a web page saves no files\n", path);
    return -1;
}

}  // extern "C"

int main(int argc, char **argv) {
    const int status = app_start(&run, argc, argv);
    if (status != APP_STARTED) {
        page_demo_ended(status);
        return status;
    }
    complete_display_format(run.state.screen);
    // Frame rate 0: one frame per animation frame of the browser.
    emscripten_set_main_loop(frame, 0, 0);
    return 0;
}
