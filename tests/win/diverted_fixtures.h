// diverted_fixtures.h - fixtures for the diverted-rendering tests: the same
// standard controls on a plain window and on a PanelEx page side by side, a
// child window of a test class that draws a known picture, reading the
// composed buffer of a container, and swapping a trampoline for a recorder.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <richedit.h>
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "panel_fixtures.h"
#include "render/tracking/api_hooks.h"
#include "render/diverted/diverted_dc.h"

namespace divertedfixtures {

using namespace panelfixtures;

inline HWND makeChild(const wchar_t *className, const wchar_t *text, DWORD style, DWORD exStyle, RECT r, HWND parent)
{
    return CreateWindowExW(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
}

inline COLORREF faceColour()
{
    return GetSysColor(COLOR_BTNFACE);
}

// A top-level window with the button-face background and a client area of
// width x height at x, y on the screen.
class PlacedWindow {
public:
    PlacedWindow(int x, int y, int width, int height)
        : window_(testsupport::createTestWindow(width, height, L"diverted"))
    {
        SetClassLongPtrW(window_, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(GetSysColorBrush(COLOR_BTNFACE)));
        SetWindowPos(window_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
    ~PlacedWindow()
    {
        if (IsWindow(window_))
            DestroyWindow(window_);
    }
    PlacedWindow(const PlacedWindow &) = delete;
    PlacedWindow &operator=(const PlacedWindow &) = delete;
    operator HWND() const { return window_; }

private:
    HWND window_;
};

// A plain window (left) and a window holding one PanelEx whose page fills it
// (right), both button-face coloured; controls are made on `plain` and on
// `page` at the same client coordinates.
struct SideBySide {
    const int width, height;
    Fill face;
    PlacedWindow plainTop, divertedTop;
    INT_PTR panel = 0;
    HWND page = nullptr;
    SideBySide(int w = 560, int h = 420)
        : width(w), height(h), face(0xFF000000u | rgbOf(faceColour())), plainTop(20, 20, w, h),
          divertedTop(40 + w, 20, w, h)
    {
        panel = CreatePanelEx(Ostrel_Any, divertedTop, 0, 0, w, h, nullptr);
        page = AddPanelExPage(panel, face.value());
        testsupport::pumpUntilIdle();
    }
    HWND plain() const { return plainTop; }
    // Makes the same control on both sides; returns {plain, diverted}.
    std::pair<HWND, HWND> both(const wchar_t *className, const wchar_t *text, DWORD style, DWORD exStyle, RECT r)
    {
        return {makeChild(className, text, style, exStyle, r, plainTop),
                makeChild(className, text, style, exStyle, r, page)};
    }
};

// The pixels of a rectangle (client coordinates of each window) that differ
// by more than `tolerance` between two screen captures.
inline int differingPixels(HWND a, HWND b, RECT r, int tolerance = 2, POINT *first = nullptr)
{
    int wa = 0, ha = 0, wb = 0, hb = 0;
    std::vector<uint32_t> pa = testsupport::captureClient(a, &wa, &ha), pb = testsupport::captureClient(b, &wb, &hb);
    int count = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            if (x < 0 || y < 0 || x >= wa || y >= ha || x >= wb || y >= hb)
                continue;
            if (testsupport::rgbDistance(pa[size_t(y) * wa + x], pb[size_t(y) * wb + x]) > tolerance) {
                if (!count && first)
                    *first = {x, y};
                ++count;
            }
        }
    return count;
}

// The window rectangle of a child in its parent's client coordinates.
inline RECT rectInParent(HWND child)
{
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT *>(&r), 2);
    return r;
}

// The 0x00RRGGBB pixels of a container's composed buffer.
inline std::vector<uint32_t> bufferPixels(INT_PTR panel, int *width = nullptr)
{
    std::vector<uint32_t> p = testsupport::bitmapPixels(GetPanelExBufferImage(panel), width);
    for (uint32_t &v : p)
        v &= 0xFFFFFF;
    return p;
}

// One top-level window holding a PanelEx whose page (button-face coloured)
// fills it; children made on `page` are diverted.
struct OnePage {
    Fill face;
    PlacedWindow top;
    INT_PTR panel = 0;
    HWND page = nullptr;
    explicit OnePage(int w = 320, int h = 240) : face(0xFF000000u | rgbOf(faceColour())), top(20, 20, w, h)
    {
        panel = CreatePanelEx(Ostrel_Any, top, 0, 0, w, h, nullptr);
        page = AddPanelExPage(panel, face.value());
        testsupport::pumpUntilIdle();
    }
    ~OnePage() { FreePanelEx(panel); }
    OnePage(const OnePage &) = delete;
    OnePage &operator=(const OnePage &) = delete;
    // The composed picture at a point of the page (0x00RRGGBB).
    uint32_t composedAt(int x, int y) const
    {
        int width = 0;
        std::vector<uint32_t> p = bufferPixels(panel, &width);
        size_t i = size_t(y) * width + x;
        return i < p.size() ? p[i] : 0xDEADBEEF;
    }
};

// Replaces a trampoline for the life of the object (the detour then calls the replacement).
template <typename F>
class TrampolineSwap {
public:
    TrampolineSwap(F &slot, F replacement) : slot_(slot), saved_(slot) { slot_ = replacement; }
    ~TrampolineSwap() { slot_ = saved_; }
    TrampolineSwap(const TrampolineSwap &) = delete;
    TrampolineSwap &operator=(const TrampolineSwap &) = delete;
    F original() const { return saved_; }

private:
    F &slot_;
    F saved_;
};

// A child window class whose WM_PAINT fills its client area with the colour
// in GWLP_USERDATA (a COLORREF) and records the DC it was given.
struct PaintProbe {
    static constexpr const wchar_t *className = L"OstrelPaintProbe";
    static HDC lastDC;
    static int paints;
    static LRESULT CALLBACK proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_PAINT) {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            lastDC = dc;
            ++paints;
            RECT r;
            GetClientRect(window, &r);
            HBRUSH brush = CreateSolidBrush(COLORREF(GetWindowLongPtrW(window, GWLP_USERDATA)));
            FillRect(dc, &r, brush);
            DeleteObject(brush);
            EndPaint(window, &ps);
            return 0;
        }
        if (message == WM_ERASEBKGND)
            return 1;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    static void registerClass()
    {
        static bool done = false;
        if (done)
            return;
        WNDCLASSW wc = {};
        wc.lpfnWndProc = proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = className;
        RegisterClassW(&wc);
        done = true;
    }
    static HWND make(HWND parent, RECT r, COLORREF colour, DWORD style = 0, DWORD exStyle = 0)
    {
        registerClass();
        HWND w =
            CreateWindowExW(exStyle, className, L"", WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                            r.bottom - r.top, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
        SetWindowLongPtrW(w, GWLP_USERDATA, LONG_PTR(colour));
        return w;
    }
};
inline HDC PaintProbe::lastDC = nullptr;
inline int PaintProbe::paints = 0;

// ---- Standard controls -------------------------------------------------------

struct ControlCase {
    const wchar_t *className;
    const wchar_t *text;
    DWORD style, exStyle;
    RECT rect;
    std::function<void(HWND)> fill;  // puts content in (items, tabs, positions)
};

inline void addItems(HWND list, UINT message, int count)
{
    for (int i = 0; i < count; ++i) {
        wchar_t text[32];
        wsprintfW(text, L"item %d", i);
        SendMessageW(list, message, 0, reinterpret_cast<LPARAM>(text));
    }
}

// The standard controls of a page, in a 560 x 420 area, with some content.
inline std::vector<ControlCase> standardControls()
{
    return {
        {L"EDIT", L"edit text", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, {10, 10, 170, 34}, nullptr},
        {L"LISTBOX",
         L"",
         WS_BORDER | WS_VSCROLL | LBS_NOINTEGRALHEIGHT,
         0,
         {10, 44, 170, 124},
         [](HWND w) { addItems(w, LB_ADDSTRING, 12); }},
        {L"STATIC", L"static text", SS_LEFT, 0, {10, 134, 170, 154}, nullptr},
        {L"BUTTON", L"push", BS_PUSHBUTTON, 0, {10, 164, 110, 194}, nullptr},
        {L"BUTTON", L"group", BS_GROUPBOX, 0, {190, 10, 370, 100}, nullptr},
        {WC_LISTVIEWW,
         L"",
         LVS_LIST,
         WS_EX_CLIENTEDGE,
         {190, 110, 370, 200},
         [](HWND w) {
             for (int i = 0; i < 8; ++i) {
                 wchar_t text[32];
                 wsprintfW(text, L"view %d", i);
                 LVITEMW item = {};
                 item.mask = LVIF_TEXT;
                 item.iItem = i;
                 item.pszText = text;
                 SendMessageW(w, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
             }
         }},
        {WC_TREEVIEWW,
         L"",
         TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT,
         WS_EX_CLIENTEDGE,
         {380, 10, 540, 120},
         [](HWND w) {
             TVINSERTSTRUCTW insert = {};
             insert.hInsertAfter = TVI_LAST;
             insert.item.mask = TVIF_TEXT;
             insert.item.pszText = const_cast<wchar_t *>(L"root");
             HTREEITEM root =
                 reinterpret_cast<HTREEITEM>(SendMessageW(w, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
             insert.hParent = root;
             insert.item.pszText = const_cast<wchar_t *>(L"leaf");
             SendMessageW(w, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert));
             SendMessageW(w, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
         }},
        {TRACKBAR_CLASSW, L"", TBS_HORZ, 0, {380, 130, 540, 160}, [](HWND w) { SendMessageW(w, TBM_SETPOS, TRUE, 40); }},
        {PROGRESS_CLASSW, L"", 0, 0, {380, 170, 540, 190}, [](HWND w) { SendMessageW(w, PBM_SETPOS, 60, 0); }},
        {L"COMBOBOX",
         L"",
         CBS_DROPDOWNLIST,
         0,
         {10, 210, 170, 330},
         [](HWND w) {
             addItems(w, CB_ADDSTRING, 4);
             SendMessageW(w, CB_SETCURSEL, 1, 0);
         }},
        {WC_TABCONTROLW,
         L"",
         0,
         0,
         {190, 210, 370, 300},
         [](HWND w) {
             TCITEMW item = {};
             item.mask = TCIF_TEXT;
             item.pszText = const_cast<wchar_t *>(L"first");
             SendMessageW(w, TCM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
             item.pszText = const_cast<wchar_t *>(L"second");
             SendMessageW(w, TCM_INSERTITEMW, 1, reinterpret_cast<LPARAM>(&item));
         }},
        {L"RichEdit20W", L"rich text", ES_MULTILINE, WS_EX_CLIENTEDGE, {380, 210, 540, 300}, nullptr},
        {L"SCROLLBAR",
         L"",
         SBS_VERT,
         0,
         {10, 340, 30, 410},
         [](HWND w) {
             SCROLLINFO info = {sizeof info, SIF_ALL, 0, 100, 10, 30, 0};
             SetScrollInfo(w, SB_CTL, &info, TRUE);
         }},
    };
}

// What the system knows of the caret: its window and its rectangle, as
// GetGUIThreadInfo reports them to magnifiers, screen readers and input
// methods; hwndCaret 0 when there is none.
struct SystemCaret {
    HWND window = nullptr;
    RECT rect = {};
};

inline SystemCaret systemCaret()
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    EXPECT_TRUE(GetGUIThreadInfo(GetCurrentThreadId(), &info));
    return {info.hwndCaret, info.rcCaret};
}

}  // namespace divertedfixtures
