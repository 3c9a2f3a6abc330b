// bar_seams.cpp - the present forms of the branches that the bar-host window
// procedure, the menu code and the toolbar drawing call into parts of the bar
// code not built yet: menu-bar drop-downs, title sizing and title drawing;
// the menu keyboard hook, the chevron menu's filter hook, the scrolling of
// overflow copies and the repaint behind moving drop-downs; the shadows of
// held Office drop-down buttons.
//
// Each does what is right while its part does not exist: no menu bar
// or title shadow can exist without that part, so there is nothing to act on,
// and the host keeps the previous procedure's result. A part that is built
// defines its function in its own file and removes it from here.
#include "bars/menu.h"
#include "bars/menu_tracking.h"
#include "bars/rebar.h"
#include "bars/toolbar.h"
#include "ostrel.h"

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

// No menu bar exists yet, so no title can be met.
bool drawMenuBarTitle(NMTBCUSTOMDRAW *, int, LRESULT *)
{
    return false;
}

// ---- Held Office drop-down buttons -------------------------------------------------------
// A button is held only while the menu it drops down is open, and menu
// buttons drop down with the menu-bar drop-downs; until those exist no button
// is held, so none casts or keeps a shadow pair.

void keepHeldButtonShadows(HWND, const RECT &, int) {}

void dropHeldButtonShadows(HWND, int, int) {}

// ---- Menu keyboard, scrolling, repaint behind drop-downs ------------------------------

// No menu bar exists yet to give keyboard access to.
LRESULT CALLBACK menuKeyboardHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Only menu-bar drop-downs make overflow copies, so there is nothing to scroll.
DWORD WINAPI menuScrollThreadMain(void *)
{
    return 0;
}

// The chevron menu's filter hook, whole, until the menu hooks hold it.
RECT chevronRect = {};
int64_t chevronClicked = 0;

LRESULT CALLBACK chevronMenuFilterHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    const MSG *message = reinterpret_cast<const MSG *>(lParam);
    if (code == MSGF_MENU && message && message->message == WM_LBUTTONDOWN) {
        POINT point = {short(LOWORD(message->lParam)), short(HIWORD(message->lParam))};
        chevronClicked = point.x >= chevronRect.left && point.x <= chevronRect.right && point.y >= chevronRect.top &&
                                 point.y <= chevronRect.bottom
                             ? -1
                             : 0;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Only menu-bar drop-downs move while open.
int repaintUncoveredMenuArea(HWND)
{
    return 0;
}
