# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (GCC with POSIX threads: std::thread and
# std::mutex need them). Used for the libraries the program needs and for the program itself
# (scripts/windows). RASCHET_WINDOWS_PREFIXES lists the folders those libraries were installed to.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(RASCHET_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${RASCHET_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RASCHET_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${RASCHET_MINGW_TRIPLE}-windres)

# The programs carry the compiler's own libraries (libstdc++, libgcc, winpthread) inside: nothing but
# the .exe needs to be installed.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

# Libraries and headers only from MinGW's own tree and the prefixes given; programs from the host.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${RASCHET_MINGW_TRIPLE} ${RASCHET_WINDOWS_PREFIXES})
list(APPEND CMAKE_PREFIX_PATH ${RASCHET_WINDOWS_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# try_compile projects see the same prefixes.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES RASCHET_WINDOWS_PREFIXES)
