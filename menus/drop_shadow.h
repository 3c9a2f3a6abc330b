// drop_shadow.h - the toolkit's own soft shadows of popup menus and held
// titles: layered, click-through, topmost tool windows of the class
// "Ostrel_DropShadow", each showing a premultiplied-alpha gradient strip along
// one edge (menus/drop_shadow.cpp).
//
// Threads: the user-interface thread only.
#pragma once
#include <windows.h>
#include <cstdint>
#include "runtime/cursor_list.h"

// One shadow window; its address is the window's user data.
struct DropShadow {
    HWND window = nullptr;
    HDC dc = nullptr;          // memory DC holding the shadow image
    HBITMAP bitmap = nullptr;  // 32-bit DIB section selected into dc
};

// The shadows of one popup window; any of the three may be 0.
struct PopupShadowSet {
    HWND sideShadow = nullptr;    // along the right edge
    HWND bottomShadow = nullptr;  // along the bottom edge
    HWND leftShadow = nullptr;    // left of the title an upward drop-down hangs from
    HWND popup = nullptr;
};

extern rt::CursorList<DropShadow> dropShadowList;
extern rt::CursorList<PopupShadowSet> menuShadowList;

// Flags of createDropShadowWindow. A vertical strip fades across x towards the
// right and runs along y; a horizontal one fades downwards and runs along x.
// At its ends the strip fades in, out, both (no flag) or neither; 1 wins over
// 2 and 4, 2 over 4.
enum : int {
    SHADOW_VERTICAL = 0x1000,
    SHADOW_FADE_IN_ONLY = 1,   // fades in at its start (top or left end) only
    SHADOW_FADE_OUT_ONLY = 2,  // fades out at its end (bottom or right end) only
    SHADOW_NO_FADE = 4,        // full strength to both ends
};

// A shown shadow window at (x, y) on the screen, width x height, in colour
// (COLORREF) with alpha `strength` (0-255) at its full edge; 0 when a size or
// the strength is below 1 or the window cannot be made.
HWND createDropShadowWindow(int x, int y, int width, int height, COLORREF colour, int strength, int flags);

LRESULT CALLBACK dropShadowWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The record of a shadow window, or 0.
DropShadow *dropShadowOf(HWND window);

// Places the shadows of a popup window of the tracked menu after its moving
// pass; joins them with the parent popup's for a submenu and leaves out the
// edge that touches the title an upward drop-down hangs from. Only while the
// system's drop-shadow setting is on, once per popup. Returns 0.
int createPopupMenuShadows(HWND popup);

// Destroys the three shadows of every set of the popup window and removes the
// sets (the popup is being destroyed).
void destroyPopupMenuShadows(HWND popup);

// One gradient cache: a ready gradient for strips of one orientation,
// rebuilt when a strip needs another thickness, more length, another strength
// or another colour, and kept until the process ends.
struct ShadowGradient {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;  // 32-bit top-down DIB section: thickness x length (vertical) or turned
    uint32_t *bits = nullptr;  // its premultiplied pixels
    int thickness = 0;
    int length = 0;
    int strength = 0;
    COLORREF colour = 0;
};
const ShadowGradient &shadowGradientCache(bool vertical);
