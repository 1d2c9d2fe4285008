# What the whole tree shares: the compilers the engine can be built with, the flags its results
# depend on, the libraries a static engine needs at link time, and how a missing dependency is
# reported.

# Every single-precision step is rounded on its own: no fused multiply-add, no fast-math.
# -fno-fast-math comes first: it turns errno-setting maths back on, so the flags after it have the
# last word.
# -fno-math-errno changes no result (the engine never reads errno); it lets sqrt become one
# instruction, so loops that take square roots compile to vector code.
set(KELVARON_EXACT_FLAGS -fno-fast-math -ffp-contract=off -fno-math-errno)

# The libraries the C++ compiler links on its own and the C compiler does not (the C++ runtime
# and libm): a program linked by a C compiler needs them named to link the static engine.
set(KELVARON_RUNTIME ${CMAKE_CXX_IMPLICIT_LINK_LIBRARIES})
if(CMAKE_C_IMPLICIT_LINK_LIBRARIES)
  list(REMOVE_ITEM KELVARON_RUNTIME ${CMAKE_C_IMPLICIT_LINK_LIBRARIES})
endif()
list(APPEND KELVARON_RUNTIME m)
list(REMOVE_DUPLICATES KELVARON_RUNTIME)

# The engine uses C++20 and GCC's vector extensions (__builtin_shufflevector, target_clones) in
# its fast paths; clang compiles only the portable paths (see engine/pixels/platform.h).
function(kelvaron_check_compiler)
  set(id ${CMAKE_CXX_COMPILER_ID})
  set(version ${CMAKE_CXX_COMPILER_VERSION})
  if(id STREQUAL "GNU" AND version VERSION_GREATER_EQUAL 12)
    return()
  endif()
  if(id STREQUAL "Clang" AND version VERSION_GREATER_EQUAL 14)
    message(STATUS "Kelvaron: clang ${version} builds the engine's portable paths only; "
                   "GCC 12 or newer builds its fast paths too")
    return()
  endif()
  message(FATAL_ERROR "The Kelvaron engine needs GCC 12 or newer (C++20, __builtin_shufflevector); "
                      "clang 14 or newer builds its portable paths only. This compiler is ${id} "
                      "${version}: choose another with -DCMAKE_CXX_COMPILER=... (Debian: g++-12).")
endfunction()

# find_package(<package> [ARGS arguments...]) that stops, when the package is missing, with one
# message naming it (as <what>) and the Debian package that provides it, and the option that
# leaves out the part that needs it (SWITCH), if there is one.
macro(kelvaron_find_package package what debian)
  cmake_parse_arguments(_kelvaron_find "" "SWITCH" "ARGS" ${ARGN})
  find_package(${package} ${_kelvaron_find_ARGS} QUIET)
  if(NOT ${package}_FOUND)
    set(_kelvaron_find_hint "")
    if(_kelvaron_find_SWITCH)
      set(_kelvaron_find_hint ", or configure with -D${_kelvaron_find_SWITCH}=OFF")
    endif()
    message(FATAL_ERROR "${what} was not found: install ${debian} "
                        "(bash scripts/install-deps.sh installs it)${_kelvaron_find_hint}.")
  endif()
endmacro()
