// Controls and the intro camera: joystick button presses, held controls as rates per second
// scaled by the frame time, and the scripted camera move at start-up. The host (host.h) turns its
// devices' input into both.
#include <array>

#include "app_state.h"
#include "host.h"

namespace {

void toggle(int &value) {
    value = value == 0 ? 1 : 0;
}

// One line of a held-control group. It acts while its control is held; a line without a control
// (0) acts in every call.
struct HeldLine {
    uint32_t control;
    float rate;   // change per second; a rising line tests only its upper limit, a falling
    float limit;  // line only its lower one
};

// Within a group the first line whose keys are held acts and the other is skipped.
struct HeldGroup {
    float AppState::*field;
    int AppState::*flag;  // set whenever a line acts, even at the limit; null: no flag
    bool wide;            // the sum is formed in double precision
    HeldLine first, second;
};

constexpr uint32_t ALWAYS = 0;

const std::array<HeldGroup, 6> held_groups{{
    {&AppState::terrain_roughness,
     &AppState::terrain_dirty,
     true,
     {APP_HOLD_ROUGHNESS_UP, 0.25f, 2.0f},
     {APP_HOLD_ROUGHNESS_DOWN, -0.25f, 0.0f}},
    {&AppState::terrain_amplitude,
     &AppState::terrain_dirty,
     false,
     {APP_HOLD_AMPLITUDE_DOWN, -32.0f, 0.0f},
     {APP_HOLD_AMPLITUDE_UP, 32.0f, 256.0f}},
    {&AppState::terrain_base,
     &AppState::terrain_dirty,
     false,
     {APP_HOLD_BASE_DOWN, -32.0f, 0.0f},
     {APP_HOLD_BASE_UP, 32.0f, 256.0f}},
    // The haze fades in every call and so marks the terrain for regeneration every frame.
    {&AppState::haze,
     &AppState::terrain_dirty,
     false,
     {ALWAYS, -32.0f, 0.0f},
     {ALWAYS, 0.0f, 0.0f}},
    // The views read the tilt afresh every frame, so tilting needs no flag.
    {&AppState::tilt,
     nullptr,
     false,
     {APP_HOLD_TILT_UP, 15.0f, APP_MAX_TILT},
     {APP_HOLD_TILT_DOWN, -15.0f, 0.0f}},
    {&AppState::sun_elevation,
     &AppState::relight,
     false,
     {APP_HOLD_SUN_DOWN, -15.0f, 0.0f},
     {APP_HOLD_SUN_UP, 15.0f, 90.0f}},
}};

bool line_acts(uint32_t held, const HeldLine &line) {
    return line.control == ALWAYS || (held & line.control) != 0;
}

// The new value, old + dt * rate, rounded as the group demands.
float advance(float value, float dt, float rate, bool wide) {
    if (wide) {
        return static_cast<float>(static_cast<double>(value) + static_cast<double>(dt) * rate);
    }
    const float change = dt * rate;
    return value + change;
}

void apply_line(AppState *state, const HeldGroup &group, const HeldLine &line, float dt) {
    float &value = state->*group.field;
    value = advance(value, dt, line.rate, group.wide);
    if (line.rate > 0.0f ? value > line.limit : value < line.limit) value = line.limit;
    if (group.flag != nullptr) state->*group.flag = 1;
}

}  // namespace

extern "C" {

void app_apply_held_controls(AppState *state, uint32_t held, float dt) {
    for (const HeldGroup &group : held_groups) {
        if (line_acts(held, group.first)) {
            apply_line(state, group, group.first, dt);
        } else if (line_acts(held, group.second)) {
            apply_line(state, group, group.second, dt);
        }
    }
}

void app_press_button(AppState *state, int button) {
    app_end_intro(state);
    switch (button) {
        case APP_BUTTON_ANIMATE:
            toggle(state->animate);
            state->terrain_dirty = 1;
            break;
        case APP_BUTTON_QUIT:
            state->running = 0;
            break;
        case APP_BUTTON_VIEW:
            state->view_mode = (state->view_mode + 1) % APP_VIEW_MODE_COUNT;
            break;
        case APP_BUTTON_SCENE:
            toggle(state->scene_on);
            state->terrain_dirty = 1;
            break;
        case APP_BUTTON_SHADOWS:
            toggle(state->shadows_on);
            state->relight = 1;
            break;
        case APP_BUTTON_SLOPES:
            toggle(state->slopes_on);
            state->relight = 1;
            break;
        case APP_BUTTON_SCALE_UP:
            if (state->view_scale < APP_MAX_VIEW_SCALE) state->view_scale *= 2;
            break;
        case APP_BUTTON_SCALE_DOWN:
            if (state->view_scale > APP_MIN_VIEW_SCALE) state->view_scale /= 2;
            break;
        default:
            break;
    }
}

// Every event is taken before the held controls are read. The close request quits as the quit
// button does, ending the intro with it.
void app_read_input(AppState *state, AppHost *host, float dt) {
    AppEvent event;
    while (host->next_event(host, &event) != 0) {
        app_press_button(state, event.type == APP_EVENT_CLOSE ? APP_BUTTON_QUIT : event.button);
    }
    app_apply_held_controls(state, host->held_controls(host), dt);
}

void app_end_intro(AppState *state) {
    if (state->intro == 0) return;
    state->intro = 0;
    state->tilt = APP_MAX_TILT;
    state->sun_elevation = 45.0f;
    state->relight = 1;
}

// The tilt rises at 10.5 degrees per second up to the flat view; the sun drifts up at 0.9375
// degrees per second and eases towards 45 degrees by a tenth of the remaining distance per
// second. The intro ends once the sun is above 44.9 degrees.
void app_update_camera(AppState *state, float dt) {
    if (state->intro == 0) return;
    const double wide_dt = dt;
    state->tilt = static_cast<float>(static_cast<double>(state->tilt) + wide_dt * 10.5);
    if (state->tilt > APP_MAX_TILT) state->tilt = APP_MAX_TILT;
    const float drift = dt * 0.9375f;
    state->sun_elevation = state->sun_elevation + drift;
    const float remaining = 45.0f - state->sun_elevation;
    state->sun_elevation = static_cast<float>(static_cast<double>(state->sun_elevation) +
                                              static_cast<double>(remaining) * 0.1 * wide_dt);
    state->relight = 1;
    if (static_cast<double>(state->sun_elevation) > 44.9) app_end_intro(state);
}

}  // extern "C"
