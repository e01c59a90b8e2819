find_package(GTest REQUIRED)
include(GoogleTest)

# tessaly_add_test(NAME SOURCES ... [AREAS ...] [LIBS ...])
# Of SOURCES named *_posix.cpp or *_windows.cpp, only the platform's own are built.
function(tessaly_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;AREAS;LIBS" ${ARGN})
  tessaly_platform_sources(T_SOURCES)
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE tessaly_build_flags GTest::gtest GTest::gmock GTest::gtest_main ${T_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  tessaly_link_areas(${name} ${T_AREAS})
  if(CMAKE_CROSSCOMPILING)
    # Listing the tests would start the emulator once per program at build
    # time; one test per program is run through it instead.
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "TESSALY_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "TESSALY_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  endif()
endfunction()
