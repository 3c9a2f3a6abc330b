// reparent_child.cpp - the child process of the self-parenting test. With
// diverted rendering on, it asks for a re-parenting the window system
// refuses (a window made its own parent or the parent of an ancestor),
// through one public way in named by its first argument, then paints and
// refreshes the tree, and checks that the window stayed where it was, in the
// window system and in the tracking records. A hang is the parent's to
// catch; the exit code names the first step that failed (0: every step held).
//
//   toolbar     InsertToolbarControl with the toolbar's own window
//   rebar       InsertRebarBand with the rebar's own window as the band's child
//   splitter    SetSplitterExAttribute with the splitter as its own first pane
//   self        SetParent(w, w) of an Edit on a page
//   descendant  SetParent of a Static to the Edit inside it
//   container   a nested container made the child of its own page
//
// Two cases look at the records themselves, where the window system cannot
// help:
//   stale       an Edit leaves its Static behind the detour's back (the
//               records fall behind), then the Static is made the Edit's
//               child, which the window system allows: the records must not
//               close the cycle their stale entry offers
//   cycle       two records made each other's parent by hand: every walk up
//               the records still ends
#include <windows.h>
#include <cstring>
#include "ostrel.h"
#include "render/tracking/api_hooks.h"
#include "render/containers/dirty_region.h"
#include "render/tracking/window_tracking.h"
#include "testsupport.h"

namespace {

enum ExitCode {
    Held = 0,
    NotStarted = 10,
    NoRoot,
    NoWindowToMove,
    UnknownCase,
    ParentChanged,
    RecordParentChanged,
    NotLinkedAnyMore,
    RefreshRefused,
    CycleInRecords,
};

// True when the chain of tracked parents from the window's record ends
// (walked by hand, without the tracking's own bound).
bool chainEnds(HWND window)
{
    int steps = 0;
    for (TrackedWindow *walk = trackedWindowOf(window); walk; walk = walk->parentTracked)
        if (++steps > 100)
            return false;
    return true;
}

// Walks that go up the records, each of which must end on a cycle too.
void walkUp(HWND window)
{
    TrackedWindow *record = trackedWindowOf(window);
    findRootPanelExTrackedWindow(record);
    findPageLevelAncestor(window, nullptr);
    linkTrackedSubtree(record);
    RECT visible = {};
    getVisibleRectInPanels(&visible, record, 0);
    if (TrackedWindow *page = trackedWindowOf(GetParent(GetParent(window))))
        trackedClientOffset(record, page);
}

HWND makeChild(const wchar_t *className, HWND parent, int x, int y, int width, int height)
{
    return CreateWindowExW(0, className, L"text", WS_CHILD | WS_VISIBLE, x, y, width, height, parent, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

// Makes what the case needs on the page and asks for the refused
// re-parenting; the window that was to move, or 0.
HWND runCase(const char *name, HWND page)
{
    if (std::strcmp(name, "toolbar") == 0) {
        INT_PTR toolbar = CreateToolbar(-1, page, 16, 16, 0);
        HWND window = toolbar ? GetToolbarHandle(int(toolbar)) : nullptr;
        if (window)
            InsertToolbarControl(toolbar, 0, -1, window, 2, 2, 2, 2, 0);
        return window;
    }
    if (std::strcmp(name, "rebar") == 0) {
        INT_PTR rebar = CreateRebar(-1, page, nullptr, 0, 0);
        HWND window = rebar ? GetRebarHandle(int(rebar)) : nullptr;
        if (window)
            InsertRebarBand(rebar, 0, reinterpret_cast<INT_PTR>(window), L"band", 100, 20, 24, nullptr, 0);
        return window;
    }
    if (std::strcmp(name, "splitter") == 0) {
        HWND first = makeChild(L"EDIT", page, 0, 0, 50, 50), second = makeChild(L"EDIT", page, 0, 0, 50, 50);
        INT_PTR splitter = CreateSplitterEx(page, Ostrel_Any, 10, 10, 200, 120, first, second, 0, 0);
        HWND window = splitter ? GetSplitterExHandle(INT32(splitter)) : nullptr;
        if (window)
            SetSplitterExAttribute(splitter, SPLITTEREX_ATTR_FIRSTPANE, INT64(reinterpret_cast<INT_PTR>(window)));
        return window;
    }
    if (std::strcmp(name, "self") == 0) {
        HWND edit = makeChild(L"EDIT", page, 10, 10, 100, 24);
        SetParent(edit, edit);
        return edit;
    }
    if (std::strcmp(name, "descendant") == 0) {
        HWND outer = makeChild(L"STATIC", page, 10, 10, 150, 80);
        HWND inner = makeChild(L"EDIT", outer, 5, 5, 100, 24);
        SetParent(outer, inner);
        return outer;
    }
    if (std::strcmp(name, "stale") == 0) {
        HWND outer = makeChild(L"STATIC", page, 10, 10, 150, 80);
        // Hidden: a shown window learns of a parent change at the hide and
        // show that re-parenting brings.
        HWND inner = CreateWindowExW(0, L"EDIT", L"", WS_CHILD, 5, 5, 100, 24, outer, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
        trampolineSetParent(inner, page);  // the records still have it under outer
        SetParent(outer, inner);           // allowed: inner is no longer inside outer
        walkUp(outer);
        walkUp(inner);
        return outer;
    }
    if (std::strcmp(name, "cycle") == 0) {
        HWND outer = makeChild(L"STATIC", page, 10, 10, 150, 80);
        HWND inner = makeChild(L"EDIT", outer, 5, 5, 100, 24);
        TrackedWindow *outerRecord = trackedWindowOf(outer), *innerRecord = trackedWindowOf(inner);
        if (!outerRecord || !innerRecord)
            return nullptr;
        TrackedWindow *kept = outerRecord->parentTracked;
        outerRecord->parentTracked = innerRecord;
        walkUp(inner);
        walkUp(outer);
        outerRecord->parentTracked = kept;
        return outer;
    }
    if (std::strcmp(name, "container") == 0) {
        INT_PTR nested = CreatePanelEx(Ostrel_Any, page, 10, 10, 150, 100, nullptr);
        HWND nestedPage = nested ? AddPanelExPage(nested, -1) : nullptr;
        HWND window = nested ? GetPanelExWindow(nested, -1) : nullptr;
        if (window && nestedPage) {
            makeChild(L"EDIT", nestedPage, 5, 5, 100, 24);
            SetParent(window, nestedPage);
        }
        return window;
    }
    return nullptr;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return UnknownCase;
    if (InitialiseToolkit() != 0 || StartDivertedRendering() != 0)
        return NotStarted;
    HWND top = testsupport::createTestWindow(320, 240, L"reparent");
    INT_PTR root = CreatePanelEx(Ostrel_Any, top, 0, 0, 320, 240, nullptr);
    HWND page = root ? AddPanelExPage(root, -1) : nullptr;
    if (!page)
        return NoRoot;
    testsupport::pumpUntilIdle();

    HWND moved = runCase(argv[1], page);
    if (!moved)
        return NoWindowToMove;
    testsupport::pumpUntilIdle();
    RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    if (!RefreshPanelEx(root, nullptr, 0))
        return RefreshRefused;
    testsupport::pumpUntilIdle();

    if (!chainEnds(moved))
        return CycleInRecords;
    if (std::strcmp(argv[1], "stale") == 0 || std::strcmp(argv[1], "cycle") == 0) {
        FreeToolkit();
        return Held;
    }
    // The window stays where it was, and its record with it.
    HWND parent = GetParent(moved);
    if (parent == moved || IsChild(moved, parent))
        return ParentChanged;
    TrackedWindow *record = trackedWindowOf(moved);
    if (!record || record->parentWindow != parent || record->parentTracked != trackedWindowOf(parent))
        return RecordParentChanged;
    if (findRootPanelExTrackedWindow(record) != trackedWindowOf(GetPanelExWindow(root, -1)))
        return NotLinkedAnyMore;
    FreeToolkit();
    return Held;
}
