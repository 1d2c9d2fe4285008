// The demo on SDL 1.2: the handheld's host, and the desktop's unless another is chosen. The
// handheld's buttons arrive as joystick 0's; on a desktop the keys stand for them and hold the
// controls. The display is SDL's 24-bit video surface, locked for each drawing. Once the demo has
// ended, the process is handed over to the handheld's launcher.
#include <SDL.h>
#include <kelvaron/sdl_display.h>

#include <cstdlib>

#include "host_parts.h"

namespace {

// The video starts only when the display opens, after the options have been echoed.
constexpr Uint32 SDL_FLAGS = SDL_INIT_JOYSTICK | SDL_INIT_NOPARACHUTE;

static_assert(APP_DISPLAY_HARDWARE == SDL_HWSURFACE &&
                  APP_DISPLAY_DOUBLE_BUFFERED == SDL_DOUBLEBUF &&
                  APP_DISPLAY_FULL_SCREEN == SDL_FULLSCREEN,
              "the demo's display flags are SDL 1.2's");

// The desktop's keys by SDL's names for them (= counts as +).
constexpr auto keys = app_key_table<SDLKey>({
#include "sdl_keys.inc"
});

struct Sdl12Host : AppHost {
    explicit Sdl12Host(const AppHost &functions) : AppHost(functions) {}

    SDL_Surface *screen = nullptr;
    SDL_Joystick *joystick = nullptr;  // opened so that SDL reports button presses; else unused
    AppInput input{};
};

Sdl12Host &self(AppHost *host) {
    return *static_cast<Sdl12Host *>(host);
}

void start(AppHost *host) {
    SDL_Init(SDL_FLAGS);
    self(host).joystick = SDL_JoystickOpen(0);
    atexit(SDL_Quit);
}

// Which of the desktop's keys are down now, from SDL's key state.
void read_keys(AppInput &input) {
    const Uint8 *state = SDL_GetKeyState(nullptr);
    for (int key = 0; key < APP_KEY_COUNT; ++key) app_input_key(&input, AppKey(key), false);
    for (const AppCode<SDLKey, AppKey> &line : keys.lines) {
        if (state[line.code] != 0) app_input_key(&input, line.name, true);
    }
}

int open_display(AppHost *host, const AppDisplayRequest *request, DisplayBuffer *display) {
    Sdl12Host &h = self(host);
    // A video subsystem that cannot start leaves SDL_SetVideoMode without a display to give.
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    h.screen = SDL_SetVideoMode(request->width, request->height, 24, request->flags);
    if (h.screen == nullptr) return -1;
    SDL_WM_SetCaption(request->title, request->name);
    *display = sdl_display_buffer(h.screen);
    // Keys held as the demo starts are no presses.
    read_keys(h.input);
    app_input_keys_seen(&h.input);
    return 0;
}

int lock_display(AppHost *host, DisplayBuffer *display) {
    DisplayBuffer locked;
    if (sdl_lock_display(self(host).screen, &locked) != 0) return -1;
    *display = locked;
    return 0;
}

void unlock_display(AppHost *host) {
    SDL_UnlockSurface(self(host).screen);
}

void present(AppHost *host) {
    SDL_Flip(self(host).screen);
}

uint32_t ticks(AppHost *) {
    return SDL_GetTicks();
}

// SDL's queue in order, the window's close request and the joystick's button presses (every
// other event is dropped, the button releases included), then the keys pressed since the
// previous frame.
int next_event(AppHost *host, AppEvent *event) {
    AppInput &input = self(host).input;
    if (app_input_frame_begins(&input)) {
        SDL_Event sdl_event;
        while (SDL_PollEvent(&sdl_event)) {
            if (sdl_event.type == SDL_QUIT) app_input_event(&input, {APP_EVENT_CLOSE, 0});
            if (sdl_event.type == SDL_JOYBUTTONDOWN) {
                app_input_event(&input, {APP_EVENT_BUTTON, sdl_event.jbutton.button});
            }
        }
        read_keys(input);
        app_input_key_presses(&input);
    }
    return app_input_next(&input, event);
}

uint32_t held_controls(AppHost *host) {
    AppInput &input = self(host).input;
    read_keys(input);
    return app_input_held(&input);
}

void print_help(AppHost *, FILE *out) {
    app_print_joystick_help(out);
}

Sdl12Host sdl12_host(AppHost{.start = start,
                             .open_display = open_display,
                             .lock_display = lock_display,
                             .unlock_display = unlock_display,
                             .present = present,
                             .ticks = ticks,
                             .next_event = next_event,
                             .held_controls = held_controls,
                             .save_screenshot = app_save_png_screenshot,
                             .hand_over = app_hand_over_to_launcher,
                             .print_help = print_help});

}  // namespace

extern "C" AppHost *app_platform_host(void) {
    return &sdl12_host;
}
