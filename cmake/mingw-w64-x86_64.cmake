# Cross build for 64-bit x86 Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64): the kernel
# zorvakel.dll and, with BUILD_TESTING, its tests, which run under Wine.
#   cmake -S . -B build-windows-x64 --toolchain cmake/mingw-w64-x86_64.cmake
set(VELDTRA_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
