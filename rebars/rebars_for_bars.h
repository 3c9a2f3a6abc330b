// rebars_for_bars.h - what both other bar folders (menus/, toolbars/) use of
// the rebars: the rebar records and their list. Reached only through
// rebars_for_menus.h and rebars_for_toolbars.h, which include it.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <cstdint>
#include "runtime/cursor_list.h"

struct RebarRecord {
    int64_t id = 0;                       // the rebar's control ID
    HWND window = nullptr;                // the ReBarWindow32
    HWND parent = nullptr;                // the window given to CreateRebar; its bar host
    int64_t uiStyle = 0;                  // 0, UISTYLE_OFFICE2003 or UISTYLE_OFFICE2007
    REBARBANDINFOW bandTemplate{};        // filled by AddRebarBand; its fStyle is the default band style
    HBITMAP defaultBackground = nullptr;  // background of bands that bring none: the bitmap or the Office image
    HBITMAP backgroundBitmap = nullptr;   // the bitmap given to CreateRebar (the application's)
    WNDPROC heightCallback = nullptr;     // SetRebarCallback's procedure
    int64_t nextBandId = 1;               // id of the next band; never handed out twice, never 0 (failure)
    int32_t lastHeight = 0;               // bar height announced last for this rebar
    uint8_t bandBordersRemoved = 0;       // 1 while RBS_BANDBORDERS is off because of a background
    int8_t composited = 0;                // -1: drawn composited (WS_EX_COMPOSITED), set at the first WM_SIZE
    int8_t firstSized = 0;                // -1 once the host's first WM_SIZE handled the rebar
    int32_t chevronMenuBand = -1;         // band whose chevron menu is open (drawn pressed), -1 for none
    int32_t gripShift = 0;                // a drag pressed on the drawn gripper: pixels its points are moved left
};

extern rt::CursorList<RebarRecord> rebarList;
