// SPDX-License-Identifier: MIT
#include "zorvakel.h"

#include <algorithm>
#include <bit>
#include <cmath>

// Every result is defined bit for bit by the escape-time loop below, run pass by pass in
// double precision with each product rounded before it is added (the library is built with
// -ffp-contract=off). The only shortcut taken is one that cannot change a returned byte: an
// orbit that comes back to a state it has already been in, bit for bit, without escaping,
// repeats that cycle forever, so it never escapes and the loop ends with 0 when MaxIt is
// reached.
//
// Why the loop is shaped as it is. A pass is two chains of three dependent operations, zr to
// (zr * zr - zi * zi) + cr and zi to 2 * (zi * zr) + ci: a multiply and two additions, 8
// cycles on a core with 4-cycle multiplies and 2-cycle additions, and no pass can take less.
// Everything else a pass does runs beside the chains on the same few floating-point ports,
// and since the chains leave no slack, any of it that takes a port a chain needs at that
// moment delays the chain; measured, each of these cost 5 to 15%. So:
// - zi's product is formed as (zi + zi) * zr. The doubling then comes first, on zi, which is
//   ready two cycles before zr; the three products of a pass no longer fall due in the same
//   cycle on the two multipliers. The value is the same (see fastFormIsExact).
// - The escape test, an addition and a comparison per pass, is made once per block of eight
//   passes, on the squares of the block's last pass (see blockShowsAnEscape); the squares of
//   every pass are kept, so the pass that escaped is then found exactly among them.
// - The repeat check compares the state's bits through memory, a store and an integer load,
//   rather than by moving them to an integer register on the port the multiplies use. The
//   same bits tell, in integer operations, when |zr| >= 2 makes the next pass escape, so that
//   most orbits leave the block then rather than make the rest of its passes for nothing.
// Points for which the block's argument does not hold take the loop one pass at a time.

namespace {

using Bits = std::uint64_t;

// Truncation toward zero to a signed 64-bit integer. Values that have no such integer (NaN,
// magnitudes of 2^63 and beyond) give the x86 "integer indefinite" INT64_MIN, as the hardware
// conversion does, so every argument block yields a defined byte.
std::int64_t truncateToInt64(double v)
{
    if (!(v > -9223372036854775808.0 && v < 9223372036854775808.0))
        return INT64_MIN;
    return static_cast<std::int64_t>(v);
}

// The pass counter n is a double: it counts exactly up to 2^53 and then stays there.
constexpr double kLastPassCount = 9007199254740992.0; // 2^53

// Colour index of a point that escaped on pass n: the quotient first, then the product.
std::uint8_t colourIndex(double MColors, double MaxIt, std::int64_t n)
{
    const double v = (MColors / MaxIt) * std::min(static_cast<double>(n), kLastPassCount);
    return static_cast<std::uint8_t>(static_cast<std::uint64_t>(truncateToInt64(v)) & 0xFFu);
}

// The passes the loop makes at most, for MaxIt > 1 or NaN. Up to 2^53 it always ends after
// ceil(MaxIt) passes, which is when n >= MaxIt first holds. Beyond 2^53 (infinity included),
// and for a NaN MaxIt, no pass count reaches MaxIt (the double counter stops growing at 2^53,
// and n >= NaN never holds): only an escape or a repeat ends the loop in practice. The loop is
// still finite by construction, bounded by 2^62 passes, so that no compiler may assume it ends
// and make up a result (C++ lets a compiler take a loop without side effects as one that ends).
constexpr std::int64_t kPassBound = std::int64_t{1} << 62;

std::int64_t passLimit(double MaxIt)
{
    if (!(MaxIt <= kLastPassCount))
        return kPassBound;
    const auto whole = static_cast<std::int64_t>(MaxIt); // MaxIt > 1 here
    return whole + (static_cast<double>(whole) < MaxIt ? 1 : 0);
}

// Repeat detection. Now and then the state (zr, zi) that starts a pass is saved, and every
// later state is compared with it bit for bit (bits rather than ==, which takes 0.0 for -0.0).
// The saved state starts a pass that does not escape, so a match means the orbit is in a cycle
// of states none of which escapes: the loop would run on until MaxIt and return 0. (A NaN
// state always escapes on its next pass, so it is never a saved one and never matches.)
// Points inside the set mostly settle into an exact cycle after a few hundred passes, where
// the loop would otherwise make all MaxIt of them.
//
// The rule, which the benchmark's count of passes follows too: passes go in blocks of eight,
// the first block starting at pass 2 (after pass 1, the state saved at the start is (0, 0)).
// After a block, when a save is due, the state that started the block's last pass is saved.
// Saves are due every max(8, n/16) passes, n rounded up to blocks: the match comes one period
// after the first save made inside the cycle, a delay of about 1/16 of the passes already
// made, while the growing interval still outlasts long periods (an interval shorter than the
// period finds nothing until it has grown past it).
constexpr int kBlock = 8;

std::int64_t saveInterval(std::int64_t passesMade)
{
    return std::max<std::int64_t>(kBlock, ((passesMade / 16) + kBlock - 1) / kBlock * kBlock);
}

struct SavedState {
    Bits zr = 0, zi = 0;       // the state before pass 1
    std::int64_t due = kBlock; // the next save is due after this many passes
};

// A double's bits read back from memory: a store and an integer load, which keep the compare
// off the floating-point ports (GCC and clang define reading the other member of a union).
union Slot {
    double value;
    Bits bits;
};

Bits bitsThroughMemory(volatile Slot& slot, double value)
{
    slot.value = value;
    return slot.bits;
}

// The fast form (zi + zi) * zr rounds to the same value as 2 * (zi * zr) wherever zi * zr is
// 0 or at least 2^-1022 in magnitude: doubling is exact, and outside the subnormal range
// rounding commutes with scaling by two (also into overflow). When ci = 0, zi stays +-0 for
// good. When |cr| and |ci| are at least 2^-400, every state has |zr| and |zi| either 0 or at
// least 2^-453: zr and zi are each a sum a + c with |c| >= 2^-400, which is either at least
// |c| / 2 (when |a| < |c| / 2) or a sum of two multiples of 2^-453, so 0 or at least that.
// The product zi * zr is then 0 or at least 2^-906.
bool fastFormIsExact(double cr, double ci)
{
    constexpr double kSmallest = 0x1p-400;
    return ci == 0.0 || (std::fabs(ci) >= kSmallest && std::fabs(cr) >= kSmallest);
}

// Whether an escape in a block always shows in the squares of its last pass: once |z|^2 >= X
// with X >= 4 and |c| <= 2, the next |z|^2 is at least (X - 2)^2 >= X, and rounding can take
// away no more than some 2^-48 of it per pass; so after an escape every later pass of the
// block has zr^2 + zi^2 >= Bailout * (1 - 2^-40), or an overflow to infinity or NaN.
bool blockShowsAnEscape(double cr, double ci, double Bailout)
{
    return Bailout >= 4.0 && std::fabs(cr) + std::fabs(ci) <= 2.0;
}

constexpr double kShowsAnEscape = 1.0 - 0x1p-40;

// Bit k set where the pass with squares zr2[k], zi2[k] escapes.
unsigned escapes(const double (&zr2)[kBlock], const double (&zi2)[kBlock], double Bailout)
{
    unsigned escaped = 0;
#if defined(__GNUC__)
#pragma GCC unroll 8
#endif
    for (int k = 0; k < kBlock; ++k)
        escaped |= static_cast<unsigned>(!(zr2[k] + zi2[k] < Bailout)) << k;
    return escaped;
}

// The loop one pass at a time from the state after `n` passes, up to `until` passes: returns
// the byte, or -1 when it got there without ending. With DoubleFirst the fast form of zi's
// product, which only fastFormIsExact points may take.
template <bool DoubleFirst>
[[gnu::always_inline]] inline int passByPass(double& zr, double& zi, std::int64_t& n,
                                             SavedState& saved, std::int64_t until, double cr,
                                             double ci, double MaxIt, double MColors,
                                             double Bailout, std::int64_t passes)
{
    volatile Slot slot;
    while (n < until) {
        const double zr2 = zr * zr, zi2 = zi * zi;
        if (!(zr2 + zi2 < Bailout))
            return n + 1 >= passes ? 0 : colourIndex(MColors, MaxIt, n + 1);
        const double startR = zr, startI = zi;
        if constexpr (DoubleFirst)
            zi = (zi + zi) * zr + ci;
        else
            zi = 2.0 * (zi * zr) + ci;
        zr = (zr2 - zi2) + cr;
        ++n;
        if (bitsThroughMemory(slot, zr) == saved.zr && std::bit_cast<Bits>(zi) == saved.zi)
            return 0;
        if (n % kBlock == 1 && n - 1 >= saved.due) { // a block ended: this pass was its last
            saved = {std::bit_cast<Bits>(startR), std::bit_cast<Bits>(startI),
                     n - 1 + saveInterval(n - 1)};
        }
        if (n >= passes)
            return 0;
    }
    return -1;
}

[[gnu::noinline]] std::uint8_t passByPassToTheEnd(bool doubleFirst, double zr, double zi,
                                                  std::int64_t n, SavedState saved, double cr,
                                                  double ci, double MaxIt, double MColors,
                                                  double Bailout, std::int64_t passes)
{
    const int byte = doubleFirst ? passByPass<true>(zr, zi, n, saved, passes, cr, ci, MaxIt,
                                                    MColors, Bailout, passes)
                                 : passByPass<false>(zr, zi, n, saved, passes, cr, ci, MaxIt,
                                                     MColors, Bailout, passes);
    return static_cast<std::uint8_t>(byte);
}

// The loop for MaxIt > 1 or NaN.
std::uint8_t escapeTimeLoop(double cr, double ci, double MaxIt, double MColors, double Bailout)
{
    const std::int64_t passes = passLimit(MaxIt);
    // Pass 1 starts from z = 0: |z|^2 = 0 escapes only a Bailout of 0 or less, or NaN, and
    // leaves z = c (+ 0.0, which turns -0.0 into 0.0, as the loop's additions do).
    if (!(0.0 < Bailout))
        return colourIndex(MColors, MaxIt, 1);
    double zr = cr + 0.0, zi = ci + 0.0;
    std::int64_t n = 1;
    SavedState saved;
    if (std::bit_cast<Bits>(zr) == saved.zr && std::bit_cast<Bits>(zi) == saved.zi)
        return 0;
    const bool doubleFirst = fastFormIsExact(cr, ci);
    if (!doubleFirst || !blockShowsAnEscape(cr, ci, Bailout))
        return passByPassToTheEnd(doubleFirst, zr, zi, n, saved, cr, ci, MaxIt, MColors,
                                  Bailout, passes);
    // Most points outside the set escape within a few passes: the first block goes one pass at
    // a time, so that they stop on the pass they escape.
    const int byte = passByPass<true>(zr, zi, n, saved, 1 + kBlock, cr, ci, MaxIt, MColors,
                                      Bailout, passes);
    if (byte >= 0)
        return static_cast<std::uint8_t>(byte);

    const double showsAnEscape = Bailout * kShowsAnEscape;
    // |zr| >= 2, by the bits without the sign, when zr^2 >= 4 is an escape: for the Bailout of 4
    // that the program passes. NaN and infinity are beyond it too. Otherwise never.
    const Bits zrEscapesAfter = Bailout == 4.0 ? std::bit_cast<Bits>(2.0) << 1 : ~Bits{0};
    // The byte of the first pass set in `escaped` (bit k: pass n + 1 + k), or 0.
    const auto firstEscape = [&](unsigned escaped) -> std::uint8_t {
        if (escaped == 0)
            return 0;
        const std::int64_t pass = n + 1 + std::countr_zero(escaped);
        return pass >= passes ? 0 : colourIndex(MColors, MaxIt, pass);
    };
    volatile Slot slot;
    // The squares of the block's passes. Those of passes a block has not made yet are left
    // from the block before (or 0), and masked off.
    double zr2[kBlock] = {}, zi2[kBlock] = {};
    for (;;) { // n % kBlock == 1: the block is passes n + 1 to n + kBlock
        double lastR = zr, lastI = zi;
#if defined(__GNUC__)
#pragma GCC unroll 8
#endif
        for (int k = 0; k < kBlock; ++k) {
            if (k == kBlock - 1) {
                lastR = zr;
                lastI = zi;
            }
            zr2[k] = zr * zr;
            zi2[k] = zi * zi;
            zi = (zi + zi) * zr + ci;
            zr = (zr2[k] - zi2[k]) + cr;
            const Bits zrBits = bitsThroughMemory(slot, zr);
            const unsigned upToThisPass = (2u << k) - 1;
            // The orbit repeats, unless a pass of the block up to this one escaped first.
            if (zrBits == saved.zr && std::bit_cast<Bits>(zi) == saved.zi)
                return firstEscape(escapes(zr2, zi2, Bailout) & upToThisPass);
            // With |zr| >= 2 the next pass escapes, if no pass escaped before: the orbit leaves
            // here rather than at the end of the block, with no floating-point operation more.
            if ((zrBits << 1) >= zrEscapesAfter)
                return firstEscape((escapes(zr2, zi2, Bailout) & upToThisPass) | (2u << k));
        }
        if (!(zr2[kBlock - 1] + zi2[kBlock - 1] < showsAnEscape)) {
            const unsigned escaped = escapes(zr2, zi2, Bailout);
            if (escaped != 0)
                return firstEscape(escaped);
        }
        n += kBlock;
        if (n >= passes)
            return 0;
        if (n - 1 >= saved.due)
            saved = {std::bit_cast<Bits>(lastR), std::bit_cast<Bits>(lastI),
                     n - 1 + saveInterval(n - 1)};
    }
}

} // namespace

extern "C" ZORVAKEL_API std::uint8_t ZORVAKEL_CALL Mandelbrot(double Rmin, double /*Rmax*/, double Imin,
                                                double /*Imax*/, double MaxIt, double MColors,
                                                std::int32_t /*ImageWidth*/,
                                                std::int32_t /*ImageHeight*/, std::int32_t Row,
                                                std::int32_t Col, double Bailout, double StepR,
                                                double StepI)
{
    const double cr = static_cast<double>(Col) * StepR + Rmin;
    const double ci = static_cast<double>(Row) * StepI + Imin;
    // Pass 1 ends with n = 1 >= MaxIt: 0 whether or not the point escapes on it.
    if (MaxIt <= 1.0)
        return 0;
    // Beyond 2^53, and for NaN, the loop ends only by escaping. A point whose orbit repeats a
    // state never escapes, and such a point's colour index is 0 whatever MaxIt is; without the
    // repeat check a MaxIt typed as 1e20 would keep the program computing for ever. A NaN
    // MaxIt is the same kind of limit, one that no pass count reaches, and is served by the
    // same rule rather than by a loop whose end the compiler would decide.
    return escapeTimeLoop(cr, ci, MaxIt, MColors, Bailout);
}
