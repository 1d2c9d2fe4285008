/* Renders a lit landscape with a random scene of solids in the perspective view and saves it as
 * a PNG, without opening a display:
 *
 *   kelvaron_headless [FILE]        (default landscape.png)
 *
 * The picture is drawn into an SDL surface made in memory; SDL needs no initialisation for that.
 */
#include <SDL.h>
#include <kelvaron/kelvaron.h>
#include <png.h>
#include <stdio.h>
#include <string.h>

enum { WIDTH = 640, HEIGHT = 480 };

/* A 24-bit surface whose bytes are red, green, blue in that order on any machine, so that its
 * rows are PNG rows as they are. */
static SDL_Surface *create_rgb_image(int w, int h) {
#if SDL_BYTEORDER == SDL_BIG_ENDIAN
    return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 24, 0xff0000, 0x00ff00, 0x0000ff, 0);
#else
    return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 24, 0x0000ff, 0x00ff00, 0xff0000, 0);
#endif
}

static int save_png(SDL_Surface *image, const char *path) {
    png_image png;
    int saved;
    memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = (png_uint_32)image->w;
    png.height = (png_uint_32)image->h;
    png.format = PNG_FORMAT_RGB;
    /* The row stride counts components, which are bytes here. */
    saved = png_image_write_to_file(&png, path, 0, image->pixels, image->pitch, NULL);
    if (!saved) fprintf(stderr, "kelvaron_headless: cannot write %s: %s\n", path, png.message);
    png_image_free(&png);
    return saved;
}

/* The landscape: terrain, 30 solids on it, slopes and shadows for a sun at 60 degrees, a little
 * haze, seen at a tilt of 30 degrees. */
static void render(Surface *landscape, Pipeline *pipeline, SDL_Surface *image) {
    const float sun = 60.0f;
    context_reseed(landscape->context, 0.5f);
    terrain_build(landscape, 60.0f, 220.0f, 0.42f, 64);
    draw_random_scene(pipeline, landscape, 30);
    shade_slopes(landscape, sun, 0.3f);
    cast_shadows(landscape, sun);
    apply_haze(landscape, sun, 140.0f);
    view_perspective(landscape, image, 30.0f);
}

int main(int argc, char **argv) {
    const char *path = argc > 1 ? argv[1] : "landscape.png";
    RenderContext *context = NULL;
    Surface *landscape = NULL;
    Pipeline *pipeline = NULL;
    SDL_Surface *image = NULL;
    int status = 1;

    /* The landscape is one pixel larger than the picture each way: the perspective view uses
     * its last row as scratch. */
    context = context_create();
    if (context) landscape = surface_create(context, WIDTH + 1, HEIGHT + 1);
    if (landscape) pipeline = pipeline_create(context);
    if (pipeline) image = create_rgb_image(WIDTH, HEIGHT);
    if (image) {
        render(landscape, pipeline, image);
        if (save_png(image, path)) {
            printf("%s\n", path);
            status = 0;
        }
    } else {
        fprintf(stderr, "kelvaron_headless: out of memory\n");
    }

    if (image) SDL_FreeSurface(image);
    if (pipeline) pipeline_release(pipeline);
    if (landscape) surface_release(landscape);
    if (context) context_release(context);
    return status;
}
