# Installation: the engine library, its public headers under include/kelvaron, a CMake package
# (find_package(Kelvaron) gives Kelvaron::engine) and a pkg-config file (kelvaron.pc).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# First of all, whether the destinations can be written: one message when they cannot.
install(CODE "set(KELVARON_INSTALL_DIRS \"${CMAKE_INSTALL_INCLUDEDIR};${CMAKE_INSTALL_LIBDIR}\")
include(\"${CMAKE_CURRENT_LIST_DIR}/KelvaronInstallCheck.cmake\")")

install(TARGETS kelvaron_engine EXPORT KelvaronTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
foreach(header ${KELVARON_PUBLIC_HEADERS})
  get_filename_component(folder ${header} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/engine/${header}
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kelvaron/${folder})
endforeach()
list(TRANSFORM KELVARON_ADAPTER_HEADERS PREPEND ${PROJECT_SOURCE_DIR}/adapters/
     OUTPUT_VARIABLE adapter_files)
install(FILES ${adapter_files} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kelvaron)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Kelvaron)
install(EXPORT KelvaronTargets NAMESPACE Kelvaron:: DESTINATION ${package_dir})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/KelvaronConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/KelvaronConfig.cmake
                              INSTALL_DESTINATION ${package_dir})
# Before 1.0 a minor version may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/KelvaronConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/KelvaronConfig.cmake
              ${PROJECT_BINARY_DIR}/KelvaronConfigVersion.cmake
        DESTINATION ${package_dir})

# pkg-config: paths relative to the file's own folder, so that the package may be installed with
# any --prefix or DESTDIR. A static archive records no dependencies, so every program that links
# it names the C++ runtime and libm; a shared library brings them itself.
set(pc_dir ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH KELVARON_PC_PREFIX ${pc_dir} ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" KELVARON_PC_PREFIX "${KELVARON_PC_PREFIX}")
file(RELATIVE_PATH KELVARON_PC_LIBDIR ${CMAKE_INSTALL_PREFIX} ${CMAKE_INSTALL_FULL_LIBDIR})
file(RELATIVE_PATH KELVARON_PC_INCLUDEDIR ${CMAKE_INSTALL_PREFIX} ${CMAKE_INSTALL_FULL_INCLUDEDIR})
list(TRANSFORM KELVARON_RUNTIME PREPEND -l OUTPUT_VARIABLE runtime_flags)
list(JOIN runtime_flags " " runtime_flags)
set(KELVARON_PC_LIBS "Libs: -L\${libdir} -lkelvaron")
if(BUILD_SHARED_LIBS)
  string(APPEND KELVARON_PC_LIBS "\nLibs.private: ${runtime_flags}")
else()
  string(APPEND KELVARON_PC_LIBS " ${runtime_flags}")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/kelvaron.pc.in ${PROJECT_BINARY_DIR}/kelvaron.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/kelvaron.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
