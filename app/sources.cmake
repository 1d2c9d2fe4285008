# The demo's sources, relative to this folder: the one list that app/, web/ and fuzz/ build from.
# KELVARON_DEMO_SOURCES is the demo's logic and what its hosts share, which need only the engine;
# screenshots need libpng (a web page saves no files); main.cpp is the desktop's and the
# handheld's entry point; each host connects the demo to one platform (host.h), and a program
# links one of them. The web page's host is its own entry point too, and is built by web/ alone.
set(KELVARON_DEMO_SOURCES app_state.cpp controls.cpp demo.cpp desktop.cpp host_parts.cpp)
set(KELVARON_DEMO_SCREENSHOT_SOURCES screenshot.cpp)
set(KELVARON_DEMO_MAIN main.cpp)
set(KELVARON_HOSTS sdl12 sdl2)
set(KELVARON_HOST_SOURCES_sdl12 hosts/sdl12.cpp)
set(KELVARON_HOST_SOURCES_sdl2 hosts/sdl2.cpp)
set(KELVARON_HOST_SOURCES_web hosts/web.cpp)

# The files of a list above as paths: kelvaron_demo_files(<variable> <list name>...).
function(kelvaron_demo_files out)
  set(files "")
  foreach(list ${ARGN})
    list(TRANSFORM ${list} PREPEND ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/ OUTPUT_VARIABLE paths)
    list(APPEND files ${paths})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()
