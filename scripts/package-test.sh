#!/usr/bin/env bash
# The engine as a user gets it. Builds the library alone (no tests, no demo), static and then
# shared, installs each into a temporary prefix, and checks the installed package: the files it
# holds, that each public header compiles on its own (C99 and C++) with no SDL to be found and the
# SDL 1.2 adapter header with SDL 1.2, that nothing in it points back into this tree or asks for
# SDL, and for the shared library its SONAME, that it exports exactly the functions the headers
# declare and needs no SDL. Then builds both examples from a copy of examples/ outside the tree
# against the installed package alone, once with find_package(Kelvaron) and once with
# `pkg-config --cflags --libs kelvaron` and a plain C99 compiler, runs them (the viewer for a few
# frames on SDL's dummy driver); and builds and runs the headless example once more where SDL's
# headers are out of reach of the compiler, and checks that it read, linked and loads no SDL
# file (this needs no privileges, so it works in a chroot or a container too). The headless
# example is also built in a project that adds this tree with add_subdirectory and links
# Kelvaron::engine; all its pictures must be the same. Last, the refusals: configuring the demo
# without SDL 1.2 (the library alone needs none), and installing into a prefix that cannot be
# written.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
source scripts/lib/ccache.sh
work=$(mktemp -d /tmp/kelvaron-package.XXXXXX)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

fail() {
  echo "package test: $*" >&2
  exit 1
}

version=$(sed -n 's/^project(kelvaron VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
warnings=(-pedantic -Wall -Wextra -Werror)
cp -r examples "$work/examples"

# The installed headers, as engine/CMakeLists.txt lists them for the build folder: the engine's
# own, and the adapters, which include a window library's headers.
headers() { cat "$1/kelvaron-headers.txt"; }
adapters() { cat "$1/kelvaron-adapter-headers.txt"; }

# The functions the public headers declare, one a line, sorted: the names of the declarations
# that start a line (comments and what the headers define inline are indented or excluded).
declared_names() {
  cat "$1"/kelvaron/*/*.h | grep -E '^[A-Za-z_].*\(' |
    grep -vE '^(typedef|static|_Static_assert|extern)' |
    sed -E 's/^KELVARON_STAGE\(([a-z_0-9]+)\).*/\1/; s/^[^(]*[ *]([a-z_0-9]+)\(.*/\1/' | sort
}

# Compiles a header on its own as C99 and as C++, with the given further flags (those that find
# SDL), or, with none, where SDL's headers are out of reach.
compile_alone() {
  local header=$1 prefix=$2
  shift 2
  local c=("$@") cxx=("$@")
  if [ $# -eq 0 ]; then c=("${c_without_sdl[@]}") cxx=("${cxx_without_sdl[@]}"); fi
  echo "#include <kelvaron/$header>" >"$work/header.c"
  cc -std=c99 "${warnings[@]}" -fsyntax-only -I"$prefix/include" "${c[@]}" "$work/header.c" ||
    fail "kelvaron/$header does not compile on its own as C99"
  c++ -std=c++11 "${warnings[@]}" -fsyntax-only -I"$prefix/include" "${cxx[@]}" -x c++ \
    "$work/header.c" || fail "kelvaron/$header does not compile on its own as C++"
}

check_installed_files() {
  local build=$1 prefix=$2
  local found
  found=$(cd "$prefix/include" && find . -type f | sed 's|^\./kelvaron/||' | sort)
  [ "$found" = "$( (headers "$build"; adapters "$build") | sort)" ] ||
    fail "installed headers are not the public ones: $(echo $found)"
  for header in $(headers "$build"); do compile_alone "$header" "$prefix"; done
  for header in $(adapters "$build"); do compile_alone "$header" "$prefix" $(sdl-config --cflags); done
  if grep -rIl "$top" "$prefix" >&2; then fail "installed files refer to $top"; fi
  if grep -rIil 'sdl' "$prefix/lib" >&2; then fail "the package asks for SDL"; fi
}

check_shared_library() {
  local prefix=$1
  local library=$prefix/lib/libkelvaron.so
  local soname exported
  soname=$(readelf -d "$library" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
  [ "$soname" = "libkelvaron.so.${version%.*}" ] || fail "SONAME $soname"
  exported=$(nm -D --defined-only "$library" | awk '$3 !~ /^(__bss_start|_edata|_end)$/ { print $3 }' |
             sort)
  [ -n "$exported" ] && [ "$exported" = "$(declared_names "$prefix/include")" ] ||
    fail "the shared library exports other names than the headers declare: $(
      comm -3 <(echo "$exported") <(declared_names "$prefix/include") | tr -d '\t' | tr '\n' ' ')"
  if readelf -d "$library" | grep -i 'NEEDED.*sdl'; then fail "the library needs SDL"; fi
}

# Builds the examples with CMake and with pkg-config, runs them; the pictures go to $work/*.png.
build_and_run_examples() {
  local kind=$1 prefix=$2
  local build=$work/$kind-cmake
  cmake -S "$work/examples" -B "$build" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_C_FLAGS="${warnings[*]}" >/dev/null
  grep -q "^Kelvaron_DIR:PATH=$prefix/" "$build/CMakeCache.txt" ||
    fail "find_package(Kelvaron) did not find the package in $prefix"
  cmake --build "$build" >/dev/null
  (cd "$work" && "$build/kelvaron_headless" "$kind-cmake.png" >/dev/null)
  "$build/kelvaron_viewer" 3

  local flags
  export PKG_CONFIG_PATH=$prefix/lib/pkgconfig LD_LIBRARY_PATH=$prefix/lib
  [ "$(pkg-config --modversion kelvaron)" = "$version" ] || fail "kelvaron.pc has another version"
  flags=$(pkg-config --cflags --libs kelvaron)
  cc -std=c99 "${warnings[@]}" "$work/examples/headless.c" -o "$work/headless" \
    $flags $(pkg-config --cflags --libs libpng)
  cc -std=c99 "${warnings[@]}" "$work/examples/viewer.c" -o "$work/viewer" $flags \
    $(sdl-config --cflags --libs)
  (cd "$work" && ./headless "$kind-pkg-config.png" >/dev/null)
  "$work/viewer" 3
  headless_without_sdl "$kind" "$flags"
  unset PKG_CONFIG_PATH LD_LIBRARY_PATH
  echo "$kind: both examples built and ran through find_package and through pkg-config ($flags);"
  echo "$kind: the headless example built and ran with SDL's headers out of reach, reading and"
  echo "$kind: loading no SDL file"
}

# The options that leave SDL's headers out of reach of the compiler $1 for the language $2, one a
# line: its own header folders (-nostdinc), each given as a folder of links to what it holds but
# SDL's headers; a folder that is also linked from another (the multiarch one in /usr/include)
# is linked as its copy. Needs no privileges, so it works in a chroot or a container as on a
# whole machine.
headers_without_sdl() {
  local copies=$work/headers-without-sdl-$2 folders entry target n i
  mapfile -t folders < <("$1" -x"$2" -E -v /dev/null 2>&1 >/dev/null |
    sed -n '/^#include <...> search starts here:/,/^End of search list\./s/^ //p')
  [ ${#folders[@]} -gt 0 ] || fail "$1 lists no header folders"
  echo -nostdinc
  for n in "${!folders[@]}"; do
    mkdir -p "$copies/$n"
    printf '%s\n' -isystem "$copies/$n"
    for entry in "${folders[$n]}"/*; do
      case ${entry##*/} in SDL*) continue ;; esac
      target=$entry
      for i in "${!folders[@]}"; do
        if [ "$entry" = "${folders[$i]}" ]; then target=$copies/$i; fi
      done
      ln -s "$target" "$copies/$n/${entry##*/}"
    done
  done
}
mapfile -t c_without_sdl < <(headers_without_sdl cc c)
mapfile -t cxx_without_sdl < <(headers_without_sdl c++ c++)
for header in SDL/SDL.h SDL2/SDL.h SDL.h; do
  if echo "#include <$header>" | cc "${c_without_sdl[@]}" -E - >/dev/null 2>&1 ||
    echo "#include <$header>" | c++ "${cxx_without_sdl[@]}" -x c++ -E - >/dev/null 2>&1; then
    fail "<$header> is still in reach"
  fi
done

# Builds and runs the headless example with the given flags for the engine where SDL's headers
# are out of reach (headers_without_sdl); checks that the build read no SDL file, neither a
# header (the compiler's list of what it included) nor a library (the linker's list of the files
# it opened), and that the program loads none.
headless_without_sdl() {
  local kind=$1 flags=$2
  # shellcheck disable=SC2086 # options, one a word
  (cd "$work" && cc -std=c99 "${warnings[@]}" "${c_without_sdl[@]}" -MD -MF headless-no-sdl.d \
    examples/headless.c -o headless-no-sdl $flags $(pkg-config --cflags --libs libpng) \
    -Wl,--trace >headless-no-sdl.trace && ./headless-no-sdl "$kind-without-sdl.png" >/dev/null) ||
    fail "the headless example did not build and run without SDL's headers"
  if grep 'SDL' "$work/headless-no-sdl.d" "$work/headless-no-sdl.trace" >&2; then
    fail "the headless example's build read SDL's files"
  fi
  if readelf -d "$work/headless-no-sdl" | grep -i 'NEEDED.*sdl' ||
    ldd "$work/headless-no-sdl" | grep -i 'sdl'; then
    fail "the headless example needs SDL"
  fi
}

for kind in static shared; do
  echo "== $kind library"
  build=build/package-$kind
  prefix=$work/$kind
  shared=OFF
  [ "$kind" = shared ] && shared=ON
  bash scripts/build.sh "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DKELVARON_DEMO=OFF -DKELVARON_WERROR=ON -DBUILD_SHARED_LIBS=$shared "${compiler_cache[@]}" \
    >/dev/null
  cmake --install "$build" --prefix "$prefix" >/dev/null
  (cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)
  check_installed_files "$build" "$prefix"
  [ "$kind" = shared ] && check_shared_library "$prefix"
  build_and_run_examples "$kind" "$prefix"
done
echo "== the engine inside another project's build (add_subdirectory, Kelvaron::engine)"
# In build/ beside the optimised build and the static library, as deep, and with their flags, so
# that the engine's files come from the compiler cache that they filled.
parent=$top/build/package-parent
rm -rf "$parent" "$top/build/package-subproject"
mkdir -p "$parent/source"
cat >"$parent/source/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.20)
project(parent LANGUAGES C)
add_subdirectory("$top" "$top/build/package-subproject")
find_package(PNG REQUIRED)
add_executable(headless "$work/examples/headless.c")
target_link_libraries(headless PRIVATE Kelvaron::engine PNG::PNG)
EOF
cmake -S "$parent/source" -B "$parent/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DKELVARON_DEMO=OFF -DKELVARON_WERROR=ON -DCMAKE_C_FLAGS="${warnings[*]}" \
  "${compiler_cache[@]}" >/dev/null
cmake --build "$parent/build" -j "$(nproc)" >/dev/null
(cd "$work" && "$parent/build/headless" subproject.png >/dev/null)
echo "built and ran"

for picture in "$work"/*.png; do
  head -c 8 "$picture" | cmp -s - <(printf '\x89PNG\r\n\x1a\n') || fail "$picture is not a PNG"
  cmp "$work/static-cmake.png" "$picture" || fail "$picture differs from static-cmake.png"
done
echo "The $(ls "$work"/*.png | wc -l) pictures are the same PNG."

echo "== refusals"
cmake -S . -B "$work/library-no-sdl" -DCMAKE_DISABLE_FIND_PACKAGE_SDL=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_SDL2=ON -DBUILD_TESTING=OFF -DKELVARON_DEMO=OFF >/dev/null 2>&1 ||
  fail "configuring the library alone needed SDL"
if output=$(cmake -S . -B "$work/no-sdl" -DCMAKE_DISABLE_FIND_PACKAGE_SDL=ON -DBUILD_TESTING=OFF \
    2>&1); then
  fail "configuring the demo without SDL 1.2 succeeded"
fi
grep -q 'SDL 1.2 was not found: install libsdl1.2-dev' <<<"$output" ||
  fail "configuring the demo without SDL 1.2 said: $output"
touch "$work/file"
if output=$(cmake --install build/package-static --prefix "$work/file/prefix" 2>&1); then
  fail "installing under a file succeeded"
fi
grep -q "Cannot write to $work/file/prefix/include" <<<"$output" ||
  fail "installing into a prefix that cannot be written said: $output"
echo "The library alone configures without SDL; the demo without SDL 1.2 and an install without"
echo "a writable prefix are refused with one message each."
