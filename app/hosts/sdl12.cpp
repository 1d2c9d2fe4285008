// The demo on SDL 1.2: the handheld's host, and the desktop's unless another is chosen. The
// handheld's buttons arrive as joystick 0's; on a desktop the keys of desktop.h stand for them
// and hold the controls. The display is SDL's 24-bit video surface, locked for each drawing.
#include <SDL.h>
#include <kelvaron/sdl_display.h>

#include <cstdlib>

#include "desktop.h"
#include "host.h"

namespace {

// The video starts only when the display opens, after the options have been echoed.
constexpr Uint32 SDL_FLAGS = SDL_INIT_JOYSTICK | SDL_INIT_NOPARACHUTE;

static_assert(APP_DISPLAY_HARDWARE == SDL_HWSURFACE &&
                  APP_DISPLAY_DOUBLE_BUFFERED == SDL_DOUBLEBUF &&
                  APP_DISPLAY_FULL_SCREEN == SDL_FULLSCREEN,
              "the demo's display flags are SDL 1.2's");

// SDL's key for each AppKey, in AppKey's order.
constexpr SDLKey sdl_keys[APP_KEY_COUNT] = {
    SDLK_ESCAPE,       SDLK_a,           SDLK_v,        SDLK_s,    SDLK_h,       SDLK_l,
    SDLK_RIGHTBRACKET, SDLK_LEFTBRACKET, SDLK_SPACE,    SDLK_PLUS, SDLK_KP_PLUS, SDLK_MINUS,
    SDLK_KP_MINUS,     SDLK_PAGEUP,      SDLK_PAGEDOWN, SDLK_HOME, SDLK_END,     SDLK_UP,
    SDLK_DOWN,         SDLK_LEFT,        SDLK_RIGHT};

struct Sdl12Host : AppHost {
    explicit Sdl12Host(const AppHost &functions) : AppHost(functions) {}

    SDL_Surface *screen = nullptr;
    SDL_Joystick *joystick = nullptr;  // opened so that SDL reports button presses; else unused
    AppKeyboard keyboard{};
    // A frame's events that come before SDL's queue: the close request, then the key presses.
    AppEvent first[1 + APP_KEY_COUNT]{};
    int first_count = 0, first_taken = 0;
    bool reading = false;  // a frame's events are being taken
};

Sdl12Host &self(AppHost *host) {
    return *static_cast<Sdl12Host *>(host);
}

void start(AppHost *host) {
    SDL_Init(SDL_FLAGS);
    self(host).joystick = SDL_JoystickOpen(0);
    atexit(SDL_Quit);
}

// Which of the desktop's keys are down now.
void read_keys(AppKeyboard &keyboard) {
    const Uint8 *keys = SDL_GetKeyState(nullptr);
    for (int k = 0; k < APP_KEY_COUNT; ++k) keyboard.down[k] = keys[sdl_keys[k]] != 0;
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
    read_keys(h.keyboard);
    int ignored[APP_KEY_COUNT];
    app_keyboard_presses(&h.keyboard, ignored);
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

// The close request (left in SDL's queue, which the joystick presses are then taken from), then
// the desktop's keys pressed since the previous frame, in AppKey's order.
void gather_first_events(Sdl12Host &h) {
    h.first_count = h.first_taken = 0;
    SDL_PumpEvents();
    SDL_Event event;
    if (SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_QUITMASK) > 0) {
        h.first[h.first_count++] = {APP_EVENT_CLOSE, 0};
    }
    read_keys(h.keyboard);
    int buttons[APP_KEY_COUNT];
    const int pressed = app_keyboard_presses(&h.keyboard, buttons);
    for (int k = 0; k < pressed; ++k) h.first[h.first_count++] = {APP_EVENT_BUTTON, buttons[k]};
}

int next_event(AppHost *host, AppEvent *event) {
    Sdl12Host &h = self(host);
    if (!h.reading) {
        gather_first_events(h);
        h.reading = true;
    }
    if (h.first_taken < h.first_count) {
        *event = h.first[h.first_taken++];
        return 1;
    }
    // Every other event is dropped, the close request and the button releases included.
    SDL_Event sdl_event;
    while (SDL_PollEvent(&sdl_event)) {
        if (sdl_event.type == SDL_JOYBUTTONDOWN) {
            *event = {APP_EVENT_BUTTON, sdl_event.jbutton.button};
            return 1;
        }
    }
    h.reading = false;
    return 0;
}

uint32_t held_controls(AppHost *host) {
    AppKeyboard &keyboard = self(host).keyboard;
    read_keys(keyboard);
    return app_keyboard_held(&keyboard);
}

Sdl12Host sdl12_host(AppHost{start, open_display, lock_display, unlock_display, present, ticks,
                             next_event, held_controls});

}  // namespace

extern "C" AppHost *app_platform_host(void) {
    return &sdl12_host;
}
