# Cross build for 64-bit Windows with Debian's MinGW-w64 (POSIX thread model,
# for std::thread and std::jthread). Tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TESSALY_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TESSALY_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TESSALY_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TESSALY_MINGW_TRIPLE}-windres)

# Libraries are searched in the MinGW sysroot, in the prefix of the
# libraries built for Windows (scripts/windows-deps.sh) and in that of Qt
# for Windows (scripts/windows-qt.sh), never in the build machine's own
# folders.
set(TESSALY_WINDOWS_DEPS "$ENV{TESSALY_WINDOWS_DEPS}" CACHE PATH "Prefix of the libraries built for Windows")
set(TESSALY_WINDOWS_QT "" CACHE PATH "Prefix of Qt built for Windows; empty without the desktop program")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TESSALY_WINDOWS_DEPS TESSALY_WINDOWS_QT)
set(CMAKE_FIND_ROOT_PATH /usr/${TESSALY_MINGW_TRIPLE} ${TESSALY_WINDOWS_DEPS} ${TESSALY_WINDOWS_QT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs link their C and C++ runtimes statically, so they run without
# MinGW's DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(TESSALY_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(TESSALY_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TESSALY_WINE})
endif()
