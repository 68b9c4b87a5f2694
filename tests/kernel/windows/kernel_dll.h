// SPDX-License-Identifier: MIT
// zorvakel.dll as a Windows program binds it: loaded by its file name alone, with LoadLibrary,
// and its function looked up by the name "Mandelbrot", with GetProcAddress.
#pragma once

#include "zorvakel.h"

#include <windows.h>

#include <string>

namespace kernel_dll {

// The loaded DLL, or nullptr when it could not be loaded. Windows looks for a name without a
// path in the program's own folder first: the build puts the DLL under test there.
HMODULE module();

// Its function "Mandelbrot", or nullptr when the DLL or the export is missing.
MandelbrotFn mandelbrot();

// Why module() or mandelbrot() gave nullptr, for a test's failure message.
std::string bindingError();

} // namespace kernel_dll
