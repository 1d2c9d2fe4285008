/** @file
 * Display views: a Surface drawn into a display of 3 or 4 bytes a pixel whose three colour
 * channels are whole bytes, described by a DisplayBuffer: any window library's surface or
 * texture, or plain memory.
 *
 * A view writes exactly the red, green and blue bytes of every display pixel it draws, found
 * through the display's channel shifts, and nothing else: no other byte of a pixel, and none of
 * the bytes between rows. Display pixel (x, y) shows the source's pixel (x, y), lit by its
 * intensity where the view shows colours (shade_channel). The pixels must stay where the record
 * says while a view draws: lock the display first where the window library asks for it.
 *
 * A null source or display draws nothing, and so does a display that display_buffer_usable
 * refuses.
 */
#ifndef KELVARON_VIEWS_H
#define KELVARON_VIEWS_H

#include <stdint.h>

#include "../pixels/surface.h"

#ifdef __cplusplus
extern "C" {
#endif

/** Where a view draws: the pixels of a display, of 3 or 4 bytes each, and where a pixel's colour
 * bytes lie. Display pixel (x, y) begins at byte y × pitch + x × bytes_per_pixel from pixels,
 * and its red byte lies red_shift / 8 bytes into it, likewise green and blue: the shifts are
 * those of the channels in the pixel's value read as a little-endian number. The record only
 * describes memory that its owner keeps; the views never allocate or free it. */
typedef struct DisplayBuffer {
    void *pixels; /**< The first byte of display row 0. */
    int w;        /**< Display columns. */
    int h;        /**< Display rows. */
    int pitch;    /**< Bytes from one row to the next; negative where rows go up in memory. */
    int bytes_per_pixel; /**< 3 or 4. */
    int red_shift;       /**< Bit position of red in a pixel: 0, 8, 16 or (4-byte pixels) 24. */
    int green_shift;     /**< Bit position of green, as red_shift. */
    int blue_shift;      /**< Bit position of blue, as red_shift. */
} DisplayBuffer;

/** Whether the views draw into @p display: 1 for a display with pixels, 3 or 4 bytes a pixel,
 * every channel shift a whole byte inside the pixel, a width and height from 1 up (the height
 * at most 8388606 rows), a pitch that holds a row (|pitch| at least w × bytes_per_pixel) and an
 * area whose bytes can be addressed; 0 for any other display and for null. The views draw
 * nothing into a display this refuses.
 *
 * Two or three channels may share a shift. The views write a pixel's red, then its green, then
 * its blue byte, so a byte that channels share ends with the value of the last of them (green
 * over red, blue over both; an edge blend of draw_column_span takes each channel's old value from
 * that byte), and a byte that no channel names keeps its own. */
KELVARON_API int display_buffer_usable(const DisplayBuffer *display);

/** An 8-bit colour channel @p c lit by a 16-bit intensity @p i (256 = 1.0): (c × i) >> 8,
 * saturated at 255. */
static inline uint8_t shade_channel(uint32_t c, uint32_t i) {
    uint32_t v = (c * i) >> 8;
    return (uint8_t)(v > 255 ? 255 : v);
}

/** The landscape seen from above: every pixel's colour lit by its intensity, over the area that
 * both the source and the display cover. */
KELVARON_API void view_flat(const Surface *source, const DisplayBuffer *display);

/** The height field cut into bands of @p n display rows (below 1 counts as 1), each showing the
 * source row at its top side-on: green below the profile of that row's heights (65535 at the
 * band's top, 0 at its bottom), black above it, with a blue line through the band's middle row
 * and a red one along its last row. Draws over the area that both cover. */
KELVARON_API void view_profiles(const Surface *source, const DisplayBuffer *display, int n);

/** Heights in false colour: z × @p scale >> 12 along the ramp black, blue, green, yellow, white,
 * 256 steps each, and magenta beyond its end; a negative position (a negative @p scale) leaves
 * the display pixel as it was. Draws over the area that both cover. */
KELVARON_API void view_height_colours(const Surface *source, const DisplayBuffer *display,
                                      int scale);

/** Intensities in false colour: green up to unity (256), green to yellow up to twice unity,
 * white beyond. Draws over the area that both cover. */
KELVARON_API void view_intensity_colours(const Surface *source, const DisplayBuffer *display);

/** The landscape seen from the front and above, tilted by @p tilt degrees (90: from straight
 * above), over the whole display; nearer ground hides the ground behind it, and the sky shows
 * above it.
 *
 * The source must be at least as wide and as tall as the display, or nothing is drawn; one
 * pixel wider and taller keeps every shown pixel intact, since the view changes two rows of the
 * source: it uses the last row as scratch for the column tops, and blackens the intensities of
 * the nearest row it draws (the display's bottom row, or the one above it when the source is
 * exactly as tall as the display) to form the landscape's front face. */
KELVARON_API void view_perspective(Surface *source, const DisplayBuffer *display, float tilt);

/** Draws one span of view_perspective into column @p x of the display: rows
 * @p top >> 8 to (@p bottom >> 8) - 1 in @p pixel's lit colour, and row @p bottom >> 8 blended
 * with the colour by (@p bottom & 255) / 256 (never the display's last row). @p top and
 * @p bottom count 1/256 of a row; the offsets are the byte offsets of the red, green and blue
 * bytes in a display pixel. Parts of the span outside the display are dropped; an @p x outside
 * it, an offset outside a display pixel or a display the views cannot draw into draws nothing. */
KELVARON_API void draw_column_span(const DisplayBuffer *display, const Pixel *pixel, int x, int top,
                                   int bottom, int red_offset, int green_offset, int blue_offset);

#ifdef __cplusplus
}
#endif

#endif
