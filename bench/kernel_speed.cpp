// SPDX-License-Identifier: MIT
#include "kernel_speed.h"

#include "reference_loop.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr double kRmin = -2.0, kRmax = 0.5, kImin = -1.25, kImax = 1.25;
constexpr double kMaxIt = 5000.0, kColours = 65536.0, kBailout = 4.0;
constexpr int kRows = kHeight + 2, kCols = kWidth + 2; // rows 0..481, columns 0..641
constexpr int kRuns = 3;

// Seconds for one pass over the grid with `kernel`, results into `out` (row-major).
double gridSeconds(MandelbrotFn kernel, std::vector<std::uint8_t>& out)
{
    const double stepR = (kRmax - kRmin) / (kWidth - 1);
    const double stepI = (kImax - kImin) / (kHeight - 1);
    const auto start = std::chrono::steady_clock::now();
    for (int row = 0; row < kRows; ++row)
        for (int col = 0; col < kCols; ++col)
            out[static_cast<std::size_t>(row) * kCols + col] =
                kernel(kRmin, kRmax, kImin, kImax, kMaxIt, kColours, kWidth, kHeight, row, col,
                       kBailout, stepR, stepI);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void requireIdentical(const std::vector<std::uint8_t>& plain,
                      const std::vector<std::uint8_t>& shipped)
{
    for (std::size_t i = 0; i < plain.size(); ++i) {
        if (plain[i] != shipped[i]) {
            std::fprintf(stderr,
                         "kernel speed: the shipped kernel returns %d where the plain loop "
                         "returns %d, at row %zu, column %zu (640x480 grid, MaxIt 5000); if the kernel "
                         "passes its tests, check that kernel_speed.cpp is built with "
                         "-ffp-contract=off\n",
                         shipped[i], plain[i], i / kCols, i % kCols);
            std::abort();
        }
    }
}

} // namespace

double measureKernelSpeedup(MandelbrotFn shipped)
{
    // Both loops are called through a function pointer, so neither is inlined into the
    // timing loop; the volatile read keeps the compiler from resolving this one.
    MandelbrotFn volatile plainPointer = &kernel_model::referenceMandelbrot;
    const MandelbrotFn plain = plainPointer;

    std::vector<std::uint8_t> plainOut(static_cast<std::size_t>(kRows) * kCols);
    std::vector<std::uint8_t> shippedOut(plainOut.size());
    double plainBest = 1e300, shippedBest = 1e300;
    // Alternating the two spreads any drift of the machine's speed over both.
    for (int run = 0; run < kRuns; ++run) {
        plainBest = std::min(plainBest, gridSeconds(plain, plainOut));
        shippedBest = std::min(shippedBest, gridSeconds(shipped, shippedOut));
        requireIdentical(plainOut, shippedOut);
    }
    return plainBest / shippedBest;
}

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A window of the complex plane rendered at a size, with the arguments the viewer passes.
struct Window {
    double rmin, rmax, imin, imax;
    int width, height;
    double maxIt;

    double stepR() const { return (rmax - rmin) / (width - 1); }
    double stepI() const { return (imax - imin) / (height - 1); }
    int rows() const { return height + 2; } // the viewer computes rows 0..height + 1
    int columns() const { return width + 2; }
    kernel_model::Args point(int row, int column) const
    {
        return {rmin, rmax, imin, imax, maxIt, kColours, width, height, row, column, kBailout,
                stepR(), stepI()};
    }
};

constexpr Window kDefaultWindow{-2.0, 0.5, -1.25, 1.25, 1600, 1200, 1000.0};
constexpr Window kBoundaryWindow{-0.7454, -0.7452, 0.1130, 0.1132, 640, 480, 5000.0};

// The passes the kernel makes for one point: the plain loop, stopped as the kernel stops it
// when the orbit comes back to a state it has saved (the repeat rule of kernel/zorvakel.cpp,
// which this follows: keep the two in step). A pass is then the same unit for the kernel and
// the floor; the passes the kernel computes beyond the end of an orbit, in the rest of a block
// of eight, are time spent on something other than passes.
std::int64_t passesMade(const kernel_model::Args& a)
{
    if (!(a.maxIt > 1.0))
        return 1;
    const std::int64_t passes = a.maxIt <= 0x1p53 ? static_cast<std::int64_t>(std::ceil(a.maxIt))
                                                  : INT64_MAX;
    const double cr = static_cast<double>(a.col) * a.stepR + a.rmin;
    const double ci = static_cast<double>(a.row) * a.stepI + a.imin;
    double zr = 0.0, zi = 0.0;
    std::uint64_t savedR = 0, savedI = 0;
    std::int64_t n = 0, due = 8;
    for (;;) {
        const double zr2 = zr * zr, zi2 = zi * zi;
        if (!(zr2 + zi2 < a.bailout))
            return n + 1;
        const double startR = zr, startI = zi;
        zi = 2.0 * (zi * zr) + ci;
        zr = (zr2 - zi2) + cr;
        ++n;
        if (std::bit_cast<std::uint64_t>(zr) == savedR && std::bit_cast<std::uint64_t>(zi) == savedI)
            return n;
        // After each block of eight passes (2 to 9, 10 to 17, ...), when a save is due, the state
        // that started the block's last pass; saves are due every max(8, n / 16) passes, rounded
        // up to blocks.
        if (n % 8 == 1 && n - 1 >= due) {
            savedR = std::bit_cast<std::uint64_t>(startR);
            savedI = std::bit_cast<std::uint64_t>(startI);
            due = n - 1 + std::max<std::int64_t>(8, ((n - 1) / 16 + 7) / 8 * 8);
        }
        if (n >= passes)
            return n;
    }
}

double passesOver(const Window& w)
{
    double passes = 0.0;
    for (int row = 0; row < w.rows(); ++row)
        for (int col = 0; col < w.columns(); ++col)
            passes += static_cast<double>(passesMade(w.point(row, col)));
    return passes;
}

// The fastest time seen of each row of a window, over the rounds it has been timed in.
class RowTimes {
public:
    explicit RowTimes(const Window& w) : window_(w), fastest_(static_cast<std::size_t>(w.rows()), 1e300) {}

    // One round: every row once. The results are summed rather than stored (see sumOverGrid
    // in main.cpp); the sum is returned so that the calls cannot be left out.
    unsigned timeRound(MandelbrotFn kernel)
    {
        const Window& w = window_;
        const double stepR = w.stepR(), stepI = w.stepI();
        unsigned sum = 0;
        for (int row = 0; row < w.rows(); ++row) {
            const auto start = Clock::now();
            for (int col = 0; col < w.columns(); ++col)
                sum += kernel(w.rmin, w.rmax, w.imin, w.imax, w.maxIt, kColours, w.width, w.height,
                              row, col, kBailout, stepR, stepI);
            double& fastest = fastest_[static_cast<std::size_t>(row)];
            fastest = std::min(fastest, secondsSince(start));
        }
        return sum;
    }

    double seconds() const
    {
        double total = 0.0;
        for (double t : fastest_)
            total += t;
        return total;
    }

private:
    Window window_;
    std::vector<double> fastest_;
};

// Three dependent double operations per iteration, as in zr's chain: x * x - a + b. With x = 1
// and a = b = 0.25 the value stays 1, and the compiler, which sees none of them, has to compute
// every operation (this file is built without contraction into fused multiply-adds).
[[gnu::noinline]] double floorLoop(double x, double a, double b, long iterations)
{
    for (long i = 0; i < iterations; ++i)
        x = (x * x - a) + b;
    return x;
}

// The floor's iterations in slices about as long as a row of the windows, each keeping its
// fastest time over the rounds.
class FloorTimes {
public:
    static constexpr long kSliceIterations = 100000;
    static constexpr int kSlices = 200;

    void timeRound()
    {
        volatile double x = 1.0, a = 0.25, b = 0.25;
        for (double& fastest : fastest_) {
            const auto start = Clock::now();
            sink_ = floorLoop(x, a, b, kSliceIterations);
            fastest = std::min(fastest, secondsSince(start));
        }
    }

    double nsPerIteration() const
    {
        double total = 0.0;
        for (double t : fastest_)
            total += t;
        return total * 1e9 / (static_cast<double>(kSliceIterations) * kSlices);
    }

private:
    std::vector<double> fastest_ = std::vector<double>(kSlices, 1e300);
    volatile double sink_ = 0.0;
};

// Keeps the calling thread on the processor it is running on for its lifetime, so that the
// kernel and the floor are timed on the same core; the threads it may run on afterwards are
// those it could before.
class PinnedToThisProcessor {
public:
    PinnedToThisProcessor()
    {
#if defined(__linux__)
        CPU_ZERO(&before_);
        pinned_ = sched_getaffinity(0, sizeof before_, &before_) == 0;
        const int cpu = sched_getcpu();
        if (pinned_ && cpu >= 0) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            pinned_ = sched_setaffinity(0, sizeof one, &one) == 0;
        }
#endif
    }
    ~PinnedToThisProcessor()
    {
#if defined(__linux__)
        if (pinned_)
            sched_setaffinity(0, sizeof before_, &before_);
#endif
    }
    PinnedToThisProcessor(const PinnedToThisProcessor&) = delete;
    PinnedToThisProcessor& operator=(const PinnedToThisProcessor&) = delete;

private:
#if defined(__linux__)
    cpu_set_t before_;
#endif
    bool pinned_ = false;
};

} // namespace

KernelAgainstFloor measureKernelAgainstFloor(MandelbrotFn shipped)
{
    constexpr int kRounds = 9;
    const PinnedToThisProcessor pinned;
    RowTimes defaultRows(kDefaultWindow), boundaryRows(kBoundaryWindow);
    FloorTimes floor;
    volatile unsigned sink = 0;
    for (int round = 0; round < kRounds; ++round) {
        floor.timeRound();
        sink = sink + defaultRows.timeRound(shipped);
        floor.timeRound();
        sink = sink + boundaryRows.timeRound(shipped);
    }
    const double defaultPasses = passesOver(kDefaultWindow);
    const double boundaryPasses = passesOver(kBoundaryWindow);
    return {{defaultRows.seconds() * 1e9 / defaultPasses, defaultPasses},
            {boundaryRows.seconds() * 1e9 / boundaryPasses, boundaryPasses},
            floor.nsPerIteration()};
}
