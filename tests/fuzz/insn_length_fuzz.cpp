// Fuzz target of the instruction-length decoder: for any bytes, in both modes,
// it answers -1 or a length of 1 to 15, gives the same answer with and without
// the shape, and never reads past the 15 bytes it is given (the bytes sit in a
// heap block of exactly 15 bytes, so AddressSanitizer reports any read beyond).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "render/detours/portable/insn_length.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::unique_ptr<uint8_t[]> code(new uint8_t[15]);
    std::memset(code.get(), 0, 15);
    std::memcpy(code.get(), data, size < 15 ? size : 15);
    for (int mode : {64, 32}) {
        const int64_t length = getInstructionLength(code.get(), mode);
        if (length != -1 && (length < 1 || length > 15))
            std::abort();
        InstructionShape shape;
        const int64_t again = decodeInstructionShape(code.get(), mode, &shape);
        if (again != length)
            std::abort();
        if (length > 0) {
            if (shape.opcodeOffset < 0 || shape.opcodeOffset >= length)
                std::abort();
            if (shape.opcode != code[shape.opcodeOffset])
                std::abort();
            if (shape.modrmOffset != -1 && (shape.modrmOffset != shape.opcodeOffset + 1 || shape.modrmOffset >= length))
                std::abort();
        }
    }
    return 0;
}
