# 64-bit ARM (AArch64), with NEON.
# Its triplet, emulator and flags are its line in targets.txt.
set(KELVARON_TARGET arm64)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
