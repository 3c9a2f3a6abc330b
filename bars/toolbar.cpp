// toolbar.cpp - see toolbar.h.
#include "bars/toolbar.h"
#include "core/control_ids.h"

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
    HWND window = nullptr;
    if (toolbar != -1) {
        window = getControlWindow(toolbar);
        if (!window)
            window = reinterpret_cast<HWND>(intptr_t(toolbar));
    }
    bool found = false;
    toolbarList.resetCursor();
    while (toolbarList.next()) {
        ToolbarRecord *record = toolbarList.current();
        if (toolbar != -1 && record->window != window)
            continue;
        freeToolbarRecord(*record);
        toolbarList.deleteCurrent();
        found = true;
        if (toolbar != -1)
            break;
    }
    return toolbar == -1 || found ? 1 : 0;
}
