// menu.cpp - see menu.h.
#include "runtime/menu.h"
#include "runtime/live_objects.h"

namespace rt {

// Tracks popup menus in a set of live objects from creation to release. A release must first take
// the address out of that set, so a null, foreign or already freed address is never dereferenced.
static LiveObjects &livePopupMenus()
{
    // Never destroyed: a release from another static destructor stays safe.
    static LiveObjects *menus = new LiveObjects;
    return *menus;
}

PopupMenu *createPopupMenu()
{
    HMENU handle = CreatePopupMenu();
    if (!handle)
        return nullptr;
    auto *menu = new PopupMenu;
    menu->handle = handle;
    livePopupMenus().add(menu);
    return menu;
}

bool isPopupMenu(const void *address)
{
    return livePopupMenus().contains(address);
}

void freePopupMenu(PopupMenu *menu)
{
    if (!livePopupMenus().remove(menu))
        return;
    DestroyMenu(menu->handle);
    delete menu;
}

void freeAllPopupMenus()
{
    // Walks a copy, because freePopupMenu removes entries from the set.
    for (const void *menu : livePopupMenus().snapshot())
        freePopupMenu(static_cast<PopupMenu *>(const_cast<void *>(menu)));
}

}  // namespace rt
