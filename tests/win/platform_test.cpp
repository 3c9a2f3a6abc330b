// Checks of the test platform itself: the manifest brings common controls 6,
// painted pixels can be read back, and the recorders see what they should.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>
#include "testsupport.h"
#include "runtime/msgbox.h"
#include "ostrel.h"

using namespace testsupport;

// Checks the test helpers and the process setup with plain Win32 windows, device contexts and
// messages, so a fault in the harness shows up here before it confuses a toolkit case. The cases
// share no state and need no order: one looks up which module owns the button class, two draw
// known colours and read them back, and two let a recorder observe calls and compare what it kept.
// The last reads the toolkit's version number.
OSTREL_ALSO_CLASSIC

TEST(Platform, CommonControlsSixIsLoadedThroughTheManifest)
{
    InitCommonControls();
    // A button created now has its class procedure in the comctl32 that the
    // activation context chose; that module must be the side-by-side version 6.
    HWND parent = createTestWindow(100, 60);
    HWND button =
        CreateWindowW(L"BUTTON", L"b", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, parent, nullptr, nullptr, nullptr);
    ASSERT_TRUE(button);
    HMODULE owner = nullptr;
    // The class procedure's address is the lookup key: FROM_ADDRESS accepts an address inside a
    // module in place of a name, and UNCHANGED_REFCOUNT leaves no handle to release.
    auto proc = reinterpret_cast<LPCWSTR>(GetClassLongPtrW(button, GCLP_WNDPROC));
    ASSERT_TRUE(GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, proc, &owner));
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(owner, path, MAX_PATH);
    std::wstring p(path);
    // The letter case of a module path varies, so it is lowered before the searches for lower-case
    // names.
    for (auto &c : p)
        c = towlower(c);
    EXPECT_NE(p.find(L"comctl32"), std::wstring::npos) << "button class lives in " << std::string(p.begin(), p.end());
    EXPECT_NE(p.find(L"winsxs"), std::wstring::npos) << std::string(p.begin(), p.end());
    DestroyWindow(parent);
}

static LRESULT CALLBACK paintRedLeftHalf(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        RECT rc;
        GetClientRect(w, &rc);
        // Both halves use rc.right / 2, so they meet without gap or overlap: 160 pixels split at
        // 80, between the columns 10 and 150 that are read back.
        RECT left = {0, 0, rc.right / 2, rc.bottom}, right = {rc.right / 2, 0, rc.right, rc.bottom};
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0)), blue = CreateSolidBrush(RGB(0, 0, 255));
        FillRect(dc, &left, red);
        FillRect(dc, &right, blue);
        DeleteObject(red);
        DeleteObject(blue);
        EndPaint(w, &ps);
        return 0;
    }
    return DefWindowProcW(w, m, wp, lp);
}

TEST(Platform, PaintedPixelsReadBack)
{
    HWND w = createTestWindow(160, 80, L"pixels", paintRedLeftHalf);
    InvalidateRect(w, nullptr, TRUE);
    UpdateWindow(w);
    pumpUntilIdle();
    int width = 0, height = 0;
    auto px = captureClient(w, &width, &height);
    ASSERT_EQ(width, 160);
    ASSERT_EQ(height, 80);
    // The index is row * width + column, so row 40, column 10 is 6410. Values are 0xRRGGBB, with
    // red high, unlike a COLORREF.
    EXPECT_EQ(px[40 * 160 + 10], 0xFF0000u);
    EXPECT_EQ(px[40 * 160 + 150], 0x0000FFu);
    DestroyWindow(w);
}

TEST(Platform, DibPixelsAreTopDownArgb)
{
    Dib dib(4, 3);
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    RECT r = {0, 0, 4, 1};
    FillRect(dib.dc(), &r, green);
    DeleteObject(green);
    // GDI may batch drawing calls, so they are flushed before the bitmap's memory is read
    // directly.
    GdiFlush();
    EXPECT_EQ(dib.pixel(0, 0) & 0xFFFFFF, 0x00FF00u);
    // Only row 0 was filled. In a bottom-up reading the green would turn up at row 2 instead.
    EXPECT_EQ(dib.pixel(0, 2) & 0xFFFFFF, 0u);
    auto copy = bitmapPixels(dib.bitmap());
    EXPECT_EQ(copy[1] & 0xFFFFFF, 0x00FF00u);
}

TEST(Platform, MessageRecorderComparesSequences)
{
    HWND w = createTestWindow(50, 50);
    MessageRecorder rec;
    rec.watch(w);
    rec.onlyMessages({WM_USER + 1, WM_USER + 2, WM_USER + 3});
    SendMessageW(w, WM_USER + 1, 5, 0);
    SendMessageW(w, WM_USER + 3, 0, 9);
    std::string why;
    // The optional middle message was not sent, and the sequence must match all the same.
    EXPECT_TRUE(rec.matches(
        w, {{WM_USER + 1, MSG_WPARAM, 5, 0}, {WM_USER + 2, MSG_OPTIONAL, 0, 0}, {WM_USER + 3, MSG_LPARAM, 0, 9}}, &why))
        << why;
    // The message was sent with wParam 5, so asking for 6 must fail.
    EXPECT_FALSE(rec.matches(w, {{WM_USER + 1, MSG_WPARAM, 6, 0}, {WM_USER + 3, 0, 0, 0}}, &why));
    EXPECT_FALSE(rec.matches(w, {{WM_USER + 1, 0, 0, 0}}, &why)) << "a trailing message must be reported";
    DestroyWindow(w);
}

TEST(Platform, MessageBoxRecorderReplacesTheBox)
{
    // IDCANCEL is no button of an MB_OK box, so getting it back shows that the recorder gave the
    // answer.
    MessageBoxRecorder rec(IDCANCEL);
    EXPECT_EQ(rt::messageBox(nullptr, L"text", L"Ostrel", MB_OK | MB_ICONERROR), IDCANCEL);
    ASSERT_EQ(rec.boxes().size(), 1u);
    EXPECT_EQ(rec.boxes()[0].title, L"Ostrel");
    EXPECT_EQ(rec.boxes()[0].text, L"text");
    EXPECT_EQ(rec.boxes()[0].flags, UINT(MB_OK | MB_ICONERROR));
}

TEST(Platform, ToolkitVersion)
{
    EXPECT_EQ(GetToolkitVersion(), 2.01f);
}
