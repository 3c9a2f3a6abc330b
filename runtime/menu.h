// menu.h - the runtime's popup-menu objects: a native popup menu that the
// runtime made and destroys again, told apart from other values by isPopupMenu().
#pragma once
#include <windows.h>

namespace rt {

struct PopupMenu {
    HMENU handle = nullptr;  // owned: destroyed (with its submenus) when the object is freed
};

// A new empty popup menu (CreatePopupMenu); nullptr when the system refuses.
PopupMenu *createPopupMenu();
// True while the address is a live popup menu of this layer.
bool isPopupMenu(const void *address);
// Destroys the native menu and frees the object; anything else is ignored.
void freePopupMenu(PopupMenu *menu);
// The end of the menus library (runtime_start.cpp): frees every popup menu still alive.
void freeAllPopupMenus();

}  // namespace rt
