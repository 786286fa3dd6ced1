# Installs the build into a scratch prefix and checks what a player gets: the
# command on the PATH leading to the game, the game's folder with its crash
# window program and data, the desktop entry and icon, and a game that starts
# from there.
#   cmake -DBUILD_DIR=... -DPREFIX=... -P CheckInstall.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc})")
endif()

set(game "${PREFIX}/lib/spattix")
foreach(f "${game}/spattix" "${game}/spattix-crash" "${game}/properties/resources.xml"
          "${game}/fonts" "${game}/images" "${PREFIX}/share/applications/spattix.desktop"
          "${PREFIX}/share/icons/hicolor/64x64/apps/spattix.png")
  if(NOT EXISTS "${f}")
    message(FATAL_ERROR "missing from the installation: ${f}")
  endif()
endforeach()

# Every file of the build's data folders is installed.
foreach(sub properties images fonts)
  file(GLOB_RECURSE built RELATIVE "${BUILD_DIR}/${sub}" "${BUILD_DIR}/${sub}/*")
  foreach(f ${built})
    if(NOT EXISTS "${game}/${sub}/${f}")
      message(FATAL_ERROR "game data not installed: ${sub}/${f}")
    endif()
  endforeach()
endforeach()

set(command "${PREFIX}/bin/spattix")
if(NOT IS_SYMLINK "${command}")
  message(FATAL_ERROR "${command} is not a link to the game")
endif()
file(REAL_PATH "${command}" target)
file(REAL_PATH "${game}/spattix" expected)
if(NOT target STREQUAL expected)
  message(FATAL_ERROR "${command} leads to ${target}, not ${expected}")
endif()

file(READ "${PREFIX}/share/applications/spattix.desktop" entry)
foreach(line "Exec=spattix" "Icon=spattix" "Type=Application")
  string(FIND "${entry}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the desktop entry lacks ${line}")
  endif()
endforeach()

# The installed game starts through the link: a parameter it does not know
# is refused with its own message and the status of a usage error.
execute_process(COMMAND env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "${command}" -nonsense
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
string(FIND "${out}${err}" "Invalid Command Line Param: -nonsense" at)
if(NOT rc EQUAL 2 OR at EQUAL -1)
  message(FATAL_ERROR "the installed game did not start as expected (${rc}):\n${out}${err}")
endif()
message(STATUS "installation complete and working in ${PREFIX}")
