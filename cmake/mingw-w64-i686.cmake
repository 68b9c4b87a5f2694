# Cross build for 32-bit x86 Windows with Debian's MinGW-w64 (g++-mingw-w64-i686): the kernel
# zorvakel.dll and, with BUILD_TESTING, its tests, which run under Wine.
#   cmake -S . -B build-windows-x86 --toolchain cmake/mingw-w64-i686.cmake
set(VELDTRA_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
