// The demo on SDL 2, for today's desktops: a resizable window that shows the display at the
// largest whole scale that fits, with sharp pixels and black bars around it; -f or F11 for full
// screen. The keys are those of the SDL 1.2 host, and a game controller's buttons stand for the
// handheld's (table below). The display is the host's own memory, 3 bytes a pixel, copied into
// a texture to be shown.
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "desktop.h"
#include "host.h"

namespace {

// Each of the desktop's keys as SDL 2 names it; the key that carries + unshifted on most
// keyboards (=) counts as +.
struct KeyName {
    SDL_Keycode code;
    AppKey key;
};
constexpr KeyName key_names[] = {
    {SDLK_ESCAPE, APP_KEY_ESCAPE},
    {SDLK_a, APP_KEY_A},
    {SDLK_v, APP_KEY_V},
    {SDLK_s, APP_KEY_S},
    {SDLK_h, APP_KEY_H},
    {SDLK_l, APP_KEY_L},
    {SDLK_RIGHTBRACKET, APP_KEY_RIGHT_BRACKET},
    {SDLK_LEFTBRACKET, APP_KEY_LEFT_BRACKET},
    {SDLK_SPACE, APP_KEY_SPACE},
    {SDLK_PLUS, APP_KEY_PLUS},
    {SDLK_EQUALS, APP_KEY_PLUS},
    {SDLK_KP_PLUS, APP_KEY_KEYPAD_PLUS},
    {SDLK_MINUS, APP_KEY_MINUS},
    {SDLK_KP_MINUS, APP_KEY_KEYPAD_MINUS},
    {SDLK_PAGEUP, APP_KEY_PAGE_UP},
    {SDLK_PAGEDOWN, APP_KEY_PAGE_DOWN},
    {SDLK_HOME, APP_KEY_HOME},
    {SDLK_END, APP_KEY_END},
    {SDLK_UP, APP_KEY_UP},
    {SDLK_DOWN, APP_KEY_DOWN},
    {SDLK_LEFT, APP_KEY_LEFT},
    {SDLK_RIGHT, APP_KEY_RIGHT},
};

// A game controller's buttons as the handheld's: the same places on the pad, so the demo's
// buttons work as the README's table says. The pad's directions also hold the tilt and the sun,
// as the arrow keys do.
struct ControllerButton {
    SDL_GameControllerButton button;
    int handheld;      // the handheld's joystick button
    uint32_t control;  // APP_HOLD_ bit while held, or 0
};
constexpr ControllerButton controller_buttons[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, 0, APP_HOLD_TILT_UP},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 2, APP_HOLD_SUN_DOWN},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 4, APP_HOLD_TILT_DOWN},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 6, APP_HOLD_SUN_UP},
    {SDL_CONTROLLER_BUTTON_START, APP_BUTTON_ANIMATE, 0},
    {SDL_CONTROLLER_BUTTON_BACK, APP_BUTTON_QUIT, 0},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, APP_BUTTON_VIEW, 0},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, APP_BUTTON_END_INTRO, 0},
    {SDL_CONTROLLER_BUTTON_A, APP_BUTTON_SCENE, 0},
    {SDL_CONTROLLER_BUTTON_B, 13, 0},
    {SDL_CONTROLLER_BUTTON_X, APP_BUTTON_SHADOWS, 0},
    {SDL_CONTROLLER_BUTTON_Y, APP_BUTTON_SLOPES, 0},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, APP_BUTTON_SCALE_UP, 0},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, APP_BUTTON_SCALE_DOWN, 0},
};

struct Sdl2Host : AppHost {
    explicit Sdl2Host(const AppHost &functions) : AppHost(functions) {}

    SDL_Window *window = nullptr;
    SDL_Renderer *renderer = nullptr;
    SDL_Texture *texture = nullptr;
    std::vector<uint8_t> pixels;
    DisplayBuffer display{};
    SDL_GameController *controller = nullptr;
    AppKeyboard keyboard{};
    uint32_t pad_held = 0;  // APP_HOLD_ bits of the controller's buttons down
    // Presses of one frame's keys, taken once SDL's queue is empty.
    int presses[APP_KEY_COUNT]{};
    int press_count = 0, presses_taken = 0;
    bool queue_empty = false;
};

Sdl2Host &self(AppHost *host) {
    return *static_cast<Sdl2Host *>(host);
}

void open_controller(Sdl2Host &h, int index) {
    if (h.controller == nullptr && SDL_IsGameController(index)) {
        h.controller = SDL_GameControllerOpen(index);
    }
}

// The video starts only when the display opens, after the options have been echoed.
void start(AppHost *host) {
    SDL_Init(SDL_INIT_GAMECONTROLLER);
    atexit(SDL_Quit);
    for (int k = 0; k < SDL_NumJoysticks(); ++k) open_controller(self(host), k);
}

// The window's first size: the largest whole multiple of the display that fits three quarters
// of the screen's usable area, and the display itself where that is too small.
int first_scale(int w, int h) {
    SDL_Rect room;
    if (SDL_GetDisplayUsableBounds(0, &room) != 0) return 1;
    const int scale = std::min(room.w * 3 / 4 / w, room.h * 3 / 4 / h);
    return scale < 1 ? 1 : scale;
}

void close_display(Sdl2Host &h) {
    if (h.texture != nullptr) SDL_DestroyTexture(h.texture);
    if (h.renderer != nullptr) SDL_DestroyRenderer(h.renderer);
    if (h.window != nullptr) SDL_DestroyWindow(h.window);
    h.texture = nullptr;
    h.renderer = nullptr;
    h.window = nullptr;
}

int open_display(AppHost *host, const AppDisplayRequest *request, DisplayBuffer *display) {
    Sdl2Host &h = self(host);
    const int w = request->width, h_rows = request->height;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return -1;
    const int scale = first_scale(w, h_rows);
    Uint32 window_flags = SDL_WINDOW_RESIZABLE;
    if ((request->flags & APP_DISPLAY_FULL_SCREEN) != 0) {
        window_flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    h.window = SDL_CreateWindow(request->title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                w * scale, h_rows * scale, window_flags);
    if (h.window != nullptr) h.renderer = SDL_CreateRenderer(h.window, -1, 0);
    // Whole scales only, the rest of the window black; every pixel sharp.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    if (h.renderer != nullptr && SDL_RenderSetLogicalSize(h.renderer, w, h_rows) == 0 &&
        SDL_RenderSetIntegerScale(h.renderer, SDL_TRUE) == 0) {
        h.texture = SDL_CreateTexture(h.renderer, SDL_PIXELFORMAT_RGB24,
                                      SDL_TEXTUREACCESS_STREAMING, w, h_rows);
    }
    if (h.texture == nullptr) {
        close_display(h);
        return -1;
    }
    // Red, green and blue bytes in that order: the texture's format. Rows padded to 4 bytes.
    const int pitch = (w * 3 + 3) & ~3;
    h.pixels.assign(static_cast<size_t>(pitch) * h_rows, 0);
    h.display = {h.pixels.data(), w, h_rows, pitch, 3, 0, 8, 16};
    *display = h.display;
    return 0;
}

int lock_display(AppHost *host, DisplayBuffer *display) {
    *display = self(host).display;
    return 0;
}

void unlock_display(AppHost *) {}

void present(AppHost *host) {
    Sdl2Host &h = self(host);
    SDL_UpdateTexture(h.texture, nullptr, h.pixels.data(), h.display.pitch);
    SDL_SetRenderDrawColor(h.renderer, 0, 0, 0, 255);
    SDL_RenderClear(h.renderer);
    SDL_RenderCopy(h.renderer, h.texture, nullptr, nullptr);
    SDL_RenderPresent(h.renderer);
}

uint32_t ticks(AppHost *) {
    return SDL_GetTicks();
}

void toggle_full_screen(SDL_Window *window) {
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void set_key(AppKeyboard &keyboard, SDL_Keycode code, bool down) {
    for (const KeyName &name : key_names) {
        if (name.code == code) keyboard.down[name.key] = down ? 1 : 0;
    }
}

// A controller button pressed or released: its handheld button when pressed, and its held
// control either way. Returns the handheld button pressed, or -1.
int controller_button(Sdl2Host &h, Uint8 button, bool down) {
    for (const ControllerButton &c : controller_buttons) {
        if (c.button != button) continue;
        h.pad_held = down ? h.pad_held | c.control : h.pad_held & ~c.control;
        return down ? c.handheld : -1;
    }
    return -1;
}

// One of SDL's events as the demo's, or false for one the demo has no use for: the window's
// close request, and the controller's button presses. Keys are only noted up or down here.
bool demo_event(Sdl2Host &h, const SDL_Event &e, AppEvent *event) {
    switch (e.type) {
        case SDL_QUIT:
            *event = {APP_EVENT_CLOSE, 0};
            return true;
        case SDL_KEYDOWN:
            if (e.key.keysym.sym == SDLK_F11 && e.key.repeat == 0) toggle_full_screen(h.window);
            set_key(h.keyboard, e.key.keysym.sym, true);
            return false;
        case SDL_KEYUP:
            set_key(h.keyboard, e.key.keysym.sym, false);
            return false;
        case SDL_CONTROLLERDEVICEADDED:
            open_controller(h, e.cdevice.which);
            return false;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const int button =
                controller_button(h, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
            if (button < 0) return false;
            *event = {APP_EVENT_BUTTON, button};
            return true;
        }
        default:
            return false;
    }
}

// SDL's queue in order, then the keys pressed since the previous frame, as the SDL 1.2 host
// reads them.
int next_event(AppHost *host, AppEvent *event) {
    Sdl2Host &h = self(host);
    if (!h.queue_empty) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (demo_event(h, e, event)) return 1;
        }
        h.queue_empty = true;
        h.press_count = app_keyboard_presses(&h.keyboard, h.presses);
        h.presses_taken = 0;
    }
    if (h.presses_taken < h.press_count) {
        *event = {APP_EVENT_BUTTON, h.presses[h.presses_taken++]};
        return 1;
    }
    h.queue_empty = false;
    return 0;
}

uint32_t held_controls(AppHost *host) {
    Sdl2Host &h = self(host);
    return app_keyboard_held(&h.keyboard) | h.pad_held;
}

Sdl2Host sdl2_host(AppHost{start, open_display, lock_display, unlock_display, present, ticks,
                           next_event, held_controls});

}  // namespace

extern "C" AppHost *app_platform_host(void) {
    return &sdl2_host;
}
