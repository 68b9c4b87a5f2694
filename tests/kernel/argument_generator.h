// SPDX-License-Identifier: MIT
// Argument blocks of Mandelbrot for the kernel's differential tests: a deterministic random
// source and the kinds of points whose orbits are hard to get right.
#pragma once

#include "reference_loop.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>

namespace kernel_test {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

using kernel_model::Args;

// Deterministic generator: values come from mt19937_64's raw output only, so every standard
// library produces the same cases.
class Gen {
public:
    explicit Gen(std::uint64_t seed) : engine_(seed) {}

    double unit() { return static_cast<double>(engine_() >> 11) * 0x1p-53; }
    double uniform(double lo, double hi) { return lo + (hi - lo) * unit(); }
    std::int64_t integer(std::int64_t lo, std::int64_t hi) // inclusive
    {
        return lo + static_cast<std::int64_t>(engine_() % static_cast<std::uint64_t>(hi - lo + 1));
    }
    bool chance(double p) { return unit() < p; }
    template <typename T, std::size_t N> T pick(const T (&items)[N])
    {
        return items[static_cast<std::size_t>(integer(0, N - 1))];
    }
    // `magnitude` with a random sign, drawn after it (in a product of two draws the compiler
    // would choose their order, and so the cases).
    double withSign(double magnitude) { return chance(0.5) ? magnitude : -magnitude; }
    // 64 raw bits of the engine.
    std::uint64_t bits() { return engine_(); }

    // MaxIt as the viewer might pass it: mostly whole, sometimes fractional or <= 1.
    double maxIt()
    {
        const double r = unit();
        if (r < 0.08) {
            static const double low[] = {1.0, 0.999, 0.5, 0.0, -0.0, -1.0, -1e300, -kInf};
            return chance(0.5) ? pick(low) : uniform(-5.0, 1.0);
        }
        if (r < 0.55)
            return static_cast<double>(integer(2, 300));
        if (r < 0.8)
            return uniform(1.0, 300.0);
        if (r < 0.9)
            return static_cast<double>(integer(2, 4)) + pick(kSmallFractions);
        return static_cast<double>(integer(300, 3000));
    }

    double colours()
    {
        const double r = unit();
        if (r < 0.5)
            return 65536.0;
        if (r < 0.6)
            return -65536.0;
        if (r < 0.7) {
            static const double odd[] = {256.0, 255.0, 1.0, 0.0, -1.0, 1e6, 1e19, -1e19,
                                         1e300, kInf, -kInf, kNaN, 0x1p53 + 14};
            return pick(odd);
        }
        return withSign(uniform(0.0, 1e7));
    }

    double bailout()
    {
        const double r = unit();
        if (r < 0.7)
            return 4.0;
        if (r < 0.8) {
            static const double odd[] = {0.0,  -0.0, -1.0, kNaN, kInf, -kInf,
                                         1e-300, std::nextafter(4.0, 0.0),
                                         std::nextafter(4.0, 5.0), 1e300};
            return pick(odd);
        }
        return std::exp2(uniform(-4.0, 12.0));
    }

    // Grid arguments that map (Row, Col) close to the point re + im*i: the kernel recomputes
    // c from them with its own rounding, so the point lands near, not exactly on, the target.
    void aimAt(Args& a, double re, double im, std::int32_t row, std::int32_t col)
    {
        a.row = row;
        a.col = col;
        a.stepR = withSign(std::exp2(uniform(-40.0, -2.0)));
        a.stepI = withSign(std::exp2(uniform(-40.0, -2.0)));
        a.rmin = re - static_cast<double>(col) * a.stepR;
        a.imin = im - static_cast<double>(row) * a.stepI;
        a.rmax = uniform(-3.0, 3.0);
        a.imax = uniform(-3.0, 3.0);
        a.width = static_cast<std::int32_t>(integer(1, 4096));
        a.height = static_cast<std::int32_t>(integer(1, 4096));
    }

    std::int32_t smallIndex() { return static_cast<std::int32_t>(integer(-1000, 1000)); }

    // aimAt with Row and Col between -1000 and 1000.
    void aimNear(Args& a, double re, double im)
    {
        const std::int32_t row = smallIndex();
        const std::int32_t col = smallIndex();
        aimAt(a, re, im, row, col);
    }

    static constexpr double kSmallFractions[] = {0.0, 1e-12, 0.25, 0.5, 0.75, 1.0 - 1e-12};

private:
    std::mt19937_64 engine_;
};

// A point on the boundary of the main cardioid (angle t) or of the period-2 disc, pushed
// in or out by a distance between 1e-1 and 1e-12.
inline void nearBoundary(Gen& g, double& re, double& im)
{
    const double t = g.uniform(0.0, 2.0 * std::numbers::pi);
    if (g.chance(0.7)) {
        re = 0.5 * std::cos(t) - 0.25 * std::cos(2.0 * t);
        im = 0.5 * std::sin(t) - 0.25 * std::sin(2.0 * t);
    } else {
        re = -1.0 + 0.25 * std::cos(t);
        im = 0.25 * std::sin(t);
    }
    const double d = std::pow(10.0, -g.uniform(1.0, 12.0));
    const double a = g.uniform(0.0, 2.0 * std::numbers::pi);
    re += d * std::cos(a);
    im += d * std::sin(a);
}

// A point inside the main cardioid whose attracting fixed point has multiplier of modulus rho,
// or inside the period-2 disc at relative radius rho. The orbit converges to its fixed point
// or 2-cycle, slowly when rho is close to 1, and in floating point usually ends up repeating
// some cycle of states exactly.
inline void insideComponent(Gen& g, double rho, double& re, double& im)
{
    const double t = g.uniform(0.0, 2.0 * std::numbers::pi);
    if (g.chance(0.7)) {
        const double lr = rho * std::cos(t), li = rho * std::sin(t);
        re = 0.5 * lr - 0.25 * (lr * lr - li * li);
        im = 0.5 * li - 0.25 * (2.0 * lr * li);
    } else {
        re = -1.0 + 0.25 * rho * std::cos(t);
        im = 0.25 * rho * std::sin(t);
    }
}

} // namespace kernel_test
