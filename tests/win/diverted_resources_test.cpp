// Resources of diverted rendering: create, paint and free cycles of a page
// of twenty standard controls leave the object ledger flat (buffers, their
// DCs, clip regions, brushes), and a page of many edits holds little more
// than their buffers. OSTREL_DIVERTED_CYCLES sets the count (scripts/soak.sh
// runs the full count). OSTREL_LONG_LOOP: a longer time-out.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>
#include <cstdlib>
#include "diverted_fixtures.h"
#include "gdi_ledger.h"

using namespace testsupport;
using namespace divertedfixtures;

namespace {
const auto *toolkit = ::testing::AddGlobalTestEnvironment(new TrackingToolkit);
}  // namespace

// ---- Resources ------------------------------------------------------------------------------------

TEST(CompositionResources, PagesOfStandardControlsGiveBackEveryObject)
{
    ASSERT_TRUE(GdiLedger::install());
    LoadLibraryW(L"riched20.dll");
    PlacedWindow top(20, 20, 560, 420);
    std::vector<ControlCase> controls = standardControls();
    // Twenty in all.
    controls.push_back(
        {L"EDIT", L"multi\r\nline", ES_MULTILINE | WS_VSCROLL, WS_EX_CLIENTEDGE, {190, 310, 370, 410}, nullptr});
    controls.push_back({L"BUTTON", L"check", BS_AUTOCHECKBOX, 0, {40, 340, 140, 360}, nullptr});
    controls.push_back({L"BUTTON", L"radio", BS_AUTORADIOBUTTON, 0, {40, 370, 140, 390}, nullptr});
    controls.push_back({UPDOWN_CLASSW, L"", 0, 0, {150, 340, 170, 370}, nullptr});
    controls.push_back({WC_HEADERW, L"", 0, 0, {380, 310, 540, 330}, [](HWND w) {
                            HDITEMW item = {};
                            item.mask = HDI_TEXT | HDI_WIDTH;
                            item.cxy = 80;
                            item.pszText = const_cast<wchar_t *>(L"column");
                            SendMessageW(w, HDM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
                        }});
    controls.push_back({L"STATIC", L"", SS_ETCHEDFRAME, 0, {380, 340, 540, 360}, nullptr});
    controls.push_back({L"LISTBOX", L"", WS_BORDER | LBS_NOINTEGRALHEIGHT, 0, {380, 365, 540, 410}, [](HWND w) {
                            addItems(w, LB_ADDSTRING, 2);
                        }});
    ASSERT_EQ(controls.size(), 20u);

    auto cycle = [&] {
        Fill face(0xFF000000u | rgbOf(faceColour()));
        INT_PTR panel = CreatePanelEx(Ostrel_Any, top, 0, 0, 560, 420, nullptr);
        HWND page = AddPanelExPage(panel, face.value());
        for (const ControlCase &c : controls) {
            HWND w = makeChild(c.className, c.text, c.style, c.exStyle, c.rect, page);
            if (c.fill)
                c.fill(w);
        }
        pumpUntilIdle(10);
        RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        pumpUntilIdle(10);
        FreePanelEx(panel);
        pumpUntilIdle(10);
    };
    cycle();  // first use makes what lasts (classes, shared print buffer, brushes)
    const GdiCounts before = GdiLedger::snapshot();
    const char *value = std::getenv("OSTREL_DIVERTED_CYCLES");
    const int cycles = value && std::atoi(value) > 0 ? std::atoi(value) : 100;
    for (int i = 0; i < cycles; ++i)
        cycle();
    const GdiCounts change = GdiLedger::snapshot() - before;
    EXPECT_TRUE(change.zero()) << cycles << " cycles: " << change.describe();
}

// The window system frees a DC given back with another window's handle
// than the one it was taken for: the handle finds the DC. A diverted DC is
// found by its handle as well, whatever window comes with it, and what was
// drawn on it is composed as for a release with the right window.
TEST(CompositionResources, ADCGivenBackWithASiblingsHandleIsFreed)
{
    ASSERT_TRUE(GdiLedger::install());
    struct Case {
        const char *name;
        HDC (*take)(HWND);
        bool siblingDraws;  // the sibling holds a DC of its own meanwhile
        POINT shows;        // a page point that shows the drawing: the client area, or the frame
    } cases[] = {
        {"GetDC, the sibling idle", GetDC, false, {70, 40}},
        {"GetDC, the sibling drawing", GetDC, true, {70, 40}},
        {"GetWindowDC, the sibling idle", GetWindowDC, false, {20, 40}},
    };
    const COLORREF drawn = RGB(0x20, 0xA0, 0x60);
    for (const Case &k : cases) {
        OnePage page;
        HWND control = makeChild(L"STATIC", L"", SS_SUNKEN, 0, {20, 20, 120, 60}, page.page);  // a 1-pixel frame
        HWND sibling = makeChild(L"EDIT", L"text", 0, 0, {140, 20, 260, 44}, page.page);
        pumpUntilIdle();
        HBRUSH brush = CreateSolidBrush(drawn);
        auto round = [&](HWND releasedWith) {  // true when ReleaseDC answers 1, as for any DC it frees
            HDC dc = k.take(control);
            RECT all = {0, 0, 100, 40};
            FillRect(dc, &all, brush);
            return ReleaseDC(releasedWith, dc) == 1;
        };
        EXPECT_TRUE(round(control)) << k.name;  // first use makes what lasts (the buffers)
        HDC siblingDC = k.siblingDraws ? GetDC(sibling) : nullptr;
        const GdiCounts before = GdiLedger::snapshot();
        int refused = 0;
        for (int i = 0; i < 100; ++i)
            refused += round(sibling) ? 0 : 1;
        const GdiCounts change = GdiLedger::snapshot() - before;
        EXPECT_TRUE(change.zero()) << k.name << ": " << change.describe();
        EXPECT_EQ(refused, 0) << k.name << ": ReleaseDC calls that answered failure";
        if (siblingDC) {
            EXPECT_EQ(ReleaseDC(sibling, siblingDC), 1) << k.name;
        }
        pumpUntilIdle();
        const uint32_t shown = page.composedAt(k.shows.x, k.shows.y);
        EXPECT_TRUE(closeTo(shown, rgbOf(drawn))) << k.name << ": " << std::hex << shown;
        DeleteObject(brush);
    }
}

// ---- What a page of many controls holds ---------------------------------------------------------

// A process has 10,000 GDI objects, and a window of a thousand diverted
// controls must stay well inside that: a control holds what its own pictures
// need and nothing more. DCs, clip regions and the DC that draws nothing are
// shared, or made while a drawing needs them.
namespace {

// Of `count` controls laid out 20 a row in cells of 50 x 30 on a page, those
// whose text (dark pixels) shows in the container's composed picture.
int controlsShowingText(INT_PTR panel, int count)
{
    int width = 0;
    const std::vector<uint32_t> picture = bufferPixels(panel, &width);
    int withText = 0;
    for (int i = 0; i < count; ++i) {
        const int x = (i % 20) * 50, y = (i / 20) * 30;
        bool text = false;
        for (int py = y + 4; py < y + 22 && !text; ++py)
            for (int px = x + 4; px < x + 44 && !text; ++px)
                text = rgbDistance(picture[size_t(py) * width + px], 0) < 0x60;
        withText += text ? 1 : 0;
    }
    return withText;
}

}  // namespace

struct HeldCase {
    const wchar_t *className, *text;
    DWORD style, exStyle;
    int bitmaps;  // the client buffer; the window buffer of a window that draws its own frame; a static's backdrop
    int brushes;  // a static's background brush, cut from the picture beneath it
};

TEST(CompositionResources, APageOfManyControlsHoldsTheirPicturesAndFewOtherObjects)
{
    ASSERT_TRUE(GdiLedger::install());
    const HeldCase cases[] = {
        {L"EDIT", L"edit", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 2, 0},
        {L"STATIC", L"static", SS_LEFT, 0, 2, 1},
        {L"BUTTON", L"check", BS_AUTOCHECKBOX, 0, 2, 1},
    };
    const int count = 200;  // 10 rows of 20
    PlacedWindow top(10, 10, 1000, 300);
    Fill face(0xFF000000u | rgbOf(faceColour()));
    for (const HeldCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.className);
        auto makePage = [&] {
            INT_PTR panel = CreatePanelEx(Ostrel_Any, top, 0, 0, 1000, 300, nullptr);
            HWND page = AddPanelExPage(panel, face.value());
            std::vector<HWND> made;
            for (int i = 0; i < count; ++i) {
                const int x = (i % 20) * 50, y = (i / 20) * 30;
                made.push_back(makeChild(c.className, c.text, c.style, c.exStyle, {x, y, x + 48, y + 26}, page));
            }
            pumpUntilIdle(10);
            // A full repaint, and a resize of every control (drawing suspended around each).
            RedrawWindow(top, nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
            for (HWND w : made)
                SetWindowPos(w, nullptr, 0, 0, 47, 26, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            pumpUntilIdle(10);
            return panel;
        };
        FreePanelEx(makePage());  // first use makes what lasts
        pumpUntilIdle(10);

        const GdiCounts before = GdiLedger::snapshot();
        INT_PTR panel = makePage();
        const GdiCounts held = GdiLedger::snapshot() - before;
        // Every control painted and was composed: its text shows in the picture.
        EXPECT_EQ(controlsShowingText(panel, count), count);
        FreePanelEx(panel);
        pumpUntilIdle(10);

        SCOPED_TRACE(held.describe());
        EXPECT_LE(held[GdiKind::Bitmap], c.bitmaps * count + 4);
        EXPECT_LE(held[GdiKind::Brush], c.brushes * count + 8);
        EXPECT_LE(held[GdiKind::Dc], 40);
        EXPECT_LE(held[GdiKind::Region], 8);
        EXPECT_LE(held.total(), (c.bitmaps + c.brushes) * count + 60);
        EXPECT_TRUE((GdiLedger::snapshot() - before).zero()) << (GdiLedger::snapshot() - before).describe();
    }
}

namespace {

// Counts the calls of RedrawWindow and GetUpdateRgn that the toolkit's own
// code (this executable's) makes on this thread while an instance lives:
// each is a trip to the window server.
class ToolkitInvalidations {
public:
    ToolkitInvalidations()
    {
        static const bool hooked =
            detourSystemFunction(L"user32", "RedrawWindow", reinterpret_cast<void *>(redraw),
                                 reinterpret_cast<void **>(&realRedraw)) &&
            detourSystemFunction(L"user32", "GetUpdateRgn", reinterpret_cast<void *>(updateRegion),
                                 reinterpret_cast<void **>(&realUpdateRegion));
        installed = hooked;
        thread = GetCurrentThreadId();
        count = 0;
    }
    ~ToolkitInvalidations() { thread = 0; }
    ToolkitInvalidations(const ToolkitInvalidations &) = delete;
    ToolkitInvalidations &operator=(const ToolkitInvalidations &) = delete;
    bool counting() const { return installed; }
    int calls() const { return count; }

private:
    static inline BOOL(WINAPI *realRedraw)(HWND, const RECT *, HRGN, UINT) = nullptr;
    static inline int(WINAPI *realUpdateRegion)(HWND, HRGN, BOOL) = nullptr;
    static inline bool installed = false;
    static inline DWORD thread = 0;
    static inline int count = 0;
    static void countCaller(void *returnAddress)
    {
        HMODULE caller = nullptr;
        if (GetCurrentThreadId() == thread &&
            GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               static_cast<LPCWSTR>(returnAddress), &caller) &&
            caller == GetModuleHandleW(nullptr))
            ++count;
    }
    static BOOL WINAPI redraw(HWND window, const RECT *rect, HRGN region, UINT flags)
    {
        countCaller(__builtin_return_address(0));
        return realRedraw(window, rect, region, flags);
    }
    static int WINAPI updateRegion(HWND window, HRGN region, BOOL erase)
    {
        countCaller(__builtin_return_address(0));
        return realUpdateRegion(window, region, erase);
    }
};

}  // namespace

// A window whose controls are made before it is shown, as most are: until it
// can be seen, a control costs no buffer (an edit takes a DC to measure its
// font while it is made) and no request to invalidate the page it joins;
// shown, every control paints and is composed.
TEST(CompositionResources, ControlsMadeInAHiddenWindowCostNoBuffersAndNoInvalidationsUntilShown)
{
    ASSERT_TRUE(GdiLedger::install());
    const int count = 200;  // 10 rows of 20
    PlacedWindow top(10, 10, 1000, 300);
    Fill face(0xFF000000u | rgbOf(faceColour()));
    struct Made {
        INT_PTR panel;
        int invalidations;
        GdiCounts bitmaps;  // what was made while the window was hidden
    };
    auto makeHidden = [&] {
        ShowWindow(top, SW_HIDE);
        pumpUntilIdle(10);
        const GdiCounts before = GdiLedger::made();
        ToolkitInvalidations invalidations;
        EXPECT_TRUE(invalidations.counting());
        INT_PTR panel = CreatePanelEx(Ostrel_Any, top, 0, 0, 1000, 300, nullptr);
        HWND page = AddPanelExPage(panel, face.value());
        for (int i = 0; i < count; ++i) {
            const int x = (i % 20) * 50, y = (i / 20) * 30;
            makeChild(L"EDIT", L"edit", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, {x, y, x + 48, y + 26}, page);
        }
        pumpUntilIdle(10);
        return Made{panel, invalidations.calls(), GdiLedger::made() - before};
    };
    auto showAndFree = [&](INT_PTR panel) {
        ShowWindow(top, SW_SHOW);
        UpdateWindow(top);
        pumpUntilIdle(10);
        const int withText = controlsShowingText(panel, count);
        FreePanelEx(panel);
        pumpUntilIdle(10);
        return withText;
    };
    showAndFree(makeHidden().panel);  // first use makes what lasts

    const Made made = makeHidden();
    EXPECT_LE(made.invalidations, 8);
    EXPECT_LE(made.bitmaps[GdiKind::Bitmap], 4) << made.bitmaps.describe();
    EXPECT_EQ(showAndFree(made.panel), count);
}
