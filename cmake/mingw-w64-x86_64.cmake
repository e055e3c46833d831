# Cross compiling for 64-bit Windows with Debian's MinGW-w64 (the POSIX thread
# model, which the C++ standard library's threads need).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(PUNCHLY_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PUNCHLY_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PUNCHLY_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${PUNCHLY_MINGW_PREFIX}-windres)
# The MinGW-w64 system root, after any roots given on the command line (the
# libraries scripts/build-windows builds).
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${PUNCHLY_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
