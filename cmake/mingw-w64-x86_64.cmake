# Cross-build for 64-bit Windows with the MinGW-w64 compilers of the posix thread model (the win32
# model's libstdc++ has no std::mutex or std::thread). Test programs run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_AR x86_64-w64-mingw32-ar CACHE FILEPATH "")
set(CMAKE_RANLIB x86_64-w64-mingw32-ranlib CACHE FILEPATH "")

# The static libraries built by scripts/windows-deps.sh, then the compiler's own sysroot.
get_filename_component(YOV_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(YOV_WINDOWS_DEPS "${YOV_SOURCE_ROOT}/build/windows-deps/prefix" CACHE PATH
    "Prefix of the static libraries built for Windows")
# The compiler checks read this file again in the same process; without the prefix given on,
# they would point pkg-config at the default one.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES YOV_WINDOWS_DEPS)
set(CMAKE_FIND_ROOT_PATH "${YOV_WINDOWS_DEPS}" /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR}
    "${YOV_WINDOWS_DEPS}/lib/pkgconfig:/usr/x86_64-w64-mingw32/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# The C and C++ runtimes and winpthread linked in, so that a program needs only Windows' DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

set(CMAKE_CROSSCOMPILING_EMULATOR "${YOV_SOURCE_ROOT}/scripts/wine-run.sh")
