// Compares the instruction-length decoder with a reference disassembler
// (capstone) on every instruction of real binaries (this test executable, the
// toolkit's Windows test executables, Wine's user32.dll and uxtheme.dll) and on
// random byte strings. Wherever the decoder gives a length it must equal the
// reference's, except for the decoder's documented quirks; wherever it rejects
// an instruction the reference knows, the instruction must be of a kind the
// decoder is meant to reject.
#include <gtest/gtest.h>
#include <capstone/capstone.h>

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <glob.h>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "render/detours/portable/insn_length.h"

namespace {

// ---- Code regions of PE and ELF files -----------------------------------------

// `count` bytes of an open file from `offset` on (fewer at its end).
std::vector<uint8_t> readAt(std::ifstream &in, size_t offset, size_t count)
{
    std::vector<uint8_t> bytes(count);
    in.clear();
    in.seekg(std::streamoff(offset));
    in.read(reinterpret_cast<char *>(bytes.data()), std::streamsize(count));
    bytes.resize(in ? count : size_t(std::max<std::streamsize>(in.gcount(), 0)));
    return bytes;
}

template <typename T>
T at(const std::vector<uint8_t> &file, size_t offset)
{
    T value{};
    if (offset + sizeof(T) <= file.size())
        std::memcpy(&value, file.data() + offset, sizeof(T));
    return value;
}

// The executable sections of a PE or 64-bit ELF file, as byte ranges of the
// file (`fileSize` bytes; `file` holds its start, at least its headers).
std::vector<std::pair<size_t, size_t>> codeSections(const std::vector<uint8_t> &file, size_t fileSize)
{
    std::vector<std::pair<size_t, size_t>> out;
    auto add = [&](size_t offset, size_t size) {
        if (offset < fileSize)
            out.emplace_back(offset, std::min(size, fileSize - offset));
    };
    if (file.size() > 0x40 && file[0] == 'M' && file[1] == 'Z') {
        const uint32_t pe = at<uint32_t>(file, 0x3C);
        if (at<uint32_t>(file, pe) != 0x00004550)
            return out;
        const uint16_t sections = at<uint16_t>(file, pe + 6);
        const uint16_t optionalSize = at<uint16_t>(file, pe + 20);
        const size_t table = pe + 24 + optionalSize;
        for (uint16_t i = 0; i < sections; ++i) {
            const size_t s = table + 40 * size_t(i);
            if (at<uint32_t>(file, s + 36) & 0x20000000)  // executable
                add(at<uint32_t>(file, s + 20), std::min(at<uint32_t>(file, s + 16), at<uint32_t>(file, s + 8)));
        }
    } else if (file.size() > 0x40 &&
               std::memcmp(file.data(),
                           "\x7F"
                           "ELF",
                           4) == 0 &&
               file[4] == 2) {
        const uint64_t shoff = at<uint64_t>(file, 0x28);
        const uint16_t shentsize = at<uint16_t>(file, 0x3A), shnum = at<uint16_t>(file, 0x3C);
        for (uint16_t i = 0; i < shnum; ++i) {
            const size_t s = shoff + size_t(shentsize) * i;
            const uint32_t type = at<uint32_t>(file, s + 4);
            const uint64_t flags = at<uint64_t>(file, s + 8);
            if (type == 1 && (flags & 4))  // PROGBITS, executable
                add(at<uint64_t>(file, s + 0x18), at<uint64_t>(file, s + 0x20));
        }
    }
    return out;
}

std::vector<std::string> globFiles(const std::string &pattern)
{
    std::vector<std::string> out;
    glob_t g;
    if (glob(pattern.c_str(), 0, nullptr, &g) == 0)
        for (size_t i = 0; i < g.gl_pathc; ++i)
            out.push_back(g.gl_pathv[i]);
    globfree(&g);
    return out;
}

std::string selfPath()
{
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

// ---- Classification of disagreements -----------------------------------------

std::string hex(const uint8_t *p, size_t n)
{
    std::string s;
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x ", p[i]);
        s += b;
    }
    return s;
}

struct Prefixes {
    bool has66 = false, has67 = false, hasF2 = false, rexNotLast = false, rexW = false, rexWLast = false;
    size_t count = 0;  // legacy and REX bytes before the opcode
};

Prefixes scanPrefixes(const uint8_t *p, bool mode64)
{
    Prefixes r;
    bool rexSeen = false;
    for (size_t i = 0; i < 15; ++i) {
        const uint8_t b = p[i];
        const bool rex = mode64 && (b & 0xF0) == 0x40;
        const bool legacy = b == 0x66 || b == 0x67 || b == 0xF0 || b == 0xF2 || b == 0xF3 || b == 0x26 || b == 0x2E ||
                            b == 0x36 || b == 0x3E || b == 0x64 || b == 0x65;
        if (!rex && !legacy)
            break;
        if (rexSeen)
            r.rexNotLast = true;
        rexSeen = rex;
        if (rex && (b & 8))
            r.rexW = true;
        r.rexWLast = rex && (b & 8);
        if (b == 0x66)
            r.has66 = true;
        if (b == 0x67)
            r.has67 = true;
        if (b == 0xF2)
            r.hasF2 = true;
        r.count = i + 1;
    }
    return r;
}

bool inGroup(const cs_insn &insn, int group)
{
    const cs_detail *d = insn.detail;
    return std::find(d->groups, d->groups + d->groups_count, group) != d->groups + d->groups_count;
}

bool inAnyGroup(const cs_insn &insn, std::initializer_list<int> groups)
{
    for (int g : groups)
        if (inGroup(insn, g))
            return true;
    return false;
}

// Instruction sets the decoder does not know (beyond SSE4.2 and the VM set).
bool beyondKnownSets(const cs_insn &insn)
{
    return inAnyGroup(insn, {X86_GRP_AVX,    X86_GRP_AVX2, X86_GRP_AVX512,   X86_GRP_AES,  X86_GRP_SHA,
                             X86_GRP_PCLMUL, X86_GRP_ADX,  X86_GRP_BMI,      X86_GRP_BMI2, X86_GRP_SSE4A,
                             X86_GRP_XOP,    X86_GRP_TBM,  X86_GRP_FMA,      X86_GRP_FMA4, X86_GRP_F16C,
                             X86_GRP_SGX,    X86_GRP_RTM,  X86_GRP_FSGSBASE, X86_GRP_SMAP, X86_GRP_3DNOW});
}

// Names the reason why the decoder measures `length` where the reference
// measures insn.size, or returns "" when there is none: the decoder's own
// documented rules, or a known error of the reference.
std::string lengthQuirk(const uint8_t *p, bool mode64, const cs_insn &insn, int64_t length)
{
    const Prefixes pre = scanPrefixes(p, mode64);
    const uint8_t *op = p + pre.count;
    if (pre.rexNotLast)
        return "quirk: a REX prefix followed by another prefix still sets the operand size";
    if (pre.has66 && mode64 && (op[0] == 0xE8 || op[0] == 0xE9 || op[0] == 0x68))
        return "quirk: 66 call/jmp follow the operand size, 66 push imm is 5 after the prefix in 64-bit code";
    if (pre.has66 && op[0] == 0x0F && op[1] >= 0x80 && op[1] <= 0x8F)
        return "quirk: 0F 82-85 are 5 bytes after the 0F, the other Jcc follow the operand size";
    if (!mode64 && (op[0] == 0xC4 || op[0] == 0xC5 || op[0] == 0x62))
        return "quirk: C4, C5 and 62 in 32-bit code are measured as LES, LDS and BOUND (not as VEX/EVEX)";
    if (beyondKnownSets(insn))
        return "an instruction set the decoder does not know, measured as the opcode's older form";
    if ((op[0] == 0xC2 || op[0] == 0xCA) && (pre.has66 || pre.has67) && pre.rexW)
        return "reference error: ret imm16 with 66 or 67 and REX.W read with a 32-bit immediate";
    if (mode64 && (op[0] == 0xE8 || op[0] == 0xE9) && pre.has67 && pre.rexW)
        return "reference error: 64-bit call/jmp with 67 and REX.W read with a 16-bit displacement";
    return "";
}

// Names the kind of instruction the decoder rejects, or returns "" when the
// rejection is not one the decoder is meant to make.
std::string rejectionKind(const uint8_t *p, bool mode64, const cs_insn &insn)
{
    const Prefixes pre = scanPrefixes(p, mode64);
    const uint8_t *op = p + pre.count;
    if (pre.count >= 14)
        return "fifteen prefix or escape bytes";
    if (insn.size > 15)
        return "longer than 15 bytes";
    if (op[0] == 0xC4 || op[0] == 0xC5)
        return "VEX";
    if (op[0] == 0x62)
        return "EVEX";
    if (op[0] == 0x8F && (op[1] & 0x1F) >= 8)
        return "XOP";
    if (op[0] == 0x0F && op[1] == 0x0F)
        return "3DNow!";
    if (beyondKnownSets(insn))
        return "an instruction set beyond SSE4.2";
    if (op[0] >= 0xD8 && op[0] <= 0xDF)
        return "x87 form not accepted";
    if (op[0] == 0xF6 || op[0] == 0xF7 || op[0] == 0xFE || op[0] == 0xFF || op[0] == 0x8F)
        return "group form not accepted";
    if (mode64 && inGroup(insn, X86_GRP_NOT64BITMODE))
        return "not available in 64-bit code";
    if (op[0] != 0x0F)
        return "";
    static const uint8_t groups[] = {0x00, 0x01, 0x18, 0x71, 0x72, 0x73, 0xAE, 0xBA, 0xC7};
    if (std::find(std::begin(groups), std::end(groups), op[1]) != std::end(groups))
        return "group form not accepted";
    // The decoder sets the F2/F3 flags only when the 0F escape follows the
    // prefix directly, and REX.W sets the operand size that 66 had made 16.
    for (size_t i = pre.count; i-- > 0;) {
        if (p[i] == 0xF2 || p[i] == 0xF3) {
            if (p[i + 1] != 0x0F)
                return "F2/F3 not right before the 0F escape";
            break;
        }
    }
    if (pre.has66 && pre.rexWLast)
        return "66 overridden by REX.W where 66 is required";
    if (op[1] >= 0x20 && op[1] <= 0x23 && (op[2] >> 6) != 3)
        return "memory form of a control or debug register move";
    // Two-byte opcodes outside the known sets: SMX, PadLock, ud0 and the like.
    static const uint8_t invalid[] = {0x04, 0x0A, 0x0C, 0x0F, 0x24, 0x25, 0x26, 0x27, 0x36, 0x37, 0x39,
                                      0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x7A, 0x7B, 0xA6, 0xA7, 0xFF};
    if (std::find(std::begin(invalid), std::end(invalid), op[1]) != std::end(invalid))
        return "two-byte opcode outside the known instruction sets";
    if (op[1] == 0x38 || op[1] == 0x3A) {
        // An SSSE3 / SSE4.1 / SSE4.2 instruction is rejected only without the
        // prefix it needs (66 not overridden by REX.W, or F2 for crc32).
        const bool known = inAnyGroup(insn, {X86_GRP_SSSE3, X86_GRP_SSE41, X86_GRP_SSE42});
        if (!known)
            return "three-byte opcode outside the known instruction sets";
        if (!pre.has66)
            return "three-byte opcode without its 66 prefix";
        if (op[1] == 0x38 && op[2] >= 0xF0 && !pre.hasF2)
            return "crc32 without its F2 prefix";
    }
    return "";
}

// ---- The comparison ----------------------------------------------------------

struct Tally {
    size_t compared = 0, agreed = 0, quirks = 0, rejected = 0;
    std::map<std::string, size_t> kinds;
    std::vector<std::string> faults;  // first few unexplained disagreements
    size_t faultCount = 0;
};

class Reference {
public:
    // Two handles on the reference: lengths come from the plain one; the
    // instruction groups that explain a disagreement from the one with
    // details, which costs several times more per instruction and is asked
    // only where the lengths differ.
    explicit Reference(bool mode64)
    {
        const cs_mode mode = mode64 ? CS_MODE_64 : CS_MODE_32;
        ok_ = cs_open(CS_ARCH_X86, mode, &plain_) == CS_ERR_OK;
        if (ok_ && cs_open(CS_ARCH_X86, mode, &handle_) == CS_ERR_OK) {
            cs_option(handle_, CS_OPT_DETAIL, CS_OPT_ON);
            plainInsn_ = cs_malloc(plain_);
            insn_ = cs_malloc(handle_);
        } else if (ok_) {
            cs_close(&plain_);
            ok_ = false;
        }
        mode64_ = mode64;
    }
    ~Reference()
    {
        if (plainInsn_)
            cs_free(plainInsn_, 1);
        if (insn_)
            cs_free(insn_, 1);
        if (ok_) {
            cs_close(&plain_);
            cs_close(&handle_);
        }
    }
    bool ok() const { return ok_; }

    // Decodes one instruction at `p` (at least 15 readable bytes, `available`
    // of them real); returns the reference's length or 0.
    size_t compareAt(const uint8_t *p, size_t available, Tally &t)
    {
        const uint8_t *code = p;
        size_t size = std::min<size_t>(available, 15);
        uint64_t address = 0x140001000;
        if (!cs_disasm_iter(plain_, &code, &size, &address, plainInsn_))
            return 0;
        uint8_t window[15] = {};
        std::memcpy(window, p, std::min<size_t>(available, 15));
        const int64_t ours = getInstructionLength(window, mode64_ ? 64 : 32);
        ++t.compared;
        std::string why;
        if (ours == int64_t(plainInsn_->size)) {
            ++t.agreed;
            return plainInsn_->size;
        }
        code = p;
        size = std::min<size_t>(available, 15);
        address = 0x140001000;
        if (!cs_disasm_iter(handle_, &code, &size, &address, insn_) || insn_->size != plainInsn_->size) {
            if (++t.faultCount <= 25)
                t.faults.push_back("the reference measures " + hex(window, plainInsn_->size) +
                                   "differently with details");
            return plainInsn_->size;
        }
        if (ours > 0) {
            why = lengthQuirk(window, mode64_, *insn_, ours);
            if (!why.empty())
                ++t.quirks;
        } else {
            why = rejectionKind(window, mode64_, *insn_);
            if (!why.empty())
                ++t.rejected;
        }
        if (!why.empty()) {
            ++t.kinds[why];
        } else if (++t.faultCount <= 25) {
            char line[256];
            std::snprintf(line, sizeof line, "%s %s: ours %lld, reference %u (%s %s)", mode64_ ? "64" : "32",
                          hex(window, insn_->size).c_str(), (long long)ours, insn_->size, insn_->mnemonic,
                          insn_->op_str);
            t.faults.push_back(line);
        }
        return insn_->size;
    }

private:
    csh plain_ = 0, handle_ = 0;
    cs_insn *plainInsn_ = nullptr, *insn_ = nullptr;
    bool ok_ = false;
    bool mode64_ = true;
};

void report(const char *what, const Tally &t)
{
    std::printf("%s: %zu instructions, %zu agree, %zu quirks, %zu rejections\n", what, t.compared, t.agreed, t.quirks,
                t.rejected);
    for (const auto &k : t.kinds)
        std::printf("    %-80s %zu\n", k.first.c_str(), k.second);
}

void expectNoFaults(const Tally &t)
{
    EXPECT_EQ(0u, t.faultCount) << "unexplained disagreements, the first ones:";
    for (const std::string &f : t.faults)
        ADD_FAILURE() << f;
}

std::vector<std::string> realBinaries()
{
    std::vector<std::string> files = {selfPath()};
    std::vector<std::string> roots;
    if (const char *b = std::getenv("OSTREL_BUILD"))
        roots.push_back(std::string(b) + "/win/tests");
    const std::string self = selfPath();
    roots.push_back(self.substr(0, self.rfind('/')) + "/../../win/tests");
    for (const std::string &r : roots) {
        std::vector<std::string> exes = globFiles(r + "/*_test.exe");
        if (!exes.empty()) {
            files.insert(files.end(), exes.begin(), exes.end());
            break;
        }
    }
    for (const char *dll : {"user32.dll", "uxtheme.dll"}) {
        for (const char *dir : {"/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/", "/usr/lib/wine/x86_64-windows/",
                                "/usr/lib64/wine/x86_64-windows/"}) {
            if (access((std::string(dir) + dll).c_str(), R_OK) == 0) {
                files.push_back(std::string(dir) + dll);
                break;
            }
        }
    }
    return files;
}

// The processors this process may run on.
unsigned processors()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return unsigned(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

TEST(InstructionLengthAgainstReference, EveryInstructionOfRealBinaries)
{
    ASSERT_TRUE(Reference(true).ok());
    const std::vector<std::string> files = realBinaries();
    // The files are compared on every processor the test may use, each with
    // a reference of its own; the results are reported in the files' order.
    std::vector<Tally> tallies(files.size());
    std::atomic<size_t> next{0};
    auto compareFiles = [&] {
        Reference reference(true);
        for (size_t i; (i = next++) < files.size();) {
            // Only the headers and the code are read: most of a Windows test
            // program is its debugging information. A PE file's headers lie
            // at its start; an ELF file's section table at its end, so an ELF
            // file is read whole.
            std::ifstream in(files[i], std::ios::binary | std::ios::ate);
            const size_t size = in ? size_t(std::streamoff(in.tellg())) : 0;
            std::vector<uint8_t> head = readAt(in, 0, std::min<size_t>(size, 65536));
            if (head.size() > 0x40 && head[0] == 'M' && head[1] == 'Z') {
                const uint32_t pe = at<uint32_t>(head, 0x3C);
                const size_t tableEnd =
                    size_t(pe) + 24 + at<uint16_t>(head, pe + 20) + 40 * size_t(at<uint16_t>(head, pe + 6));
                if (tableEnd > head.size())
                    head = readAt(in, 0, size);
            } else {
                head = readAt(in, 0, size);
            }
            for (const auto &section : codeSections(head, size)) {
                std::vector<uint8_t> code = readAt(in, section.first, section.second);
                code.resize(section.second + 15, 0);
                size_t offset = 0;
                while (offset < section.second) {
                    const size_t n = reference.compareAt(code.data() + offset, section.second - offset, tallies[i]);
                    offset += n ? n : 1;
                }
            }
        }
    };
    std::vector<std::thread> workers;
    for (unsigned i = std::min<size_t>(processors(), files.size()); i > 0; --i)
        workers.emplace_back(compareFiles);
    for (std::thread &worker : workers)
        worker.join();
    bool sawWine = false, sawWindowsTest = false;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string &path = files[i];
        const Tally &t = tallies[i];
        report(path.c_str(), t);
        expectNoFaults(t);
        EXPECT_GT(t.compared, 1000u) << path << ": too few instructions found";
        sawWine |= path.find("wine") != std::string::npos;
        sawWindowsTest |= path.size() > 4 && path.compare(path.size() - 4, 4, ".exe") == 0;
    }
    // What was found has been compared above; a missing part is reported as a skip.
    if (!sawWine || !sawWindowsTest)
        GTEST_SKIP() << (sawWine ? "" : "Wine's user32.dll and uxtheme.dll ")
                     << (sawWindowsTest ? "" : "the Windows test executables ") << "not found";
}

TEST(InstructionLengthAgainstReference, RandomByteStrings)
{
    for (bool mode64 : {true, false}) {
        Reference reference(mode64);
        ASSERT_TRUE(reference.ok());
        std::mt19937 random(mode64 ? 20261214 : 1214);
        Tally t;
        uint8_t bytes[15];
        for (int i = 0; i < 400000; ++i) {
            for (uint8_t &b : bytes)
                b = uint8_t(random());
            // Half the strings start with a prefix or escape, where the tables are richest.
            static const uint8_t starts[] = {0x0F, 0x66, 0xF2, 0xF3, 0x48, 0x67, 0x2E};
            if (i & 1)
                bytes[0] = starts[random() % sizeof starts];
            if (i % 4 == 1)
                bytes[1] = 0x0F;
            reference.compareAt(bytes, 15, t);
        }
        report(mode64 ? "random, 64-bit" : "random, 32-bit", t);
        expectNoFaults(t);
    }
}

}  // namespace
