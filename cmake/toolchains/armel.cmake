# The handheld class: 32-bit ARM with no floating-point unit, no SIMD and no divide instruction
# (an ARM920T, ARMv4T). The project's own code is compiled for that processor; the C and C++
# libraries are Debian's armel ones.
# Its triplet, emulator and flags are its line in targets.txt.
set(KELVARON_TARGET armel)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
