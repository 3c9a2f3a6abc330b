// toolbars_for_menus.h - what the menus and the bar host use of the toolbars:
// a menu bar is a toolbar of titles (made and edited through the public
// toolbar functions, found again by its window), a menu button's link names
// the menu it drops down, the host window procedure hands the toolbars their
// notifications and hosted combo boxes, the start and end of the bars release
// the drawing objects, and the disabled images of menu items and toolbar
// buttons are made anew in one place.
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
struct TrackedWindow;

// ---- Records and look-ups (toolbar.cpp) -----------------------------------------------

// No current toolbar (the start of the bars).
void initialiseToolbarState();

// The toolbar of a ToolbarWindow32 window; 0 for none.
ToolbarRecord *findToolbarOfWindow(HWND window);

// ---- Custom draw and tooltips (toolbar_draw.cpp) --------------------------------------

// NM_CUSTOMDRAW of a listed toolbar, a styled rebar or a menu-bar title; true
// when it sets *result.
bool onBarCustomDraw(HWND host, NMHDR *header, LRESULT *result);
// TTN_GETDISPINFOA / TTN_GETDISPINFOW of a toolbar button's tooltip.
void onToolbarTooltipText(HWND host, NMHDR *header);
// The system message font changed: the button font is made anew when next needed.
void forgetToolbarButtonFont();
// Releases the button font (toolkit end).
void releaseToolbarDrawing();

// ---- Hosted controls (toolbar_hosted.cpp) ---------------------------------------------

// WM_COMMAND with CBN_DROPDOWN or CBN_CLOSEUP from a combo box hosted in a toolbar button.
void onToolbarComboCommand(HWND host, WPARAM wParam, LPARAM lParam);
// Called by the tracked-window procedure of every combo box and combo-box edit
// child before its own handling: hot tracking and the toolbar-look painting of
// hosted combo boxes. 1 when the message was handled (the caller then returns
// 1 at once), else 0.
LRESULT handleToolbarHostedControl(TrackedWindow *tracked, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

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
