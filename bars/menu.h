// menu.h - menus and their items.
//
// So far this holds what the toolkit end and the colour functions need: the
// menu and item records with the fields FreeMenu and the colour functions
// use, their lists (guarded by menuLock, toolkit.h), the current-menu state,
// FreeMenu and the refresh of generated disabled images. Creating menus and
// drawing them comes with the menu code.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <cstdint>
#include "runtime/cursor_list.h"

struct MenuRecord {
    int64_t id;             // control ID
    HMENU handle;           // the native menu
    HWND menuBarToolbar;    // the toolbar that shows it as a menu bar, 0 for none
    int64_t uiStyle;        // UISTYLE_... (Office 2003 stored as 6)
    // Size of the bitmap snapshot of the open menu. While it equals the menu's
    // size the menu is repainted from the snapshot; 0 x 0 makes the next paint
    // draw afresh. The colour functions clear it without taking menuLock.
    int32_t cachedWidth;
    int32_t cachedHeight;
    HBITMAP cachedBitmap;   // the snapshot, 0 for none
    HDC cachedDC;           // memory DC holding the snapshot, 0 for none
};

struct MenuItemRecord {
    HMENU menu;             // the menu the item belongs to
    UINT commandId;
    HIMAGELIST imageList;   // owned; 0 for none
};

extern rt::CursorList<MenuRecord> menuList;
extern rt::CursorList<MenuItemRecord> menuItemList;

extern int64_t currentMenuId;       // -1 for none
extern int64_t currentMenuHandle;   // -1 for none
extern int menuBarPendingTitle;     // menu-bar title about to open, -1 for none
extern int menuBarHotTitle;         // menu-bar title under the pointer, -1 for none
extern int menuImageWidth;          // size of menu item images
extern int menuImageHeight;

// Frees one menu (its ID, handle or menu-bar toolbar) or, with -1, every
// menu, under menuLock: its items and their images, the native menu, the
// snapshot and the record; then, with menuLock left, its menu-bar toolbar.
// 1 for -1 or when the menu was found, else 0.
int FreeMenu(int64_t menu);

// Builds afresh the disabled images the toolkit generated for menu items and
// toolbar buttons (handle 0 and kind 0: all of them) after a palette change.
// Returns 0.
int refreshDisabledImages(int64_t handle, int kind);
