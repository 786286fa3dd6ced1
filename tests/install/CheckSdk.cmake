# Installs the SDK into a scratch prefix and builds the example program against
# it out of the tree, twice: through find_package(Vell) and through pkg-config.
# Both builds run headless on the null platform and must print what the
# example built in the tree prints. Also checks that a game which adds Vell as
# a sub-project gets the framework alone, without our warnings-as-errors.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DSCRATCH=... -DGENERATOR=... -DREFERENCE_PROGRAM=...
#         [-DMUSIC_LIBRARY=...] [-DSANITIZE=-fsanitize=...] -P CheckSdk.cmake
# A framework built with the sanitizers links only into programs built with
# them: SANITIZE gives the programs built here the build's own -fsanitize
# flags, as its user would (the exported targets never carry them).
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

set(consumer_flags "")
if(SANITIZE)
  set(consumer_flags "-DCMAKE_CXX_FLAGS=${SANITIZE}" "-DCMAKE_EXE_LINKER_FLAGS=${SANITIZE}")
endif()

file(REMOVE_RECURSE "${SCRATCH}")
set(prefix "${SCRATCH}/prefix")
run("cmake --install (sdk)" "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}" --component sdk)

foreach(f include/vell/app/VellAppBase.h include/vell/platform/null/NullPlatform.h
          lib/cmake/Vell/VellConfig.cmake lib/cmake/Vell/VellConfigVersion.cmake
          lib/cmake/Vell/VellTargets.cmake lib/pkgconfig/vell.pc lib/libvell.a lib/libvell_app.a)
  if(NOT EXISTS "${prefix}/${f}")
    message(FATAL_ERROR "missing from the SDK: ${f}")
  endif()
endforeach()
# Installed headers name each other as a consumer does; the source tree's
# spelling would only work next to the sources.
file(GLOB_RECURSE headers "${prefix}/include/*.h")
foreach(h ${headers})
  file(STRINGS "${h}" bad REGEX "#[ \t]*include[ \t]*[\"<]framework/")
  if(bad)
    message(FATAL_ERROR "${h} includes by the source tree's name: ${bad}")
  endif()
endforeach()
# What travels to a consumer: the language level, never our warning flags.
file(GLOB target_files "${prefix}/lib/cmake/Vell/VellTargets*.cmake")
set(targets "")
foreach(f ${target_files})
  file(READ "${f}" text)
  string(APPEND targets "${text}")
endforeach()
foreach(flag -Werror -Wall -D_GLIBCXX_ASSERTIONS -fsanitize)
  string(FIND "${targets}" "${flag}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the exported targets carry ${flag} to consumers")
  endif()
endforeach()
string(FIND "${targets}" "cxx_std_20" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the exported targets do not carry the C++20 requirement")
endif()

run("the example built in the tree" "${REFERENCE_PROGRAM}" 1000)
set(expected "${run_output}")
if(NOT expected MATCHES "^ticks 1000 square -?[0-9]+ -?[0-9]+ bounces [0-9]+\n$")
  message(FATAL_ERROR "the example built in the tree printed: ${expected}")
endif()
foreach(how package pkg-config)
  set(build "${SCRATCH}/bounce-${how}")
  set(args -G "${GENERATOR}" -S "${SOURCE_DIR}/examples/bounce" -B "${build}" -DCMAKE_BUILD_TYPE=Release
      ${consumer_flags})
  if(how STREQUAL "package")
    list(APPEND args "-DCMAKE_PREFIX_PATH=${prefix}")
    set(env "")
  else()
    list(APPEND args -DBOUNCE_WITH_PKG_CONFIG=ON)
    set(env "${CMAKE_COMMAND}" -E env "PKG_CONFIG_PATH=${prefix}/lib/pkgconfig")
  endif()
  run("configuring the example (${how})" ${env} "${CMAKE_COMMAND}" ${args})
  run("building the example (${how})" "${CMAKE_COMMAND}" --build "${build}")
  if(MUSIC_LIBRARY)
    file(COPY "${MUSIC_LIBRARY}" DESTINATION "${build}")
  endif()
  run("the example on the null platform (${how})" "${build}/vell-bounce-headless" 1000)
  if(NOT run_output STREQUAL expected)
    message(FATAL_ERROR "the example built with ${how} printed\n${run_output}instead of\n${expected}")
  endif()
  foreach(program vell-bounce vell-bounce-headless vell-bounce-replay)
    if(NOT EXISTS "${build}/${program}")
      message(FATAL_ERROR "the example built with ${how} has no ${program}")
    endif()
  endforeach()
endforeach()

# The guide's first program, exactly as a new user types it in.
set(hello "${SCRATCH}/hello")
run("configuring the first program" "${CMAKE_COMMAND}" -G "${GENERATOR}" -S "${SOURCE_DIR}/examples/hello"
    -B "${hello}" "-DCMAKE_PREFIX_PATH=${prefix}" ${consumer_flags})
run("building the first program" "${CMAKE_COMMAND}" --build "${hello}")
if(NOT EXISTS "${hello}/hello")
  message(FATAL_ERROR "the first program was not built")
endif()

# A game that adds Vell with add_subdirectory: the framework's targets, none of
# ours, and no -Werror on its code or on the framework's.
set(outer "${SCRATCH}/subproject")
file(MAKE_DIRECTORY "${outer}")
file(WRITE "${outer}/CMakeLists.txt" "
cmake_minimum_required(VERSION 3.22)
project(SomeonesGame CXX)
add_subdirectory(\"${SOURCE_DIR}\" vell)
foreach(t Vell::vell Vell::graphics Vell::app)
  if(NOT TARGET \${t})
    message(FATAL_ERROR \"no \${t}\")
  endif()
endforeach()
foreach(t spattix vell-tool assetgen test_app vell-bounce PixelsBench vell_music_bass)
  if(TARGET \${t})
    message(FATAL_ERROR \"the sub-project builds \${t}\")
  endif()
endforeach()
get_directory_property(options DIRECTORY \"${SOURCE_DIR}\" COMPILE_OPTIONS)
if(options MATCHES \"Werror\")
  message(FATAL_ERROR \"the framework is built with -Werror inside someone's game\")
endif()
add_executable(game \"${SOURCE_DIR}/examples/bounce/main.cpp\" \"${SOURCE_DIR}/examples/bounce/BounceApp.cpp\")
target_include_directories(game PRIVATE \"${SOURCE_DIR}/examples/bounce\")
target_link_libraries(game PRIVATE Vell::vell)
")
run("configuring a game with Vell as a sub-project" "${CMAKE_COMMAND}" -G "${GENERATOR}"
    -S "${outer}" -B "${outer}/build")
message(STATUS "SDK installed in ${prefix}; the example built and ran both ways")
