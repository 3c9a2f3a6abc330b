// bar_seams.cpp - the present forms of the branches that the bar-host window
// procedure, the menu code and the toolbar drawing call into parts of the bar
// code not built yet: rebar layout and the chevron menu; menu-bar drop-downs,
// title sizing and title drawing; the menu keyboard hook, the scrolling of
// overflow copies and the repaint behind moving drop-downs; the shadows of
// held Office drop-down buttons.
//
// Each does what is right while its part does not exist: no rebar, menu bar
// or title shadow can exist without that part, so there is nothing to act on,
// and the host keeps the previous procedure's result. A part that is built
// defines its function in its own file and removes it from here.
#include "bars/menu.h"
#include "bars/menu_tracking.h"
#include "bars/rebar.h"
#include "bars/toolbar.h"
#include "ostrel.h"

// ---- Rebars --------------------------------------------------------------------------

// The height callback of SetRebarCallback comes with the rebar code; the
// messages go out already.
void notifyRebarHeightChange(int height)
{
    RebarRecord *rebar = rebarList.current();
    if (!rebar || !IsWindow(rebar->window))
        return;
    if (height == 0)
        height = int(SendMessageW(rebar->window, RB_GETBARHEIGHT, 0, 0));
    if (height == rebar->announcedHeight)
        return;
    rebar->announcedHeight = height;
    const LPARAM window = reinterpret_cast<LPARAM>(rebar->window);
    HWND root = GetAncestor(rebar->window, GA_ROOT), parent = GetParent(rebar->window);
    if (root)
        SendMessageW(root, WM_REBARHEIGHTCHANGED, WPARAM(height), window);
    if (parent && parent != root)
        SendMessageW(parent, WM_REBARHEIGHTCHANGED, WPARAM(height), window);
}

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

// Only menu-bar drop-downs move while open.
int repaintUncoveredMenuArea(HWND)
{
    return 0;
}
