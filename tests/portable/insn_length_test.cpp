// Tests of the instruction-length decoder: a table of instructions with their
// lengths or rejection in 64-bit and 32-bit code. Every case is decoded from a
// heap buffer of exactly 15 bytes (or the instruction's own bytes when longer),
// so under AddressSanitizer a read past the fifteen bytes fails the test.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "render/detours/portable/insn_length.h"

namespace {

// One row of the table. The expected value is what this decoder answers, which is not the same as
// what a processor accepts: the pusha row wants 1 in 64-bit code and the xgetbv rows want -1.
// Changing a row to match a processor manual therefore changes what the decoder is held to.
struct Case {
    // Shown when the row fails. Names repeat between rows, "nop" for instance, so the message
    // needs the mode and the bytes as well to tell them apart.
    const char *what;
    int mode;                    // 64 or 32
    // Trailing displacement and immediate bytes can be left out because decode() fills up with
    // zeros. A ModRM or SIB byte that matters has to be written out, since a zero there would be
    // read as a real value.
    std::vector<uint8_t> bytes;  // only the bytes the instruction needs
    int64_t expected;            // length, or -1
};

// Builds the rows that test the fifteen-byte limit: count copies of one byte, then the tail. For
// example, repeat(0x66, 14, {0x90}) gives 14 prefixes and a nop, 15 bytes in all, the longest
// instruction accepted.
std::vector<uint8_t> repeat(uint8_t byte, int count, std::vector<uint8_t> tail)
{
    // The round brackets matter: with braces the vector would hold two elements, the count and the
    // byte, instead of count copies.
    std::vector<uint8_t> out(size_t(count), byte);
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

// Runs the decoder on the first fifteen bytes of a row, padded with zeros. A longer row is cut: 15
// prefixes and a nop make 16 bytes, so the decoder sees prefixes alone and has to answer -1
// without looking for the opcode beyond them.
int64_t decode(const std::vector<uint8_t> &bytes, int mode)
{
    // At least 15, so that taking fifteen bytes below stays within the buffer, and at least the
    // row's own size, so that the copy fits.
    std::vector<uint8_t> buffer(bytes.size() > 15 ? bytes.size() : 15, 0);
    std::copy(bytes.begin(), bytes.end(), buffer.begin());
    // A separate block, because the buffer above can be longer than 15 bytes, and a read past the
    // fifteenth would then land in memory that belongs to it and go unnoticed.
    std::vector<uint8_t> exact(buffer.begin(), buffer.begin() + 15);  // heap block of exactly 15 bytes
    return getInstructionLength(exact.data(), mode);
}

// Formats a row's bytes for failure messages, each as two digits and a space. The zeros added for
// decoding are not shown.
std::string hex(const std::vector<uint8_t> &bytes)
{
    std::string s;
    // Two hex digits, the space and the terminating null fill these four bytes exactly, so a
    // longer format needs a larger array.
    char b[4];
    for (uint8_t x : bytes) {
        std::snprintf(b, sizeof b, "%02x ", x);
        s += b;
    }
    return s;
}

// Lengths count everything from the first prefix to the last immediate byte. The mov r64, imm64
// row is REX, opcode and eight immediate bytes, 10 in all; five prefixes before it make 15, which
// is accepted, and six make 16, which is rejected. Many rows come in pairs that differ only in
// mode, prefix or ModRM, so that both sides of a decision are held: 66 68 is 6 long in 64-bit code
// but 4 in 32-bit code, where the prefix shrinks the immediate to two bytes.
const Case cases[] = {
    // One-byte instructions and immediates.
    {"nop", 64, {0x90}, 1},
    {"nop", 32, {0x90}, 1},
    {"ret", 64, {0xC3}, 1},
    {"ret", 32, {0xC3}, 1},
    {"mov r64, imm64", 64, {0x48, 0xB8}, 10},
    {"mov r32, imm32", 32, {0xB8}, 5},
    {"mov r16, imm16", 32, {0x66, 0xB8}, 4},
    {"push imm32", 32, {0x68}, 5},
    {"push imm16", 32, {0x66, 0x68}, 4},
    {"66 push imm: always 5 after the prefix in 64-bit code", 64, {0x66, 0x68}, 6},
    {"66 call follows the operand size", 64, {0x66, 0xE8}, 4},
    {"call rel32", 64, {0xE8}, 5},
    {"enter", 64, {0xC8}, 4},
    {"ret imm16", 32, {0xC2}, 3},
    {"far call", 32, {0x9A}, 7},
    {"far call, 16-bit", 32, {0x66, 0x9A}, 6},
    {"far call", 64, {0x9A}, -1},
    {"pusha is accepted in 64-bit code", 64, {0x60}, 1},
    {"salc is accepted in 64-bit code", 64, {0xD6}, 1},
    {"aam", 32, {0xD4, 0x0A}, 2},
    {"aam", 64, {0xD4, 0x0A}, -1},
    {"push es", 32, {0x06}, 1},
    {"push es", 64, {0x06}, -1},
    // ModRM and SIB.
    {"SIB with disp8", 64, {0x8B, 0x44, 0x24, 0x08}, 4},
    {"RIP-relative", 64, {0x8B, 0x05}, 6},
    {"absolute disp32", 32, {0x8B, 0x05}, 6},
    {"SIB base 5, mod 0", 64, {0x8B, 0x04, 0x25}, 7},
    {"SIB base 5, mod 1", 64, {0x8B, 0x44, 0x25}, 4},
    {"mod 2 disp32", 64, {0x8B, 0x80}, 6},
    {"register form", 64, {0x8B, 0xC1}, 2},
    {"16-bit addressing, disp8", 32, {0x67, 0x8B, 0x46, 0x10}, 4},
    {"16-bit addressing, disp16", 32, {0x67, 0x8B, 0x86}, 5},
    {"16-bit addressing, direct disp16 at mod 0 rm 6", 32, {0x67, 0x8B, 0x06}, 5},
    {"16-bit addressing has no SIB", 32, {0x67, 0x8B, 0x04}, 3},
    {"32-bit addressing in 64-bit code keeps the SIB", 64, {0x67, 0x8B, 0x04, 0x24}, 4},
    {"memory offset, 16-bit address", 32, {0x67, 0xA1}, 4},
    {"memory offset, 32-bit address", 32, {0xA1}, 5},
    {"memory offset, 64-bit address", 64, {0xA1}, 9},
    {"memory offset, 32-bit address in 64-bit code", 64, {0x67, 0xA1}, 6},
    {"ModRM + imm8", 64, {0x83, 0xC0}, 3},
    {"ModRM + imm32", 64, {0x81, 0xC0}, 6},
    {"ModRM + imm16", 64, {0x66, 0x81, 0xC0}, 5},
    {"82 outside 64-bit code", 32, {0x82, 0xC0}, 3},
    {"82", 64, {0x82, 0xC0}, -1},
    {"pop r/m reg 0", 64, {0x8F, 0x00}, 2},
    {"pop r/m reg 1", 64, {0x8F, 0x08}, -1},
    // VEX, EVEX and their 32-bit meanings.
    {"C4 (VEX)", 64, {0xC4, 0xE2, 0x79}, -1},
    {"C5 (VEX)", 64, {0xC5, 0xF8, 0x77}, -1},
    {"62 (EVEX)", 64, {0x62, 0xF1}, -1},
    {"C5 with a memory ModRM (lds)", 32, {0xC5, 0x06}, 2},
    {"62 with a memory ModRM (bound)", 32, {0x62, 0x45, 0x08}, 3},
    // Conditional jumps.
    {"jz rel32", 64, {0x0F, 0x84}, 6},
    {"jz rel32", 32, {0x0F, 0x84}, 6},
    {"jo rel16", 32, {0x66, 0x0F, 0x80}, 5},
    {"0F 84 is always 5 after the 0F", 32, {0x66, 0x0F, 0x84}, 7},
    {"jcc rel8", 64, {0x74}, 2},
    // REX and the prefix limit.
    {"REX prefix", 64, {0x40, 0x90}, 2},
    {"inc eax", 32, {0x40}, 1},
    {"dec eax", 32, {0x48}, 1},
    {"14 operand-size prefixes", 64, repeat(0x66, 14, {0x90}), 15},
    {"15 operand-size prefixes", 64, repeat(0x66, 15, {0x90}), -1},
    {"14 operand-size prefixes", 32, repeat(0x66, 14, {0x90}), 15},
    {"15 operand-size prefixes", 32, repeat(0x66, 15, {0x90}), -1},
    {"14 REX.W prefixes", 64, repeat(0x48, 14, {0x90}), 15},
    {"15 REX.W prefixes", 64, repeat(0x48, 15, {0x90}), -1},
    {"escapes count: 12 prefixes, 0F 38, opcode, ModRM, SIB", 64, repeat(0x2E, 12, {0x0F, 0x38, 0x00, 0x04}), -1},
    {"ModRM past the fifteenth byte", 64, repeat(0x2E, 14, {0x8B}), -1},
    {"longer than 15 bytes", 64, repeat(0x2E, 6, {0x48, 0xB8}), -1},
    {"exactly 15 bytes", 64, repeat(0x2E, 5, {0x48, 0xB8}), 15},
    // Mandatory prefixes.
    {"crc32 with F2", 64, {0xF2, 0x0F, 0x38, 0xF1, 0xC1}, 5},
    {"crc32 without F2", 64, {0x0F, 0x38, 0xF1, 0xC1}, -1},
    {"crc32 with a REX between F2 and 0F", 64, {0xF2, 0x48, 0x0F, 0x38, 0xF1, 0xC1}, -1},
    {"crc32 with a SIB byte", 64, {0xF2, 0x0F, 0x38, 0xF1, 0x04, 0x24}, 6},
    {"palignr with imm8", 64, {0x66, 0x0F, 0x3A, 0x0F, 0xC1, 0x08}, 6},
    {"palignr without 66 (MMX form)", 64, {0x0F, 0x3A, 0x0F, 0xC1}, 5},
    {"roundps without 66", 64, {0x0F, 0x3A, 0x08, 0xC1}, -1},
    {"roundps with 66", 64, {0x66, 0x0F, 0x3A, 0x08, 0xC1}, 6},
    {"pblendvb with 66", 64, {0x66, 0x0F, 0x38, 0x10, 0xC1}, 5},
    {"pblendvb without 66", 64, {0x0F, 0x38, 0x10, 0xC1}, -1},
    {"pshufb (no prefix needed)", 64, {0x0F, 0x38, 0x00, 0xC1}, 4},
    {"punpcklqdq with 66", 64, {0x66, 0x0F, 0x6C, 0xC1}, 4},
    {"punpcklqdq without 66", 64, {0x0F, 0x6C, 0xC1}, -1},
    {"movq2dq with F3", 64, {0xF3, 0x0F, 0xD6, 0xC1}, 4},
    {"0F D6 with no prefix", 64, {0x0F, 0xD6, 0xC1}, -1},
    {"lddqu with F2", 64, {0xF2, 0x0F, 0xF0, 0x00}, 4},
    {"lddqu without F2", 64, {0x0F, 0xF0, 0x00}, -1},
    {"mov from cr0", 64, {0x0F, 0x20, 0xC0}, 3},
    {"mov from cr with a memory form", 64, {0x0F, 0x20, 0x00}, -1},
    // Two-byte map.
    {"syscall", 64, {0x0F, 0x05}, 2},
    {"3DNow!", 64, {0x0F, 0x0F, 0xC1}, -1},
    {"0F FF", 64, {0x0F, 0xFF, 0xC1}, -1},
    {"movups", 64, {0x0F, 0x10, 0x05}, 7},
    {"pshufd imm8", 64, {0x66, 0x0F, 0x70, 0xC1}, 5},
    // Groups.
    {"swapgs", 64, {0x0F, 0x01, 0xF8}, 3},
    {"swapgs", 32, {0x0F, 0x01, 0xF8}, -1},
    {"xgetbv (not accepted)", 64, {0x0F, 0x01, 0xD0}, -1},
    {"xgetbv (not accepted)", 32, {0x0F, 0x01, 0xD0}, -1},
    {"vmcall", 64, {0x0F, 0x01, 0xC1}, 3},
    {"monitor", 64, {0x0F, 0x01, 0xC8}, 3},
    {"0F 01 memory form reg 5", 64, {0x0F, 0x01, 0x28}, -1},
    {"invlpg", 64, {0x0F, 0x01, 0x38}, 3},
    {"sldt", 64, {0x0F, 0x00, 0xC0}, 3},
    {"0F 00 reg 6", 64, {0x0F, 0x00, 0xF0}, -1},
    {"prefetchnta", 64, {0x0F, 0x18, 0x00}, 3},
    {"0F 18 register form", 64, {0x0F, 0x18, 0xC0}, -1},
    {"psrlw imm8", 64, {0x0F, 0x71, 0xD0}, 4},
    {"0F 71 memory form", 64, {0x0F, 0x71, 0x10}, -1},
    {"psrldq with 66", 64, {0x66, 0x0F, 0x73, 0xD8}, 5},
    {"psrldq without 66", 64, {0x0F, 0x73, 0xD8}, -1},
    {"sfence", 64, {0x0F, 0xAE, 0xF8}, 3},
    {"clflush", 64, {0x0F, 0xAE, 0x38}, 3},
    {"lfence (register form of reg 5 not accepted)", 64, {0x0F, 0xAE, 0xE8}, -1},
    {"0F AE memory form reg 4", 64, {0x0F, 0xAE, 0x20}, -1},
    {"bt imm8", 64, {0x0F, 0xBA, 0xE0}, 4},
    {"0F BA reg 0", 64, {0x0F, 0xBA, 0xC0}, -1},
    {"cmpxchg8b", 64, {0x0F, 0xC7, 0x08}, 3},
    {"0F C7 reg 0", 64, {0x0F, 0xC7, 0x00}, -1},
    {"test r/m8, imm8", 64, {0xF6, 0x05}, 7},
    {"not r/m8", 64, {0xF6, 0xD0}, 2},
    {"F6 reg 1", 64, {0xF6, 0xC8}, -1},
    {"test r/m32, imm32", 64, {0xF7, 0xC0}, 6},
    {"test r/m16, imm16", 64, {0x66, 0xF7, 0xC0}, 5},
    {"F7 reg 1", 64, {0xF7, 0xC8}, -1},
    {"FE reg 2", 64, {0xFE, 0xD0}, -1},
    {"dec r/m8", 64, {0xFE, 0xC8}, 2},
    {"push r/m", 64, {0xFF, 0x35}, 6},
    {"FF reg 7", 64, {0xFF, 0xF8}, -1},
    // x87.
    {"fnop", 64, {0xD9, 0xD0}, 2},
    {"D9 D1", 64, {0xD9, 0xD1}, -1},
    {"fnstsw ax", 64, {0xDF, 0xE0}, 2},
    {"DF E1", 64, {0xDF, 0xE1}, -1},
    {"fucompp", 32, {0xDA, 0xE9}, 2},
    {"DA E8", 32, {0xDA, 0xE8}, -1},
    {"fcompp", 64, {0xDE, 0xD9}, 2},
    {"DE D8", 64, {0xDE, 0xD8}, -1},
    {"D9 memory reg 1", 64, {0xD9, 0x08}, -1},
    {"DB memory reg 4", 64, {0xDB, 0x20}, -1},
    {"DB memory reg 5 (fld m80)", 64, {0xDB, 0x28}, 2},
    {"DD memory reg 5", 64, {0xDD, 0x28}, -1},
    {"fnstsw m16", 64, {0xDD, 0x38}, 2},
    {"fadd with disp32", 64, {0xD8, 0x05}, 6},
    {"DD C8", 64, {0xDD, 0xC8}, -1},
    {"DC D0", 64, {0xDC, 0xD0}, -1},
};

TEST(InstructionLength, TableOfInstructions)
{
    for (const Case &c : cases) {
        // EXPECT rather than ASSERT, so one wrong row does not hide the others and a single run
        // lists them all.
        EXPECT_EQ(c.expected, decode(c.bytes, c.mode)) << c.what << " (" << c.mode << "-bit): " << hex(c.bytes);
    }
}

// Checks where the decoder says the opcode and ModRM are, in 64-bit code only, and that asking for
// the shape does not change the length.
TEST(InstructionLength, ShapeLocatesOpcodeAndModRM)
{
    struct ShapeCase {
        std::vector<uint8_t> bytes;
        // Offsets count from the first byte, prefixes included, and opcodeOffset is that of the
        // byte after any escape bytes. The map is 0 with no escape, 1 after 0F, 2 after 0F 38 and
        // 3 after 0F 3A. A modrmOffset of -1 means the instruction has no ModRM.
        int map, opcodeOffset, opcode, modrmOffset;
    };
    // In F2 0F 38 F1 C1 the prefix is at 0 and the escapes at 1 and 2, so the opcode F1 is at 3
    // and the ModRM at 4. In 66 0F 84 a jump displacement follows the opcode, hence -1.
    const ShapeCase shapes[] = {
        {{0x48, 0x8B, 0x05}, 0, 1, 0x8B, 2},
        {{0xE8}, 0, 0, 0xE8, -1},
        {{0x66, 0x0F, 0x84}, 1, 2, 0x84, -1},
        {{0xF2, 0x0F, 0x38, 0xF1, 0xC1}, 2, 3, 0xF1, 4},
        {{0x66, 0x0F, 0x3A, 0x0F, 0x05}, 3, 3, 0x0F, 4},
        {{0x2E, 0x40, 0xFF, 0x25}, 0, 2, 0xFF, 3},
    };
    for (const ShapeCase &c : shapes) {
        std::vector<uint8_t> buffer(c.bytes);
        // Zeros stand in for the omitted displacements and give the decoder the full fifteen bytes
        // it may read.
        buffer.resize(15, 0);
        // Zeroed so that a field the decoder leaves unset compares as 0 rather than as garbage.
        // The -1 of the rows without ModRM can then come only from the decoder.
        InstructionShape shape{};
        // ASSERT, because the fields mean nothing for a rejected instruction. It leaves the whole
        // test, so later rows are not tried.
        ASSERT_GT(decodeInstructionShape(buffer.data(), 64, &shape), 0) << hex(c.bytes);
        EXPECT_EQ(c.map, shape.opcodeMap) << hex(c.bytes);
        EXPECT_EQ(c.opcodeOffset, shape.opcodeOffset) << hex(c.bytes);
        EXPECT_EQ(c.opcode, shape.opcode) << hex(c.bytes);
        EXPECT_EQ(c.modrmOffset, shape.modrmOffset) << hex(c.bytes);
        // Both entry points must agree on the length, and the shape pointer may be null when only
        // the length is wanted.
        EXPECT_EQ(getInstructionLength(buffer.data(), 64), decodeInstructionShape(buffer.data(), 64, nullptr));
    }
}

}  // namespace
