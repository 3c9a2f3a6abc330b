// Composition of diverted windows: standard controls on a page show what the
// same controls show on a plain window (client areas from their buffers,
// frames left as the system draws them), painting goes through the buffers,
// one system repaint gives one paint of the root page, siblings overlap in
// z-order, group boxes are printed, "ScrollBar" controls are printed, and
// popups (tooltips, drop-down lists) are never diverted.
// OSTREL_ALSO_CLASSIC
#include <windows.h>
#include <commctrl.h>
#include <richedit.h>
#include <gtest/gtest.h>
#include "diverted_fixtures.h"
#include <climits>
#include <cstdlib>
#include "render/paint/composition.h"
#include "render/tracking/window_tracking.h"
#include "runtime/current_parent.h"
#include "runtime/gadgets.h"
#include <string>

using namespace testsupport;
using namespace divertedfixtures;

namespace {

const auto *toolkit = ::testing::AddGlobalTestEnvironment(new TrackingToolkit);

}  // namespace

TEST(CompositionPixels, StandardControlsShowWhatTheyShowOnAPlainWindow)
{
    LoadLibraryW(L"riched20.dll");
    InitCommonControls();
    SideBySide sides;
    std::vector<std::pair<HWND, HWND>> made;
    for (const ControlCase &c : standardControls()) {
        auto pair = sides.both(c.className, c.text, c.style, c.exStyle, c.rect);
        ASSERT_TRUE(pair.first && pair.second) << c.className;
        if (c.fill) {
            c.fill(pair.first);
            c.fill(pair.second);
        }
        made.push_back(pair);
    }
    pumpUntilIdle(50);
    // Once more as the window system asks for it.
    for (HWND top : {sides.plain(), static_cast<HWND>(sides.divertedTop)})
        RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    pumpUntilIdle(50);

    const std::vector<ControlCase> cases = standardControls();
    for (size_t i = 0; i < made.size(); ++i) {
        HWND diverted = made[i].second;
        TrackedWindow *t = trackedWindowOf(diverted);
        ASSERT_NE(t, nullptr);
        if (t->kind != TRACKED_GROUP_BOX) {
            EXPECT_TRUE(isDiverted(t)) << i;
            EXPECT_NE(t->clientImage, nullptr) << "painted into its buffer: " << i;
        }
        // Client area and frame alike.
        RECT r = rectInParent(made[i].first);
        POINT at = {};
        int differing = differingPixels(sides.plain(), sides.divertedTop, r, 2, &at);
        EXPECT_EQ(differing, 0) << "control " << i << " ("
                                << std::string(cases[i].className, cases[i].className + wcslen(cases[i].className))
                                << ") first at " << at.x << "," << at.y;
    }
}


TEST(CompositionPixels, OverlappingSiblingsComposeInZOrder)
{
    SideBySide sides(300, 200);
    const RECT below = {20, 20, 140, 120}, above = {80, 60, 220, 160};
    HWND red[2], blue[2];
    HWND parents[2] = {sides.plain(), sides.page};
    for (int i = 0; i < 2; ++i) {
        // Clipped siblings on the plain window show the true z-order.
        red[i] = PaintProbe::make(parents[i], below, RGB(200, 0, 0), WS_CLIPSIBLINGS);
        blue[i] = PaintProbe::make(parents[i], above, RGB(0, 0, 200), WS_CLIPSIBLINGS);
    }
    const RECT all = {0, 0, 300, 200};
    for (int round = 0; round < 2; ++round) {
        pumpUntilIdle(50);
        EXPECT_EQ(differingPixels(sides.plain(), sides.divertedTop, all), 0) << "round " << round;
        if (round == 0) {
            // The other one on top, on both sides.
            HWND moving[2] = {red[0], red[1]};
            if (Screen(sides.plain()).at(100, 80) == 0xC80000)
                moving[0] = blue[0], moving[1] = blue[1];
            for (HWND w : moving)
                SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        }
    }
}

TEST(CompositionCounts, OneSystemRepaintGivesOneRootPaint)
{
    LoadLibraryW(L"riched20.dll");
    OnePage page(560, 420);
    for (const ControlCase &c : standardControls()) {
        HWND w = makeChild(c.className, c.text, c.style, c.exStyle, c.rect, page.page);
        if (c.fill)
            c.fill(w);
    }
    pumpUntilIdle(50);
    const long roots = renderCounters.rootPaints, forced = renderCounters.forcedRepaints,
               diverted = renderCounters.divertedPaints;
    RedrawWindow(page.top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    pumpUntilIdle(50);
    EXPECT_EQ(renderCounters.rootPaints - roots, 1);
    EXPECT_GT(renderCounters.divertedPaints - diverted, 0) << "the children painted into their buffers";
    EXPECT_LE(renderCounters.forcedRepaints - forced, renderCounters.divertedPaints - diverted);
}

TEST(CompositionCounts, AKeystrokeChangesTheGlyphAndTheCaretOnly)
{
    OnePage page(400, 200);
    HWND edit = makeChild(L"EDIT", L"abc", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, {20, 20, 300, 46}, page.page);
    HWND other = makeChild(L"EDIT", L"other", 0, WS_EX_CLIENTEDGE, {20, 80, 300, 106}, page.page);
    ASSERT_TRUE(other);
    pumpUntilIdle(50);
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 3, 3);
    pumpUntilIdle(50);

    int width = 0;
    std::vector<uint32_t> before = bufferPixels(page.panel, &width);
    const long long area = renderCounters.screenArea;
    const long roots = renderCounters.rootPaints;
    PostMessageW(edit, WM_CHAR, L'W', 1);
    pumpUntilIdle(50);
    std::vector<uint32_t> after = bufferPixels(page.panel);
    ASSERT_EQ(before.size(), after.size());

    const RECT changed = comparePixels(PixelArea(before, width), PixelArea(after, width), 2).bounds;
    ASSERT_LT(changed.left, changed.right) << "the glyph appeared";
    // The glyph's box, measured with the edit's font, plus a caret.
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, reinterpret_cast<HFONT>(SendMessageW(edit, WM_GETFONT, 0, 0)));
    SIZE glyph = {};
    GetTextExtentPoint32W(screen, L"W", 1, &glyph);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    RECT client = rectInParent(edit);
    EXPECT_GE(changed.left, client.left);
    EXPECT_LE(changed.right, client.right);
    EXPECT_LE(changed.right - changed.left, glyph.cx + 4) << "from " << changed.left << " to " << changed.right;
    EXPECT_LE(changed.bottom - changed.top, glyph.cy + 2);
    // What reached the screen: a few glyph boxes, not the page.
    const long long put = renderCounters.screenArea - area;
    EXPECT_GT(put, 0);
    EXPECT_LE(put, 4LL * (glyph.cx + 4) * (glyph.cy + 4)) << "pixels put on the screen";
    EXPECT_GE(renderCounters.rootPaints - roots, 1);
}

// Edits stacked on one place, as a page holding many controls may have them:
// a keystroke in the top one composes that one alone (the ones beneath would
// be painted over at once), and the picture is what a full composition of
// all of them gives.
TEST(CompositionCounts, AKeystrokeOverCoveredSiblingsComposesTheTopOneAlone)
{
    OnePage page(400, 200);
    const RECT place = {20, 20, 300, 46};
    HWND below1 = makeChild(L"EDIT", L"first beneath", 0, WS_EX_CLIENTEDGE, place, page.page);
    HWND below2 = makeChild(L"EDIT", L"second beneath", 0, WS_EX_CLIENTEDGE, place, page.page);
    HWND edit = makeChild(L"EDIT", L"abc", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, place, page.page);
    ASSERT_TRUE(below1 && below2 && edit);
    SetWindowPos(edit, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    pumpUntilIdle(50);
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 3, 3);
    HideCaret(edit);  // the pictures compared below are taken at different blink phases
    pumpUntilIdle(50);

    const long roots = renderCounters.rootPaints, composed = renderCounters.composedChildren;
    PostMessageW(edit, WM_CHAR, L'W', 1);
    pumpUntilIdle(50);
    EXPECT_EQ(GetWindowTextLengthW(edit), 4);
    const long paints = renderCounters.rootPaints - roots;
    EXPECT_GE(paints, 1);
    EXPECT_EQ(renderCounters.composedChildren - composed, paints) << "one child per paint, whatever lies beneath";
    int width = 0;
    const std::vector<uint32_t> typed = bufferPixels(page.panel, &width);

    // A repaint the window system asks for composes every child, bottom up.
    const long before = renderCounters.composedChildren;
    RedrawWindow(page.top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    pumpUntilIdle(50);
    EXPECT_GE(renderCounters.composedChildren - before, 3);
    const std::vector<uint32_t> full = bufferPixels(page.panel);
    ASSERT_EQ(typed.size(), full.size());
    RECT client = rectInParent(edit);
    int differing = 0;
    for (int y = client.top; y < client.bottom; ++y)
        for (int x = client.left; x < client.right; ++x)
            if (rgbDistance(typed[size_t(y) * width + x], full[size_t(y) * width + x]) > 2)
                ++differing;
    EXPECT_EQ(differing, 0);
}

TEST(CompositionPixels, PopupsOfDivertedControlsAreNotDiverted)
{
    OnePage page;
    HWND combo = makeChild(L"COMBOBOX", L"", CBS_DROPDOWNLIST, 0, {10, 10, 170, 130}, page.page);
    addItems(combo, CB_ADDSTRING, 3);
    pumpUntilIdle();
    COMBOBOXINFO info = {};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetComboBoxInfo(combo, &info));
    ASSERT_TRUE(isDiverted(trackedWindowOf(combo)));
    TrackedWindow *list = trackedWindowOf(info.hwndList);
    EXPECT_TRUE(!list || !list->bufferOwner) << "the drop-down list draws on the screen itself";
}

// Combo boxes made the way an application makes them through the runtime: in
// the current parent (the page just added), then filled and given a
// selection. A combo box becomes visible inside its own creation, through a
// change of its style, without WM_SHOWWINDOW. The composed picture shows it
// as the same combo box shows when it paints straight onto a window, whether
// or not the window system ever asks it to paint: in the last rows the
// container is too small to show it when the window first appears and is
// grown afterwards without a repaint, as a program does that sizes its root
// container to the client area after showing its window.
TEST(CompositionPixels, ComboBoxesMadeInTheCurrentParentShowInTheComposedPicture)
{
    const struct {
        bool editable;
        bool builtHidden;  // the top-level window is first shown after the combo box is made
        bool grownLater;   // the container reaches the combo box only when grown, after the window is shown
    } cases[] = {
        {false, false, false}, {true, false, false}, {false, true, false}, {false, true, true}, {true, true, true}};
    const int width = 340, height = 80;
    const RECT place = {120, 10, 320, 40};  // the runtime adds 200 pixels of drop-down height
    auto build = [&](HWND parent, bool editable) {
        rt::setCurrentParent(parent);
        HWND combo = reinterpret_cast<HWND>(rt::createComboBox(40, place.left, place.top, place.right - place.left,
                                                               place.bottom - place.top, editable));
        for (int i = 0; i < 27; ++i)
            rt::addGadgetItem(40, (L"folder " + std::to_wstring(i)).c_str());
        rt::setGadgetState(40, 0);
        rt::setCurrentParent(nullptr);
        return combo;
    };
    Fill face(0xFF000000u | rgbOf(faceColour()));
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "editable " << c.editable << ", built hidden " << c.builtHidden
                                        << ", grown later " << c.grownLater);
        PlacedWindow plainTop(20, 20, width, height);
        HWND direct = build(plainTop, c.editable);
        // A window that was never shown, as a program builds its main window.
        RECT frame = {0, 0, width, height};
        AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
        struct Owned {
            HWND window;
            ~Owned() { DestroyWindow(window); }
        } top = {CreateWindowExW(0, L"OstrelTestWindow", L"diverted", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 40 + width,
                                 20, frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr)};
        ASSERT_TRUE(top.window);
        if (!c.builtHidden)
            ShowWindow(top.window, SW_SHOWNA);
        INT_PTR panel =
            CreatePanelEx(Ostrel_Any, top.window, 0, 0, c.grownLater ? place.left - 20 : width, height, nullptr);
        AddPanelExPage(panel, face.value());  // the page becomes the current parent
        HWND combo = build(rt::currentParent(), c.editable);
        ASSERT_TRUE(direct && combo);
        ASSERT_EQ(GetParent(combo), GetPanelExWindow(panel, 0));
        if (c.builtHidden)
            ShowWindow(top.window, SW_SHOWNA);
        pumpUntilIdle(50);
        if (c.grownLater) {
            MoveWindow(GetPanelExWindow(panel, -1), 0, 0, width, height, FALSE);
            pumpUntilIdle(50);
        }
        int composedWidth = 0, plainWidth = 0;
        const std::vector<uint32_t> composed = bufferPixels(panel, &composedWidth);
        const std::vector<uint32_t> plain = captureClient(plainTop, &plainWidth);
        RECT r;
        GetClientRect(combo, &r);
        MapWindowPoints(combo, GetPanelExWindow(panel, 0), reinterpret_cast<POINT *>(&r), 2);
        ASSERT_GT(r.bottom - r.top, 10);
        ASSERT_LE(size_t(r.bottom) * composedWidth, composed.size());
        int differing = 0, dark = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const uint32_t shown = composed[size_t(y) * composedWidth + x];
                differing += rgbDistance(shown, plain[size_t(y) * plainWidth + x]) > 24;
                dark += rgbDistance(shown, 0) < 100;
            }
        const int area = (r.right - r.left) * (r.bottom - r.top);
        EXPECT_LT(differing, area / 50) << differing << " of " << area << " pixels differ";
        EXPECT_GT(dark, 20) << "the selected item's text and the arrow";
        FreePanelEx(panel);
    }
}

// The same visibility decides the extent of an auto-scroll page: a combo box
// beyond the page's right edge gives it a horizontal bar, also when it was
// made while its window was hidden.
TEST(CompositionPixels, AComboBoxBeyondTheEdgeOfAnAutoScrollPageGivesItABar)
{
    for (bool editable : {false, true})
        for (bool builtHidden : {false, true}) {
            SCOPED_TRACE(testing::Message() << "editable " << editable << ", built hidden " << builtHidden);
            OnePage page(200, 120);
            ASSERT_EQ(SetPanelExPageScrolling(page.panel, 0, PANELEX_AUTOSCROLL, 1), 1);
            pumpUntilIdle(50);
            ASSERT_EQ(GetPanelExPageAttribute(page.panel, 0, PANELEX_HSCROLL), 0);
            if (builtHidden)
                ShowWindow(page.top, SW_HIDE);
            rt::setCurrentParent(page.page);
            ASSERT_TRUE(rt::createComboBox(41, 150, 10, 200, 30, editable));
            rt::setCurrentParent(nullptr);
            if (builtHidden)
                ShowWindow(page.top, SW_SHOWNA);
            pumpUntilIdle(50);
            EXPECT_EQ(GetPanelExPageAttribute(page.panel, 0, PANELEX_HSCROLL), 1);
        }
}

// The window system draws a diverted child's frame; the page painting leaves
// those pixels out of its copy to the screen, but only where the child shows,
// within its container's visible area as its client area is. Beyond the
// container the picture beneath is copied: after the root page takes a new
// colour, nothing outside the nested container keeps the old one in the
// shape of a frame (as an editor's frame once ran past its scrolling
// container onto the page behind). The container's scroll bars are not part
// of its visible area: they show as composed, not crossed by the frame.
TEST(CompositionPixels, AFrameIsClippedToItsContainerLikeItsClientArea)
{
    LoadLibraryW(L"riched20.dll");
    const struct {
        const wchar_t *className;
        DWORD style, exStyle;
    } children[] = {
        {L"EDIT", ES_MULTILINE, WS_EX_CLIENTEDGE},
        {L"EDIT", ES_MULTILINE | WS_BORDER, 0},
        {L"RichEdit20W", ES_MULTILINE | WS_VSCROLL | WS_HSCROLL, WS_EX_CLIENTEDGE},
        {WC_LISTBOXW, WS_VSCROLL | LBS_NOINTEGRALHEIGHT, WS_EX_CLIENTEDGE},
    };
    for (const auto &c : children) {
        SCOPED_TRACE(std::string(c.className, c.className + wcslen(c.className)));
        Fill before(0xFF00C000u), after(0xFFC00000u), nestedFill(0xFF0000C0u);
        PlacedWindow top(20, 20, 400, 300);
        INT_PTR root = CreatePanelEx(Ostrel_Any, top, 0, 0, 400, 300, nullptr);
        HWND rootPage = AddPanelExPage(root, before.value());
        const RECT nestedRect = {20, 20, 220, 170};
        INT_PTR nested = CreatePanelEx(Ostrel_Any, rootPage, nestedRect.left, nestedRect.top,
                                       nestedRect.right - nestedRect.left, nestedRect.bottom - nestedRect.top, nullptr);
        HWND page = AddPanelExPage(nested, nestedFill.value());
        ASSERT_TRUE(page);
        ASSERT_EQ(SetPanelExPageScrolling(nested, 0, PANELEX_AUTOSCROLL, 1), 1);
        // Past the nested container's right and bottom edges: the page gets both bars.
        ASSERT_TRUE(makeChild(c.className, L"text", c.style, c.exStyle, {100, 60, 300, 200}, page));
        pumpUntilIdle(50);
        HWND bars[2] = {reinterpret_cast<HWND>(GetPanelExPageAttribute(nested, 0, PANELEX_VSCROLLBAR)),
                        reinterpret_cast<HWND>(GetPanelExPageAttribute(nested, 0, PANELEX_HSCROLLBAR))};
        ASSERT_EQ(GetPanelExPageAttribute(nested, 0, PANELEX_VSCROLL), 1);
        ASSERT_EQ(GetPanelExPageAttribute(nested, 0, PANELEX_HSCROLL), 1);
        ASSERT_EQ(SetPanelExPageBackground(root, 0, after.value(), nullptr, 0, 0, 0, 0, 0, 0), 1);
        pumpUntilIdle(50);

        const Screen screen(top);
        int stale = 0;
        POINT first = {};
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x) {
                const POINT at = {x, y};
                if (PtInRect(&nestedRect, at) || rgbDistance(screen.at(x, y), 0xC00000) <= 2)
                    continue;
                if (!stale++)
                    first = at;
            }
        EXPECT_EQ(stale, 0) << "first at " << first.x << "," << first.y << ": " << std::hex
                            << screen.at(first.x, first.y);

        // The bars on the screen are the composed bars (the root page fills the window at 0, 0).
        int width = 0;
        const std::vector<uint32_t> composed = bufferPixels(root, &width);
        for (HWND bar : bars) {
            const RECT r = [&] {
                RECT b;
                GetWindowRect(bar, &b);
                MapWindowPoints(nullptr, top, reinterpret_cast<POINT *>(&b), 2);
                return b;
            }();
            int differing = 0;
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x)
                    if (rgbDistance(screen.at(x, y), composed[size_t(y) * width + x]) > 2)
                        ++differing;
            EXPECT_EQ(differing, 0) << "bar at " << r.left << "," << r.top;
        }
        FreePanelEx(root);
    }
}
