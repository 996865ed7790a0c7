# Cross-building for 64-bit Windows with the distribution's MinGW-w64 compilers (POSIX thread
# model, for std::thread). Programs link the C and C++ runtimes statically, so they need no
# compiler DLLs beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KVO_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KVO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KVO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KVO_MINGW_TRIPLET}-windres)

# Libraries and packages come from the MinGW sysroot and the folder scripts/windows-deps fills
# (given as CMAKE_PREFIX_PATH); host programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${KVO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

set(ZLIB_USE_STATIC_LIBS ON)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Tests and tools run under Wine, through the project's wrapper (its own prefix, no debug
# chatter).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
