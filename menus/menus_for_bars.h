// menus_for_bars.h - what both other bar folders (toolbars/, rebars/) use of
// the menus and of the bar host: the list of menu records, the holder of
// their lock, and the host subclass every toolbar's and rebar's parent gets. Reached only through
// menus_for_toolbars.h and menus_for_rebars.h, which include it.
#pragma once
#include <windows.h>
#include "runtime/cursor_list.h"

struct MenuRecord;

// ---- Menu records (menu.cpp) ----------------------------------------------------------

// menuLock for a scope; release() and take() around native calls.
class MenuLockHolder {
public:
    MenuLockHolder();
    ~MenuLockHolder();
    MenuLockHolder(const MenuLockHolder &) = delete;
    MenuLockHolder &operator=(const MenuLockHolder &) = delete;
    void release();
    void take();

private:
    bool held_;
};

extern rt::CursorList<MenuRecord> menuList;

// ---- The bar host (bar_host.cpp) ------------------------------------------------------

// Puts barHostWindowProc on the window unless it is there already (a window is
// subclassed once, whichever caller comes first), adding WS_CLIPCHILDREN when
// asked. False when the window's procedure could not be replaced.
bool subclassBarHostWindow(HWND window, bool clipChildren);
