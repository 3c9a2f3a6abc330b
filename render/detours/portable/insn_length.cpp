// insn_length.cpp - the instruction-length decoder: four opcode maps of length
// rules, a ModRM addressing table, the group and x87 form tables, and prefixes
// handled by nested dispatch (each prefix rule dispatches the next byte and
// undoes its effect afterwards). No allocation, no globals that change, all
// state on the stack of one call, so any thread may call it at any time.
//
// Beyond the tables, one limit of the processor itself is kept: an instruction
// is at most 15 bytes long. The decoder never reads a byte at offset 15 or
// beyond and rejects any instruction whose length would pass 15, so it is safe
// on a buffer of exactly 15 readable bytes.
#include "render/detours/portable/insn_length.h"

#include <array>
#include <cstddef>

namespace {

// Every bound check uses this limit: readByte refuses offset 15 and up, consumePrefix fails on the
// fifteenth prefix or escape byte, and finish accepts an end position of exactly 15 but not 16.
constexpr int maxInstructionBytes = 15;

// The order matters in one place: dispatch recognises prefixes and escapes by the range
// PrefixPlain to Escape3A, so a new prefix rule must go inside that range and any other rule
// outside it.
enum Rule : uint8_t {
    Invalid,
    Fixed1,
    Fixed2,
    Fixed3,
    Fixed4,
    Fixed5,
    Fixed1No64,
    Fixed2No64,
    ImmZ,        // opcode + 2 or 4 bytes
    ImmFull,     // opcode + 2, 4 or 8 bytes
    PushImm,     // 68: 5 in 64-bit mode, else like ImmZ
    MemOffset,   // opcode + address-size offset
    FarPointer,  // opcode + 16-bit selector + 2 or 4 bytes; not in 64-bit mode
    ModRM,
    ModRMNo64,
    ModRMIb,
    ModRMIbNo64,
    ModRMIz,
    ModRMReg0,     // 8F: only reg 0
    ModRMRegForm,  // mod must be 3
    ModRM66,       // operand size must be 16
    ModRMF2,       // F2 flag must be on
    ModRM66F2F3,   // operand size 16 or one of the flags
    ModRMIb66,     // ModRM + 8-bit immediate, operand size must be 16
    PrefixPlain,   // segment overrides, LOCK
    Prefix66,
    Prefix67,
    PrefixRep,
    Rex,
    RexW,
    Escape0F,
    Escape38,
    Escape3A,
    Group,
    X87,
};

using Map = std::array<Rule, 256>;

// Both ends are inclusive, so a single opcode is written with first equal to last.
struct Range {
    int first, last;
    Rule rule;
};

// Fills the whole map first and then applies the ranges in order, so a later range would win over
// an earlier one covering the same byte. The maps below are constexpr, so the work is done during
// compilation.
template <std::size_t N>
constexpr Map makeMap(Rule fill, const Range (&ranges)[N])
{
    Map m{};
    for (auto &r : m)
        r = fill;
    for (std::size_t i = 0; i < N; ++i)
        for (int op = ranges[i].first; op <= ranges[i].last; ++op)
            m[op] = ranges[i].rule;
    return m;
}

// These ranges cover all 256 byte values, so the Invalid fill does not show through; a range
// removed here turns its opcodes into rejected ones. C4, C5 and 62 are plain ModRM opcodes outside
// 64-bit mode and refused in it, where they begin VEX and EVEX instructions.
constexpr Range oneByteRanges[] = {
    {0x00, 0x03, ModRM},       {0x08, 0x0B, ModRM},       {0x10, 0x13, ModRM},       {0x18, 0x1B, ModRM},
    {0x20, 0x23, ModRM},       {0x28, 0x2B, ModRM},       {0x30, 0x33, ModRM},       {0x38, 0x3B, ModRM},
    {0x63, 0x63, ModRM},       {0x84, 0x8E, ModRM},       {0xD0, 0xD3, ModRM},       {0x62, 0x62, ModRMNo64},
    {0xC4, 0xC5, ModRMNo64},   {0x6B, 0x6B, ModRMIb},     {0x80, 0x80, ModRMIb},     {0x83, 0x83, ModRMIb},
    {0xC0, 0xC1, ModRMIb},     {0xC6, 0xC6, ModRMIb},     {0x82, 0x82, ModRMIbNo64}, {0x69, 0x69, ModRMIz},
    {0x81, 0x81, ModRMIz},     {0xC7, 0xC7, ModRMIz},     {0x8F, 0x8F, ModRMReg0},   {0x50, 0x61, Fixed1},
    {0x6C, 0x6F, Fixed1},      {0x90, 0x99, Fixed1},      {0x9B, 0x9F, Fixed1},      {0xA4, 0xA7, Fixed1},
    {0xAA, 0xAF, Fixed1},      {0xC3, 0xC3, Fixed1},      {0xC9, 0xC9, Fixed1},      {0xCB, 0xCC, Fixed1},
    {0xCF, 0xCF, Fixed1},      {0xD6, 0xD7, Fixed1},      {0xEC, 0xEF, Fixed1},      {0xF1, 0xF1, Fixed1},
    {0xF4, 0xF5, Fixed1},      {0xF8, 0xFD, Fixed1},      {0x06, 0x07, Fixed1No64},  {0x0E, 0x0E, Fixed1No64},
    {0x16, 0x17, Fixed1No64},  {0x1E, 0x1F, Fixed1No64},  {0x27, 0x27, Fixed1No64},  {0x2F, 0x2F, Fixed1No64},
    {0x37, 0x37, Fixed1No64},  {0x3F, 0x3F, Fixed1No64},  {0xCE, 0xCE, Fixed1No64},  {0x04, 0x04, Fixed2},
    {0x0C, 0x0C, Fixed2},      {0x14, 0x14, Fixed2},      {0x1C, 0x1C, Fixed2},      {0x24, 0x24, Fixed2},
    {0x2C, 0x2C, Fixed2},      {0x34, 0x34, Fixed2},      {0x3C, 0x3C, Fixed2},      {0x6A, 0x6A, Fixed2},
    {0x70, 0x7F, Fixed2},      {0xA8, 0xA8, Fixed2},      {0xB0, 0xB7, Fixed2},      {0xCD, 0xCD, Fixed2},
    {0xE0, 0xE7, Fixed2},      {0xEB, 0xEB, Fixed2},      {0xD4, 0xD5, Fixed2No64},  {0xC2, 0xC2, Fixed3},
    {0xCA, 0xCA, Fixed3},      {0xC8, 0xC8, Fixed4},      {0x05, 0x05, ImmZ},        {0x0D, 0x0D, ImmZ},
    {0x15, 0x15, ImmZ},        {0x1D, 0x1D, ImmZ},        {0x25, 0x25, ImmZ},        {0x2D, 0x2D, ImmZ},
    {0x35, 0x35, ImmZ},        {0x3D, 0x3D, ImmZ},        {0xA9, 0xA9, ImmZ},        {0xE8, 0xE9, ImmZ},
    {0x68, 0x68, PushImm},     {0xB8, 0xBF, ImmFull},     {0xA0, 0xA3, MemOffset},   {0x9A, 0x9A, FarPointer},
    {0xEA, 0xEA, FarPointer},  {0x26, 0x26, PrefixPlain}, {0x2E, 0x2E, PrefixPlain}, {0x36, 0x36, PrefixPlain},
    {0x3E, 0x3E, PrefixPlain}, {0x64, 0x65, PrefixPlain}, {0xF0, 0xF0, PrefixPlain}, {0x66, 0x66, Prefix66},
    {0x67, 0x67, Prefix67},    {0xF2, 0xF3, PrefixRep},   {0x40, 0x47, Rex},         {0x48, 0x4F, RexW},
    {0x0F, 0x0F, Escape0F},    {0xF6, 0xF7, Group},       {0xFE, 0xFF, Group},       {0xD8, 0xDF, X87},
};

// Only the exceptions are listed: an opcode left out counts as ModRM without an immediate, because
// that is the fill of twoByteMap. An opcode with an immediate therefore has to be listed, or its
// length comes out too short.
constexpr Range twoByteRanges[] = {
    {0x04, 0x04, Invalid},  {0x0A, 0x0A, Invalid}, {0x0C, 0x0C, Invalid},     {0x0F, 0x0F, Invalid},
    {0x24, 0x27, Invalid},  {0x36, 0x37, Invalid}, {0x39, 0x39, Invalid},     {0x3B, 0x3F, Invalid},
    {0x7A, 0x7B, Invalid},  {0xA6, 0xA7, Invalid}, {0xFF, 0xFF, Invalid},     {0x05, 0x09, Fixed1},
    {0x0B, 0x0B, Fixed1},   {0x0E, 0x0E, Fixed1},  {0x30, 0x35, Fixed1},      {0x77, 0x77, Fixed1},
    {0xA0, 0xA2, Fixed1},   {0xA8, 0xAA, Fixed1},  {0xB9, 0xB9, Fixed1},      {0xC8, 0xCF, Fixed1},
    {0x82, 0x85, Fixed5},   {0x80, 0x81, ImmZ},    {0x86, 0x8F, ImmZ},        {0x20, 0x23, ModRMRegForm},
    {0x6C, 0x6D, ModRM66},  {0xF0, 0xF0, ModRMF2}, {0xD6, 0xD6, ModRM66F2F3}, {0xE6, 0xE6, ModRM66F2F3},
    {0x70, 0x70, ModRMIb},  {0xA4, 0xA4, ModRMIb}, {0xAC, 0xAC, ModRMIb},     {0xC2, 0xC2, ModRMIb},
    {0xC4, 0xC6, ModRMIb},  {0x00, 0x01, Group},   {0x18, 0x18, Group},       {0x71, 0x73, Group},
    {0xAE, 0xAE, Group},    {0xBA, 0xBA, Group},   {0xC7, 0xC7, Group},       {0x38, 0x38, Escape38},
    {0x3A, 0x3A, Escape3A},
};

// Unlike the 0F map, this one and the 0F 3A map reject whatever is not listed. The ModRM66 entries
// need a 66 prefix in effect, the ModRMF2 ones an F2.
constexpr Range map38Ranges[] = {
    {0x00, 0x0B, ModRM},   {0x1C, 0x1E, ModRM},   {0x10, 0x10, ModRM66}, {0x14, 0x15, ModRM66}, {0x17, 0x17, ModRM66},
    {0x20, 0x25, ModRM66}, {0x28, 0x2B, ModRM66}, {0x30, 0x35, ModRM66}, {0x37, 0x41, ModRM66}, {0xF0, 0xF1, ModRMF2},
};

constexpr Range map3ARanges[] = {
    {0x0F, 0x0F, ModRMIb},   {0x08, 0x0E, ModRMIb66}, {0x14, 0x17, ModRMIb66},
    {0x20, 0x22, ModRMIb66}, {0x40, 0x42, ModRMIb66}, {0x60, 0x63, ModRMIb66},
};

constexpr Map oneByteMap = makeMap(Invalid, oneByteRanges);
constexpr Map twoByteMap = makeMap(ModRM, twoByteRanges);
constexpr Map map38 = makeMap(Invalid, map38Ranges);
constexpr Map map3A = makeMap(Invalid, map3ARanges);

// Extra bytes after the ModRM byte, by mod * 8 + rm.
enum Addressing : uint8_t { None, Sib, Disp32, Disp16 };
// The one-byte and four-byte displacements of mod 1 and 2 are not in the table; modrmLength adds
// them itself. The last eight entries are None because mod 3 names a register and has no memory
// operand. Disp32 and Sib count only with 32- or 64-bit addressing, Disp16 only with 16-bit
// addressing.
constexpr Addressing modrmTable[32] = {
    None, None, None, None, Sib, Disp32, Disp16, None, None, None, None, None, Sib,  None, None, None,
    None, None, None, None, Sib, None,   None,   None, None, None, None, None, None, None, None, None,
};

// One State is shared by all nested calls of a single decode. While prefixes are consumed position
// moves one byte at a time; finish then adds the rest, which makes position the total length.
struct State {
    const uint8_t *start;
    int position;  // offset of the next byte to decode
    bool mode64;
    int operandSize;      // 16, 32 or 64
    int addressSize;      // 16, 32 or 64
    uint8_t prefixCount;  // prefix and escape bytes consumed
    // Set only while the F2 or F3 byte stands directly before 0F; see PrefixRep in runRule.
    bool f2, f3;
    int mod, reg, rm;
    int extra;     // displacement and SIB bytes of the current ModRM
    int mapIndex;  // map of the current opcode
    // Null when the caller wants the length alone, so each write to it is guarded.
    InstructionShape *shape;
};

// Reads the byte at `offset`, refusing any offset the processor would not read.
bool readByte(const State &s, int offset, uint8_t *value)
{
    if (offset >= maxInstructionBytes)
        return false;
    *value = s.start[offset];
    return true;
}

// An operand size of 64 also gives 4, since these immediates do not grow with REX.W: 48 81 EC
// takes four immediate bytes and is 1 + 2 + 4 = 7 bytes long.
int immZ(const State &s)
{
    return s.operandSize == 16 ? 2 : 4;
}

// Reads the ModRM (and SIB) of the opcode at the position; returns the ModRM
// length counted from the opcode byte, or -1.
int modrmLength(State &s)
{
    // The position must still be on the opcode here, and this function does not move it; finish
    // does that once the caller has accepted the form.
    uint8_t modrm;
    if (!readByte(s, s.position + 1, &modrm))
        return -1;
    s.mod = modrm >> 6;
    s.reg = (modrm >> 3) & 7;
    s.rm = modrm & 7;
    s.extra = 0;
    // Displacement from the mod field alone; whatever the rm field or a SIB byte adds comes on top
    // of it in the switch.
    if (s.mod == 1)
        s.extra += 1;
    else if (s.mod == 2)
        s.extra += s.addressSize == 16 ? 2 : 4;
    switch (modrmTable[s.mod * 8 + s.rm]) {
    case Sib:
        // With 16-bit addressing rm 4 is an ordinary register form and no SIB byte follows.
        if (s.addressSize != 16) {
            uint8_t sib;
            if (!readByte(s, s.position + 2, &sib))
                return -1;
            s.extra += 1;
            // Base 5 with mod 0 means no base register but a 4-byte displacement. In 8B 04 25 the
            // SIB byte 25 has low bits 5, so extra becomes 1 + 4 = 5 and the length 7. With mod 1
            // or 2 the displacement has already been counted above.
            if ((sib & 7) == 5 && s.mod == 0)
                s.extra += 4;
        }
        break;
    case Disp32:
        if (s.addressSize != 16)
            s.extra += 4;
        break;
    case Disp16:
        if (s.addressSize == 16)
            s.extra += 2;
        break;
    case None:
        break;
    }
    // Written before the caller has checked mod or reg, so the shape can be filled for an
    // instruction that is then rejected.
    if (s.shape) {
        s.shape->modrmOffset = s.position + 1;
        s.shape->modrm = modrm;
    }
    // The 2 stands for the opcode and the ModRM byte.
    return 2 + s.extra;
}

// Ends the instruction: the opcode at the position takes `length` bytes.
bool finish(State &s, int length)
{
    if (length < 0)
        return false;
    // The position already includes the prefixes, so the test below limits the whole instruction
    // and not just this part. Immediate and displacement bytes are counted but not read.
    s.position += length;
    return s.position <= maxInstructionBytes;
}

bool finishModRM(State &s, int immediate)
{
    int n = modrmLength(s);
    // The failure test has to come before the addition: -1 plus a 4-byte immediate would pass as a
    // length of 3.
    return n >= 0 && finish(s, n + immediate);
}

// Declared ahead because runRule and dispatch call each other, once for each prefix or escape
// byte.
bool dispatch(State &s, const Map &map, int mapIndex);

// Counts a prefix or escape byte and steps over it.
bool consumePrefix(State &s)
{
    // At most 14 such bytes pass, which leaves room for an opcode byte and also bounds the depth
    // of the recursion on a long run of prefixes.
    if (++s.prefixCount >= maxInstructionBytes)
        return false;
    ++s.position;
    return true;
}

// In these opcodes the reg field of the ModRM byte selects the instruction, so the ModRM is
// measured first and then reg, and sometimes mod and rm, decide whether the form is accepted and
// whether an immediate follows.
bool groupRule(State &s, const uint8_t opcode)
{
    int n = modrmLength(s);
    if (n < 0)
        return false;
    const bool reg3 = s.mod == 3;
    const int reg = s.reg, rm = s.rm;
    if (s.mapIndex == 0) {
        switch (opcode) {
        case 0xF6:
            // Only reg 0, the TEST form, carries an immediate: F6 C1 01 has reg 0 and is 2 + 1 = 3
            // bytes long, while F6 D1 has reg 2 and is 2. Reg 1 is refused. F7 works the same way
            // with a 2- or 4-byte immediate.
            if (reg == 0)
                return finish(s, n + 1);
            return reg >= 2 && finish(s, n);
        case 0xF7:
            if (reg == 0)
                return finish(s, n + immZ(s));
            return reg >= 2 && finish(s, n);
        case 0xFE:
            return reg <= 1 && finish(s, n);
        case 0xFF:
            return reg <= 6 && finish(s, n);
        }
        return false;
    }
    // Only the 0F map is left at this point, since the 0F 38 and 0F 3A maps have no Group entries.
    switch (opcode) {
    case 0x00:
        return reg <= 5 && finish(s, n);
    case 0x01:
        if (!reg3)
            return reg != 5 && finish(s, n);
        // In the register form rm no longer names a register but selects the instruction further,
        // so it is checked as well. For example 0F 01 F8 has reg 7 and rm 0 and is accepted in
        // 64-bit mode only.
        if (reg == 0)
            return rm <= 4 && finish(s, n);
        if (reg == 1)
            return rm <= 1 && finish(s, n);
        if (reg == 7)
            return s.mode64 && rm == 0 && finish(s, n);
        return false;
    case 0x18:
        return !reg3 && reg <= 3 && finish(s, n);
    case 0x71:
    case 0x72:
        return reg3 && (reg == 2 || reg == 4 || reg == 6) && finish(s, n + 1);
    case 0x73:
        if (!reg3)
            return false;
        if (reg == 2 || reg == 6)
            return finish(s, n + 1);
        // Reg 3 and 7 exist only in the form with a 66 prefix, which shows here as operand size
        // 16.
        return (reg == 3 || reg == 7) && s.operandSize == 16 && finish(s, n + 1);
    case 0xAE:
        if (reg == 7)
            return finish(s, n);
        return !reg3 && reg != 4 && finish(s, n);
    case 0xBA:
        return reg >= 4 && finish(s, n + 1);
    case 0xC7:
        return (reg == 1 || reg == 6 || reg == 7) && finish(s, n);
    }
    return false;
}

// Register forms of the x87 escapes that are not accepted, one bit per second
// byte C0-FF, per escape D8-DF.
constexpr uint64_t bitRange(int first, int last)
{
    // Bit 0 stands for second byte C0 and bit 63 for FF. The 1 must be 64 bits wide, because
    // shifting a plain int that far would overflow. Arguments outside C0-FF are not allowed.
    uint64_t bits = 0;
    for (int b = first; b <= last; ++b)
        bits |= uint64_t(1) << (b - 0xC0);
    return bits;
}

constexpr uint64_t x87RejectedRegisterForms[8] = {
    0,                                                                                          // D8
    bitRange(0xD1, 0xDF) | bitRange(0xE2, 0xE3) | bitRange(0xE6, 0xE7) | bitRange(0xEF, 0xEF),  // D9
    bitRange(0xE0, 0xE8) | bitRange(0xEA, 0xEF) | bitRange(0xF0, 0xFF),                         // DA
    bitRange(0xE0, 0xE1) | bitRange(0xE4, 0xE7) | bitRange(0xF8, 0xFF),                         // DB
    bitRange(0xD0, 0xDF),                                                                       // DC
    bitRange(0xC8, 0xCF) | bitRange(0xF0, 0xFF),                                                // DD
    bitRange(0xD0, 0xD8) | bitRange(0xDA, 0xDF),                                                // DE
    bitRange(0xC0, 0xDF) | bitRange(0xE1, 0xE7) | bitRange(0xF8, 0xFF),                         // DF
};

// Rejected memory forms, one bit per reg field, per escape D8-DF.
constexpr uint8_t x87RejectedMemoryForms[8] = {
    0, 1 << 1, 0, (1 << 4) | (1 << 6), 0, 1 << 5, 0, 0,
};

// Register and memory forms are checked against separate tables, since with mod 3 the entire
// second byte selects the instruction, while a memory form is selected by reg alone.
bool x87Rule(State &s, uint8_t opcode)
{
    int n = modrmLength(s);
    if (n < 0)
        return false;
    const int escape = opcode - 0xD8;
    if (s.mod == 3) {
        // Puts the ModRM byte together again from its fields. D9 D1 gives reg 2, rm 1 and so D1,
        // bit 17, which is set for D9: rejected. D9 C9 gives bit 9, which is clear: accepted with
        // length 2.
        const int second = 0xC0 | (s.reg << 3) | s.rm;
        if (x87RejectedRegisterForms[escape] >> (second - 0xC0) & 1)
            return false;
    } else if (x87RejectedMemoryForms[escape] >> s.reg & 1) {
        return false;
    }
    return finish(s, n);
}

// On entry the position is on the byte that `rule` was looked up for. On success it is at the end
// of the instruction, also when the rule was a prefix, because the nested dispatch decodes
// everything that follows.
bool runRule(State &s, Rule rule, uint8_t opcode)
{
    switch (rule) {
    case Invalid:
        return false;
    case Fixed1:
        return finish(s, 1);
    case Fixed2:
        return finish(s, 2);
    case Fixed3:
        return finish(s, 3);
    case Fixed4:
        return finish(s, 4);
    case Fixed5:
        return finish(s, 5);
    case Fixed1No64:
        return !s.mode64 && finish(s, 1);
    case Fixed2No64:
        return !s.mode64 && finish(s, 2);
    case ImmZ:
        return finish(s, 1 + immZ(s));
    case ImmFull:
        // With REX.W the immediate takes 8 bytes: 48 B8 is 1 + (1 + 8) = 10 bytes long.
        return finish(s, 1 + s.operandSize / 8);
    case PushImm:
        return finish(s, s.mode64 ? 5 : 1 + immZ(s));
    case MemOffset:
        // The offset is as wide as an address, not as the operand: A1 is 9 bytes long in 64-bit
        // mode, and with a 67 prefix 1 + (1 + 4) = 6.
        return finish(s, 1 + s.addressSize / 8);
    case FarPointer:
        return !s.mode64 && finish(s, s.operandSize == 16 ? 5 : 7);
    case ModRM:
        return finishModRM(s, 0);
    case ModRMNo64:
        return !s.mode64 && finishModRM(s, 0);
    case ModRMIb:
        return finishModRM(s, 1);
    case ModRMIbNo64:
        return !s.mode64 && finishModRM(s, 1);
    case ModRMIz:
        return finishModRM(s, immZ(s));
    case ModRMReg0: {
        // The reg field is known only after modrmLength has run, so the check cannot come first as
        // the operand size checks do.
        int n = modrmLength(s);
        return n >= 0 && s.reg == 0 && finish(s, n);
    }
    case ModRMRegForm: {
        int n = modrmLength(s);
        return n >= 0 && s.mod == 3 && finish(s, n);
    }
    case ModRM66:
        return s.operandSize == 16 && finishModRM(s, 0);
    case ModRMF2:
        return s.f2 && finishModRM(s, 0);
    case ModRM66F2F3:
        return (s.operandSize == 16 || s.f2 || s.f3) && finishModRM(s, 0);
    case ModRMIb66:
        return s.operandSize == 16 && finishModRM(s, 1);
    case PrefixPlain:
        // Prefixes go back to the one-byte map, so they can be stacked in any order until an
        // opcode ends the chain.
        return consumePrefix(s) && dispatch(s, oneByteMap, 0);
    case Prefix66: {
        if (!consumePrefix(s))
            return false;
        // Must be set before the dispatch, which decodes the rest of the instruction with it: 66
        // 05 becomes 1 + (1 + 2) = 4 bytes instead of 5 without the prefix. A REX.W that follows
        // replaces the 16 by 64.
        s.operandSize = 16;
        bool ok = dispatch(s, oneByteMap, 0);
        s.operandSize = 32;
        return ok;
    }
    case Prefix67: {
        if (!consumePrefix(s))
            return false;
        const int saved = s.addressSize;
        // The prefix selects the next smaller address size: 64 becomes 32 in 64-bit mode, 32
        // becomes 16 otherwise.
        s.addressSize = s.mode64 ? 32 : 16;
        bool ok = dispatch(s, oneByteMap, 0);
        s.addressSize = saved;
        return ok;
    }
    case PrefixRep: {
        if (!consumePrefix(s))
            return false;
        uint8_t next;
        if (!readByte(s, s.position, &next))
            return false;
        bool &flag = opcode == 0xF2 ? s.f2 : s.f3;
        // Peeks at the next byte without consuming it. The rules that test the flags are found
        // only in maps behind 0F, so before a one-byte opcode the prefix adds just its own byte.
        const bool set = next == 0x0F;
        if (set)
            flag = true;
        bool ok = dispatch(s, oneByteMap, 0);
        if (set)
            flag = false;
        return ok;
    }
    case Rex:
        // Outside 64-bit mode 40-4F are the one-byte INC and DEC instructions, so they end the
        // instruction here instead of acting as prefixes.
        if (!s.mode64)
            return finish(s, 1);
        return consumePrefix(s) && dispatch(s, oneByteMap, 0);
    case RexW: {
        if (!s.mode64)
            return finish(s, 1);
        if (!consumePrefix(s))
            return false;
        s.operandSize = 64;
        bool ok = dispatch(s, oneByteMap, 0);
        s.operandSize = 32;
        return ok;
    }
    case Escape0F:
        // The escape byte goes through consumePrefix too, so it counts towards the prefix limit.
        return consumePrefix(s) && dispatch(s, twoByteMap, 1);
    case Escape38:
        return consumePrefix(s) && dispatch(s, map38, 2);
    case Escape3A:
        return consumePrefix(s) && dispatch(s, map3A, 3);
    case Group:
        return groupRule(s, opcode);
    case X87:
        return x87Rule(s, opcode);
    }
    return false;
}

bool dispatch(State &s, const Map &map, int mapIndex)
{
    uint8_t opcode;
    if (!readByte(s, s.position, &opcode))
        return false;
    const Rule rule = map[opcode];
    // Set before the rule runs, because groupRule uses it to tell the one-byte groups from those
    // after 0F.
    s.mapIndex = mapIndex;
    // Prefixes and escapes do not fill the shape, so it describes the final opcode. 40-4F count as
    // opcodes outside 64-bit mode.
    const bool isPrefix = rule >= PrefixPlain && rule <= Escape3A && !((rule == Rex || rule == RexW) && !s.mode64);
    if (s.shape && !isPrefix) {
        s.shape->opcodeMap = mapIndex;
        s.shape->opcodeOffset = s.position;
        s.shape->opcode = opcode;
        // Reset before runRule, since modrmLength fills both fields during that call; done
        // afterwards, this would erase them.
        s.shape->modrmOffset = -1;
        s.shape->modrm = 0;
    }
    return runRule(s, rule, opcode);
}

}  // namespace

// Example in 64-bit mode: 48 8B 05 and four displacement bytes. 48 moves the position to 1, 8B
// uses ModRM 05 (mod 0, rm 5), which adds 4, so the result is 1 + 6 = 7. The shape then holds map
// 0, opcode 8B at offset 1 and ModRM 05 at offset 2.
int64_t decodeInstructionShape(const void *code, int mode, InstructionShape *shape)
{
    State s{};
    s.start = static_cast<const uint8_t *>(code);
    s.position = 0;
    s.mode64 = mode == 64;
    // The default is 32 in both modes; only a 66 or REX.W prefix changes it.
    s.operandSize = 32;
    s.addressSize = s.mode64 ? 64 : 32;
    // Decoding writes into this local copy, so a rejected instruction leaves the caller's shape
    // untouched.
    InstructionShape found{};
    s.shape = shape ? &found : nullptr;
    if (!dispatch(s, oneByteMap, 0))
        return -1;
    if (shape)
        *shape = found;
    return s.position;
}

// Passing no shape makes dispatch and modrmLength skip recording it; the length is computed by the
// same path, so the two functions cannot disagree.
int64_t getInstructionLength(const void *code, int mode)
{
    return decodeInstructionShape(code, mode, nullptr);
}
