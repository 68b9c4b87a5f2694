// SPDX-License-Identifier: MIT
// The bytes of zorvakel.dll, called through the header's declaration of Mandelbrot: the known
// cases, and the plain escape-time loop on a million random blocks. A build that does not
// round every operation to double (x87 arithmetic) differs from the loop on a few of them.
#include "kernel_cases.h"
#include "kernel_dll.h"
#include "random_blocks.h"
#include "reference_loop.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>

namespace {

TEST(KernelDllResults, KnownCases)
{
    const MandelbrotFn mandelbrot = kernel_dll::mandelbrot();
    ASSERT_NE(mandelbrot, nullptr) << kernel_dll::bindingError();
    for (const kernel_cases::Case& c : kernel_cases::knownCases())
        EXPECT_EQ(static_cast<int>(kernel_cases::callWith(mandelbrot, c.call)), c.expected)
            << c.name;
}

TEST(KernelDllResults, RandomBlocksMatchThePlainLoop)
{
    const MandelbrotFn mandelbrot = kernel_dll::mandelbrot();
    ASSERT_NE(mandelbrot, nullptr) << kernel_dll::bindingError();
    constexpr int kBlocks = 1'000'000;
    random_blocks::Generator blocks(0x2ed11a20);
    int mismatches = 0;
    for (int i = 0; i < kBlocks; ++i) {
        const auto [a, expected] = blocks.next();
        const std::uint8_t actual = mandelbrot(a.rmin, a.rmax, a.imin, a.imax, a.maxIt,
                                               a.mColors, a.width, a.height, a.row, a.col,
                                               a.bailout, a.stepR, a.stepI);
        if (actual != expected && ++mismatches <= 10)
            ADD_FAILURE() << "block " << i << ": the DLL gave " << int{actual}
                          << ", the plain loop " << int{expected} << ", for "
                          << kernel_model::describe(a);
    }
    std::cout << "random blocks: " << kBlocks << ", mismatches: " << mismatches << '\n';
    EXPECT_EQ(mismatches, 0);
}

} // namespace
