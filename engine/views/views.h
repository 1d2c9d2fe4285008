/* Display views: a Surface drawn into a 24- or 32-bit SDL display surface whose three colour
 * channels are whole bytes. Users of this header need not include SDL. */
#ifndef KELVARON_VIEWS_H
#define KELVARON_VIEWS_H

#include <stdint.h>

#include "pixels/surface.h"

#ifdef __cplusplus
extern "C" {
#endif

struct SDL_Surface;

/* An 8-bit channel lit by a 16-bit intensity (256 = 1.0), saturated at 255. */
static inline uint8_t shade_channel(uint32_t c, uint32_t i) {
    uint32_t v = (c * i) >> 8;
    return (uint8_t)(v > 255 ? 255 : v);
}

void view_flat(const Surface *source, struct SDL_Surface *display);
void view_profiles(const Surface *source, struct SDL_Surface *display, int n);
void view_height_colours(const Surface *source, struct SDL_Surface *display, int scale);
void view_intensity_colours(const Surface *source, struct SDL_Surface *display);

/* Tilted landscape; tilt in degrees. Uses the source's last row as scratch for the column tops
 * and blackens the intensities of the nearest row it draws. */
void view_perspective(Surface *source, struct SDL_Surface *display, float tilt);
void draw_column_span(struct SDL_Surface *display, const Pixel *pixel, int x, int top,
                      int bottom, int red_offset, int green_offset, int blue_offset);

#ifdef __cplusplus
}
#endif

#endif
