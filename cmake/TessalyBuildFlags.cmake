# One INTERFACE target carries the language level, warnings and sanitizers;
# every target of the project links it and no target repeats a flag.
add_library(tessaly_build_flags INTERFACE)
target_compile_features(tessaly_build_flags INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(tessaly_build_flags INTERFACE
    -Wall -Wextra -pedantic -Wold-style-cast -Wshadow -Wnon-virtual-dtor
    -Wcast-align -Woverloaded-virtual -Wformat=2)
  if(TESSALY_WERROR)
    target_compile_options(tessaly_build_flags INTERFACE -Werror)
  endif()
  if(TESSALY_SANITIZE)
    target_compile_options(tessaly_build_flags INTERFACE
      -fsanitize=${TESSALY_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(tessaly_build_flags INTERFACE -fsanitize=${TESSALY_SANITIZE})
  endif()
  if(TESSALY_BUILD_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # Coverage of every area, not only of the harness, guides libFuzzer.
    target_compile_options(tessaly_build_flags INTERFACE -fsanitize=fuzzer-no-link)
  endif()
  if(MINGW)
    # MinGW's libstdc++ waits on a semaphore through a condition variable
    # that can miss the wake-up, so a std::stop_callback destroyed while a
    # stop request runs it (every stop-aware wait does that) could wait
    # forever. Its POSIX semaphore is a kernel one and misses nothing.
    target_compile_definitions(tessaly_build_flags INTERFACE _GLIBCXX_USE_POSIX_SEMAPHORE=1)
  endif()
elseif(MSVC)
  target_compile_options(tessaly_build_flags INTERFACE /W4 /utf-8 /permissive-)
  if(TESSALY_WERROR)
    target_compile_options(tessaly_build_flags INTERFACE /WX)
  endif()
endif()

# Qt code never converts from const char* implicitly and never connects
# without a context object.
set(TESSALY_QT_DEFINES QT_NO_CAST_FROM_ASCII QT_NO_CONTEXTLESS_CONNECT QT_NO_KEYWORDS)

# Platform services live in files named *_posix.cpp and *_windows.cpp; only
# the platform's own are built.
function(tessaly_platform_sources var)
  if(WIN32)
    list(FILTER ${var} EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER ${var} EXCLUDE REGEX "_windows\\.cpp$")
  endif()
  set(${var} ${${var}} PARENT_SCOPE)
endfunction()

# tessaly_area(NAME SOURCES ... [DEPS ...] [LIBS ...])
# One area of the core (text, xml, api, ...) as an object library. DEPS are
# other areas; LIBS are outside libraries. Areas are gathered into
# tessaly_core; tests link the areas they need (tessaly_link_areas).
function(tessaly_area name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;LIBS" ${ARGN})
  tessaly_platform_sources(A_SOURCES)
  add_library(tessaly_${name} OBJECT ${A_SOURCES})
  target_include_directories(tessaly_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(tessaly_${name} PUBLIC tessaly_build_flags ${A_LIBS})
  foreach(dep IN LISTS A_DEPS)
    target_link_libraries(tessaly_${name} PUBLIC tessaly_${dep})
  endforeach()
  set_property(TARGET tessaly_${name} PROPERTY TESSALY_AREA_DEPS ${A_DEPS})
  set_property(GLOBAL APPEND PROPERTY TESSALY_AREAS ${name})
endfunction()

# Links the given areas and every area they depend on into TARGET. An object
# library adds its objects only to the target that links it directly, so the
# dependencies are walked here and each one is linked directly.
function(tessaly_link_areas target)
  set(pending ${ARGN})
  set(seen)
  while(pending)
    list(POP_FRONT pending area)
    if(NOT area IN_LIST seen)
      list(APPEND seen ${area})
      get_property(deps TARGET tessaly_${area} PROPERTY TESSALY_AREA_DEPS)
      list(APPEND pending ${deps})
    endif()
  endwhile()
  foreach(area IN LISTS seen)
    target_link_libraries(${target} PRIVATE tessaly_${area})
  endforeach()
endfunction()
