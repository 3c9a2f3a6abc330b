// container_index.cpp - the index from a window to its container or page
// record, and the containers' class names (see container_index.h).
#include "render/container_index.h"

wchar_t panelExClassName[32] = L"";
wchar_t panelExPageClassName[32] = L"";

WindowRecords<PanelEx> &panelRecords()
{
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

PanelExPage *pageOfWindow(HWND window)
{
    return pageRecords().find(window);
}
