# Installs the build into a scratch prefix and checks what a player gets: the
# programs in bin/, the data in share/spattix/ (every file the manifest names),
# the music library in the game's own library folder, the menu entry and the
# software-centre data (both validated), the icons at every size, the manual
# pages (formatted without a warning); then that the uninstall rule takes all
# of it back, leaving nothing under the prefix.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DPREFIX=... -DVELL_TOOL=... -DLIBDIR=lib -P CheckInstall.cmake
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
  set(run_errors "${err}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${PREFIX}")
set(manifest "${PREFIX}.manifest.txt")
run("cmake --install" "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}")
# The uninstall rule reads a list of installed files like cmake --install's
# own (which sits in the build folder, where other installs write theirs).
file(GLOB_RECURSE installed LIST_DIRECTORIES false "${PREFIX}/*")
list(SORT installed)
string(REPLACE ";" "\n" listing "${installed}")
file(WRITE "${manifest}" "${listing}\n")

set(data "${PREFIX}/share/spattix")
foreach(f bin/spattix bin/spattix-replay bin/spattix-crash bin/vell-tool
          share/spattix/properties/resources.xml
          ${LIBDIR}/spattix/libbass.so ${LIBDIR}/spattix/libfmod.so
          share/applications/spattix.desktop share/metainfo/com.fernwoodworks.spattix.metainfo.xml
          share/icons/hicolor/scalable/apps/spattix.svg
          share/man/man6/spattix.6 share/man/man6/spattix-replay.6 share/man/man1/vell-tool.1)
  if(NOT EXISTS "${PREFIX}/${f}")
    message(FATAL_ERROR "missing from the installation: ${f}")
  endif()
endforeach()
foreach(f bin/spattix bin/spattix-replay)
  if(IS_SYMLINK "${PREFIX}/${f}")
    message(FATAL_ERROR "${f} is a link: the program itself belongs there")
  endif()
endforeach()
# Nothing of the game outside its places (the old layout kept it all under lib/).
foreach(f lib/spattix/spattix lib/spattix/properties share/spattix/spattix)
  if(EXISTS "${PREFIX}/${f}")
    message(FATAL_ERROR "left in the installation: ${f}")
  endif()
endforeach()

# Every resource the manifest names is installed (sounds are named without
# their extension, so any file of that name will do; an image may be its
# alpha companion alone, "_name" or "name_").
run("vell-tool manifest" "${VELL_TOOL}" manifest "${data}/properties/resources.xml")
string(REPLACE "\n" ";" records "${run_output}")
foreach(record ${records})
  if(record STREQUAL "")
    continue()
  endif()
  string(REPLACE "\t" ";" fields "${record}")
  list(GET fields 0 kind)
  list(GET fields 3 path)
  string(REPLACE "\\\\" "/" path "${path}")
  get_filename_component(dir "${path}" DIRECTORY)
  get_filename_component(name "${path}" NAME)
  file(GLOB found "${data}/${path}" "${data}/${path}.*" "${data}/${dir}/_${name}*" "${data}/${path}_.*")
  if(NOT found)
    message(FATAL_ERROR "the manifest's ${kind} ${path} is not installed")
  endif()
endforeach()

# The data folder holds data: nothing of the build (objects, archives, CMake's
# files) comes along with a folder that shares a data folder's name.
file(GLOB_RECURSE data_files LIST_DIRECTORIES false RELATIVE "${data}" "${data}/*")
set(build_files ${data_files})
list(FILTER build_files INCLUDE REGEX "(^|/)CMakeFiles/|\\.(cmake|o|a|so)$")
if(build_files)
  message(FATAL_ERROR "build files installed among the game's data: ${build_files}")
endif()
# The songs the build made come along (they sit in the folder the music
# library is built in, so they are picked out of it by name).
file(GLOB songs RELATIVE "${BUILD_DIR}" "${BUILD_DIR}/music/*.mod")
foreach(song ${songs})
  if(NOT EXISTS "${data}/${song}")
    message(FATAL_ERROR "the game's song ${song} is not installed")
  endif()
endforeach()

# The desktop's files pass their validators.
run("desktop-file-validate" desktop-file-validate "${PREFIX}/share/applications/spattix.desktop")
if(NOT run_output STREQUAL "" OR NOT run_errors STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate:\n${run_output}${run_errors}")
endif()
run("appstreamcli validate" appstreamcli validate --no-net --pedantic
    "${PREFIX}/share/metainfo/com.fernwoodworks.spattix.metainfo.xml")
if(run_output MATCHES "\nI: |\nW: |\nE: |\nP: |^[IWEP]: ")
  message(FATAL_ERROR "appstreamcli validate:\n${run_output}")
endif()
file(READ "${PREFIX}/share/applications/spattix.desktop" entry)
foreach(line "Exec=spattix" "Icon=spattix")
  string(FIND "${entry}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the desktop entry lacks ${line}")
  endif()
endforeach()

# The installed game starts: a parameter it does not know is refused with its
# own message and the status of a usage error.
execute_process(COMMAND env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "${PREFIX}/bin/spattix" -nonsense
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
string(FIND "${out}${err}" "Invalid Command Line Param: -nonsense" at)
if(NOT rc EQUAL 2 OR at EQUAL -1)
  message(FATAL_ERROR "the installed game did not start as expected (${rc}):\n${out}${err}")
endif()

# The icons have the sizes their folders say.
foreach(size 16 22 24 32 48 64 128 256)
  set(icon "${PREFIX}/share/icons/hicolor/${size}x${size}/apps/spattix.png")
  run("decoding ${icon}" "${VELL_TOOL}" decode-image "${icon}")
  if(NOT run_output STREQUAL "${size} ${size}\n")
    message(FATAL_ERROR "${icon} is ${run_output}")
  endif()
endforeach()

# Manual pages format without a warning.
file(GLOB pages "${PREFIX}/share/man/man*/*")
foreach(page ${pages})
  run("formatting ${page}" groff -man -ww -z "${page}")
  if(NOT run_errors STREQUAL "")
    message(FATAL_ERROR "${page}:\n${run_errors}")
  endif()
  file(STRINGS "${page}" unset REGEX "@[A-Z_]+@")
  if(unset)
    message(FATAL_ERROR "${page} has a placeholder left: ${unset}")
  endif()
endforeach()

# Taken back: nothing is left under the prefix.
run("uninstalling" "${CMAKE_COMMAND}" -DMANIFEST=${manifest} -P "${SOURCE_DIR}/cmake/Uninstall.cmake")
file(GLOB_RECURSE left LIST_DIRECTORIES true "${PREFIX}/*")
if(left)
  message(FATAL_ERROR "left behind by the uninstall rule: ${left}")
endif()
message(STATUS "installation complete, valid and removable in ${PREFIX}")
