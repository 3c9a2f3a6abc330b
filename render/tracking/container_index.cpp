// container_index.cpp - the index from a window to its container or page
// record, and the containers' class names (see container_index.h).
#include "render/tracking/container_index.h"
#include "core/control_ids.h"
#include "render/records/panelex_records.h"

// Window lookups go straight to one of two process-wide tables, a control ID is turned into a
// window first, and a page argument is matched against its container's own list.
wchar_t panelExClassName[32] = L"";
wchar_t panelExPageClassName[32] = L"";

WindowRecords<PanelEx> &panelRecords()
{
    // Allocated on first use and never destroyed, so static destructors at process exit cannot
    // remove it under a thread still running.
    static auto *records = new WindowRecords<PanelEx>;
    return *records;
}

WindowRecords<PanelExPage> &pageRecords()
{
    static auto *records = new WindowRecords<PanelExPage>;
    return *records;
}

PanelEx *panelExOfWindow(HWND window)
{
    return panelRecords().find(window);
}

PanelEx *getPanelEx(INT_PTR panel)
{
    return panelExOfWindow(controlWindowFromValue(int64_t(panel)));
}

PanelExPage *pageOfWindow(HWND window)
{
    return pageRecords().find(window);
}

PanelExPage *findPanelExPage(PanelEx *panel, INT_PTR argument)
{
    if (!panel)
        return nullptr;
    INT_PTR index = 0;
    for (PanelExPage &page : panel->pages) {
        // With three pages, 2 gives the third; 3 matches only a window handle of that value, else
        // the result is null.
        if (argument == index || argument == reinterpret_cast<INT_PTR>(page.window))
            return &page;
        ++index;
    }
    return nullptr;
}
