# Compiles through ccache when it is installed. Paths under the source folder
# are hashed relative to it and the working folder is left out of the hash,
# so a clone in another folder (CI's clean clone, a second work tree) reuses
# the objects this one compiled. Debug information then names the folder
# that compiled first; nothing of ours reads it.
find_program(TESSALY_CCACHE ccache)
if(TESSALY_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1
      ${TESSALY_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${launcher} CACHE STRING "Compiler launcher for C")
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher} CACHE STRING "Compiler launcher for C++")
endif()
