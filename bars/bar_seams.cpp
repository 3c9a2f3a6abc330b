// bar_seams.cpp - the present forms of the branches that the bar-host window
// procedure and the menu code call into parts of the bar code not built yet:
// toolbar tooltips, hosted controls and custom draw; rebar layout and the
// chevron menu; menu-bar drop-downs and title sizing; menu item drawing; the
// generated disabled images.
//
// Each does what is right while its part does not exist: no toolbar, rebar,
// menu bar or title shadow can exist without that part, so there is nothing to
// act on, and the host keeps the previous procedure's result. A part that is
// built defines its function in its own file and removes it from here.
#include "bars/menu.h"
#include "bars/rebar.h"
#include "bars/toolbar.h"

// ---- Toolbars ------------------------------------------------------------------------

void onToolbarComboCommand(HWND, WPARAM, LPARAM) {}

void onToolbarTooltipText(HWND, NMHDR *) {}

bool onBarCustomDraw(HWND, NMHDR *, LRESULT *)
{
    return false;
}

// ---- Rebars --------------------------------------------------------------------------

void onRebarHostSizing(HWND, WPARAM, LPARAM) {}

void onRebarHostExitSizeMove(HWND) {}

void onRebarHostSize(HWND, WPARAM, LPARAM) {}

void onRebarNotify(HWND, NMHDR *) {}

void onRebarChevronPushed(HWND, NMHDR *) {}

// ---- Menu bars -----------------------------------------------------------------------

void sizeMenuBarTitle(MenuRecord *, TitleSizing) {}

int sizeMenuBarTitles(HWND)
{
    return 0;
}

void destroyTitleShadows() {}

bool onMenuBarDropDown(HWND, NMHDR *)
{
    return false;
}

bool onMenuBarHotItemChange(HWND, NMHDR *, LRESULT *)
{
    return false;
}

// ---- Menu item drawing -----------------------------------------------------------------

// Until the item looks exist the window system leaves owner-drawn items blank.
bool onDrawItem(DRAWITEMSTRUCT *)
{
    return true;
}

// ---- Disabled images -------------------------------------------------------------------

int refreshDisabledImages(int64_t, int)
{
    // Generated disabled images are made anew by the toolbar and menu image
    // code; until it exists the images made at creation stay.
    return 0;
}
