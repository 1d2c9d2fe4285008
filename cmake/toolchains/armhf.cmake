# 32-bit ARM with VFP: today's ARM handhelds and boards, at Debian's armhf baseline (ARMv7-A,
# VFPv3-D16, hard-float calls), which does not assume NEON.
# Its triplet, emulator and flags are its line in targets.txt.
set(KELVARON_TARGET armhf)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
