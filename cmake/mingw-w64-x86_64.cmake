# Cross-compiles the Windows x86-64 programs with Debian's mingw-w64 toolchain. The programs use
# the win32 thread model (no threading library to import); the Windows unit tests are built in a
# tree of their own with the posix model (-DKELVOR_MINGW_THREADS=posix), because GoogleTest
# needs std::mutex, which the win32 model of GCC 12 lacks.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
if(NOT KELVOR_MINGW_THREADS)
  set(KELVOR_MINGW_THREADS win32)
endif()
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-${KELVOR_MINGW_THREADS})
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-${KELVOR_MINGW_THREADS})
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Windows programs built here are run under Wine by the tests.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
