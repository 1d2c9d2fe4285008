// A display owned by a test: its bytes and the DisplayBuffer that describes them. Rows are padded
// to a multiple of 4 bytes, as window libraries lay their surfaces out, unless the test gives a
// pitch of its own; a negative pitch lays the rows out bottom row first.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "views/views.h"

class TestDisplay {
   public:
    TestDisplay(int w, int h, int bytes_per_pixel, int red_shift, int green_shift, int blue_shift,
                int pitch = 0)
        : bytes_(static_cast<std::size_t>(h) *
                 std::abs(pitch != 0 ? pitch : padded(w * bytes_per_pixel))) {
        if (pitch == 0) pitch = padded(w * bytes_per_pixel);
        // Row 0 is the last row in memory when rows go up.
        uint8_t *row0 = bytes_.data() + (pitch < 0 ? bytes_.size() + pitch : 0);
        buffer_ = {row0, w, h, pitch, bytes_per_pixel, red_shift, green_shift, blue_shift};
    }
    TestDisplay(TestDisplay &&) = default;
    TestDisplay &operator=(TestDisplay &&) = default;

    const DisplayBuffer *get() const { return &buffer_; }
    // All the display's bytes as they lie in memory, row padding included.
    std::vector<uint8_t> &bytes() { return bytes_; }
    const std::vector<uint8_t> &bytes() const { return bytes_; }
    // The first byte of display row y.
    uint8_t *row(int y) const {
        return static_cast<uint8_t *>(buffer_.pixels) + std::ptrdiff_t{y} * buffer_.pitch;
    }

   private:
    static int padded(int row_bytes) { return (row_bytes + 3) & ~3; }

    std::vector<uint8_t> bytes_;
    DisplayBuffer buffer_;
};
