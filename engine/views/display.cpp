// The views' check of a display, offered to their callers: the same reading of the record that
// every view makes before it draws.
#include "views/display.h"

extern "C" int display_buffer_usable(const DisplayBuffer *display) {
    return kelvaron::views::read_layout(display) ? 1 : 0;
}
