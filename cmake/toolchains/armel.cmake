# The handheld class: 32-bit ARM with no floating-point unit, no SIMD and no divide instruction
# (an ARM920T, ARMv4T). The project's own code is compiled for that processor; the C and C++
# libraries are Debian's armel ones.
set(KELVARON_TARGET armel)
set(KELVARON_TRIPLET arm-linux-gnueabi)
set(KELVARON_PROCESSOR arm)
set(KELVARON_EMULATOR qemu-arm)
set(KELVARON_ARCH_FLAGS "-marm -march=armv4t -mtune=arm920t -mfloat-abi=soft")
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
