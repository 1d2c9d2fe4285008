/** @file
 * The views onto an SDL 1.2 display surface, for programs that draw with SDL 1.2: each view as
 * one call with an SDL_Surface, which locks the surface, describes it as a DisplayBuffer, draws
 * and unlocks it again.
 *
 * Header only, and not part of the engine library, which depends on no window library: the
 * functions are compiled into the program against the program's own SDL 1.2 (`#include
 * <kelvaron/sdl_display.h>` where SDL.h can be found, as with `sdl-config --cflags`).
 */
#ifndef KELVARON_SDL_DISPLAY_H
#define KELVARON_SDL_DISPLAY_H

#include <SDL.h>

#include "kelvaron.h"

#ifdef __cplusplus
extern "C" {
#endif

/** @p surface as the views see it: its pixels, size, pitch, bytes per pixel and channel shifts.
 * The pixels address is valid while the surface is locked, or always where SDL_MUSTLOCK says
 * the surface needs no lock. */
static inline DisplayBuffer sdl_display_buffer(const SDL_Surface *surface) {
    DisplayBuffer display = {0, 0, 0, 0, 0, 0, 0, 0};
    if (surface == NULL || surface->format == NULL) return display;
    display.pixels = surface->pixels;
    display.w = surface->w;
    display.h = surface->h;
    display.pitch = surface->pitch;
    display.bytes_per_pixel = surface->format->BytesPerPixel;
    display.red_shift = surface->format->Rshift;
    display.green_shift = surface->format->Gshift;
    display.blue_shift = surface->format->Bshift;
    return display;
}

/** Locks @p surface and describes it into @p display. Returns 0, or -1 (and @p display describes
 * nothing the views draw into) when there is no surface or it cannot be locked; after 0, unlock
 * the surface with SDL_UnlockSurface once the drawing is done. */
static inline int sdl_lock_display(SDL_Surface *surface, DisplayBuffer *display) {
    const DisplayBuffer none = {0, 0, 0, 0, 0, 0, 0, 0};
    *display = none;
    if (surface == NULL || SDL_LockSurface(surface) != 0) return -1;
    *display = sdl_display_buffer(surface);
    return 0;
}

/** view_flat into @p display, locked for the drawing. */
static inline void sdl_view_flat(const Surface *source, SDL_Surface *display) {
    DisplayBuffer buffer;
    if (sdl_lock_display(display, &buffer) != 0) return;
    view_flat(source, &buffer);
    SDL_UnlockSurface(display);
}

/** view_profiles into @p display, locked for the drawing. */
static inline void sdl_view_profiles(const Surface *source, SDL_Surface *display, int n) {
    DisplayBuffer buffer;
    if (sdl_lock_display(display, &buffer) != 0) return;
    view_profiles(source, &buffer, n);
    SDL_UnlockSurface(display);
}

/** view_height_colours into @p display, locked for the drawing. */
static inline void sdl_view_height_colours(const Surface *source, SDL_Surface *display, int scale) {
    DisplayBuffer buffer;
    if (sdl_lock_display(display, &buffer) != 0) return;
    view_height_colours(source, &buffer, scale);
    SDL_UnlockSurface(display);
}

/** view_intensity_colours into @p display, locked for the drawing. */
static inline void sdl_view_intensity_colours(const Surface *source, SDL_Surface *display) {
    DisplayBuffer buffer;
    if (sdl_lock_display(display, &buffer) != 0) return;
    view_intensity_colours(source, &buffer);
    SDL_UnlockSurface(display);
}

/** view_perspective into @p display, locked for the drawing. */
static inline void sdl_view_perspective(Surface *source, SDL_Surface *display, float tilt) {
    DisplayBuffer buffer;
    if (sdl_lock_display(display, &buffer) != 0) return;
    view_perspective(source, &buffer, tilt);
    SDL_UnlockSurface(display);
}

#ifdef __cplusplus
}
#endif

#endif
