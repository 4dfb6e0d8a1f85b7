# Cross-building for 64-bit Windows with Debian's MinGW-w64 (posix threads,
# for std::thread and std::mutex). Everything is linked statically, so the
# programs need no DLL beside them. Test programs run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KETRILO_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KETRILO_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KETRILO_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${KETRILO_MINGW}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${KETRILO_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Debian's wine64 package has no "wine" command of its own.
find_program(KETRILO_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(KETRILO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KETRILO_WINE})
endif()
