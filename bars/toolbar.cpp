// toolbar.cpp - see toolbar.h.
#include "bars/toolbar.h"
#include "bars/bar_host.h"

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

static void freeToolbarRecord(const ToolbarRecord &toolbar)
{
    toolbarButtonList.resetCursor();
    while (toolbarButtonList.next()) {
        ToolbarButtonRecord *button = toolbarButtonList.current();
        if (button->toolbar != toolbar.window)
            continue;
        removeFirstTooltip(toolbar.window, button->id);
        if (button->hostedWindow && IsWindow(button->hostedWindow)) {
            ShowWindow(button->hostedWindow, SW_HIDE);
            SetParent(button->hostedWindow, GetAncestor(button->hostedWindow, GA_ROOT));
        }
        toolbarButtonList.deleteCurrent();
    }
    for (HIMAGELIST list : {toolbar.normalImages, toolbar.hotImages, toolbar.disabledImages})
        if (list)
            ImageList_Destroy(list);
    if (IsWindow(toolbar.window))
        DestroyWindow(toolbar.window);
}

int FreeToolbar(int64_t toolbar)
{
    HWND window = controlArgumentWindow(toolbar);
    return freeBarRecords(toolbarList, toolbar, [&](const ToolbarRecord &t) { return t.window == window; },
                          freeToolbarRecord);
}
