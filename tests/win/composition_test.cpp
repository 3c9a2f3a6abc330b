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
#include "render/composition.h"
#include "render/window_tracking.h"

using namespace testsupport;
using namespace divertedfixtures;

namespace {

const auto *toolkit = ::testing::AddGlobalTestEnvironment(new TrackingToolkit);

struct ControlCase {
    const wchar_t *className;
    const wchar_t *text;
    DWORD style, exStyle;
    RECT rect;
    std::function<void(HWND)> fill;  // puts content in (items, tabs, positions)
};

void addItems(HWND list, UINT message, int count)
{
    for (int i = 0; i < count; ++i) {
        wchar_t text[32];
        wsprintfW(text, L"item %d", i);
        SendMessageW(list, message, 0, reinterpret_cast<LPARAM>(text));
    }
}

std::vector<ControlCase> standardControls()
{
    return {
        {L"EDIT", L"edit text", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, {10, 10, 170, 34}, nullptr},
        {L"LISTBOX", L"", WS_BORDER | WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 0, {10, 44, 170, 124},
         [](HWND w) { addItems(w, LB_ADDSTRING, 12); }},
        {L"STATIC", L"static text", SS_LEFT, 0, {10, 134, 170, 154}, nullptr},
        {L"BUTTON", L"push", BS_PUSHBUTTON, 0, {10, 164, 110, 194}, nullptr},
        {L"BUTTON", L"group", BS_GROUPBOX, 0, {190, 10, 370, 100}, nullptr},
        {WC_LISTVIEWW, L"", LVS_LIST, WS_EX_CLIENTEDGE, {190, 110, 370, 200},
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
        {WC_TREEVIEWW, L"", TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT, WS_EX_CLIENTEDGE, {380, 10, 540, 120},
         [](HWND w) {
             TVINSERTSTRUCTW insert = {};
             insert.hInsertAfter = TVI_LAST;
             insert.item.mask = TVIF_TEXT;
             insert.item.pszText = const_cast<wchar_t *>(L"root");
             HTREEITEM root = reinterpret_cast<HTREEITEM>(SendMessageW(w, TVM_INSERTITEMW, 0,
                                                                       reinterpret_cast<LPARAM>(&insert)));
             insert.hParent = root;
             insert.item.pszText = const_cast<wchar_t *>(L"leaf");
             SendMessageW(w, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert));
             SendMessageW(w, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
         }},
        {TRACKBAR_CLASSW, L"", TBS_HORZ, 0, {380, 130, 540, 160},
         [](HWND w) { SendMessageW(w, TBM_SETPOS, TRUE, 40); }},
        {PROGRESS_CLASSW, L"", 0, 0, {380, 170, 540, 190}, [](HWND w) { SendMessageW(w, PBM_SETPOS, 60, 0); }},
        {L"COMBOBOX", L"", CBS_DROPDOWNLIST, 0, {10, 210, 170, 330},
         [](HWND w) {
             addItems(w, CB_ADDSTRING, 4);
             SendMessageW(w, CB_SETCURSEL, 1, 0);
         }},
        {WC_TABCONTROLW, L"", 0, 0, {190, 210, 370, 300},
         [](HWND w) {
             TCITEMW item = {};
             item.mask = TCIF_TEXT;
             item.pszText = const_cast<wchar_t *>(L"first");
             SendMessageW(w, TCM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
             item.pszText = const_cast<wchar_t *>(L"second");
             SendMessageW(w, TCM_INSERTITEMW, 1, reinterpret_cast<LPARAM>(&item));
         }},
        {L"RichEdit20W", L"rich text", ES_MULTILINE, WS_EX_CLIENTEDGE, {380, 210, 540, 300}, nullptr},
        {L"SCROLLBAR", L"", SBS_VERT, 0, {10, 340, 30, 410},
         [](HWND w) {
             SCROLLINFO info = {sizeof info, SIF_ALL, 0, 100, 10, 30, 0};
             SetScrollInfo(w, SB_CTL, &info, TRUE);
         }},
    };
}

} // namespace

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
        EXPECT_EQ(differing, 0) << "control " << i << " (" << std::string(cases[i].className, cases[i].className + wcslen(cases[i].className))
                                << ") first at " << at.x << "," << at.y;
    }
}

