// SPDX-License-Identifier: MIT
// zorvakel: the escape-time kernel of the veldtra Mandelbrot viewer.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#  define ZORVAKEL_API __declspec(dllexport)
#else
#  define ZORVAKEL_API __attribute__((visibility("default")))
#endif

// On 32-bit x86 Windows the thirteen arguments form one 88-byte block on the stack, the first
// at the lowest address, and the function removes the block itself when it returns: the
// standard-call convention, which Windows programs expect of the function they load by name.
// Other targets use their platform's own convention.
#if defined(_WIN32) && defined(__i386__)
#  define ZORVAKEL_CALL __stdcall
#else
#  define ZORVAKEL_CALL
#endif

extern "C" {

// Colour index of the grid point (Col, Row): the point c = (Col*StepR + Rmin, Row*StepI + Imin)
// is iterated with z <- z^2 + c until |z|^2 >= Bailout or MaxIt passes are made. A point that
// escapes on pass n < MaxIt yields the low byte of trunc(MColors / MaxIt * n); every other point
// yields 0. Rmax, Imax, ImageWidth and ImageHeight take part in the call but not in the result.
// Pure: no state, no allocation, callable from any thread.
ZORVAKEL_API std::uint8_t ZORVAKEL_CALL Mandelbrot(double Rmin, double Rmax, double Imin, double Imax,
                                                   double MaxIt, double MColors,
                                                   std::int32_t ImageWidth,
                                                   std::int32_t ImageHeight, std::int32_t Row,
                                                   std::int32_t Col, double Bailout,
                                                   double StepR, double StepI);

using MandelbrotFn = std::uint8_t(ZORVAKEL_CALL*)(double, double, double, double, double, double,
                                      std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                      double, double, double);
}
