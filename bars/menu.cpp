// menu.cpp - see menu.h.
#include "bars/menu.h"
#include "bars/bar_host.h"
#include "bars/toolbar.h"
#include "core/toolkit.h"
#include <vector>

// Keeps the menu and item lists and frees menus from them. FreeMenu walks menuList under menuLock,
// passing each match to freeMenuRecord, and collects menu-bar toolbars to free once the lock is
// left.
rt::CursorList<MenuRecord> menuList;
rt::CursorList<MenuItemRecord> menuItemList;

int64_t currentMenuId = 0;
int64_t currentMenuHandle = 0;
int menuBarPendingTitle = 0;
int menuBarHotTitle = 0;
int menuImageWidth = 0;
int menuImageHeight = 0;

static bool menuMatches(const MenuRecord &record, int64_t menu)
{
    // The null test keeps argument 0 from matching every menu that has no toolbar.
    return record.id == menu || reinterpret_cast<intptr_t>(record.handle) == menu ||
           (record.menuBarToolbar && reinterpret_cast<intptr_t>(record.menuBarToolbar) == menu);
}

static void freeMenuRecord(const MenuRecord &record)
{
    // Deleting an item also destroys its submenu, so a handle may already be gone when its own
    // record's turn comes.
    if (IsMenu(record.handle)) {
        while (GetMenuItemCount(record.handle) > 0 && DeleteMenu(record.handle, 0, MF_BYPOSITION))
            ;
        DestroyMenu(record.handle);
    }
    // This moves the shared cursor of menuItemList, so callers can't rely on its current item
    // afterwards.
    menuItemList.resetCursor();
    while (menuItemList.next()) {
        MenuItemRecord *item = menuItemList.current();
        if (item->menu != record.handle)
            continue;
        if (item->imageList)
            ImageList_Destroy(item->imageList);
        menuItemList.deleteCurrent();
    }
    // The DC goes first because a bitmap still selected into a DC can't be deleted.
    if (record.cachedDC)
        DeleteDC(record.cachedDC);
    if (record.cachedBitmap)
        DeleteObject(record.cachedBitmap);
}

int FreeMenu(int64_t menu)
{
    // Menu-bar toolbars are freed after menuLock is left: freeing one sends
    // messages to its windows.
    std::vector<HWND> barToolbars;
    EnterCriticalSection(&menuLock);
    int result = freeBarRecords(menuList, menu, [&](const MenuRecord &m) { return menuMatches(m, menu); },
                                [&](const MenuRecord &m) {
                                    // Copied now, as freeBarRecords deletes the record right after
                                    // this callback.
                                    if (m.menuBarToolbar)
                                        barToolbars.push_back(m.menuBarToolbar);
                                    freeMenuRecord(m);
                                });
    LeaveCriticalSection(&menuLock);
    for (HWND toolbar : barToolbars)
        FreeToolbar(reinterpret_cast<intptr_t>(toolbar));
    return result;
}

int refreshDisabledImages(int64_t handle, int kind)
{
    (void)handle;
    (void)kind;
    // Menu items and toolbar buttons do not carry images yet, so there is no
    // generated disabled image to build afresh.
    return 0;
}
