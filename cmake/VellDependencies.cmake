# What the framework's libraries take from the system, found the same way in
# the source tree and by an installed SDK's VellConfig.cmake (which has this
# file beside it). The imported targets are named PkgConfig::VELL_*, so a
# consumer's own pkg_check_modules calls never meet them.
#   PREFIX:pkg-config module
set(VELL_PKG_MODULES
    SDL2:sdl2 PNG:libpng ZLIB:zlib JPEG:libjpeg OGG:ogg TREMOR:vorbisidec MPG123:libmpg123
    FONTCONFIG:fontconfig FREETYPE:freetype2)
if(EMSCRIPTEN)
  # The browser build: the backend talks to the page itself (no SDL), the
  # page's font engine draws system fonts, and libjpeg is found by its header
  # and library (its WebAssembly build installs no .pc file).
  set(VELL_PKG_MODULES PNG:libpng ZLIB:zlib OGG:ogg TREMOR:vorbisidec MPG123:libmpg123)
endif()

# Finds every one of them. REQUIRED stops at the first one missing; without
# it VELL_DEPENDENCIES_MISSING lists what was not found. GLOBAL makes the
# targets visible in every folder of the project (the source tree's tests use
# them too).
macro(vell_find_dependencies)
  cmake_parse_arguments(_vell_deps "REQUIRED;GLOBAL" "" "" ${ARGN})
  set(VELL_DEPENDENCIES_MISSING "")
  if(_vell_deps_REQUIRED)
    set(_vell_how REQUIRED)
  else()
    set(_vell_how QUIET)
  endif()
  set(_vell_scope "")
  if(_vell_deps_GLOBAL)
    set(_vell_scope GLOBAL)
  endif()
  find_package(Threads ${_vell_how})
  find_package(PkgConfig ${_vell_how})
  if(NOT Threads_FOUND)
    list(APPEND VELL_DEPENDENCIES_MISSING threads)
  endif()
  if(NOT PKG_CONFIG_FOUND)
    list(APPEND VELL_DEPENDENCIES_MISSING pkg-config)
  else()
    foreach(_vell_entry ${VELL_PKG_MODULES})
      string(REPLACE ":" ";" _vell_pair "${_vell_entry}")
      list(GET _vell_pair 0 _vell_prefix)
      list(GET _vell_pair 1 _vell_module)
      if(NOT TARGET PkgConfig::VELL_${_vell_prefix})
        pkg_check_modules(VELL_${_vell_prefix} ${_vell_how} IMPORTED_TARGET ${_vell_scope} ${_vell_module})
        if(NOT VELL_${_vell_prefix}_FOUND)
          list(APPEND VELL_DEPENDENCIES_MISSING ${_vell_module})
        endif()
      endif()
    endforeach()
  endif()
  if(EMSCRIPTEN AND NOT TARGET PkgConfig::VELL_JPEG)
    find_package(JPEG ${_vell_how})
    if(JPEG_FOUND)
      add_library(PkgConfig::VELL_JPEG INTERFACE IMPORTED ${_vell_scope})
      set_target_properties(PkgConfig::VELL_JPEG PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${JPEG_INCLUDE_DIRS}"
                                                              INTERFACE_LINK_LIBRARIES "${JPEG_LIBRARIES}")
    else()
      list(APPEND VELL_DEPENDENCIES_MISSING libjpeg)
    endif()
  endif()
endmacro()
