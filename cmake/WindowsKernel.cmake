# zorvakel.dll for 32-bit and 64-bit x86 Windows: the kernel cross-built with MinGW-w64 through
# the toolchain files beside this one, each in a build tree of its own under this one
# (windows-x86/, windows-x64/, where bin/zorvakel.dll is the DLL). With BUILD_TESTING those
# trees hold the DLL's tests, which run under Wine, and this tree's tests run them.
include(ExternalProject)

set(zorvakel_windows_toolchain_x86 mingw-w64-i686.cmake)
set(zorvakel_windows_toolchain_x64 mingw-w64-x86_64.cmake)
foreach(arch x86 x64)
  set(tree ${CMAKE_BINARY_DIR}/windows-${arch})
  ExternalProject_Add(zorvakel-windows-${arch}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${tree}
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${CMAKE_CURRENT_LIST_DIR}/${zorvakel_windows_toolchain_${arch}}
      -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
      -DBUILD_TESTING=${BUILD_TESTING}
    # The tree's own build decides what is out of date.
    BUILD_ALWAYS ON
    INSTALL_COMMAND "")
  if(BUILD_TESTING)
    add_test(NAME zorvakel_windows.${arch}
      COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${tree} --output-on-failure)
    set_tests_properties(zorvakel_windows.${arch} PROPERTIES TIMEOUT 1800)
  endif()
endforeach()

add_custom_target(zorvakel-windows DEPENDS zorvakel-windows-x86 zorvakel-windows-x64)
