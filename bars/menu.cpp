// menu.cpp - see menu.h.
#include "bars/menu.h"
#include "bars/bar_host.h"
#include "bars/toolbar.h"
#include "core/toolkit.h"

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
    return record.id == menu || reinterpret_cast<intptr_t>(record.handle) == menu ||
           (record.menuBarToolbar && reinterpret_cast<intptr_t>(record.menuBarToolbar) == menu);
}

static void freeMenuRecord(const MenuRecord &record)
{
    if (record.menuBarToolbar)
        FreeToolbar(reinterpret_cast<intptr_t>(record.menuBarToolbar));
    if (IsMenu(record.handle)) {
        while (GetMenuItemCount(record.handle) > 0 && DeleteMenu(record.handle, 0, MF_BYPOSITION))
            ;
        DestroyMenu(record.handle);
    }
    menuItemList.resetCursor();
    while (menuItemList.next()) {
        MenuItemRecord *item = menuItemList.current();
        if (item->menu != record.handle)
            continue;
        if (item->imageList)
            ImageList_Destroy(item->imageList);
        menuItemList.deleteCurrent();
    }
    if (record.cachedDC)
        DeleteDC(record.cachedDC);
    if (record.cachedBitmap)
        DeleteObject(record.cachedBitmap);
}

int FreeMenu(int64_t menu)
{
    EnterCriticalSection(&menuLock);
    int result = freeBarRecords(menuList, menu, [&](const MenuRecord &m) { return menuMatches(m, menu); },
                                freeMenuRecord);
    LeaveCriticalSection(&menuLock);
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
