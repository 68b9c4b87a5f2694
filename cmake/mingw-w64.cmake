# What the two MinGW-w64 toolchain files share; they set VELDTRA_MINGW_TRIPLET and
# CMAKE_SYSTEM_PROCESSOR first.
set(CMAKE_SYSTEM_NAME Windows)
# The compilers with POSIX threads: the C++ standard library's threads and mutexes (which
# GoogleTest uses) are missing from the win32-threads ones before GCC 13.
set(CMAKE_C_COMPILER ${VELDTRA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELDTRA_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VELDTRA_MINGW_TRIPLET}-windres)

# Headers and libraries come from the cross compiler's own tree, programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${VELDTRA_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

