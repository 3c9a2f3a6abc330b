// toolbars_for_menus.h - what the menus use of the toolbars: a menu bar is a
// toolbar of titles (made and edited through the public toolbar functions,
// found again by its window), a menu button's link names the menu it drops
// down, and the disabled images of menu items and toolbar buttons are made
// anew in one place.
//
// A file of menus/ includes this header, never another header of toolbars/;
// what rebars/ uses too is declared once, in toolbars_for_bars.h.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <cstdint>
#include "toolbars/toolbars_for_bars.h"
#include "runtime/cursor_list.h"

struct MenuRecord;

// ---- Records and look-ups (toolbar.cpp) -----------------------------------------------

// The toolbar of a ToolbarWindow32 window; 0 for none.
ToolbarRecord *findToolbarOfWindow(HWND window);

// ---- Generated disabled images (disabled_images.cpp) ----------------------------------

// What refreshDisabledImages makes anew, and what its target names.
enum class DisabledImageRefresh {
    Everything,          // every menu item and toolbar button (target 0): the palette changed
    ItemsOfMenuRecord,   // the items of the MenuRecord at address target, where the style changed
    ItemsOfMenu,         // the items of the native menu target, where the style changed
    EveryToolbarButton,  // every toolbar button (target 0)
    ButtonsOfToolbar,    // the buttons of toolbar id target, where the style changed
};
// The disabled form, in a UI style, of image `index` of a list: a new icon
// the caller destroys, or 0. Every disabled image the toolkit generates is
// made from the normal image as its list holds it, the first one included:
// a caller's image may carry its transparency otherwise (in its alpha
// channel alone, under a mask that shows every pixel) or come at another
// size, and made from it the first image would differ from every later one.
HICON disabledImageFromList(HIMAGELIST source, int index, int32_t style);
// Makes anew the disabled images the toolkit generated for menu items (those
// with their own normal image and no own disabled one) and toolbar buttons,
// in their menu's or toolbar's UI style. Takes menuLock for the items.
// Returns 0.
int refreshDisabledImages(int64_t target, DisabledImageRefresh mode);
