// SPDX-License-Identifier: MIT
// The kernel's known colour indices (kernel_cases.h), and what no argument may change.
#include "kernel_cases.h"
#include "zorvakel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>

namespace kernel_cases {

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

} // namespace kernel_cases

namespace {

using namespace kernel_cases;

std::uint8_t run(const Call& c) { return callWith(&Mandelbrot, c); }

class KernelKnownCases : public testing::TestWithParam<Case> {};

TEST_P(KernelKnownCases, GivesExpectedColourIndex)
{
    EXPECT_EQ(static_cast<int>(run(GetParam().call)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, KernelKnownCases, testing::ValuesIn(knownCases()),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// Beyond 2^53 (infinity included) the pass counter, which stops growing at 2^53, never reaches
// MaxIt, and n >= MaxIt never holds for a NaN MaxIt; but an inside point whose orbit comes back
// to a state it was in never escapes, and its colour index is 0, as for any point that never
// escapes. Without that the program would hang on a MaxIt typed as 1e20. For NaN the kernel
// must not leave the result to the compiler, which may take an endless loop without side
// effects for one that ends: the same rule decides it under every compiler.
TEST(KernelUnreachableMaxIt, InsidePointWithARepeatingOrbitGivesZero)
{
    for (const double maxIt : {kNaN, -kNaN, kInf, 0x1p53 + 2, 1e20, 1e300})
        for (const Call& call : {at(-1, 0, {.maxIt = maxIt}), at(0.3, 0.5, {.maxIt = maxIt}),
                                 at(0, 0, {.maxIt = maxIt})})
            EXPECT_EQ(run(call), 0) << "MaxIt " << maxIt << ", c = " << call.rmin << " + " << call.imin << "i";
}

// ... while an escaping point still returns, with v = (MColors / MaxIt) * n.
TEST(KernelUnreachableMaxIt, EscapingPointStillReturns)
{
    EXPECT_EQ(run(at(-2, 0, {.maxIt = kNaN})), 0);                        // v is NaN
    EXPECT_EQ(run(at(-2, 0, {.maxIt = 0x1p53 + 2, .mColors = 0x1p55 + 8})), 8); // 4 * 2
    EXPECT_EQ(run(at(-2, 0, {.maxIt = 0x1p60, .mColors = 0x1p65})), 64);          // 32 * 2
    EXPECT_EQ(run(at(0.250147, 0, {.maxIt = kInf, .mColors = kInf})), 0);  // v is NaN
}

// Rmax, Imax, ImageWidth and ImageHeight are passed along by the viewer but must not change
// any result, whatever their values.
TEST(KernelUnusedArguments, DoNotChangeTheResult)
{
    struct Unused {
        double rmax, imax;
        std::int32_t width, height;
    };
    const Unused variants[] = {
        {kNaN, kNaN, 0, 0},
        {-kInf, kInf, -1, -1},
        {1e300, -1e300, std::numeric_limits<std::int32_t>::min(),
         std::numeric_limits<std::int32_t>::max()},
        {-2.0, -1.25, 1, 1},
        {0.0, -0.0, 640, 480},
    };
    for (const Case& c : knownCases()) {
        SCOPED_TRACE(c.name);
        for (const Unused& u : variants) {
            Call call = c.call;
            call.rmax = u.rmax;
            call.imax = u.imax;
            call.width = u.width;
            call.height = u.height;
            EXPECT_EQ(static_cast<int>(run(call)), c.expected);
        }
    }
}

} // namespace
