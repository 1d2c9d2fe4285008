# Run by `cmake --install` before it copies anything: each destination folder (KELVARON_INSTALL_DIRS,
# relative to the prefix or absolute) must be one the installing user can create and write in.
foreach(dir ${KELVARON_INSTALL_DIRS})
  if(NOT IS_ABSOLUTE "${dir}")
    set(dir "${CMAKE_INSTALL_PREFIX}/${dir}")
  endif()
  set(dir "$ENV{DESTDIR}${dir}")
  set(probe "${dir}/.kelvaron-install-probe")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E make_directory "${dir}"
                  RESULT_VARIABLE made OUTPUT_QUIET ERROR_QUIET)
  set(written 1)
  if(made EQUAL 0)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E touch "${probe}"
                    RESULT_VARIABLE written OUTPUT_QUIET ERROR_QUIET)
  endif()
  if(NOT written EQUAL 0)
    message(FATAL_ERROR "Cannot write to ${dir}: install as a user who may write to the prefix "
                        "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}, or choose another one with "
                        "cmake --install <build folder> --prefix <folder>.")
  endif()
  file(REMOVE "${probe}")
endforeach()
