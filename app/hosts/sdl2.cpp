// The demo on SDL 2, for today's desktops: a resizable window that shows the display at the
// largest whole scale that fits, with sharp pixels and black bars around it (app_place_display);
// -f or F11 for full screen. The keys are the desktop's, and a game controller's buttons stand for
// the handheld's. The display is plain memory, 3 bytes a pixel, copied into a texture to be shown.
#include <SDL.h>

#include <algorithm>
#include <cstdlib>

#include "host_parts.h"

namespace {

// The desktop's keys by SDL's names for them (= counts as +).
constexpr auto keys = app_key_table<SDL_Keycode>({
#include "sdl_keys.inc"
});

// A game controller's buttons by SDL's names for them.
constexpr auto pad_buttons = app_pad_table<SDL_GameControllerButton>({
    {SDL_CONTROLLER_BUTTON_START, APP_PAD_START},
    {SDL_CONTROLLER_BUTTON_BACK, APP_PAD_BACK},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, APP_PAD_LEFT_SHOULDER},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, APP_PAD_RIGHT_SHOULDER},
    {SDL_CONTROLLER_BUTTON_A, APP_PAD_A},
    {SDL_CONTROLLER_BUTTON_B, APP_PAD_B},
    {SDL_CONTROLLER_BUTTON_X, APP_PAD_X},
    {SDL_CONTROLLER_BUTTON_Y, APP_PAD_Y},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, APP_PAD_RIGHT_STICK},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, APP_PAD_LEFT_STICK},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, APP_PAD_UP},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, APP_PAD_DOWN},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, APP_PAD_LEFT},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, APP_PAD_RIGHT},
});

struct Sdl2Host : AppHost {
    explicit Sdl2Host(const AppHost &functions) : AppHost(functions) {}

    SDL_Window *window = nullptr;
    SDL_Rect windowed{};  // the window's place before it went full screen
    SDL_Renderer *renderer = nullptr;
    SDL_Texture *texture = nullptr;
    AppMemoryDisplay memory;
    SDL_GameController *controller = nullptr;
    AppInput input{};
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

// Full screen as a window manager gives it, and without one too. Marked full screen, the window
// takes its display's size in SDL's eyes whether or not a window manager makes it so; so first
// the window covers its display itself, which needs no window manager, and SDL's idea of its
// size stays the size it really has. Back from full screen it returns to its place.
void set_full_screen(Sdl2Host &h, bool full) {
    if (!full) {
        SDL_SetWindowFullscreen(h.window, 0);
        SDL_SetWindowSize(h.window, h.windowed.w, h.windowed.h);
        SDL_SetWindowPosition(h.window, h.windowed.x, h.windowed.y);
        return;
    }
    SDL_GetWindowPosition(h.window, &h.windowed.x, &h.windowed.y);
    SDL_GetWindowSize(h.window, &h.windowed.w, &h.windowed.h);
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(h.window), &bounds) == 0) {
        SDL_SetWindowPosition(h.window, bounds.x, bounds.y);
        SDL_SetWindowSize(h.window, bounds.w, bounds.h);
    }
    SDL_SetWindowFullscreen(h.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
}

int open_display(AppHost *host, const AppDisplayRequest *request, DisplayBuffer *display) {
    Sdl2Host &h = self(host);
    const int w = request->width, rows = request->height;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return -1;
    const int scale = first_scale(w, rows);
    h.window = SDL_CreateWindow(request->title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                w * scale, rows * scale, SDL_WINDOW_RESIZABLE);
    // The renderer may make the window anew (for OpenGL), so it comes before full screen.
    if (h.window != nullptr) h.renderer = SDL_CreateRenderer(h.window, -1, 0);
    if (h.renderer != nullptr && (request->flags & APP_DISPLAY_FULL_SCREEN) != 0) {
        set_full_screen(h, true);
    }
    // Every pixel sharp, below scale one too.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    if (h.renderer != nullptr) {
        h.texture = SDL_CreateTexture(h.renderer, SDL_PIXELFORMAT_RGB24,
                                      SDL_TEXTUREACCESS_STREAMING, w, rows);
    }
    if (h.texture == nullptr || app_memory_display_open(&h.memory, w, rows, 3) != 0) {
        close_display(h);
        return -1;
    }
    *display = h.memory.display;
    return 0;
}

int lock_display(AppHost *host, DisplayBuffer *display) {
    *display = self(host).memory.display;
    return 0;
}

void unlock_display(AppHost *) {}

// The picture goes where app_place_display puts it in the renderer's output as it is now: the
// window's own size, whatever SDL last asked of the window.
void present(AppHost *host) {
    Sdl2Host &h = self(host);
    const DisplayBuffer &display = h.memory.display;
    SDL_UpdateTexture(h.texture, nullptr, display.pixels, display.pitch);
    int room_w = 0, room_h = 0;
    SDL_GetRendererOutputSize(h.renderer, &room_w, &room_h);
    const AppPlace place = app_place_display(display.w, display.h, room_w, room_h);
    const SDL_Rect where{place.x, place.y, place.w, place.h};
    SDL_SetRenderDrawColor(h.renderer, 0, 0, 0, 255);
    SDL_RenderClear(h.renderer);
    SDL_RenderCopy(h.renderer, h.texture, nullptr, &where);
    SDL_RenderPresent(h.renderer);
}

uint32_t ticks(AppHost *) {
    return SDL_GetTicks();
}

// One of SDL's events into the frame's input: the window's close request, the keys and the
// controller's buttons; F11 switches full screen, and a controller plugged in is opened.
void take_event(Sdl2Host &h, const SDL_Event &e) {
    switch (e.type) {
        case SDL_QUIT:
            app_input_event(&h.input, {APP_EVENT_CLOSE, 0});
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (e.key.keysym.sym == SDLK_F11 && e.type == SDL_KEYDOWN && e.key.repeat == 0) {
                set_full_screen(h, (SDL_GetWindowFlags(h.window) & SDL_WINDOW_FULLSCREEN) == 0);
            }
            app_input_key_code(&h.input, keys, e.key.keysym.sym, e.type == SDL_KEYDOWN);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            open_controller(h, e.cdevice.which);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            app_input_pad_code(&h.input, pad_buttons,
                               static_cast<SDL_GameControllerButton>(e.cbutton.button),
                               e.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        default:
            break;
    }
}

// SDL's queue in order, then the keys pressed since the previous frame.
int next_event(AppHost *host, AppEvent *event) {
    Sdl2Host &h = self(host);
    if (app_input_frame_begins(&h.input)) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) take_event(h, e);
        app_input_key_presses(&h.input);
    }
    return app_input_next(&h.input, event);
}

uint32_t held_controls(AppHost *host) {
    return app_input_held(&self(host).input);
}

void print_help(AppHost *, FILE *out) {
    fputs(
        "The window shows the display at the largest whole scale that fits, with black bars\n"
        "around it; a window smaller than the display shows it smaller, its shape kept. -f opens\n"
        "it full screen, and F11 switches between full screen and the window.\n"
        "\n",
        out);
    app_print_pad_help(out);
}

Sdl2Host sdl2_host(AppHost{.start = start,
                           .open_display = open_display,
                           .lock_display = lock_display,
                           .unlock_display = unlock_display,
                           .present = present,
                           .ticks = ticks,
                           .next_event = next_event,
                           .held_controls = held_controls,
                           .save_screenshot = app_save_png_screenshot,
                           .hand_over = nullptr,
                           .print_help = print_help});

}  // namespace

extern "C" AppHost *app_platform_host(void) {
    return &sdl2_host;
}
