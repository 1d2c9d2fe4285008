// Pixels compare channel by channel, and print so, in every test and fuzz target.
#pragma once

#include <ostream>

#include "pixels/surface.h"

inline bool operator==(const Pixel &a, const Pixel &b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a && a.i == b.i && a.z == b.z;
}

// Found by GoogleTest for its failure messages.
inline void PrintTo(const Pixel &p, std::ostream *os) {
    *os << "(r " << +p.r << ", g " << +p.g << ", b " << +p.b << ", a " << +p.a << ", i " << p.i
        << ", z " << p.z << ")";
}
