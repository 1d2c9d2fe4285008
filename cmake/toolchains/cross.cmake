# What the three ARM toolchain files share. Each sets KELVARON_TARGET (armel, armhf or arm64)
# before including this file; the target's facts come from its line in targets.txt:
#   KELVARON_TRIPLET    Debian's name of the cross compiler (arm-linux-gnueabi, ...)
#   KELVARON_PROCESSOR  CMAKE_SYSTEM_PROCESSOR of the target
#   KELVARON_EMULATOR   the qemu-user program that runs the target's binaries
#   KELVARON_ARCH_FLAGS code generation flags for the project's own code
#
# Libraries come from two places: the cross compiler's own C and C++ libraries in
# /usr/<triplet>, and a sysroot that scripts/cross.sh fills with SDL 1.2 (built from Debian's
# source with the dummy and framebuffer drivers only), libpng, zlib and GoogleTest for the target.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/targets.txt _kelvaron_facts REGEX "^${KELVARON_TARGET}[ \t]")
if(NOT _kelvaron_facts MATCHES "^[^ \t]+[ \t]+([^ \t]+)[ \t]+([^ \t]+)[ \t]+([^ \t]+)[ \t]*(.*)$")
  message(FATAL_ERROR "No line for the target '${KELVARON_TARGET}' in "
                      "${CMAKE_CURRENT_LIST_DIR}/targets.txt")
endif()
set(KELVARON_TRIPLET ${CMAKE_MATCH_1})
set(KELVARON_PROCESSOR ${CMAKE_MATCH_2})
set(KELVARON_EMULATOR ${CMAKE_MATCH_3})
set(KELVARON_ARCH_FLAGS "${CMAKE_MATCH_4}")

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${KELVARON_PROCESSOR})
set(CMAKE_LIBRARY_ARCHITECTURE ${KELVARON_TRIPLET})

set(CMAKE_C_COMPILER ${KELVARON_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${KELVARON_TRIPLET}-g++)
set(CMAKE_C_FLAGS_INIT "${KELVARON_ARCH_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${KELVARON_ARCH_FLAGS}")

get_filename_component(_kelvaron_top "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
set(KELVARON_SYSROOT "${_kelvaron_top}/build/cross/${KELVARON_TARGET}/sysroot"
    CACHE PATH "Target libraries for the ${KELVARON_TARGET} build (made by scripts/cross.sh)")

set(CMAKE_FIND_ROOT_PATH "${KELVARON_SYSROOT}" "/usr/${KELVARON_TRIPLET}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test binaries, and the test listing that CTest reads from them, run under qemu-user, which
# finds the target's dynamic loader and C libraries through -L.
set(CMAKE_CROSSCOMPILING_EMULATOR ${KELVARON_EMULATOR} -L /usr/${KELVARON_TRIPLET})
