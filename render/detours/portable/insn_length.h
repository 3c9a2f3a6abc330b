// insn_length.h - length of one x86 / x86-64 machine instruction, from table
// lookups on its prefix, opcode, ModRM and SIB bytes. Win32-free: the detour
// layer uses it to know how many whole instructions it moves out of a function.
#pragma once
#include <cstdint>

// Where the parts of one decoded instruction lie, counted from its first byte.
struct InstructionShape {
    int opcodeMap;     // 0 one-byte map, 1 after 0F, 2 after 0F 38, 3 after 0F 3A
    int opcodeOffset;  // offset of the opcode byte within its map
    uint8_t opcode;    // the opcode byte
    int modrmOffset;   // offset of the ModRM byte, or -1 when there is none
    uint8_t modrm;     // the ModRM byte when there is one
};

// Bytes taken by the instruction at `code`, prefixes included, or -1 when the
// instruction is not accepted. `mode` 64 decodes 64-bit code, any other value
// 32-bit code. Reads at most the first 15 bytes at `code` (prefix, opcode, ModRM
// and SIB bytes only); the caller makes sure they are readable.
int64_t getInstructionLength(const void *code, int mode);

// The same decoding, also telling where the opcode and ModRM bytes are. `shape`
// is filled only when the result is not -1.
int64_t decodeInstructionShape(const void *code, int mode, InstructionShape *shape);
