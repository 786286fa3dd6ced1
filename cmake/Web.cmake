# The browser build: the framework with its browser backend
# (framework/platform/web/) and the game as a WebAssembly module, made with
# emscripten's toolchain (scripts/web.sh sets it up). Only what a page runs is
# built: no tests or tools (the tests drive the module from a real browser,
# tests/web/), and the music library is linked into the module. The libraries
# below the framework come from scripts/web-deps.sh, found through
# CMAKE_PREFIX_PATH / CMAKE_FIND_ROOT_PATH and pkg-config.
#
#   VELL_WEB_DATA_DIR   a native build folder holding the game's data
#                       (properties/, images/, fonts/ ...), packed beside the module

set(VELL_WEB_DATA_DIR "" CACHE PATH "Native build folder whose game data the page gets")

# Exceptions are part of the design (the resource manager throws); emscripten
# leaves them off unless asked, on both steps.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# The pixel loops are written with SSE2 intrinsics; emscripten turns them into
# WebAssembly SIMD (every current browser has it).
add_compile_options(-msimd128 -msse2)

# No threads in the page: the framework asks its platform and runs its loading
# work on the main loop. The target only satisfies the libraries that name it.
add_library(Threads::Threads INTERFACE IMPORTED)

find_package(PkgConfig REQUIRED)
add_subdirectory(framework)

# The game's classes as on the desktop (its main.cpp aside).
file(GLOB web_game_srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/game/*.cpp)
list(FILTER web_game_srcs EXCLUDE REGEX "/main\\.cpp$")
add_library(vell_game STATIC ${web_game_srcs})
target_include_directories(vell_game PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vell_game PUBLIC vell)

# The music library, linked in: a page loads no library by name, so the
# program names the entry points to the browser platform under the library
# files' names (tools/spattix-web/LinkedMusicLibrary.cpp). Each entry-point
# set gets an engine of its own, as the desktop's two library files have; the
# FMOD-style copy is renamed so both fit in one module. No tracker-module
# player: libopenmpt's calls answer that no module loads (its header is the
# desktop's, from Debian's libopenmpt-dev).
set(web_openmpt_include /usr/include/libopenmpt)
if(NOT EXISTS ${web_openmpt_include}/libopenmpt.h)
  message(FATAL_ERROR "libopenmpt's header is missing (Debian's libopenmpt-dev: scripts/bootstrap.sh)")
endif()
file(COPY ${web_openmpt_include}/libopenmpt.h ${web_openmpt_include}/libopenmpt_config.h
          ${web_openmpt_include}/libopenmpt_version.h
     DESTINATION ${CMAKE_BINARY_DIR}/openmpt-include/libopenmpt)
add_library(vell_music_modules STATIC ${PROJECT_SOURCE_DIR}/tools/spattix-web/ModulesUnavailable.cpp)
target_include_directories(vell_music_modules SYSTEM PUBLIC ${CMAKE_BINARY_DIR}/openmpt-include)
foreach(kind bass fmod)
  if(kind STREQUAL "bass")
    set(exports ${PROJECT_SOURCE_DIR}/music/BassExports.cpp)
  else()
    set(exports ${PROJECT_SOURCE_DIR}/music/FmodExports.cpp)
  endif()
  add_library(vell_music_${kind} STATIC ${PROJECT_SOURCE_DIR}/music/MusicEngine.cpp ${exports})
  target_link_libraries(vell_music_${kind} PUBLIC vell_sound vell_platform vell_music_modules)
  if(kind STREQUAL "fmod")
    target_compile_definitions(vell_music_${kind} PRIVATE VellMusic=VellMusicFmod
                               VellMusic_Render=VellMusicFmod_Render)
  endif()
endforeach()

add_executable(spattix ${PROJECT_SOURCE_DIR}/tools/spattix-web/main.cpp
                       ${PROJECT_SOURCE_DIR}/tools/spattix-web/LinkedMusicLibrary.cpp)
target_link_libraries(spattix PRIVATE vell_game vell_music_bass vell_music_fmod)
set(web_link
    -sALLOW_MEMORY_GROWTH=1
    -sINITIAL_MEMORY=64MB
    -sENVIRONMENT=web
    -sEXPORTED_FUNCTIONS=_main,_malloc,_free
    -sEXPORTED_RUNTIME_METHODS=FS,addRunDependency,removeRunDependency
    -sFORCE_FILESYSTEM=1)
# The game's data beside the module (spattix.data), unpacked at the root of
# the module's file system before main runs. Not the native build's music/
# folder: it holds the music library's build, and its tracker song does not
# play in the page (no module player in the browser build yet).
if(VELL_WEB_DATA_DIR)
  foreach(dir properties images fonts sounds)
    if(EXISTS ${VELL_WEB_DATA_DIR}/${dir})
      # SHELL: keeps each option with its value (CMake folds repeated options).
      list(APPEND web_link "SHELL:--preload-file ${VELL_WEB_DATA_DIR}/${dir}@/${dir}")
    endif()
  endforeach()
  # The packer reads the folders at link time: a new data set relinks.
  set_property(TARGET spattix APPEND PROPERTY LINK_DEPENDS
               ${VELL_WEB_DATA_DIR}/properties/resources.xml)
endif()
target_link_options(spattix PRIVATE ${web_link})
# The page that starts it.
configure_file(${PROJECT_SOURCE_DIR}/framework/platform/web/index.html
               ${CMAKE_BINARY_DIR}/index.html COPYONLY)
