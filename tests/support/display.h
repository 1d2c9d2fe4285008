// An SDL display surface owned by a test, freed with it.
#pragma once

#include <SDL.h>

#include <memory>

struct DisplayFree {
    void operator()(SDL_Surface *display) const { SDL_FreeSurface(display); }
};
using Display = std::unique_ptr<SDL_Surface, DisplayFree>;
