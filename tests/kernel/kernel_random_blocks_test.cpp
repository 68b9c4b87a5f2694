// SPDX-License-Identifier: MIT
// Ten million random argument blocks, the kernel against the plain escape-time loop, byte for
// byte: points of the window, near the boundary and inside the set, subnormal and huge
// coordinates, NaN and infinite arguments, Bailout values other than 4 and MaxIt beyond 2^53.
// The run is bounded in time (VELDTRA_KERNEL_BLOCKS_SECONDS, 150 s unless set): a slow build,
// under a sanitizer, checks the blocks it gets to and says how many. The blocks are the same
// every run unless VELDTRA_KERNEL_BLOCKS_SEED gives another seed.
#include "argument_generator.h"
#include "reference_loop.h"
#include "zorvakel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

using kernel_model::Args;
using kernel_test::Gen;
using kernel_test::kInf;
using kernel_test::kNaN;

constexpr std::int64_t kBlocks = 10'000'000;

// A point that neither escapes nor reaches MaxIt within this many passes is given a smaller
// MaxIt, as the fuzz target does: a point that never escapes makes MaxIt passes by definition,
// and for a NaN MaxIt or one beyond 2^53 it makes passes for ever.
constexpr double kPassCap = 1024.0;

double fromEnvironment(const char* name, double fallback)
{
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtod(text, nullptr) : fallback;
}

std::uint8_t kernel(const Args& a)
{
    return Mandelbrot(a.rmin, a.rmax, a.imin, a.imax, a.maxIt, a.mColors, a.width, a.height,
                      a.row, a.col, a.bailout, a.stepR, a.stepI);
}

// Any double: special values, huge, subnormal, or ordinary.
double anyDouble(Gen& g)
{
    static const double special[] = {0.0, -0.0, kNaN, -kNaN, kInf, -kInf, 1e308, -1e308,
                                     0x1p-1074, -0x1p-1074, 0x1p-1022, 2.0, -2.0, 4.0, 0.25};
    switch (g.integer(0, 4)) {
    case 0: return g.pick(special);
    case 1: return g.withSign(std::exp2(g.uniform(-1074.0, 1024.0)));
    case 2: return g.withSign(std::exp2(g.uniform(-1074.0, -1000.0)));
    default: return g.uniform(-2.5, 2.5);
    }
}

double maxItBeyond2To53(Gen& g)
{
    static const double beyond[] = {0x1p53 + 2.0, 1e16, 1e20, 1e300, kInf, kNaN, -kNaN};
    return g.pick(beyond);
}

double bailoutOtherThan4(Gen& g)
{
    static const double odd[] = {0.0, -0.0, -1.0, kNaN, kInf, -kInf, 0x1p-1074, 1e-300,
                                 std::nextafter(4.0, 0.0), std::nextafter(4.0, 5.0), 1e300};
    return g.chance(0.3) ? g.pick(odd) : std::exp2(g.uniform(-6.0, 20.0));
}

Args randomBlock(Gen& g)
{
    Args a;
    double re = g.uniform(-2.2, 0.8), im = g.uniform(-1.3, 1.3);
    const int kind = static_cast<int>(g.integer(0, 19));
    switch (kind) {
    case 0: case 1: case 2: case 3: case 4: case 5: // the window
        g.aimNear(a, re, im);
        a.maxIt = g.maxIt();
        break;
    case 6: case 7: // near the boundary
        kernel_test::nearBoundary(g, re, im);
        g.aimNear(a, re, im);
        a.maxIt = g.chance(0.8) ? g.maxIt() : static_cast<double>(g.integer(300, 2000));
        break;
    case 8: // inside, where orbits settle into a cycle
        kernel_test::insideComponent(g, g.uniform(0.0, 1.0), re, im);
        g.aimNear(a, re, im);
        a.maxIt = g.chance(0.5) ? g.maxIt() : maxItBeyond2To53(g);
        break;
    case 9: case 10: // subnormal coordinates and steps
        a.rmin = g.chance(0.5) ? re : g.withSign(std::exp2(g.uniform(-1074.0, -1000.0)));
        a.imin = g.withSign(std::exp2(g.uniform(-1074.0, -1000.0)));
        a.stepR = g.chance(0.5) ? 0.0 : g.withSign(std::exp2(g.uniform(-1074.0, -1010.0)));
        a.stepI = g.chance(0.5) ? 0.0 : g.withSign(std::exp2(g.uniform(-1074.0, -1010.0)));
        a.row = static_cast<std::int32_t>(g.integer(-3, 3));
        a.col = static_cast<std::int32_t>(g.integer(-3, 3));
        a.maxIt = static_cast<double>(g.integer(2, 2000));
        break;
    case 11: case 12: // huge coordinates
        a.rmin = g.chance(0.8) ? g.withSign(std::exp2(g.uniform(500.0, 1024.0))) : re;
        a.imin = g.chance(0.8) ? g.withSign(std::exp2(g.uniform(500.0, 1024.0))) : im;
        a.stepR = g.withSign(std::exp2(g.uniform(-10.0, 1024.0)));
        a.stepI = g.withSign(std::exp2(g.uniform(-10.0, 1024.0)));
        a.row = static_cast<std::int32_t>(g.integer(-32768, 32767));
        a.col = static_cast<std::int32_t>(g.integer(-32768, 32767));
        a.maxIt = g.maxIt();
        break;
    case 13: case 14: // NaN, infinite and other odd values anywhere
        a = {anyDouble(g), anyDouble(g), anyDouble(g), anyDouble(g),
             g.chance(0.5) ? g.maxIt() : anyDouble(g), anyDouble(g),
             static_cast<std::int32_t>(g.integer(INT32_MIN, INT32_MAX)),
             static_cast<std::int32_t>(g.integer(INT32_MIN, INT32_MAX)),
             static_cast<std::int32_t>(g.integer(-5, 5)), static_cast<std::int32_t>(g.integer(-5, 5)),
             g.chance(0.5) ? 4.0 : anyDouble(g), anyDouble(g), anyDouble(g)};
        return a;
    case 15: case 16: // Bailout other than 4
        g.aimNear(a, re, im);
        a.maxIt = g.maxIt();
        a.bailout = bailoutOtherThan4(g);
        break;
    default: // MaxIt beyond 2^53, or NaN
        if (g.chance(0.3))
            kernel_test::nearBoundary(g, re, im);
        g.aimNear(a, re, im);
        a.maxIt = maxItBeyond2To53(g);
        break;
    }
    a.mColors = g.colours();
    if (kind < 15 && g.chance(0.1))
        a.bailout = bailoutOtherThan4(g);
    return a;
}

TEST(KernelRandomBlocks, TenMillionMatchThePlainLoop)
{
    const auto seed = static_cast<std::uint64_t>(fromEnvironment("VELDTRA_KERNEL_BLOCKS_SEED", 0x5eed0100));
    const double seconds = fromEnvironment("VELDTRA_KERNEL_BLOCKS_SECONDS", 150.0);
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::duration<double>(seconds);
    Gen g(seed);
    std::int64_t checked = 0, mismatches = 0, beyond = 0, bounded = 0;
    for (; checked < kBlocks; ++checked) {
        if (checked % 4096 == 0 && std::chrono::steady_clock::now() > deadline)
            break;
        Args a = randomBlock(g);
        const bool wasBeyond = !(a.maxIt <= 0x1p53);
        std::optional<std::uint8_t> expected = kernel_model::loopUpTo(a, kPassCap);
        if (!expected) {
            a.maxIt = kernel_model::boundedMaxIt(a.maxIt, kPassCap);
            expected = kernel_model::loopUpTo(a, kPassCap);
            ++bounded;
        } else if (wasBeyond) {
            ++beyond;
        }
        const std::uint8_t actual = kernel(a);
        if (actual != expected.value() && ++mismatches <= 10)
            ADD_FAILURE() << "Mandelbrot returned " << int(actual) << ", the escape-time loop "
                          << int(*expected) << ", for " << kernel_model::describe(a);
    }
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("kernel random blocks figures: %" PRId64 " of %" PRId64 " blocks checked in %.1f s "
                "(seed %#" PRIx64 "), %" PRId64 " with MaxIt beyond 2^53 or NaN ended within "
                "%.0f passes, %" PRId64 " given a MaxIt below that\n",
                checked, kBlocks, took, seed, beyond, kPassCap, bounded);
    EXPECT_EQ(mismatches, 0) << "out of " << checked << " argument blocks";
    EXPECT_GT(checked, 0);
}

} // namespace
