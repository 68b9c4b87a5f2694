// SPDX-License-Identifier: MIT
#include "kernel_dll.h"

namespace kernel_dll {

namespace {

// The outcome of the one attempt to bind the DLL: module and mandelbrot stay nullptr from the step
// that failed onward, and error stays empty when both steps succeed.
struct Binding {
    HMODULE module = nullptr;
    MandelbrotFn mandelbrot = nullptr;
    std::string error;
};

const Binding& binding()
{
    // Built once, at the first call of any accessor below; a failure is kept and never retried for
    // the rest of the run.
    static const Binding bound = [] {
        Binding b;
        b.module = LoadLibraryA("zorvakel.dll");
        if (!b.module) {
            b.error = "LoadLibrary(\"zorvakel.dll\") failed, error " + std::to_string(GetLastError());
            return b;
        }
        b.mandelbrot = reinterpret_cast<MandelbrotFn>(
            reinterpret_cast<void*>(GetProcAddress(b.module, "Mandelbrot")));
        if (!b.mandelbrot)
            b.error = "GetProcAddress(\"Mandelbrot\") failed, error " + std::to_string(GetLastError());
        return b;
    }();
    return bound;
}

} // namespace

HMODULE module() { return binding().module; }

MandelbrotFn mandelbrot() { return binding().mandelbrot; }

std::string bindingError() { return binding().error; }

} // namespace kernel_dll
