/* Renders a lit landscape with a random scene of solids in the perspective view and saves it as
 * a PNG, without opening a display:
 *
 *   kelvaron_headless [FILE]        (default landscape.png)
 *
 * The picture is drawn into plain memory: the engine needs no display library.
 */
#include <kelvaron/kelvaron.h>
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { WIDTH = 640, HEIGHT = 480 };

/* A picture of 3-byte pixels whose bytes are red, green, blue in that order, so that its rows
 * are PNG rows as they are: red at shift 0 of a pixel's little-endian value, green at 8, blue at
 * 16. Its pixels are freed with free(). */
static DisplayBuffer create_rgb_image(int w, int h) {
    DisplayBuffer image = {NULL, 0, 0, 0, 3, 0, 8, 16};
    image.pixels = calloc((size_t)w * h, 3);
    if (image.pixels) {
        image.w = w;
        image.h = h;
        image.pitch = w * 3;
    }
    return image;
}

static int save_png(const DisplayBuffer *image, const char *path) {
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
static void render(Surface *landscape, Pipeline *pipeline, const DisplayBuffer *image) {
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
    DisplayBuffer image = {NULL, 0, 0, 0, 0, 0, 0, 0};
    int status = 1;

    /* The landscape is one pixel larger than the picture each way: the perspective view uses
     * its last row as scratch. */
    context = context_create();
    if (context) landscape = surface_create(context, WIDTH + 1, HEIGHT + 1);
    if (landscape) pipeline = pipeline_create(context);
    if (pipeline) image = create_rgb_image(WIDTH, HEIGHT);
    if (image.pixels) {
        render(landscape, pipeline, &image);
        if (save_png(&image, path)) {
            printf("%s\n", path);
            status = 0;
        }
    } else {
        fprintf(stderr, "kelvaron_headless: out of memory\n");
    }

    free(image.pixels);
    if (pipeline) pipeline_release(pipeline);
    if (landscape) surface_release(landscape);
    if (context) context_release(context);
    return status;
}
