# One static library per framework subsystem, its sources found by glob so that
# adding a file never needs a CMake edit. Dependencies between subsystems are
# declared here in one place (cycles between app and widget/resource are fine:
# CMake repeats static libraries on the link line).
#
# A library made in framework/ is part of the SDK: it carries the C++20
# requirement and its include folder to whoever links it, and is installed and
# exported as Vell::NAME. In the tree, Vell::NAME is the same library plus the
# build folder's include/, where <vell/graphics/Image.h> (what a consumer
# writes) forwards to "framework/graphics/Image.h" (what the framework itself
# writes); the framework's own targets go without it.
# Extra source folders (DIRS) are relative to the subsystem's own.
function(vell_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;EXCLUDE;DIRS" ${ARGN})
  set(dirs . ${ARG_DIRS})
  set(srcs "")
  foreach(dir ${dirs})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND srcs ${found})
  endforeach()
  foreach(ex ${ARG_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  if(NOT srcs)
    set(srcs ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(vell_${name} STATIC ${srcs})
  target_compile_features(vell_${name} PUBLIC cxx_std_20)
  target_include_directories(vell_${name} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
                                                 $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_link_libraries(vell_${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  if(CMAKE_CURRENT_SOURCE_DIR MATCHES "^${PROJECT_SOURCE_DIR}/framework/")
    # The application library and the widget, resource and font libraries use
    # each other; a third pass over the group resolves what the second pulled in.
    set_target_properties(vell_${name} PROPERTIES EXPORT_NAME ${name} LINK_INTERFACE_MULTIPLICITY 3)
    vell_consumer_alias(vell_${name} Vell::${name})
    set_property(GLOBAL APPEND PROPERTY VELL_SDK_LIBRARIES vell_${name})
  endif()
endfunction()

# Vell::NAME in the tree: the library as a consumer sees it (with the <vell/...> names).
function(vell_consumer_alias target alias)
  add_library(${target}_consumer INTERFACE)
  target_link_libraries(${target}_consumer INTERFACE ${target})
  target_include_directories(${target}_consumer INTERFACE ${PROJECT_BINARY_DIR}/include)
  add_library(${alias} ALIAS ${target}_consumer)
endfunction()

# A test executable from every *Test.cpp of one folder, discovered test by test.
function(vell_test_dir name dir)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} vell_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE VELL_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
                                               VELL_TEST_OUT_DIR="${PROJECT_BINARY_DIR}/test-output"
                                               VELL_BUILD_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       PROPERTIES ENVIRONMENT
                       "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;VELL_NAME_RESOLVER=loopback")
endfunction()
