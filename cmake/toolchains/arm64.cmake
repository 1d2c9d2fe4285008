# 64-bit ARM (AArch64), with NEON.
set(KELVARON_TARGET arm64)
set(KELVARON_TRIPLET aarch64-linux-gnu)
set(KELVARON_PROCESSOR aarch64)
set(KELVARON_EMULATOR qemu-aarch64)
set(KELVARON_ARCH_FLAGS "")
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
