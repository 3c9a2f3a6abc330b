// toolbar.cpp - see toolbar.h.
#include "bars/toolbar.h"
#include "bars/bar_host.h"
#include "core/toolkit.h"
#include <vector>

rt::CursorList<ToolbarRecord> toolbarList;
rt::CursorList<ToolbarButtonRecord> toolbarButtonList;
rt::CursorList<ToolbarTooltip> toolbarTooltipList;

int64_t currentToolbarId = 0;

static void removeFirstTooltip(HWND toolbar, int64_t buttonId)
{
    toolbarTooltipList.resetCursor();
    while (toolbarTooltipList.next()) {
        ToolbarTooltip *tip = toolbarTooltipList.current();
        if (tip->toolbar == toolbar && tip->buttonId == buttonId) {
            toolbarTooltipList.deleteCurrent();
            return;
        }
    }
}

// A toolbar whose records are gone, with the windows its buttons hosted: what
// is left to do with window calls once menuLock is free.
struct UnlinkedToolbar {
    ToolbarRecord record;
    std::vector<HWND> hostedWindows;
};

// Under menuLock: removes the toolbar's button records and their first tooltips.
static UnlinkedToolbar unlinkToolbar(const ToolbarRecord &toolbar)
{
    UnlinkedToolbar unlinked{toolbar, {}};
    toolbarButtonList.resetCursor();
    while (toolbarButtonList.next()) {
        ToolbarButtonRecord *button = toolbarButtonList.current();
        if (button->toolbar != toolbar.window)
            continue;
        removeFirstTooltip(toolbar.window, button->id);
        if (button->hostedWindow)
            unlinked.hostedWindows.push_back(button->hostedWindow);
        toolbarButtonList.deleteCurrent();
    }
    return unlinked;
}

// With menuLock free: ShowWindow, SetParent and DestroyWindow send messages,
// and a window procedure may wait for a thread that wants menuLock.
static void releaseToolbarWindows(const UnlinkedToolbar &toolbar)
{
    for (HWND hosted : toolbar.hostedWindows)
        if (IsWindow(hosted)) {
            ShowWindow(hosted, SW_HIDE);
            SetParent(hosted, GetAncestor(hosted, GA_ROOT));
        }
    for (HIMAGELIST list : {toolbar.record.normalImages, toolbar.record.hotImages, toolbar.record.disabledImages})
        if (list)
            ImageList_Destroy(list);
    if (IsWindow(toolbar.record.window))
        DestroyWindow(toolbar.record.window);
}

int FreeToolbar(int64_t toolbar)
{
    HWND window = controlArgumentWindow(toolbar);
    std::vector<UnlinkedToolbar> unlinked;
    EnterCriticalSection(&menuLock);
    int result = freeBarRecords(toolbarList, toolbar, [&](const ToolbarRecord &t) { return t.window == window; },
                                [&](const ToolbarRecord &t) { unlinked.push_back(unlinkToolbar(t)); });
    LeaveCriticalSection(&menuLock);
    for (const UnlinkedToolbar &t : unlinked)
        releaseToolbarWindows(t);
    return result;
}
