// Test helpers for SDL input: a video-initialised event queue, injected joystick presses and
// held keys written straight into SDL's key state array.
#ifndef KELVARON_TESTS_SDL_INPUT_H
#define KELVARON_TESTS_SDL_INPUT_H

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

// Starts SDL's video (the event queue needs it) once, and gives every test an empty queue and
// no held keys.
class SdlInput : public testing::Test {
   protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    void SetUp() override {
        release_keys();
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
    }
    void TearDown() override { release_keys(); }

    static void release_keys() { memset(SDL_GetKeyState(nullptr), 0, SDLK_LAST); }
    static void hold(std::initializer_list<SDLKey> keys) {
        for (SDLKey key : keys) SDL_GetKeyState(nullptr)[key] = 1;
    }
    static void push_joystick_button(int button, Uint8 type = SDL_JOYBUTTONDOWN) {
        SDL_Event event;
        memset(&event, 0, sizeof event);
        event.type = type;
        event.jbutton.which = 0;
        event.jbutton.button = static_cast<Uint8>(button);
        event.jbutton.state = type == SDL_JOYBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        ASSERT_EQ(SDL_PushEvent(&event), 0);
    }
    static void push_event(Uint8 type) {
        SDL_Event event;
        memset(&event, 0, sizeof event);
        event.type = type;
        ASSERT_EQ(SDL_PushEvent(&event), 0);
    }
};

#endif
