// menus_for_toolbars.h - what the toolbars use of the menus and of the bar
// host: the menu records a menu button links into its drop-down, the menu
// font and menu-bar titles a toolbar lays out and draws, the shadows of held
// drop-down buttons, the session state the held look reads, and the host
// subclass and thread hooks every toolbar's parent gets. menuLock and
// MenuLockHolder guard the records as in menus/menu.h; the box helpers are
// shared with the menu drawing.
//
// A file of toolbars/ includes this header, never another header of menus/;
// what rebars/ uses too is declared once, in menus_for_bars.h.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include "menus/box_drawing.h"
#include "menus/menu.h"
#include "menus/menu_tracking.h"
#include "menus/menus_for_bars.h"
#include "runtime/cursor_list.h"

// ---- Menu records (menu.cpp) ----------------------------------------------------------

extern rt::CursorList<MenuItemRecord> menuItemList;
// True while the address is a live record of the lists (any thread).
bool isMenuRecord(const void *address);
// Appends a record to menuList and registers it as live; its address.
MenuRecord *addMenuRecord(const MenuRecord &record);
// Removes a record that owns nothing (a menu-button link) from the list.
void discardMenuRecord(MenuRecord *record);
// Creates menuItemFont from the system menu font when there is none.
HFONT ensureMenuItemFont();

// ---- Menu-bar titles (menu_bar.cpp, menu_bar_draw.cpp) --------------------------------

// Sizes a menu bar standing on its own container: the toolbar as wide as the
// window holding the container (as its titles while that has no width) and
// as tall as its rows of titles, the container to the same size, so that
// every title is seen whole and can be clicked. A bar in a rebar band is the
// band's to size. Called whenever titles come, go or are measured again, and
// when the holding window changes size.
void layoutMenuBar(HWND toolbar);
// True when a toolbar's WM_COMMAND carries the internal command of one of its
// menu-bar titles, which never reaches the application (menuLock taken).
bool isMenuBarTitleCommand(HWND toolbar, int command);
// Draws a menu-bar title item of the toolbar custom draw (menuLock held) in
// the look of its state and its menu's UI style; true when it drew and set
// *result.
bool drawMenuBarTitle(NMTBCUSTOMDRAW *draw, int barStyle, LRESULT *result);
// A held Office drop-down button at rect (toolbar client coordinates, trimmed)
// casts the shadows of a held title in the bar style's colours; one pair per
// toolbar and position.
void keepHeldButtonShadows(HWND toolbar, const RECT &rect, int barStyle);
// Destroys the shadow pair kept for that toolbar and position, if any.
void dropHeldButtonShadows(HWND toolbar, int x, int y);

// ---- The tracked menu (menu_tracking.cpp) ---------------------------------------------

// The session record of the user-interface thread (menuLock): which button is
// held and dropped down.
MenuSession &menuSession();

// ---- The bar host (bar_host.cpp) ------------------------------------------------------

// Installs the window-creation hook and menuKeyboardHookProc on a thread
// where they are not installed yet.
void installBarThreadHooks(DWORD thread);
