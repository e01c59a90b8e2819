find_package(GTest REQUIRED)

# tessaly_add_test_shards(TARGET SHARDS [ENVIRONMENT ...])
# Registers TARGET's cases with ctest as SHARDS processes (GoogleTest's own
# sharding: each takes every SHARDS-th case), named TARGET.0, TARGET.1, ...
# Starting an instrumented test program costs more than most cases take, so
# one process per case would spend most of a run starting programs; a few
# shards per program keep both cores busy and still let a hung case time out.
# A cross build registers the program once, run whole through the emulator.
function(tessaly_add_test_shards target shards)
  set(environment "TESSALY_SOURCE_DIR=${PROJECT_SOURCE_DIR}" ${ARGN})
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES ENVIRONMENT "${environment}")
    return()
  endif()
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    add_test(NAME ${target}.${index} COMMAND ${target} --gtest_brief=1)
    set_tests_properties(${target}.${index} PROPERTIES TIMEOUT 900 ENVIRONMENT
      "${environment};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}")
  endforeach()
endfunction()

# tessaly_add_test(NAME SOURCES ... [AREAS ...] [LIBS ...] [SHARDS n])
# Of SOURCES named *_posix.cpp or *_windows.cpp, only the platform's own are
# built. SHARDS (default 1) as for tessaly_add_test_shards.
function(tessaly_add_test name)
  cmake_parse_arguments(T "" "SHARDS" "SOURCES;AREAS;LIBS" ${ARGN})
  tessaly_platform_sources(T_SOURCES)
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE tessaly_build_flags GTest::gtest GTest::gmock GTest::gtest_main ${T_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  tessaly_link_areas(${name} ${T_AREAS})
  if(NOT T_SHARDS)
    set(T_SHARDS 1)
  endif()
  tessaly_add_test_shards(${name} ${T_SHARDS})
endfunction()
