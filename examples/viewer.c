/* A landscape in an SDL 1.2 window: Up / Down tilt the view, Left / Right move the sun, Escape
 * quits. The views draw into the window through kelvaron/sdl_display.h.
 *
 *   kelvaron_viewer [FRAMES]        (ends after FRAMES frames when given)
 */
#include <SDL.h>
#include <kelvaron/kelvaron.h>
#include <kelvaron/sdl_display.h>
#include <stdio.h>
#include <stdlib.h>

enum { WIDTH = 640, HEIGHT = 480 };

/* Relights a copy of the terrain for the sun and shows it at the tilt. */
static void draw(Surface *terrain, Surface *lit, SDL_Surface *screen, float sun, float tilt) {
    surface_copy(CHAN_ALL, terrain, NULL, lit, 0, 0);
    shade_slopes(lit, sun, 0.3f);
    cast_shadows(lit, sun);
    sdl_view_perspective(lit, screen, tilt);
    SDL_Flip(screen);
}

/* Runs until Escape, a closed window or the frame limit (0: none). */
static void run(Surface *terrain, Surface *lit, SDL_Surface *screen, long frames) {
    float sun = 30.0f, tilt = 30.0f;
    long frame;
    for (frame = 0; frames == 0 || frame < frames; frame++) {
        SDL_Event event;
        const Uint8 *keys = SDL_GetKeyState(NULL);
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) return;
            if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) return;
        }
        tilt += keys[SDLK_UP] ? 1.0f : keys[SDLK_DOWN] ? -1.0f : 0.0f;
        sun += keys[SDLK_RIGHT] ? 1.0f : keys[SDLK_LEFT] ? -1.0f : 0.0f;
        tilt = tilt < 0.0f ? 0.0f : tilt > 90.0f ? 90.0f : tilt;
        sun = sun < 0.0f ? 0.0f : sun > 90.0f ? 90.0f : sun;
        draw(terrain, lit, screen, sun, tilt);
        SDL_Delay(10);
    }
}

int main(int argc, char **argv) {
    const long frames = argc > 1 ? atol(argv[1]) : 0;
    SDL_Surface *screen;
    RenderContext *context = NULL;
    Surface *terrain = NULL, *lit = NULL;
    Pipeline *pipeline = NULL;
    int status = 1;

    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "kelvaron_viewer: %s\n", SDL_GetError());
        return 1;
    }
    /* The views draw into 24- and 32-bit displays. */
    screen = SDL_SetVideoMode(WIDTH, HEIGHT, 24, SDL_SWSURFACE);
    if (!screen) fprintf(stderr, "kelvaron_viewer: %s\n", SDL_GetError());
    if (screen) context = context_create();
    if (context) terrain = surface_create(context, WIDTH + 1, HEIGHT + 1);
    if (terrain) lit = surface_create(context, WIDTH + 1, HEIGHT + 1);
    if (lit) pipeline = pipeline_create(context);
    if (pipeline) {
        SDL_WM_SetCaption("Kelvaron viewer", NULL);
        context_reseed(context, 0.5f);
        terrain_build(terrain, 60.0f, 220.0f, 0.42f, 64);
        draw_random_scene(pipeline, terrain, 30);
        run(terrain, lit, screen, frames);
        status = 0;
    } else if (screen) {
        fprintf(stderr, "kelvaron_viewer: out of memory\n");
    }

    if (pipeline) pipeline_release(pipeline);
    if (lit) surface_release(lit);
    if (terrain) surface_release(terrain);
    if (context) context_release(context);
    SDL_Quit();
    return status;
}
