// SPDX-License-Identifier: MIT
// How fast the shipped escape-time kernel is: against the plain loop it must equal, and against
// the floor that no pass of that loop can go below.
#pragma once

#include "zorvakel.h"

// Times `shipped` against the plain, pass-by-pass escape-time loop (reference_loop.h) over
// the grid of a 640x480 render of the default view (Rmin -2, Rmax 0.5, Imin -1.25, Imax 1.25,
// MaxIt 5000, 65536 colours, bailout 4; rows 0..481 and columns 0..641, as the viewer computes
// them) and
// returns plain time / shipped time, each the best of a few runs. Every byte the two return
// is compared: the first difference is reported on stderr and aborts the program.
// kernel_speed.cpp must be compiled with -ffp-contract=off (and without -ffast-math) so that
// the plain loop rounds exactly as the kernel does: it links zorvakel_reference for that.
double measureKernelSpeedup(MandelbrotFn shipped);

// The time of one pass of the kernel on one window, and the passes it makes there.
struct PassTime {
    double nsPerPass;
    double passes; // made by the loop with the kernel's repeat rule over the whole grid
};

// One pass of the escape-time loop is two chains of three dependent operations (zr: a square,
// a subtraction and the addition of cr; zi: a product, its doubling and the addition of ci),
// whatever else a pass does. The floor is a loop of three dependent double operations (a
// multiply, a subtract and an add); kernel / floor says how much time goes to anything else.
struct KernelAgainstFloor {
    PassTime defaultWindow;  // the default window at 1600x1200, MaxIt 1000
    PassTime boundaryWindow; // -0.7454..-0.7452, 0.1130..0.1132 at 640x480, MaxIt 5000
    double floorNsPerPass;   // one iteration of the floor loop
};

// Measures `shipped` on both windows (the grid of a render: every row and column index the
// viewer passes, with its arguments) and the floor, on this thread kept on one processor, in
// rounds that alternate the three; each row of a window and each slice of the floor keeps its
// fastest time over the rounds, so that moments when the processor was busy with something
// else drop out of both sides alike.
KernelAgainstFloor measureKernelAgainstFloor(MandelbrotFn shipped);
