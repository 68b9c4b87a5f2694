// SPDX-License-Identifier: MIT
// Fuzz target: the kernel's Mandelbrot on arbitrary argument blocks. An input is the 88-byte
// block of the call as it lies in memory (6 doubles, 4 int32, 3 doubles, in the order of the
// header); missing bytes are zero. The byte the library returns has to equal, bit for bit, the
// one of the plain escape-time loop in reference_loop.h; any mismatch prints the arguments and
// aborts.
#include "reference_loop.h"
#include "zorvakel.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kBlockSize = 88;

// Work per input is bounded by this many passes (2^16), in the model and so in a correct kernel.
constexpr double kPassCap = 65536.0;

kernel_model::Args argumentsFromBlock(const std::array<std::uint8_t, kBlockSize>& block)
{
    kernel_model::Args a;
    std::size_t offset = 0;
    auto take = [&](auto& argument) {
        std::memcpy(&argument, block.data() + offset, sizeof argument);
        offset += sizeof argument;
    };
    take(a.rmin); take(a.rmax); take(a.imin); take(a.imax); take(a.maxIt); take(a.mColors);
    take(a.width); take(a.height); take(a.row); take(a.col);
    take(a.bailout); take(a.stepR); take(a.stepI);
    return a;
}

std::uint8_t callKernel(const kernel_model::Args& a)
{
    return Mandelbrot(a.rmin, a.rmax, a.imin, a.imax, a.maxIt, a.mColors, a.width, a.height,
                      a.row, a.col, a.bailout, a.stepR, a.stepI);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::array<std::uint8_t, kBlockSize> block{};
    if (size > 0)
        std::memcpy(block.data(), data, std::min(size, kBlockSize));
    kernel_model::Args a = argumentsFromBlock(block);

    // A MaxIt that would let the loop run past the cap is replaced by one below it.
    const std::uint8_t expected = kernel_model::boundedLoop(a, kPassCap);
    const std::uint8_t actual = callKernel(a);
    if (actual != expected) {
        std::fprintf(stderr, "FUZZ FAILURE: Mandelbrot returned %d, the escape-time loop %d, for %s\n",
                     actual, expected, kernel_model::describe(a).c_str());
        std::fflush(stderr);
        std::abort();
    }
    return 0;
}
