# What a player's installation holds, laid out as the desktop expects:
#   bin/spattix, spattix-replay    the game, its headless replayer and the crash
#   bin/spattix-crash              window program (which the game starts from its own folder)
#   share/spattix/                 the game's data, found from the program's folder
#   LIBDIR/spattix/                the music library (libbass.so and libfmod.so are
#                                  names of other libraries too: kept out of LIBDIR itself)
#   share/applications, metainfo, icons/hicolor, man/man6
# The game never writes into any of these.
set(SPATTIX_HOMEPAGE "https://fernwoodworks.example/spattix" CACHE STRING
    "The game's web page; the AppStream screenshots are its screenshots/*.png")
set(SPATTIX_LICENSE "LicenseRef-proprietary" CACHE STRING "SPDX licence of the game, for AppStream")
set(SPATTIX_DATA_DIR ${CMAKE_INSTALL_DATADIR}/spattix)
set(SPATTIX_LIB_DIR ${CMAKE_INSTALL_LIBDIR}/spattix)

# The music library is loaded by name at run time: the programs look for it
# in their private library folder, relative to themselves.
file(RELATIVE_PATH bin_to_lib /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${SPATTIX_LIB_DIR})
set_target_properties(spattix spattix-replay PROPERTIES INSTALL_RPATH "\$ORIGIN/${bin_to_lib}")
install(TARGETS spattix spattix-replay spattix-crash RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        COMPONENT game)
install(TARGETS vell_music_bass vell_music_fmod LIBRARY DESTINATION ${SPATTIX_LIB_DIR}
        COMPONENT game)

# Every data folder assetgen makes (the manifest says which files the game reads).
install(DIRECTORY ${PROJECT_BINARY_DIR}/properties ${PROJECT_BINARY_DIR}/images
                  ${PROJECT_BINARY_DIR}/fonts
        DESTINATION ${SPATTIX_DATA_DIR} COMPONENT game)
# Sound effects when the game's data has them. Of the build's music/ folder
# only the songs: the music library itself is built there too (objects,
# archives, CMake's own files), none of it data.
install(DIRECTORY ${PROJECT_BINARY_DIR}/sounds DESTINATION ${SPATTIX_DATA_DIR} COMPONENT game
        OPTIONAL)
install(DIRECTORY ${PROJECT_BINARY_DIR}/music/ DESTINATION ${SPATTIX_DATA_DIR}/music
        COMPONENT game FILES_MATCHING PATTERN "*.mod" PATTERN "CMakeFiles" EXCLUDE)

# The desktop: menu entry, software-centre data, icons (the bitmaps from
# assetgen, the scalable one drawn by hand), manual pages.
set(dist ${PROJECT_SOURCE_DIR}/dist)
set(dist_out ${PROJECT_BINARY_DIR}/dist)
configure_file(${dist}/com.fernwoodworks.spattix.metainfo.xml.in
               ${dist_out}/com.fernwoodworks.spattix.metainfo.xml @ONLY)
install(FILES ${dist}/spattix.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT game)
install(FILES ${dist_out}/com.fernwoodworks.spattix.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT game)
install(DIRECTORY ${PROJECT_BINARY_DIR}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor
        COMPONENT game)
install(FILES ${dist}/icons/spattix.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        COMPONENT game)

foreach(page spattix.6 spattix-replay.6)
  vell_install_man_page(${page} game)
endforeach()

# `cmake --build BUILD --target uninstall` takes back what `cmake --install` put
# in place (as listed in install_manifest.txt), and the folders it made.
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt
          -P ${PROJECT_SOURCE_DIR}/cmake/Uninstall.cmake
  COMMENT "Removing the installed files"
  VERBATIM)
