// Tests of the detour layer and of the installed window-system detours: every
// function is hooked and reaches its real code, standard controls paint the
// same pixels through the pass-through detours, a thread calling GetDC while
// the hooks switch on survives, and hand-assembled functions whose first bytes
// need moving behave the same through their trampolines.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "core/core_seam.h"
#include "render/tracking/api_hooks.h"
#include "render/detours/detours.h"
#include "testsupport.h"

using namespace testsupport;

namespace {

// Looks the function up through the module's export table. It gives null when the module is not
// loaded, since GetModuleHandleW loads nothing, or when it has no such export. Hooking patches the
// code in place, so the same address is found before and after the installation.
void *hookTarget(const ApiHookRow &row)
{
    // GetProcAddress takes narrow names, while the row holds a wide one.
    char name[64];
    WideCharToMultiByte(CP_ACP, 0, row.function, -1, name, sizeof name, nullptr, nullptr);
    HMODULE module = GetModuleHandleW(row.module);
    return module ? reinterpret_cast<void *>(GetProcAddress(module, name)) : nullptr;
}

std::string hexBytes(const void *p, int n)
{
    std::string out;
    // Two hex digits, a space and the terminating zero fill the four bytes exactly.
    char buf[4];
    for (int i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "%02x ", static_cast<const uint8_t *>(p)[i]);
        out += buf;
    }
    return out;
}

// Three standard controls in one top-level window.
struct Controls {
    HWND parent, edit, button, list;
};

// The list view class must be registered by InitCommonControls before it can be created. The
// window is not destroyed here, because the same controls are painted again after the hooks are
// in.
Controls makeControls()
{
    InitCommonControls();
    Controls c;
    c.parent = createTestWindow(320, 200, L"detours");
    c.edit = CreateWindowW(L"EDIT", L"Some text", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 140, 24, c.parent, nullptr,
                           nullptr, nullptr);
    c.button = CreateWindowW(L"BUTTON", L"Button", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 170, 10, 100, 28, c.parent,
                             nullptr, nullptr, nullptr);
    c.list = CreateWindowW(WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT, 10, 50, 290, 130,
                           c.parent, nullptr, nullptr, nullptr);
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = 200;
    column.pszText = const_cast<wchar_t *>(L"Name");
    // A report-mode list shows its rows through columns, so the column goes in before the items.
    ListView_InsertColumn(c.list, 0, &column);
    for (int i = 0; i < 3; ++i) {
        LVITEMW item = {};
        item.mask = LVIF_TEXT;
        item.iItem = i;
        item.pszText = const_cast<wchar_t *>(i == 1 ? L"Second row" : L"Row");
        ListView_InsertItem(c.list, &item);
    }
    // Lets the paints and messages caused by the creation finish, so that the first capture shows
    // a settled window.
    pumpUntilIdle();
    return c;
}

// Both pictures, with and without hooks, are made by this one function, so a difference between
// them comes from the painting and not from the way it was requested. RDW_UPDATENOW has the
// windows painted before RedrawWindow returns.
std::vector<uint32_t> repaintAndCapture(HWND window)
{
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    pumpUntilIdle();
    return captureClient(window);
}

// Everything the tests learn from the one installation of the hooks.
struct Installation {
    Controls controls;
    std::vector<uint32_t> pictureBefore;
    // The first 16 bytes of each function before patching. A row whose function was not found
    // keeps zeros.
    uint8_t bytesBefore[API_HOOK_COUNT][16];
    // The loop thread's total since it started, read just after installApiHooks returns. It
    // therefore includes the loops made before the installation began.
    long getDCLoopsWhileEnabling;
    // Growth of the GetDC detour's own call counter after the switch, not of getDCLoops.
    long getDCLoopsAfter;
};

// Shared by installOnce and the loop thread: one side sets the flag and reads the count, the other
// does the reverse.
std::atomic<bool> stopGetDCLoop;
std::atomic<long> getDCLoops;

// Each pass gives its screen DC back, so thousands of passes do not use DCs up. The return value 0
// is what installOnce expects as the exit code.
DWORD WINAPI getDCLoopThreadMain(void *)
{
    while (!stopGetDCLoop) {
        HDC dc = GetDC(nullptr);
        ReleaseDC(nullptr, dc);
        ++getDCLoops;
    }
    return 0;
}

// Installs the toolkit's detours once for the whole executable, while a second
// thread keeps calling GetDC and ReleaseDC.
const Installation &installOnce()
{
    // Kept for the rest of the process. The order below matters: load the module, take the picture
    // and the bytes, start the thread, install. Anything recorded after the installation would
    // already show the hooked state.
    static Installation *done = nullptr;
    if (done)
        return *done;
    done = new Installation();
    // Without this, hookTarget could find no module handle for functions that live in uxtheme.
    LoadLibraryW(L"uxtheme.dll");
    done->controls = makeControls();
    done->pictureBefore = repaintAndCapture(done->controls.parent);
    for (int i = 0; i < API_HOOK_COUNT; ++i) {
        void *target = hookTarget(apiHookRows[i]);
        if (target)
            std::memcpy(done->bytesBefore[i], target, 16);
    }

    stopGetDCLoop = false;
    HANDLE thread = CreateThread(nullptr, 0, getDCLoopThreadMain, nullptr, 0, nullptr);
    // Waits until the thread has gone round 1000 times, so the patching meets a thread that is
    // really busy in GetDC and not one still starting up.
    while (getDCLoops < 1000)
        Sleep(1);
    EXPECT_EQ(0, installApiHooks());
    done->getDCLoopsWhileEnabling = getDCLoops;
    const long callsAtEnable = apiHookCalls(HOOK_GET_DC);
    // Gives the thread time to make calls through the detour, which the difference taken below has
    // to show.
    Sleep(50);
    stopGetDCLoop = true;
    WaitForSingleObject(thread, 5000);
    // Starts as a failing value, so a failed query cannot pass for a clean end. A thread still
    // running after the five seconds would give STILL_ACTIVE (259) and fail as well.
    DWORD exitCode = 1;
    GetExitCodeThread(thread, &exitCode);
    EXPECT_EQ(0u, exitCode);
    CloseHandle(thread);
    // Taken after the wait for the thread, so its calls are included up to the last one.
    done->getDCLoopsAfter = apiHookCalls(HOOK_GET_DC) - callsAtEnable;
    return *done;
}

TEST(ApiHooks, EveryFunctionIsHookedAndStillReachesItsRealCode)
{
    // The entries of the table below must stand in the order of ApiHookIndex, because the loop
    // pairs calls[i] with row i and counter i. A missing entry would be an empty std::function,
    // which throws when called.
    const Installation &inst = installOnce();
    // A window of its own: the calls below change its scroll bars and caret.
    HWND window = createTestWindow(120, 80, L"calls");
    // One call of each function, through its public entry point.
    const std::function<void()> calls[API_HOOK_COUNT] = {
        [&] {
            // BeginPaint and EndPaint must come in pairs, so this entry and the next make the same
            // calls and differ only in the counter the loop checks.
            PAINTSTRUCT ps;
            InvalidateRect(window, nullptr, FALSE);
            BeginPaint(window, &ps);
            EndPaint(window, &ps);
        },
        [&] {
            PAINTSTRUCT ps;
            InvalidateRect(window, nullptr, FALSE);
            BeginPaint(window, &ps);
            EndPaint(window, &ps);
        },
        [&] { ReleaseDC(window, GetDC(window)); },
        [&] { ReleaseDC(window, GetDCEx(window, nullptr, DCX_CACHE)); },
        [&] { ReleaseDC(window, GetWindowDC(window)); },
        [&] { ReleaseDC(window, GetDC(window)); },
        [&] {
            // The ten-second period keeps the timer from firing before it is killed.
            EXPECT_NE(0u, SetTimer(window, 77, 10000, nullptr));
            KillTimer(window, 77);
        },
        [&] { EXPECT_TRUE(CreateCaret(window, nullptr, 2, 12)); },
        [&] {
            // DestroyCaret succeeds only if the thread has a caret, so this entry makes its own
            // and does not rely on the one before.
            CreateCaret(window, nullptr, 2, 12);
            EXPECT_TRUE(DestroyCaret());
        },
        [&] {
            CreateCaret(window, nullptr, 2, 12);
            ShowCaret(window);
            DestroyCaret();
        },
        [&] {
            CreateCaret(window, nullptr, 2, 12);
            HideCaret(window);
            DestroyCaret();
        },
        [&] {
            CreateCaret(window, nullptr, 2, 12);
            EXPECT_TRUE(SetCaretPos(3, 4));
            DestroyCaret();
        },
        [&] { ScrollWindowEx(window, 0, 0, nullptr, nullptr, nullptr, nullptr, 0); },
        [&] {
            HWND child = CreateWindowW(L"STATIC", L"", WS_CHILD, 0, 0, 5, 5, window, nullptr, nullptr, nullptr);
            // SetParent returns the previous parent. The child already belongs to this window, so
            // the same handle comes back and proves that the real function ran.
            EXPECT_EQ(window, SetParent(child, window));
            DestroyWindow(child);
        },
        [&] {
            // Sets the range 0 to 10, which the last entry reads back. Moving this entry behind
            // that one would break the check there.
            SCROLLINFO si = {sizeof si, SIF_RANGE, 0, 10, 0, 0, 0};
            SetScrollInfo(window, SB_VERT, &si, FALSE);
        },
        [&] {
            // Called through the looked-up address, which is the patched entry point itself. The
            // result is not checked; what counts for this entry is that the detour's counter
            // rises.
            auto begin = reinterpret_cast<decltype(&BeginBufferedAnimation)>(
                hookTarget(apiHookRows[HOOK_BEGIN_BUFFERED_ANIMATION]));
            ASSERT_NE(nullptr, begin);
            HDC dc = GetDC(window), from = nullptr, to = nullptr;
            RECT r = {0, 0, 10, 10};
            BP_ANIMATIONPARAMS anim = {sizeof anim, 0, BPAS_LINEAR, 100};
            begin(window, dc, &r, BPBF_COMPATIBLEBITMAP, nullptr, &anim, &from, &to);
            ReleaseDC(window, dc);
        },
        [&] {
            // nMax starts at 0, so reading 10 shows that the detour passed the structure on and
            // that the real function filled it.
            SCROLLINFO si = {sizeof si, SIF_RANGE, 0, 0, 0, 0, 0};
            EXPECT_TRUE(GetScrollInfo(window, SB_VERT, &si));
            EXPECT_EQ(10, si.nMax);  // set by the SetScrollInfo call above
        },
    };
    for (int i = 0; i < API_HOOK_COUNT; ++i) {
        const ApiHookRow &row = apiHookRows[i];
        char name[64];
        WideCharToMultiByte(CP_ACP, 0, row.function, -1, name, sizeof name, nullptr, nullptr);
        SCOPED_TRACE(name);
        void *target = hookTarget(row);
        // Stops the test here, because the bytes at the target are read next.
        ASSERT_NE(nullptr, target);
        std::printf("%-24s before: %s\n%-24s after:  %s\n", name, hexBytes(inst.bytesBefore[i], 16).c_str(), "",
                    hexBytes(target, 16).c_str());
        ASSERT_NE(nullptr, *row.trampoline) << "not hooked";
        // 0xE9 is the opcode of a near jump with a 32-bit displacement, the five-byte patch that
        // leads to the detour.
        EXPECT_EQ(0xE9, *static_cast<uint8_t *>(target));
        const long before = apiHookCalls(ApiHookIndex(i));
        calls[i]();
        // Greater than, not one more: a call may reach the same function again from inside the
        // system.
        EXPECT_GT(apiHookCalls(ApiHookIndex(i)), before);
    }
    DestroyWindow(window);
}

TEST(ApiHooks, ControlsPaintThroughTheDetoursWithTheSamePixels)
{
    const Installation &inst = installOnce();
    const Controls &c = inst.controls;
    for (HWND control : {c.edit, c.button, c.list}) {
        wchar_t cls[64];
        GetClassNameW(control, cls, 64);
        SCOPED_TRACE(std::string(cls, cls + wcslen(cls)));
        // The counters are read anew for each control, so one control's paints cannot stand in for
        // another's.
        const long begin = apiHookCalls(HOOK_BEGIN_PAINT), end = apiHookCalls(HOOK_END_PAINT);
        RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        pumpUntilIdle();
        EXPECT_GT(apiHookCalls(HOOK_BEGIN_PAINT), begin);
        EXPECT_GT(apiHookCalls(HOOK_END_PAINT), end);
    }
    const std::vector<uint32_t> after = repaintAndCapture(c.parent);
    // The picture shows the controls, not an empty window.
    size_t notBackground = 0;
    // Takes the top left pixel as the background colour and counts the pixels that differ from it.
    // Two equal but empty pictures would otherwise pass the comparison below.
    for (uint32_t p : inst.pictureBefore)
        notBackground += p != inst.pictureBefore[0];
    EXPECT_GT(notBackground, 500u);
    ASSERT_EQ(inst.pictureBefore.size(), after.size());
    EXPECT_EQ(0, differingPixels(inst.pictureBefore, after, 0, Channels::colourAndAlpha))
        << "pixels differ from the picture painted without hooks";
}

TEST(ApiHooks, AThreadCallingGetDCWhileTheHooksSwitchOnKeepsRunning)
{
    const Installation &inst = installOnce();
    EXPECT_GT(inst.getDCLoopsWhileEnabling, 0);
    // The thread went on through the detour after the switch.
    EXPECT_GT(inst.getDCLoopsAfter, 0);
}

// ---- Hand-assembled functions -----------------------------------------------

// A page of code written byte by byte; each function at a 64-byte boundary,
// data from offset 2048.
class CodePage {
public:
    // The page starts writable and filled with 0xCC (int3), so running past the end of a function
    // traps instead of executing leftovers.
    CodePage()
    {
        page_ = static_cast<uint8_t *>(VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        std::memset(page_, 0xCC, 4096);
    }
    ~CodePage() {}  // hooks are never removed: the page stays
    // Indices 0 to 31 stay below the data, as 32 * 64 = 2048.
    uint8_t *function(int index) { return page_ + 64 * index; }
    uint8_t *data(int index) { return page_ + 2048 + 8 * index; }
    // Works only before seal, which takes write access away. A function longer than 64 bytes would
    // run into the next one.
    void put(int index, std::initializer_list<uint8_t> bytes)
    {
        std::memcpy(function(index), bytes.begin(), bytes.size());
    }
    // Writes the rel32 at `at` (4 bytes, the instruction ending there + 4) to reach `to`.
    static void rel32(uint8_t *at, const uint8_t *to)
    {
        // The processor adds the displacement to the address after the instruction. For function 0
        // the field is at offset 2 and the data at 2048, so d = 2048 - 6 = 2042.
        int32_t d = int32_t(to - (at + 4));
        std::memcpy(at, &d, 4);
    }
    // Call this after the last put and before running or hooking the code: until then the page is
    // not executable. The flush makes the processor fetch the bytes just written.
    void seal()
    {
        DWORD old;
        VirtualProtect(page_, 4096, PAGE_EXECUTE_READ, &old);
        FlushInstructionCache(GetCurrentProcess(), page_, 4096);
    }

private:
    uint8_t *page_;
};

using IntFunction = int (*)(int);

// detourOf<N> calls through slot N, so the slot must be filled before hook N is enabled.
int (*trampolines[8])(int);
int detourCalls[8];

// A detour receives nothing but x and cannot tell which function was called. One instance per
// index gives each hook its own counter and trampoline.
template <int N>
int detourOf(int x)
{
    ++detourCalls[N];
    return trampolines[N](x);
}

IntFunction detours[8] = {detourOf<0>, detourOf<1>, detourOf<2>, detourOf<3>,
                          detourOf<4>, detourOf<5>, detourOf<6>, detourOf<7>};

TEST(DetourLayer, MovedFirstInstructionsBehaveTheSameThroughTheTrampoline)
{
    MH_Initialize();
    CodePage code;
    // 0: mov eax,[rip+d]; add eax,ecx; ret  (data 0 = 1000)
    code.put(0, {0x8B, 0x05, 0, 0, 0, 0, 0x01, 0xC8, 0xC3});
    CodePage::rel32(code.function(0) + 2, code.data(0));
    const int32_t thousand = 1000;
    std::memcpy(code.data(0), &thousand, 4);
    // 1: call helper; add eax,ecx; ret     helper (function 7): mov eax,40; ret
    code.put(1, {0xE8, 0, 0, 0, 0, 0x01, 0xC8, 0xC3});
    CodePage::rel32(code.function(1) + 1, code.function(7));
    // Functions 5 and 7 are only reached from functions 4 and 1 and are not hooked themselves.
    code.put(7, {0xB8, 40, 0, 0, 0, 0xC3});
    // 2: test ecx,ecx; jz +6; mov eax,1; ret; mov eax,2; ret
    code.put(2, {0x85, 0xC9, 0x74, 0x06, 0xB8, 1, 0, 0, 0, 0xC3, 0xB8, 2, 0, 0, 0, 0xC3});
    // 3: test ecx,ecx; jnz near +6; mov eax,3; ret; mov eax,4; ret
    code.put(3, {0x85, 0xC9, 0x0F, 0x85, 6, 0, 0, 0, 0xB8, 3, 0, 0, 0, 0xC3, 0xB8, 4, 0, 0, 0, 0xC3});
    // 4: jmp near to function 5 (lea eax,[rcx+5]; ret)
    code.put(4, {0xE9, 0, 0, 0, 0});
    CodePage::rel32(code.function(4) + 1, code.function(5));
    code.put(5, {0x8D, 0x41, 0x05, 0xC3});
    // 6: cmp byte [rip+d],0 (data 1 = 1); jne +3; xor eax,eax; ret; lea eax,[rcx*2]; ret
    code.put(6, {0x80, 0x3D, 0, 0, 0, 0, 0x00, 0x75, 0x03, 0x31, 0xC0, 0xC3, 0x8D, 0x04, 0x4D, 0, 0, 0, 0, 0xC3});
    // The instruction ends one byte later than rel32 assumes, hence the - 1. Function 6 starts at
    // 384, so d = 2055 - 390 = 1665, and the processor computes 391 + 1665 = 2056, the address of
    // data 1.
    CodePage::rel32(code.function(6) + 2, code.data(1) - 1);  // the imm8 follows the disp32
    *code.data(1) = 1;
    code.seal();

    const int hooked[] = {0, 1, 2, 3, 4, 6};
    // Zero and the other values take different branches: function 2 gives 2 for 0 and 1 otherwise,
    // function 3 gives 3 for 0 and 4 otherwise.
    const int inputs[] = {0, 1, -7, 123456};
    for (int f : hooked) {
        SCOPED_TRACE(f);
        auto original = reinterpret_cast<IntFunction>(code.function(f));
        // Recorded from the untouched function, before its hook is created.
        std::vector<int> expected;
        for (int x : inputs)
            expected.push_back(original(x));
        void *trampoline = nullptr;
        ASSERT_EQ(MH_OK, MH_CreateHook(code.function(f), reinterpret_cast<void *>(detours[f]), &trampoline));
        trampolines[f] = reinterpret_cast<IntFunction>(trampoline);
        // The hook exists but is not enabled yet, so this tests the moved instructions alone,
        // without the jump or the detour.
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(expected[i], trampolines[f](inputs[i]));
        ASSERT_EQ(MH_OK, MH_EnableHook(code.function(f)));
        EXPECT_EQ(MH_ERROR_ENABLED, MH_EnableHook(code.function(f)));
        std::printf("synthetic %d: %s-> trampoline %s\n", f, hexBytes(code.function(f), 8).c_str(),
                    hexBytes(trampoline, 24).c_str());
        detourCalls[f] = 0;
        // The same pointer now enters the patched bytes, so each call goes to the detour, on to
        // the trampoline and back into the rest of the function.
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(expected[i], original(inputs[i]));
        EXPECT_EQ(int(expected.size()), detourCalls[f]);
    }
    EXPECT_EQ(MH_ERROR_ALREADY_CREATED, MH_CreateHook(code.function(0), reinterpret_cast<void *>(detours[0]), nullptr));
}

TEST(DetourLayer, FormsThatCannotBeMovedAreRefused)
{
    MH_Initialize();
    CodePage code;
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        MH_STATUS expected;
    };
    // The patch needs five bytes. The three-byte function 31 C0 C3 is accepted when 0xCC padding
    // follows it and refused when more code does. In the backward branch, 0xFB is -5 counted from
    // offset 5, so it lands on offset 0.
    const Case cases[] = {
        {"loop in the first bytes", {0xE2, 0x10, 0x90, 0x90, 0x90, 0xC3}, MH_ERROR_UNSUPPORTED_FUNCTION},
        {"jrcxz in the first bytes", {0xE3, 0x10, 0x90, 0x90, 0x90, 0xC3}, MH_ERROR_UNSUPPORTED_FUNCTION},
        {"branch back into the patched bytes", {0x90, 0xFF, 0xC9, 0x75, 0xFB, 0xC3}, MH_ERROR_UNSUPPORTED_FUNCTION},
        {"66-prefixed relative jump", {0x66, 0xE9, 0x10, 0x00, 0xC3}, MH_ERROR_UNSUPPORTED_FUNCTION},
        {"ret before five bytes, then code", {0x31, 0xC0, 0xC3, 0x31, 0xC9, 0xC3}, MH_ERROR_UNSUPPORTED_FUNCTION},
        {"undecodable first instruction", {0x0F, 0x0F, 0xC0, 0x90, 0x90, 0x90}, MH_ERROR_UNSUPPORTED_FUNCTION},
        {"REX followed by another REX", {0x48, 0x40, 0xB8, 1, 0, 0, 0, 0xC3}, MH_ERROR_UNSUPPORTED_FUNCTION},
        {"66 push imm16", {0x66, 0x68, 1, 0, 0x58, 0x58, 0xC3}, MH_ERROR_UNSUPPORTED_FUNCTION},
        {"SSE4A extrq with two immediates", {0x66, 0x0F, 0x78, 0xC0, 1, 2, 0xC3}, MH_ERROR_UNSUPPORTED_FUNCTION},
        {"REX right before the escape", {0x48, 0x0F, 0xB6, 0xC1, 0x90, 0xC3}, MH_OK},
        {"ret before five bytes, then padding", {0x31, 0xC0, 0xC3, 0xCC, 0xCC, 0xCC}, MH_OK},
    };
    int index = 0;
    for (const Case &c : cases) {
        // The cases are written before seal, while the page is writable. The second loop restarts
        // the index so that each case meets its own function again.
        std::memcpy(code.function(index++), c.bytes.data(), c.bytes.size());
    }
    code.seal();
    index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        uint8_t *target = code.function(index++);
        void *trampoline = nullptr;
        EXPECT_EQ(c.expected, MH_CreateHook(target, reinterpret_cast<void *>(detours[0]), &trampoline));
        // A refused hook must leave the caller's pointer as it was, here null.
        EXPECT_EQ(c.expected == MH_OK, trampoline != nullptr);
        // Holds for the accepted cases too: creating a hook does not patch the target, enabling it
        // does.
        EXPECT_EQ(0, std::memcmp(target, c.bytes.data(), c.bytes.size())) << "target bytes changed";
    }
    int notCode = 0;
    // A local variable lies on the stack, which is not executable memory.
    EXPECT_EQ(MH_ERROR_NOT_EXECUTABLE, MH_CreateHook(&notCode, reinterpret_cast<void *>(detours[0]), nullptr));
    EXPECT_EQ(MH_ERROR_NOT_CREATED, MH_EnableHook(&notCode));
    EXPECT_EQ(MH_ERROR_MODULE_NOT_FOUND,
              MH_CreateHookApiEx(L"no_such_module", "X", reinterpret_cast<void *>(detours[0]), nullptr, nullptr));
    EXPECT_EQ(MH_ERROR_FUNCTION_NOT_FOUND, MH_CreateHookApiEx(L"kernel32", "NoSuchFunction",
                                                              reinterpret_cast<void *>(detours[0]), nullptr, nullptr));
}

// A thread spinning through a function's first bytes, stopped between two of
// its instructions inside the five patched bytes, is moved to the trampoline.
TEST(DetourLayer, AThreadStoppedInsideThePatchedBytesIsMovedToTheTrampoline)
{
    MH_Initialize();
    CodePage code;
    // 0: nop; mov eax,[rip+flag]; test eax,eax; jz 0 (back to the entry); mov eax,7; ret
    uint8_t *spin = code.function(0);
    // 0xF5 is -11 counted from offset 11, so the jz returns to offset 0, the entry. Once the hook
    // is on, each further pass therefore meets the patch again.
    code.put(0, {0x90, 0x8B, 0x05, 0, 0, 0, 0, 0x85, 0xC0, 0x74, 0xF5, 0xB8, 7, 0, 0, 0, 0xC3});
    CodePage::rel32(spin + 3, code.data(0));
    // The detour jumps straight to the trampoline (no stack grows per pass):
    // lock inc dword [rip+counter]; jmp [rip+trampoline slot]
    uint8_t *detour = code.function(1);
    code.put(1, {0xF0, 0xFF, 0x05, 0, 0, 0, 0, 0xFF, 0x25, 0, 0, 0, 0});
    CodePage::rel32(detour + 3, code.data(1));
    CodePage::rel32(detour + 9, code.data(2));
    code.seal();
    DWORD old;
    // Protection applies to whole pages, and the code shares this one with the data, so it has to
    // stay executable as well.
    VirtualProtect(code.data(0), 64, PAGE_EXECUTE_READWRITE, &old);  // the data words stay writable
    volatile LONG *flag = reinterpret_cast<volatile LONG *>(code.data(0));
    volatile LONG *passes = reinterpret_cast<volatile LONG *>(code.data(1));
    *flag = 0;
    *passes = 0;

    void *trampoline = nullptr;
    ASSERT_EQ(MH_OK, MH_CreateHook(spin, detour, &trampoline));
    // The detour jumps through this slot, so the address must be there before the hook is enabled.
    std::memcpy(code.data(2), &trampoline, 8);

    // The function serves directly as the thread's start routine, so the 7 it leaves in eax
    // becomes the exit code.
    HANDLE thread = CreateThread(nullptr, 0, reinterpret_cast<LPTHREAD_START_ROUTINE>(spin), nullptr, 0, nullptr);
    CONTEXT context;
    bool inside = false;
    for (int attempt = 0; attempt < 100000 && !inside; ++attempt) {
        SuspendThread(thread);
        std::memset(&context, 0, sizeof context);
        // GetThreadContext fills only the parts named in the flags. Rip belongs to the control
        // part.
        context.ContextFlags = CONTEXT_CONTROL;
        GetThreadContext(thread, &context);
        // Offset 1 lies between the nop and the mov. The patch covers offsets 0 to 4, so after it
        // a thread resumed here would run the middle of the jump. When the thread is caught it
        // stays suspended for the steps below.
        inside = context.Rip == uintptr_t(spin + 1);
        if (!inside)
            ResumeThread(thread);
    }
    ASSERT_TRUE(inside) << "the thread was never caught at the second instruction";
    ASSERT_EQ(MH_OK, MH_EnableHook(spin));
    std::memset(&context, 0, sizeof context);
    context.ContextFlags = CONTEXT_CONTROL;
    GetThreadContext(thread, &context);
    // The trampoline begins with the copied nop, so the matching place is one byte into it.
    EXPECT_EQ(uintptr_t(trampoline) + 1, context.Rip);  // the nop was one byte
    ResumeThread(thread);
    // The counter is raised by the detour alone, so three passes show that the thread left the
    // trampoline, looped back to the entry and took the jump.
    while (*passes < 3)
        Sleep(1);  // the loop now goes through the detour
    // Ends the loop: the moved mov reads the flag, the jz is no longer taken and the function
    // returns 7.
    InterlockedExchange(flag, 1);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 5000));
    DWORD exitCode = 0;
    GetExitCodeThread(thread, &exitCode);
    EXPECT_EQ(7u, exitCode);
    CloseHandle(thread);
}

}  // namespace
