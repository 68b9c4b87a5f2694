// SPDX-License-Identifier: MIT
// The kernel against a literal, unoptimised rendering of its escape-time loop, over many
// generated argument blocks. Every returned byte has to match.
#include "argument_generator.h"
#include "reference_loop.h"
#include "zorvakel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace {

using kernel_test::Gen;
using kernel_test::insideComponent;
using kernel_test::kInf;
using kernel_test::kNaN;
using kernel_test::nearBoundary;
using kernel_model::Args;
using kernel_model::describe;
using kernel_model::referenceLoop;

std::uint8_t kernel(const Args& a)
{
    return Mandelbrot(a.rmin, a.rmax, a.imin, a.imax, a.maxIt, a.mColors, a.width, a.height,
                      a.row, a.col, a.bailout, a.stepR, a.stepI);
}

void expectKernelMatchesReference(const std::vector<Args>& cases)
{
    ASSERT_FALSE(cases.empty());
    std::size_t mismatches = 0;
    for (const Args& a : cases) {
        const int expected = referenceLoop(a);
        const int actual = kernel(a);
        if (expected != actual && ++mismatches <= 10)
            ADD_FAILURE() << "expected " << expected << ", got " << actual << " for "
                          << describe(a);
    }
    EXPECT_EQ(mismatches, 0u) << "out of " << cases.size() << " argument blocks";
}

// Makes `count` argument blocks with make(block, index) and expects the kernel to match the
// reference loop on each.
template <typename Make> void expectKernelMatchesOnBlocks(int count, Make make)
{
    std::vector<Args> cases(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        make(cases[static_cast<std::size_t>(i)], i);
    expectKernelMatchesReference(cases);
}

// Arbitrary points of the usual viewing window with arbitrary parameters.
TEST(KernelMatchesReferenceLoop, WindowPoints)
{
    Gen g(0x5eed0001);
    expectKernelMatchesOnBlocks(40000, [&](Args& a, int) {
        const double re = g.uniform(-2.2, 0.8), im = g.uniform(-1.3, 1.3);
        g.aimNear(a, re, im);
        a.maxIt = g.maxIt();
        a.mColors = g.colours();
        a.bailout = g.bailout();
    });
}

// Near the boundary orbits take long to escape or to settle.
TEST(KernelMatchesReferenceLoop, PointsNearTheBoundary)
{
    Gen g(0x5eed0002);
    expectKernelMatchesOnBlocks(25000, [&](Args& a, int) {
        double re, im;
        nearBoundary(g, re, im);
        g.aimNear(a, re, im);
        a.maxIt = g.chance(0.9) ? g.maxIt() : static_cast<double>(g.integer(3000, 20000));
        a.mColors = g.colours();
        a.bailout = g.chance(0.8) ? 4.0 : g.bailout();
    });
}

// Row and Col anywhere in the int32 range, in particular around -32768 and 32767.
TEST(KernelMatchesReferenceLoop, ExtremeGridIndices)
{
    Gen g(0x5eed0003);
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    auto index = [&g]() -> std::int32_t {
        switch (g.integer(0, 4)) {
        case 0: return static_cast<std::int32_t>(g.integer(-32768, -32700));
        case 1: return static_cast<std::int32_t>(g.integer(32700, 32767));
        case 2: return static_cast<std::int32_t>(g.integer(kMin, kMin + 100));
        case 3: return static_cast<std::int32_t>(g.integer(kMax - 100, kMax));
        default: return static_cast<std::int32_t>(g.integer(kMin, kMax));
        }
    };
    expectKernelMatchesOnBlocks(15000, [&](Args& a, int) {
        double re = g.uniform(-2.2, 0.8), im = g.uniform(-1.3, 1.3);
        if (g.chance(0.5))
            nearBoundary(g, re, im);
        const std::int32_t row = index(), col = index();
        g.aimAt(a, re, im, row, col);
        if (g.chance(0.2)) { // the grid's own origin well away from the point
            a.rmin = g.uniform(-2.0, 2.0);
            a.imin = g.uniform(-2.0, 2.0);
            a.stepR = g.uniform(-1e-4, 1e-4);
            a.stepI = g.uniform(-1e-4, 1e-4);
        }
        a.maxIt = g.maxIt();
        a.mColors = g.colours();
    });
}

// Unusual values everywhere: far, infinite and NaN points, odd bailouts and colour counts.
TEST(KernelMatchesReferenceLoop, UnusualArguments)
{
    Gen g(0x5eed0004);
    static const double special[] = {0.0, -0.0, kNaN, kInf, -kInf, 1e300, -1e300, 1e-310,
                                     -2.0, 2.0, 0.25, -0.75, 1e154, -1e154};
    auto value = [&g]() {
        switch (g.integer(0, 3)) {
        case 0: return g.pick(special);
        case 1: return g.uniform(-4.0, 4.0);
        case 2: return g.withSign(std::exp2(g.uniform(-1074.0, 1023.0)));
        default: return g.uniform(-2.0, 1.0);
        }
    };
    expectKernelMatchesOnBlocks(20000, [&](Args& a, int) {
        a.rmin = value();
        a.imin = value();
        a.rmax = value();
        a.imax = value();
        a.stepR = value();
        a.stepI = value();
        a.row = static_cast<std::int32_t>(g.integer(-3, 3));
        a.col = static_cast<std::int32_t>(g.integer(-3, 3));
        a.width = static_cast<std::int32_t>(g.integer(-5, 5));
        a.height = static_cast<std::int32_t>(g.integer(-5, 5));
        a.maxIt = g.maxIt();
        a.mColors = g.chance(0.5) ? g.colours() : value();
        a.bailout = g.chance(0.5) ? g.bailout() : value();
    });
}

// On the real axis between -2 and 1/4 orbits stay bounded; a subnormal imaginary part is
// amplified by the chaotic part of that segment until the point escapes. The passes this takes
// depend on the exact rounding of subnormal products (and on them not being flushed to zero).
TEST(KernelMatchesReferenceLoop, SubnormalImaginaryParts)
{
    Gen g(0x5eed0005);
    expectKernelMatchesOnBlocks(10000, [&](Args& a, int) {
        a.col = static_cast<std::int32_t>(g.integer(-100, 100));
        a.stepR = g.uniform(-1e-3, 1e-3);
        const double re = g.chance(0.7) ? g.uniform(-2.0, -1.4) : g.uniform(-2.0, 0.25);
        a.rmin = re - static_cast<double>(a.col) * a.stepR;
        a.row = 0; // c's imaginary part is exactly Imin
        a.stepI = g.uniform(-1.0, 1.0);
        a.imin = g.withSign(g.chance(0.5) ? static_cast<double>(g.integer(1, 1000)) * 0x1p-1074
                                          : std::exp2(g.uniform(-1074.0, -1000.0)));
        a.maxIt = static_cast<double>(g.integer(500, 3000));
        a.mColors = g.colours();
    });
}

// Large MaxIt: points inside the set, many of them converging slowly, and points of the
// window, some of which escape only after thousands of passes.
TEST(KernelMatchesReferenceLoop, LargeMaxIt)
{
    Gen g(0x5eed0006);
    expectKernelMatchesOnBlocks(1500, [&](Args& a, int) {
        double re, im;
        switch (g.integer(0, 3)) {
        case 0: insideComponent(g, g.uniform(0.0, 1.0), re, im); break;
        case 1: insideComponent(g, 1.0 - std::pow(10.0, -g.uniform(1.0, 4.0)), re, im); break;
        case 2: nearBoundary(g, re, im); break;
        default:
            re = g.uniform(-2.0, 0.5);
            im = g.uniform(-1.25, 1.25);
        }
        g.aimNear(a, re, im);
        a.maxIt = static_cast<double>(g.integer(5000, 100000));
        if (g.chance(0.3))
            a.maxIt += g.uniform(0.0, 1.0);
        if (g.chance(0.1))
            a.bailout = g.chance(0.5) ? std::exp2(g.uniform(-2.0, 8.0)) : kInf;
    });
}

// Just outside a parabolic point of the boundary an orbit creeps past the vanished fixed
// point or 2-cycle, changing by about the distance to the boundary each pass, for up to
// millions of passes before it escapes: nearly repeating is not repeating. Here the points
// are c = 1/4 + e (escape after about pi / sqrt(e) passes) and c = -3/4 + d i (about pi / d).
TEST(KernelMatchesReferenceLoop, SlowEscapesNearParabolicPoints)
{
    Gen g(0x5eed0008);
    expectKernelMatchesOnBlocks(16, [&](Args& a, int i) {
        if (i % 2 == 0) {
            const double re = 0.25 + std::pow(10.0, -g.uniform(6.0, 12.0));
            g.aimAt(a, re, 0.0, 0, g.smallIndex());
        } else {
            g.aimAt(a, -0.75, g.withSign(std::pow(10.0, -g.uniform(3.0, 6.0))), 0, 0);
        }
        a.maxIt = 2e7;
    });
}

// An orbit converging to the attracting fixed point z* = lambda / 2 of a point in the main
// cardioid (lambda its multiplier), with the bailout set within a few ulps to a few parts in
// 10^4 of |z*|^2. Whether and when it escapes is decided in the last bits of states that by
// then change very little from pass to pass.
TEST(KernelMatchesReferenceLoop, BailoutAtTheAttractor)
{
    Gen g(0x5eed0009);
    expectKernelMatchesOnBlocks(3000, [&](Args& a, int) {
        const double rho = g.chance(0.5) ? g.uniform(0.3, 0.99) : 1.0 - std::pow(10.0, -g.uniform(2.0, 4.0));
        const double t = g.chance(0.3) ? 0.0 : g.uniform(0.0, 2.0 * std::numbers::pi);
        const double lr = rho * std::cos(t), li = rho * std::sin(t);
        a.rmin = 0.5 * lr - 0.25 * (lr * lr - li * li);
        a.imin = 0.5 * li - 0.25 * (2.0 * lr * li);
        a.bailout = 0.25 * rho * rho * (1.0 + g.withSign(std::pow(10.0, -g.uniform(4.0, 16.0))));
        a.maxIt = static_cast<double>(g.integer(2000, 20000));
    });
}

// Points about the circle |c| = 2, c = -2 among them, with a Bailout of 4 or a little more:
// an orbit that escapes there can stay at |z|^2 close to the Bailout for several passes, and
// whether a point is on one side of the circle or the other decides how the kernel looks for
// its escape.
TEST(KernelMatchesReferenceLoop, PointsAboutTheCircleOfRadiusTwo)
{
    Gen g(0x5eed000a);
    expectKernelMatchesOnBlocks(20000, [&](Args& a, int) {
        double re, im;
        const double r = 2.0 + g.withSign(std::ldexp(g.unit(), -static_cast<int>(g.integer(0, 60))));
        if (g.chance(0.5)) { // orbits that stay near 2 for dozens of passes before they escape
            re = -(2.0 - std::ldexp(g.unit(), -static_cast<int>(g.integer(10, 60))));
            im = g.withSign(std::ldexp(g.unit(), -static_cast<int>(g.integer(20, 80))));
        } else if (g.chance(0.5)) { // |Re c| + |Im c| about 2
            re = g.withSign(g.uniform(0.0, r));
            im = g.withSign(r - std::fabs(re));
        } else {
            const double t = g.uniform(0.0, 2.0 * std::numbers::pi);
            re = r * std::cos(t);
            im = r * std::sin(t);
        }
        g.aimNear(a, re, im);
        static const double bailouts[] = {4.0, std::nextafter(4.0, 5.0), 4.0 + 0x1p-40, 4.5, 16.0,
                                          1e300, kInf};
        a.bailout = g.chance(0.5) ? 4.0 : g.pick(bailouts);
        a.maxIt = g.chance(0.8) ? g.maxIt() : static_cast<double>(g.integer(300, 5000));
        a.mColors = g.colours();
    });
}

// Points with a real or imaginary part about 2^-400 in magnitude, on either side. Below it the
// kernel forms zi's product as the loop states it; from it on, in an order that is exact only
// while no product of a pass falls among the subnormal numbers.
TEST(KernelMatchesReferenceLoop, CoordinatesAboutTwoToTheMinus400)
{
    Gen g(0x5eed000b);
    const auto small = [&g] {
        static const double exact[] = {0x1p-400, std::nextafter(0x1p-400, 0.0),
                                       std::nextafter(0x1p-400, 1.0), 0x1p-453, 0x1p-1022,
                                       0x1p-1074, 0.0};
        const double v = g.chance(0.3) ? g.pick(exact) : std::exp2(g.uniform(-430.0, -370.0));
        return g.withSign(v);
    };
    expectKernelMatchesOnBlocks(6000, [&](Args& a, int) {
        a.row = 0;
        a.col = 0;
        a.stepR = g.uniform(-1.0, 1.0);
        a.stepI = g.uniform(-1.0, 1.0);
        switch (g.integer(0, 2)) {
        case 0: // the chaotic part of the real axis: the tiny imaginary part grows until escape
            a.rmin = g.uniform(-2.0, -1.4);
            a.imin = small();
            break;
        case 1: // the imaginary axis
            a.rmin = small();
            a.imin = g.uniform(-1.3, 1.3);
            break;
        default:
            a.rmin = small();
            a.imin = small();
        }
        a.maxIt = static_cast<double>(g.integer(2, 3000));
        a.bailout = g.chance(0.8) ? 4.0 : g.bailout();
        a.mColors = g.colours();
    });
}

// For a few dozen orbits, every whole and half MaxIt up to 700: wherever the pass count
// ends, before, on or after the pass where an orbit starts repeating or escapes, the byte
// is the same.
TEST(KernelMatchesReferenceLoop, EveryMaxItUpTo700)
{
    Gen g(0x5eed0007);
    std::vector<Args> cases;
    for (int point = 0; point < 40; ++point) {
        Args a;
        double re, im;
        if (point < 24)
            insideComponent(g, g.uniform(0.0, 0.95), re, im);
        else
            nearBoundary(g, re, im);
        g.aimNear(a, re, im);
        a.mColors = point % 2 ? 65536.0 : -1000.0;
        if (point % 8 == 7)
            a.bailout = g.uniform(0.5, 4.0); // cuts some inside orbits short
        for (int k = 1; k <= 700; ++k) {
            for (const double fraction : {0.0, 0.5}) {
                a.maxIt = k + fraction;
                cases.push_back(a);
            }
        }
    }
    expectKernelMatchesReference(cases);
}

} // namespace
