// detours.cpp - the detour layer: redirects the entry of a 64-bit function to a
// detour and keeps a trampoline that still runs the original function.
//
// How it patches, and why:
// - The entry of the target is overwritten with exactly five bytes, E9 rel32,
//   a jump to a relay: a 14-byte absolute jump (FF 25 00000000 + address) to
//   the detour. Five bytes is the shortest patch that reaches anywhere within
//   2 GB; the relay then reaches any address. A longer patch (an absolute jump
//   in place) would run past the end of the 6-byte `jmp [rip+disp]` thunks that
//   some systems place side by side as exported entry points, and break the
//   neighbouring function.
// - The relay and the trampoline live on a page of their own, allocated within
//   2 GB of the target (the rel32 must reach it) and as close as possible, so
//   that moved RIP-relative operands keep fitting in 32 bits. Each page is
//   written while read-write and then made execute-read; it is never writable
//   while any code can run in it.
// - The trampoline holds the whole instructions that overlap the five patched
//   bytes (lengths from getInstructionLength), moved to the new address:
//   RIP-relative operands get their displacement adjusted (refused when the
//   result no longer fits in 32 bits); relative jmp, call and Jcc become
//   absolute jumps and calls through an inline 8-byte address; the trampoline
//   ends with an absolute jump back to the first byte not moved. Forms that
//   cannot be moved faithfully are refused: loop/jrcxz (only an 8-bit reach),
//   66-prefixed relative branches (their width differs between processors),
//   branches into the five patched bytes, a function that ends (ret, jmp)
//   before five bytes unless padding (CC or 90) follows, and the few forms the
//   decoder measures differently from the processor (a REX prefix followed by
//   another prefix, 66 push imm, the SSE4A forms of 0F 78 / 0F 79).
// - Enabling writes the five bytes with every other thread of the process
//   suspended; a thread stopped inside the patched bytes is moved to the
//   matching instruction of the trampoline; then the instruction cache is
//   flushed. When the five bytes lie in one aligned 8-byte word they are
//   written with one atomic exchange, so even a thread that started after the
//   suspension sees either the old or the new entry, never a mix.
// - Hooks are never removed: detoured modules are pinned in memory so that a
//   module is never unloaded under a patch.
#include "render/detours/detours.h"
#include "render/detours/portable/insn_length.h"

#include <tlhelp32.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int patchSize = 5;
constexpr int absJumpSize = 14;      // FF 25 00000000 <8-byte address>
constexpr size_t slotSize = 4096;    // one page per hook: relay + trampoline
constexpr size_t blockSize = 65536;  // allocation granularity of reservations
constexpr int relaySize = 16;
constexpr int64_t reach = 0x7FFF0000;  // a little under 2 GB either way

// A reserved 64 KB region near some targets, whose pages are committed one per hook.
struct Block {
    uint8_t *base;
    int pagesUsed;
};

struct Hook {
    uint8_t *target;
    void *detour;
    uint8_t *slot;  // page holding the relay and the trampoline
    uint8_t *trampoline;
    bool enabled;
    int movedLength;  // bytes of whole instructions copied into the trampoline
    // For each instruction start within the patched bytes: offset in the
    // target and the matching offset in the trampoline.
    int oldOffsets[patchSize];
    int newOffsets[patchSize];
    int boundaryCount;
};

bool initialised = false;
CRITICAL_SECTION lock;
std::vector<Hook> hooks;
std::vector<Block> blocks;

struct Locked {
    Locked() { EnterCriticalSection(&lock); }
    ~Locked() { LeaveCriticalSection(&lock); }
};

bool isExecutable(const void *address)
{
    MEMORY_BASIC_INFORMATION info;
    if (!VirtualQuery(address, &info, sizeof info) || info.State != MEM_COMMIT)
        return false;
    const DWORD exec = PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    return (info.Protect & exec) != 0 && (info.Protect & PAGE_GUARD) == 0;
}

bool within2GB(const uint8_t *from, const uint8_t *to)
{
    const int64_t d = int64_t(to) - int64_t(from);
    return d > -reach && d < reach;
}

// Reserves a free 64 KB region, searching outwards from `address`, nearest first.
uint8_t *reserveNear(uint8_t *address)
{
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    const uintptr_t lowest = uintptr_t(si.lpMinimumApplicationAddress);
    const uintptr_t highest = uintptr_t(si.lpMaximumApplicationAddress);
    const uintptr_t centre = uintptr_t(address) & ~uintptr_t(blockSize - 1);
    for (uintptr_t distance = blockSize; distance < uintptr_t(reach) - blockSize; distance += blockSize) {
        uintptr_t candidates[2];
        int count = 0;
        if (centre >= lowest + distance)
            candidates[count++] = centre - distance;
        if (centre + distance + blockSize <= highest)
            candidates[count++] = centre + distance;
        for (int i = 0; i < count; ++i) {
            void *at = reinterpret_cast<void *>(candidates[i]);
            MEMORY_BASIC_INFORMATION info;
            if (!VirtualQuery(at, &info, sizeof info) || info.State != MEM_FREE)
                continue;
            if (void *p = VirtualAlloc(at, blockSize, MEM_RESERVE, PAGE_NOACCESS))
                return static_cast<uint8_t *>(p);
        }
    }
    return nullptr;
}

// A fresh read-write page within 2 GB of `target`.
uint8_t *allocateSlot(uint8_t *target)
{
    Block *block = nullptr;
    for (Block &b : blocks) {
        if (b.pagesUsed < int(blockSize / slotSize) && within2GB(target, b.base) &&
            within2GB(target, b.base + blockSize)) {
            block = &b;
            break;
        }
    }
    if (!block) {
        uint8_t *base = reserveNear(target);
        if (!base)
            return nullptr;
        blocks.push_back(Block{base, 0});
        block = &blocks.back();
    }
    uint8_t *page = block->base + block->pagesUsed * slotSize;
    if (!VirtualAlloc(page, slotSize, MEM_COMMIT, PAGE_READWRITE))
        return nullptr;
    ++block->pagesUsed;
    return page;
}

void writeAbsJump(uint8_t *at, const void *destination)
{
    at[0] = 0xFF;
    at[1] = 0x25;
    std::memset(at + 2, 0, 4);
    uint64_t d = uint64_t(destination);
    std::memcpy(at + 6, &d, 8);
}

bool isPadding(uint8_t b)
{
    return b == 0xCC || b == 0x90;
}

// Copies the instructions that overlap the patched bytes into `out` (placed at
// `placed`), moving what must be moved. Returns false when a form cannot be
// moved safely.
bool buildTrampoline(Hook &h, uint8_t *out, uint8_t *placed, size_t room)
{
    const uint8_t *src = h.target;
    int offset = 0;      // into the target
    size_t used = 0;     // into the trampoline
    bool ended = false;  // the last moved instruction does not fall through
    h.boundaryCount = 0;
    while (offset < patchSize) {
        const uint8_t *insn = src + offset;
        InstructionShape shape;
        const int64_t length = decodeInstructionShape(insn, 64, &shape);
        if (length <= 0)
            return false;
        // Legacy and REX prefixes before the opcode.
        bool operand16 = false, address32 = false, repeatNE = false;
        for (int i = 0; i < shape.opcodeOffset; ++i) {
            const uint8_t p = insn[i];
            if (p == 0x66)
                operand16 = true;
            if (p == 0x67)
                address32 = true;
            // A REX prefix counts only right before the opcode (or its escape);
            // the decoder also applies one that another prefix follows, so its
            // length would be wrong.
            if ((p & 0xF0) == 0x40 && i + 1 < shape.opcodeOffset && insn[i + 1] != 0x0F)
                return false;
            if (p == 0xF2)
                repeatNE = true;
        }
        // Forms the decoder measures differently from the processor: push imm16
        // in 64-bit code, and the two-immediate SSE4A forms of 0F 78 / 0F 79.
        if (shape.opcodeMap == 0 && shape.opcode == 0x68 && operand16)
            return false;
        if (shape.opcodeMap == 1 && (shape.opcode == 0x78 || shape.opcode == 0x79) && (operand16 || repeatNE))
            return false;

        h.oldOffsets[h.boundaryCount] = offset;
        h.newOffsets[h.boundaryCount] = int(used);
        ++h.boundaryCount;

        uint8_t code[32];
        size_t codeLength = 0;
        const uint8_t *next = insn + length;
        const bool map0 = shape.opcodeMap == 0, map1 = shape.opcodeMap == 1;
        const uint8_t op = shape.opcode;
        const bool relative8 = map0 && ((op >= 0x70 && op <= 0x7F) || op == 0xEB || (op >= 0xE0 && op <= 0xE3));
        const bool relative32 = (map0 && (op == 0xE8 || op == 0xE9)) || (map1 && op >= 0x80 && op <= 0x8F);
        if (relative8 || relative32) {
            if (operand16)
                return false;
            if (map0 && op >= 0xE0 && op <= 0xE3)
                return false;  // loop, jrcxz
            int64_t displacement;
            if (relative8) {
                displacement = int8_t(insn[length - 1]);
            } else {
                int32_t d32;
                std::memcpy(&d32, insn + length - 4, 4);
                displacement = d32;
            }
            const uint8_t *destination = next + displacement;
            if (destination >= h.target && destination < h.target + patchSize)
                return false;
            if (map0 && op == 0xE8) {
                // call [rip+2]; jmp short +8; <address>
                const uint8_t call[8] = {0xFF, 0x15, 0x02, 0, 0, 0, 0xEB, 0x08};
                std::memcpy(code, call, 8);
                uint64_t d = uint64_t(destination);
                std::memcpy(code + 8, &d, 8);
                codeLength = 16;
            } else if (map0 && (op == 0xE9 || op == 0xEB)) {
                writeAbsJump(code, destination);
                codeLength = absJumpSize;
                ended = true;
            } else {
                // Jcc: the inverted condition skips an absolute jump.
                code[0] = uint8_t(0x70 | ((op & 0x0F) ^ 1));
                code[1] = absJumpSize;
                writeAbsJump(code + 2, destination);
                codeLength = 2 + absJumpSize;
            }
        } else {
            std::memcpy(code, insn, size_t(length));
            codeLength = size_t(length);
            if (shape.modrmOffset >= 0 && (shape.modrm & 0xC7) == 0x05) {
                // RIP-relative operand: the displacement follows the ModRM byte.
                if (address32)
                    return false;
                int32_t d32;
                std::memcpy(&d32, insn + shape.modrmOffset + 1, 4);
                const int64_t moved = int64_t(d32) + (int64_t(insn) - int64_t(placed + used));
                if (moved < INT32_MIN || moved > INT32_MAX)
                    return false;
                const int32_t m32 = int32_t(moved);
                std::memcpy(code + shape.modrmOffset + 1, &m32, 4);
            }
            const int reg = (shape.modrm >> 3) & 7;
            if (map0 && (op == 0xC3 || op == 0xC2 || op == 0xCB || op == 0xCA || op == 0xCF ||
                         (op == 0xFF && shape.modrmOffset >= 0 && (reg == 4 || reg == 5))))
                ended = true;
        }
        if (used + codeLength > room)
            return false;
        std::memcpy(out + used, code, codeLength);
        used += codeLength;
        offset += int(length);
        if (ended)
            break;
    }
    if (ended) {
        for (int i = offset; i < patchSize; ++i)
            if (!isPadding(src[i]))
                return false;
    } else {
        if (used + absJumpSize > room)
            return false;
        writeAbsJump(out + used, src + offset);
        used += absJumpSize;
    }
    h.movedLength = offset;
    return true;
}

MH_STATUS createHook(uint8_t *target, void *detour, void **original)
{
    if (!initialised)
        return MH_ERROR_NOT_INITIALIZED;
    if (!isExecutable(target) || !isExecutable(detour))
        return MH_ERROR_NOT_EXECUTABLE;
    for (const Hook &h : hooks)
        if (h.target == target)
            return MH_ERROR_ALREADY_CREATED;

    Hook h{};
    h.target = target;
    h.detour = detour;
    uint8_t *slot = allocateSlot(target);
    if (!slot)
        return MH_ERROR_MEMORY_ALLOC;
    h.slot = slot;
    h.trampoline = slot + relaySize;
    writeAbsJump(slot, detour);
    if (!buildTrampoline(h, h.trampoline, h.trampoline, slotSize - relaySize)) {
        // Pages are handed out in order; this one stays reserved but unused.
        VirtualFree(slot, slotSize, MEM_DECOMMIT);
        return MH_ERROR_UNSUPPORTED_FUNCTION;
    }
    DWORD old;
    if (!VirtualProtect(slot, slotSize, PAGE_EXECUTE_READ, &old))
        return MH_ERROR_MEMORY_PROTECT;
    FlushInstructionCache(GetCurrentProcess(), slot, slotSize);
    hooks.push_back(h);
    if (original)
        *original = h.trampoline;
    return MH_OK;
}

// The other threads of this process, suspended for as long as the object lives.
class OtherThreadsSuspended {
public:
    OtherThreadsSuspended()
    {
        // Everything that allocates happens before the first suspension: a
        // suspended thread may hold the heap lock.
        std::vector<DWORD> ids;
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
        if (snapshot != INVALID_HANDLE_VALUE) {
            THREADENTRY32 entry;
            entry.dwSize = sizeof entry;
            const DWORD self = GetCurrentThreadId(), process = GetCurrentProcessId();
            for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
                if (entry.th32OwnerProcessID == process && entry.th32ThreadID != self)
                    ids.push_back(entry.th32ThreadID);
                entry.dwSize = sizeof entry;
            }
            CloseHandle(snapshot);
        }
        threads_.reserve(ids.size());
        for (DWORD id : ids) {
            HANDLE t = OpenThread(
                THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_SET_CONTEXT | THREAD_QUERY_INFORMATION, FALSE, id);
            if (t)
                threads_.push_back(t);
        }
        size_t kept = 0;
        for (HANDLE t : threads_) {
            if (SuspendThread(t) != DWORD(-1))
                threads_[kept++] = t;
            else
                CloseHandle(t);
        }
        threads_.resize(kept);  // shrinking never allocates
    }
    ~OtherThreadsSuspended()
    {
        for (HANDLE t : threads_) {
            ResumeThread(t);
            CloseHandle(t);
        }
    }
    const std::vector<HANDLE> &threads() const { return threads_; }

private:
    std::vector<HANDLE> threads_;
};

// Moves a suspended thread whose next instruction lies inside the patched bytes
// of `h` to the matching instruction in the trampoline.
void moveOutOfPatch(HANDLE thread, const Hook &h)
{
    CONTEXT context;
    std::memset(&context, 0, sizeof context);
    context.ContextFlags = CONTEXT_CONTROL;
    if (!GetThreadContext(thread, &context))
        return;
    const uintptr_t ip = context.Rip, start = uintptr_t(h.target);
    if (ip <= start || ip >= start + patchSize)
        return;
    for (int i = 0; i < h.boundaryCount; ++i) {
        if (start + h.oldOffsets[i] == ip) {
            context.Rip = uintptr_t(h.trampoline + h.newOffsets[i]);
            SetThreadContext(thread, &context);
            return;
        }
    }
}

MH_STATUS writePatch(Hook &h)
{
    uint8_t patch[patchSize];
    patch[0] = 0xE9;
    const int32_t rel = int32_t(int64_t(h.slot) - int64_t(h.target + patchSize));
    std::memcpy(patch + 1, &rel, 4);
    DWORD old;
    if (!VirtualProtect(h.target, patchSize, PAGE_EXECUTE_READWRITE, &old))
        return MH_ERROR_MEMORY_PROTECT;
    const uintptr_t word = uintptr_t(h.target) & ~uintptr_t(7);
    const int shift = int(uintptr_t(h.target) - word);
    if (shift + patchSize <= 8) {
        volatile LONG64 *p = reinterpret_cast<volatile LONG64 *>(word);
        for (;;) {
            const LONG64 before = *p;
            LONG64 after = before;
            std::memcpy(reinterpret_cast<uint8_t *>(&after) + shift, patch, patchSize);
            if (InterlockedCompareExchange64(p, after, before) == before)
                break;
        }
    } else {
        std::memcpy(h.target, patch, patchSize);
    }
    VirtualProtect(h.target, patchSize, old, &old);
    FlushInstructionCache(GetCurrentProcess(), h.target, patchSize);
    h.enabled = true;
    return MH_OK;
}

}  // namespace

MH_STATUS MH_Initialize()
{
    // The lock must exist before any other call; the first call makes it.
    static const bool lockMade = (InitializeCriticalSection(&lock), true);
    (void)lockMade;
    Locked l;
    if (initialised)
        return MH_ERROR_ALREADY_INITIALIZED;
    initialised = true;
    return MH_OK;
}

MH_STATUS MH_CreateHook(LPVOID target, LPVOID detour, LPVOID *original)
{
    if (!initialised)
        return MH_ERROR_NOT_INITIALIZED;
    Locked l;
    return createHook(static_cast<uint8_t *>(target), detour, original);
}

MH_STATUS MH_CreateHookApiEx(LPCWSTR moduleName, LPCSTR procName, LPVOID detour, LPVOID *original, LPVOID *target)
{
    if (!initialised)
        return MH_ERROR_NOT_INITIALIZED;
    HMODULE module = GetModuleHandleW(moduleName);
    if (!module)
        return MH_ERROR_MODULE_NOT_FOUND;
    void *function = reinterpret_cast<void *>(GetProcAddress(module, procName));
    if (!function)
        return MH_ERROR_FUNCTION_NOT_FOUND;
    Locked l;
    const MH_STATUS status = createHook(static_cast<uint8_t *>(function), detour, original);
    if (status == MH_OK) {
        HMODULE pinned;
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                           static_cast<LPCWSTR>(function), &pinned);
        if (target)
            *target = function;
    }
    return status;
}

MH_STATUS MH_EnableHook(LPVOID target)
{
    if (!initialised)
        return MH_ERROR_NOT_INITIALIZED;
    Locked l;
    std::vector<Hook *> chosen;
    for (Hook &h : hooks) {
        if (target == MH_ALL_HOOKS ? !h.enabled : h.target == target)
            chosen.push_back(&h);
    }
    if (target != MH_ALL_HOOKS) {
        if (chosen.empty())
            return MH_ERROR_NOT_CREATED;
        if (chosen[0]->enabled)
            return MH_ERROR_ENABLED;
    }
    if (chosen.empty())
        return MH_OK;

    MH_STATUS status = MH_OK;
    OtherThreadsSuspended suspended;
    for (Hook *h : chosen) {
        for (HANDLE t : suspended.threads())
            moveOutOfPatch(t, *h);
        const MH_STATUS s = writePatch(*h);
        if (s != MH_OK)
            status = s;
    }
    return status;
}
