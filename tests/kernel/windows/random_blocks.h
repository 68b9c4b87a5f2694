// SPDX-License-Identifier: MIT
// Random argument blocks of Mandelbrot for the tests of zorvakel.dll. Besides points of the
// viewer's window and near the set's boundary, with the viewer's parameters, they are made of
// the values where a build's arithmetic shows: NaN (any payload), infinities, zeros of both
// signs, subnormal and huge values, MaxIt beyond 2^53, Bailout other than 4, grid indices of
// the whole 32-bit range, and wholly random bytes. The work per block is bounded as in the
// kernel's fuzz target (kernel_model::boundedLoop).
#pragma once

#include "argument_generator.h"
#include "reference_loop.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace random_blocks {

using kernel_test::kInf;
using kernel_test::kNaN;

// Passes that one block may take in the plain loop, as in the fuzz target.
constexpr double kPassCap = 65536.0;

// A block and the byte that the plain loop gives for it.
struct Block {
    kernel_model::Args args;
    std::uint8_t expected;
};

class Generator : private kernel_test::Gen {
public:
    explicit Generator(std::uint64_t seed) : Gen(seed) {}

    Block next()
    {
        Block b{block(), 0};
        b.expected = kernel_model::boundedLoop(b.args, kPassCap);
        return b;
    }

private:
    // Any 64 bits: NaNs with any payload, subnormals, huge values, everything.
    double anyBits() { return std::bit_cast<double>(bits()); }
    std::int32_t anyInt32() { return static_cast<std::int32_t>(bits() >> 32); }
    double subnormal() { return withSign(std::bit_cast<double>(bits() & 0x000FFFFFFFFFFFFFu)); }

    double unusual()
    {
        static const double values[] = {0.0, -0.0, kNaN, -kNaN, kInf, -kInf,
                                        std::numeric_limits<double>::max(),
                                        -std::numeric_limits<double>::max(),
                                        std::numeric_limits<double>::min(),
                                        std::numeric_limits<double>::denorm_min(),
                                        1e300, -1e300, 1e154, -1e154, 0x1p511, 1e-300};
        switch (integer(0, 3)) {
        case 0: return pick(values);
        case 1: return subnormal();
        case 2: return withSign(std::exp2(uniform(-1074.0, 1023.0)));
        default: return anyBits();
        }
    }

    double maxIt()
    {
        const double r = unit();
        if (r < 0.50)
            return static_cast<double>(integer(2, 1000));
        if (r < 0.60)
            return uniform(1.0, 300.0);
        if (r < 0.65) {
            static const double low[] = {1.0, 0.999, 0.5, 0.0, -0.0, -1.0, -1e300, -kInf};
            return pick(low);
        }
        if (r < 0.75)
            return static_cast<double>(integer(1000, 20000));
        if (r < 0.85) { // beyond 2^53, where the pass counter never gets
            static const double huge[] = {0x1p53 + 2, 0x1p54, 1e20, 1e300, kInf,
                                          std::numeric_limits<double>::max()};
            return chance(0.5) ? pick(huge) : std::exp2(uniform(53.0, 1023.0));
        }
        if (r < 0.90)
            return chance(0.5) ? 0x1p53 : 0x1p53 - static_cast<double>(integer(1, 1000));
        if (r < 0.95)
            return std::bit_cast<double>(0x7FF8000000000000u | bits()); // NaN, either sign
        return anyBits();
    }

    // The kernel tests' colour counts, and now and then an unusual value.
    double colours() { return chance(0.9) ? Gen::colours() : unusual(); }

    double bailout()
    {
        const double r = unit();
        if (r < 0.5)
            return 4.0;
        if (r < 0.7) {
            static const double odd[] = {0.0, -0.0, -1.0, kNaN, kInf, -kInf, 1e-300, 1e300,
                                         std::nextafter(4.0, 0.0), std::nextafter(4.0, 5.0),
                                         std::numeric_limits<double>::max()};
            return pick(odd);
        }
        if (r < 0.9)
            return std::exp2(uniform(-4.0, 12.0));
        return unusual();
    }

    // A point of the viewer's window or close to the boundary of the set's main cardioid or
    // period-2 disc, reached through grid indices and steps as the viewer passes them.
    void gridPoint(kernel_model::Args& a)
    {
        double re = uniform(-2.2, 0.8), im = uniform(-1.3, 1.3);
        if (chance(0.5))
            kernel_test::nearBoundary(*this, re, im);
        a.row = static_cast<std::int32_t>(integer(-32768, 32767));
        a.col = static_cast<std::int32_t>(integer(-32768, 32767));
        a.stepR = withSign(std::exp2(uniform(-50.0, -2.0)));
        a.stepI = withSign(std::exp2(uniform(-50.0, -2.0)));
        a.rmin = re - static_cast<double>(a.col) * a.stepR;
        a.imin = im - static_cast<double>(a.row) * a.stepI;
    }

    // Unusual values in the fields that make the point.
    void unusualPoint(kernel_model::Args& a)
    {
        auto value = [this] { return chance(0.5) ? unusual() : uniform(-2.5, 2.5); };
        a.rmin = value();
        a.imin = value();
        a.stepR = value();
        a.stepI = value();
        a.row = chance(0.5) ? static_cast<std::int32_t>(integer(-3, 3)) : anyInt32();
        a.col = chance(0.5) ? static_cast<std::int32_t>(integer(-3, 3)) : anyInt32();
    }

    kernel_model::Args block()
    {
        kernel_model::Args a;
        a.rmax = anyBits(); // the four arguments that do not count take any value
        a.imax = anyBits();
        a.width = anyInt32();
        a.height = anyInt32();
        const double r = unit();
        if (r < 0.1) { // every byte of the block random, as a fuzzer starts
            a.rmin = anyBits(); a.imin = anyBits(); a.maxIt = anyBits(); a.mColors = anyBits();
            a.row = anyInt32(); a.col = anyInt32();
            a.bailout = anyBits(); a.stepR = anyBits(); a.stepI = anyBits();
            return a;
        }
        if (r < 0.7)
            gridPoint(a);
        else
            unusualPoint(a);
        a.maxIt = maxIt();
        a.mColors = colours();
        a.bailout = bailout();
        return a;
    }
};

} // namespace random_blocks
