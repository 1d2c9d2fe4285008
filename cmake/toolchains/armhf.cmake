# 32-bit ARM with VFP and NEON: today's ARM handhelds and boards (Debian's armhf baseline).
set(KELVARON_TARGET armhf)
set(KELVARON_TRIPLET arm-linux-gnueabihf)
set(KELVARON_PROCESSOR arm)
set(KELVARON_EMULATOR qemu-arm)
set(KELVARON_ARCH_FLAGS "")
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
