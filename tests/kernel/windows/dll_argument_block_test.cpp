// SPDX-License-Identifier: MIT
// 32-bit zorvakel.dll called as its interface describes it, without the compiler's help: the
// thirteen arguments pushed as one 88-byte block, the first at the lowest address, and the
// function expected to remove the block itself when it returns (the standard-call convention).
// A function built with the C convention leaves the block to its caller, and the stack pointer
// is 88 bytes short of where it was before the pushes.
#include "kernel_cases.h"
#include "kernel_dll.h"
#include "random_blocks.h"
#include "reference_loop.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>

#if !defined(__i386__)
#error "the argument block is the 32-bit x86 interface"
#endif

// callWithArgumentBlock(function, block, stackShift): pushes the 88 bytes at `block` as 22
// doublewords, the last one first, so that they lie on the stack as in memory, calls
// `function`, and stores in *stackShift where the stack pointer is after the return, in bytes
// from where it was before the pushes: 0 when the function removed the block, -88 when it left
// it. The stack pointer is then put back, so that a function that leaves the block harms
// nothing here. Returns the byte that the function returned in AL.
extern "C" std::uint32_t callWithArgumentBlock(MandelbrotFn function, const void* block,
                                               std::int32_t* stackShift)
    __asm__("callWithArgumentBlock");

asm(R"(
    .text
    .globl callWithArgumentBlock
callWithArgumentBlock:
    pushl %ebp
    movl  %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl  12(%ebp), %esi        # the block
    movl  $22, %ecx
    movl  %esp, %ebx            # the stack pointer before the pushes
1:  pushl -4(%esi,%ecx,4)       # doublewords 21, 20, ..., 0
    decl  %ecx
    jnz   1b
    call  *8(%ebp)
    movl  %esp, %edx
    subl  %ebx, %edx            # after the return, less before the pushes
    movl  16(%ebp), %ecx
    movl  %edx, (%ecx)
    movzbl %al, %eax
    leal  -12(%ebp), %esp
    popl  %edi
    popl  %esi
    popl  %ebx
    popl  %ebp
    ret
)");

namespace {

constexpr std::size_t kBlockSize = 88;

// The block at the offsets of the interface's table. The doubles and integers are stored as
// the processor stores them, little-endian.
template <typename Arguments> std::array<std::uint8_t, kBlockSize> argumentBlock(const Arguments& a)
{
    std::array<std::uint8_t, kBlockSize> block{};
    auto put = [&block](std::size_t offset, auto value) {
        std::memcpy(block.data() + offset, &value, sizeof value);
    };
    put(0, a.rmin);
    put(8, a.rmax);
    put(16, a.imin);
    put(24, a.imax);
    put(32, a.maxIt);
    put(40, a.mColors);
    put(48, a.width);
    put(52, a.height);
    put(56, a.row);
    put(60, a.col);
    put(64, a.bailout);
    put(72, a.stepR);
    put(80, a.stepI);
    return block;
}

struct BlockCall {
    int byte;
    std::int32_t stackShift;
};

BlockCall callWithBlock(const std::array<std::uint8_t, kBlockSize>& block)
{
    BlockCall call{};
    call.byte = static_cast<int>(
        callWithArgumentBlock(kernel_dll::mandelbrot(), block.data(), &call.stackShift));
    return call;
}

// Counts the calls that left the stack pointer elsewhere, reporting the first few.
class StackCheck {
public:
    void record(std::int32_t shift, const char* what)
    {
        if (shift == 0)
            return;
        if (++unbalanced_ <= 3)
            ADD_FAILURE() << what << ": after the return the stack pointer was "
                          << (shift < 0 ? -shift : shift) << (shift < 0 ? " bytes below" : " bytes above")
                          << " where it was before the pushes"
                          << (shift == -static_cast<std::int32_t>(kBlockSize)
                                  ? ": the function left its 88-byte argument block on the stack"
                                  : "");
    }
    int unbalanced() const { return unbalanced_; }

private:
    int unbalanced_ = 0;
};

TEST(KernelDllArgumentBlock, KnownCases)
{
    ASSERT_NE(kernel_dll::mandelbrot(), nullptr) << kernel_dll::bindingError();
    StackCheck stack;
    for (const kernel_cases::Case& c : kernel_cases::knownCases()) {
        const BlockCall call = callWithBlock(argumentBlock(c.call));
        EXPECT_EQ(call.byte, c.expected) << c.name;
        stack.record(call.stackShift, c.name.c_str());
    }
    EXPECT_EQ(stack.unbalanced(), 0);
}

// Every field at its offset: random blocks, with every byte of the four unused arguments
// random too, give the plain loop's byte.
TEST(KernelDllArgumentBlock, RandomBlocks)
{
    ASSERT_NE(kernel_dll::mandelbrot(), nullptr) << kernel_dll::bindingError();
    random_blocks::Generator blocks(0xb10c88);
    StackCheck stack;
    int mismatches = 0;
    for (int i = 0; i < 20'000; ++i) {
        const auto [a, expected] = blocks.next();
        const BlockCall call = callWithBlock(argumentBlock(a));
        if (call.byte != expected && ++mismatches <= 3)
            ADD_FAILURE() << "block " << i << ": " << call.byte << ", the plain loop "
                          << int{expected} << ", for " << kernel_model::describe(a);
        stack.record(call.stackShift, "random block");
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(stack.unbalanced(), 0);
}

} // namespace
