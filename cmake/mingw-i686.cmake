# Cross toolchain for the 32-bit Windows DLL: mingw-w64 i686 with the posix
# thread model (the win32 model has no std::mutex). Tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(QZ_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${QZ_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QZ_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QZ_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${QZ_MINGW_TRIPLE} ${QZ_WIN_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
# The prefix of static Windows builds of the libraries (scripts/setup-windows):
# found by CMake and pkg-config there. Passed on to try_compile projects.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QZ_WIN_DEPS)
if(QZ_WIN_DEPS)
  list(APPEND CMAKE_PREFIX_PATH ${QZ_WIN_DEPS})
  set(ENV{PKG_CONFIG_LIBDIR} ${QZ_WIN_DEPS}/lib/pkgconfig)
endif()
