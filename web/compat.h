// What the WebAssembly toolchain (Emscripten 3.1.6) lacks and the engine and the demo use:
// C++20's std::bit_cast in its libc++. Included ahead of every source of the web build.
#ifndef KELVARON_WEB_COMPAT_H
#define KELVARON_WEB_COMPAT_H

#ifdef __cplusplus
#include <bit>
#include <type_traits>

#ifndef __cpp_lib_bit_cast
namespace std {
template <class To, class From>
constexpr To bit_cast(const From &from) noexcept {
    return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
#endif

#endif
