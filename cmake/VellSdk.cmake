# The SDK: the framework's headers under the names a consumer writes
# (<vell/graphics/Image.h>), its libraries, a CMake package (VellConfig.cmake:
# Vell::vell and one target per subsystem) and a pkg-config file (vell.pc).
include(CMakePackageConfigHelpers)

set(VELL_SDK_STAGE ${PROJECT_BINARY_DIR}/sdk)
set(VELL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Vell)

# The framework includes its own headers as "framework/<subsystem>/X.h". In the
# build folder, include/vell/<subsystem>/X.h forwards to those, so code in the
# tree (the example) is written exactly as code against an installed SDK. The
# installed copies have their includes renamed to "vell/..." instead (staged at
# build time by StageHeaders.cmake).
function(vell_sdk_headers)
  set(root ${PROJECT_SOURCE_DIR}/framework)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${root} ${root}/*.h)
  set(forward_root ${PROJECT_BINARY_DIR}/include/vell)
  set(wanted "")
  foreach(h ${headers})
    file(CONFIGURE OUTPUT ${forward_root}/${h}
         CONTENT "// Made by the build: the framework's own header under the name its users write.\n#include \"framework/${h}\"\n" @ONLY)
    list(APPEND wanted ${forward_root}/${h})
  endforeach()
  # A header moved or removed in the sources must not linger under its old name.
  file(GLOB_RECURSE existing ${forward_root}/*.h)
  foreach(f ${existing})
    if(NOT f IN_LIST wanted)
      file(REMOVE ${f})
    endif()
  endforeach()

  if(VELL_INSTALL)
    list(TRANSFORM headers PREPEND ${root}/ OUTPUT_VARIABLE sources)
    set(list_file ${VELL_SDK_STAGE}/headers.txt)
    file(CONFIGURE OUTPUT ${list_file} CONTENT "${headers}" @ONLY)
    add_custom_command(
      OUTPUT ${VELL_SDK_STAGE}/headers.stamp
      COMMAND ${CMAKE_COMMAND} -DSOURCE=${root} -DLIST=${list_file} -DOUT=${VELL_SDK_STAGE}/include
              -DSTAMP=${VELL_SDK_STAGE}/headers.stamp -P ${PROJECT_SOURCE_DIR}/cmake/StageHeaders.cmake
      DEPENDS ${sources} ${list_file} ${PROJECT_SOURCE_DIR}/cmake/StageHeaders.cmake
      COMMENT "Staging the SDK's headers"
      VERBATIM)
    add_custom_target(vell_sdk_headers ALL DEPENDS ${VELL_SDK_STAGE}/headers.stamp)
  endif()
endfunction()

# Install rules for the SDK (component "sdk"): the interface target and the
# subsystem libraries, exported as Vell::<name>.
function(vell_sdk_install interface)
  set(libraries ${ARGN})
  install(TARGETS ${interface} ${libraries} EXPORT VellTargets
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT sdk)
  install(DIRECTORY ${VELL_SDK_STAGE}/include/vell DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
          COMPONENT sdk)
  install(EXPORT VellTargets NAMESPACE Vell:: DESTINATION ${VELL_CMAKE_DIR} COMPONENT sdk)

  set(components "")
  foreach(lib ${libraries})
    get_target_property(name ${lib} EXPORT_NAME)
    list(APPEND components ${name})
  endforeach()
  set(VELL_SDK_COMPONENTS ${components})
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/VellConfig.cmake.in
                                ${VELL_SDK_STAGE}/VellConfig.cmake
                                INSTALL_DESTINATION ${VELL_CMAKE_DIR})
  write_basic_package_version_file(${VELL_SDK_STAGE}/VellConfigVersion.cmake
                                   VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${VELL_SDK_STAGE}/VellConfig.cmake ${VELL_SDK_STAGE}/VellConfigVersion.cmake
                ${PROJECT_SOURCE_DIR}/cmake/VellDependencies.cmake
          DESTINATION ${VELL_CMAKE_DIR} COMPONENT sdk)

  # pkg-config: one archive holding every subsystem's objects. The subsystem
  # archives use each other both ways, which a link line from pkg-config cannot
  # say (it drops repeated libraries, and CMake's pkg_check_modules drops link
  # groups); within one archive the linker resolves everything itself. The
  # system libraries are plain requirements: there is no shared library to
  # hide them behind.
  add_library(vell_pkgconfig STATIC)
  foreach(lib ${libraries})
    target_sources(vell_pkgconfig PRIVATE $<TARGET_OBJECTS:${lib}>)
  endforeach()
  set_target_properties(vell_pkgconfig PROPERTIES OUTPUT_NAME vell
                        ARCHIVE_OUTPUT_DIRECTORY ${VELL_SDK_STAGE})
  install(TARGETS vell_pkgconfig ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT sdk)
  set(requires "")
  foreach(entry ${VELL_PKG_MODULES})
    string(REGEX REPLACE "^[^:]*:" "" module "${entry}")
    list(APPEND requires ${module})
  endforeach()
  list(JOIN requires ", " VELL_PC_REQUIRES)
  set(VELL_PC_LIBS "-lvell -pthread")
  if(CMAKE_DL_LIBS)
    string(APPEND VELL_PC_LIBS " -l${CMAKE_DL_LIBS}")
  endif()
  # Relative to the file itself, so a moved prefix still works.
  set(pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  file(RELATIVE_PATH VELL_PC_TO_PREFIX /prefix/${pc_dir} /prefix)
  string(REGEX REPLACE "/$" "" VELL_PC_TO_PREFIX "${VELL_PC_TO_PREFIX}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/vell.pc.in ${VELL_SDK_STAGE}/vell.pc @ONLY)
  install(FILES ${VELL_SDK_STAGE}/vell.pc DESTINATION ${pc_dir} COMPONENT sdk)
endfunction()

# A manual page from dist/man/, its @VERSION@ filled in.
function(vell_install_man_page page component)
  set(VERSION ${PROJECT_VERSION})
  configure_file(${PROJECT_SOURCE_DIR}/dist/man/${page} ${PROJECT_BINARY_DIR}/dist/man/${page} @ONLY)
  string(REGEX MATCH "[0-9]$" section ${page})
  install(FILES ${PROJECT_BINARY_DIR}/dist/man/${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section}
          COMPONENT ${component})
endfunction()

# vell-tool, the developer command line, goes with the SDK.
function(vell_sdk_install_tool)
  install(TARGETS vell-tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT sdk)
  vell_install_man_page(vell-tool.1 sdk)
endfunction()
