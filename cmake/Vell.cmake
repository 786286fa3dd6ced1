# One static library per framework subsystem, its sources found by glob so that
# adding a file never needs a CMake edit. Dependencies between subsystems are
# declared here in one place (cycles between app and widget/resource are fine:
# CMake repeats static libraries on the link line).
function(vell_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;EXCLUDE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(ex ${ARG_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  if(NOT srcs)
    set(srcs ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(vell_${name} STATIC ${srcs})
  target_include_directories(vell_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(vell_${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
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
                                               VELL_TEST_OUT_DIR="${CMAKE_BINARY_DIR}/test-output"
                                               VELL_BUILD_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       PROPERTIES ENVIRONMENT
                       "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;VELL_NAME_RESOLVER=loopback")
endfunction()
