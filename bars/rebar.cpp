// rebar.cpp - see rebar.h.
#include "bars/rebar.h"
#include "bars/bar_host.h"
#include <commctrl.h>

rt::CursorList<RebarRecord> rebarList;
rt::CursorList<RebarBandRecord> rebarBandList;

int bandResizeIndex = 0;
int rebarInsertPosition = 0;
int64_t currentRebarId = 0;

HBITMAP office2003Background = nullptr;
HBITMAP office2007Background = nullptr;
int widestMonitorWidth = 0;

static void freeRebarRecord(const RebarRecord &rebar)
{
    while (SendMessageW(rebar.window, RB_DELETEBAND, 0, 0))
        ;
    rebarBandList.resetCursor();
    while (rebarBandList.next()) {
        RebarBandRecord *band = rebarBandList.current();
        if (band->rebar != rebar.window)
            continue;
        if (band->child && IsWindow(band->child))
            SetParent(band->child, rebar.parent);
        rebarBandList.deleteCurrent();
    }
    if (IsWindow(rebar.window))
        DestroyWindow(rebar.window);
}

int FreeRebar(int64_t rebar)
{
    HWND window = controlArgumentWindow(rebar);
    return freeBarRecords(rebarList, rebar, [&](const RebarRecord &r) { return r.window == window; },
                          freeRebarRecord);
}

int layoutRebarBands(HWND window)
{
    (void)window;
    // Bands, and so fill-height bands, come with the rebar code; until then a
    // rebar has no band to lay out.
    return 0;
}

int renderOfficeBackgrounds(BYTE force)
{
    (void)force;
    // Rebars and their Office backgrounds do not exist yet; with no rebar
    // there is nothing to render.
    return 0;
}
