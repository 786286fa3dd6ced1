# Debian packages made by CPack, from the same install rules:
#   spattix       the game (component "game"), for players
#   libvell-dev   the SDK (component "sdk"), for framework users
# `cpack -G DEB` in a build folder (or the "package" target) writes them there.
# Their dependencies come from the shared libraries the programs link.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME spattix)
set(CPACK_PACKAGE_VENDOR FernwoodWorks)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "FernwoodWorks <spattix@fernwoodworks.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL ${SPATTIX_HOMEPAGE})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game sdk)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

set(CPACK_DEBIAN_GAME_PACKAGE_NAME spattix)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
set(CPACK_COMPONENT_GAME_DESCRIPTION "ink-splatting arcade game
Eight ink nibs start together at the centre of a parchment field; press a
direction to make its nib drop a blot that keeps swelling, and cover the faint
star-shaped target before the stage timer runs out. Fifty levels, keyboard or
dance pad, exact demo recording and replay.")

set(CPACK_DEBIAN_SDK_PACKAGE_NAME libvell-dev)
set(CPACK_DEBIAN_SDK_PACKAGE_SECTION libdevel)
# Static libraries: a program built with them links these itself.
set(CPACK_DEBIAN_SDK_PACKAGE_DEPENDS
    "libsdl2-dev, libpng-dev, zlib1g-dev, libjpeg-dev, libogg-dev, libvorbisidec-dev, libmpg123-dev, libfontconfig-dev, libfreetype-dev, pkg-config")
set(CPACK_COMPONENT_SDK_DESCRIPTION "Vell game framework (development files)
A small C++20 game framework: a fixed 100-tick logic clock, a flat widget tree,
exact software drawing into 32-bit images, bitmap fonts, an XML resource
manifest, sound effects and music, settings, demo recording with exact replay
and a crash reporter. Static libraries, headers, a CMake package and a
pkg-config file, and vell-tool to check game data.")

include(CPack)
