// menu_items.cpp - changing and querying the items of toolkit menus (text,
// images, submenu, check marks and radio groups, enabled state, deletion) and
// the settings that apply to all menus; see menu.h.
//
// Every change sets the cached size of the menu's record to 0, so that the
// menu is measured and drawn again. An item's keyboard shortcut is registered
// only while the item is enabled, and removing it removes only the entry that
// sends this item's command.
//
// Radio groups, by example (A and B in menu M, C in menu N):
//   check A radio          A joins group g (lastRadioMenu = M)
//   check B radio          B joins g, A loses its mark
//   check C radio          another menu: C starts group g + 1
//   check B radio | NEWRADIOGROUP   B stays in g, g + 2 is next; lastRadioMenu = 0
//   check A radio          A already in a group: keeps g, B loses its mark
#include "menus/menu.h"
#include "menus/shortcuts.h"
#include "core/fonts.h"
#include "core/small_routines.h"

#include <vector>

namespace {

struct FoundItem {
    MenuRecord *menu;  // the first record whose native menu answered
    MenuItemRecord *item;
    UINT state;  // MFS_... when it was found
};

// Finds an item by command in the menus the argument names (the window system
// also looks in their submenus). Items the toolkit did not make are not found.
bool findItemByCommand(int64_t menu, int commandId, FoundItem *found)
{
    for (MenuRecord &record : menuList) {
        if (!record.handle || !menuMatches(record, menu))
            continue;
        MENUITEMINFOW info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_STATE | MIIM_DATA;
        if (!GetMenuItemInfoW(record.handle, UINT(commandId), FALSE, &info))
            continue;
        auto *item = reinterpret_cast<MenuItemRecord *>(info.dwItemData);
        if (!isMenuItemRecord(item))
            return false;
        *found = FoundItem{&record, item, info.fState};
        return true;
    }
    return false;
}

// Writes an item's state by command with menuLock given up meanwhile.
bool writeItemState(MenuLockHolder &lock, HMENU menu, UINT command, bool byPosition, UINT state)
{
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STATE;
    info.fState = state;
    lock.release();
    BOOL written = SetMenuItemInfoW(menu, command, byPosition, &info);
    lock.take();
    return written != FALSE;
}

bool isEnabledState(UINT state)
{
    return !(state & MFS_DISABLED);
}


void closeRadioGroup()
{
    ++radioGroupCounter;
    lastRadioMenu = nullptr;
}

}  // namespace

// ---- Items ----------------------------------------------------------------------------------

int ChangeMenuItem(INT_PTR menu, int commandId, const wchar_t *text, HANDLE image, HANDLE hotImage,
                   HANDLE disabledImage, INT_PTR submenu)
{
    MenuLockHolder lock;
    FoundItem found;
    if (!findItemByCommand(menu, commandId, &found))
        return 0;
    MenuRecord *record = found.menu;
    MenuItemRecord *item = found.item;
    HMENU submenuHandle = resolveSubmenu(submenu);

    HWND owner = record->ownerWindow;
    std::wstring newText = text ? text : L"";
    unregisterMenuItemShortcut(owner, commandId, item->text);
    if (isEnabledState(found.state) && !newText.empty())
        registerMenuItemShortcut(owner, commandId, newText);
    item->text = newText;

    if (image) {
        item->imageWidth = menuImageWidth;
        item->imageHeight = menuImageHeight;
        if (item->imageList)
            ImageList_Destroy(item->imageList);
        item->imageList = nullptr;
        buildMenuItemImages(item, image, hotImage, disabledImage, record->uiStyle);
    }

    HMENU recordMenu = record->handle;
    HMENU itemMenu = item->menu;
    int position = item->position;
    if (submenuHandle && GetSubMenu(itemMenu, position)) {
        // A new submenu for an item that has one: the item is made again in
        // its place (the old submenu stays alive), with its state kept.
        lock.release();
        RemoveMenu(recordMenu, UINT(commandId), MF_BYCOMMAND);
        lock.take();
        if (!isMenuItemRecord(item))
            return 0;
        MENUITEMINFOW info = nativeMenuItemInfo(item, submenuHandle);
        info.fMask |= MIIM_STATE;
        info.fState = found.state & (MFS_DISABLED | MFS_CHECKED | MFS_DEFAULT);
        lock.release();
        InsertMenuItemW(itemMenu, UINT(position), TRUE, &info);
        lock.take();
    } else {
        // Setting "no bitmap" makes the window system measure the item again.
        MENUITEMINFOW info = nativeMenuItemInfo(item, submenuHandle);
        info.fMask = MIIM_BITMAP | MIIM_FTYPE | (info.fMask & (MIIM_STRING | MIIM_SUBMENU));
        info.hbmpItem = nullptr;
        lock.release();
        SetMenuItemInfoW(recordMenu, UINT(commandId), FALSE, &info);
        lock.take();
    }
    if (isMenuRecord(record))
        invalidateMenuCache(record);
    return 1;
}

int DeleteMenuItem(INT_PTR menu, int itemArgument, BYTE byPosition)
{
    MenuLockHolder lock;
    MenuRecord *record = nullptr;
    int position = -1;
    for (MenuRecord &candidate : menuList) {
        if (!candidate.handle || !menuMatches(candidate, menu))
            continue;
        if (byPosition) {
            record = &candidate;
            position = itemArgument;
            break;
        }
        int count = GetMenuItemCount(candidate.handle);
        for (int p = 0; p < count && position < 0; ++p) {
            MENUITEMINFOW info = {};
            info.cbSize = sizeof info;
            info.fMask = MIIM_ID;
            if (GetMenuItemInfoW(candidate.handle, UINT(p), TRUE, &info) && info.wID == UINT(itemArgument))
                position = p;
        }
        if (position >= 0) {
            record = &candidate;
            break;
        }
    }
    if (!record || position < 0)
        return 0;
    MenuItemRecord *item = menuItemAt(record->handle, position);
    if (!item)
        return 0;
    HMENU handle = record->handle;
    lock.release();
    BOOL removed = RemoveMenu(handle, UINT(position), MF_BYPOSITION);
    lock.take();
    // Only once the native item is gone may its record go: until then the
    // item's data still points at it.
    if (!removed)
        return 0;
    if (isMenuItemRecord(item))
        discardMenuItemRecord(item);
    renumberMenuItems(handle);
    if (isMenuRecord(record))
        invalidateMenuCache(record);
    return removed;
}

int SetMenuItemCheck(INT_PTR menu, int commandId, int flags)
{
    MenuLockHolder lock;
    FoundItem found;
    if (!findItemByCommand(menu, commandId, &found)) {
        if (!(flags & MENUITEM_NEWRADIOGROUP))
            return 0;
        closeRadioGroup();
        return 1;
    }
    MenuRecord *record = found.menu;
    MenuItemRecord *item = found.item;
    HMENU recordMenu = record->handle;
    item->imageCheck = (flags & MENUITEM_IMAGECHECK) != 0;

    if (flags & MENUITEM_CHECKED) {
        if (!writeItemState(lock, recordMenu, UINT(commandId), false, found.state | MFS_CHECKED))
            return 0;
    } else if (flags & MENUITEM_RADIOCHECKED) {
        if (!item->radio) {
            if (lastRadioMenu && lastRadioMenu != item->menu)
                ++radioGroupCounter;  // a new group begins in another menu
            item->radio = true;
            item->radioGroup = radioGroupCounter;
            lastRadioMenu = item->menu;
        }
        int32_t group = item->radioGroup;
        if (!writeItemState(lock, recordMenu, UINT(commandId), false, found.state | MFS_CHECKED))
            return 0;
        // The other members of the group lose their mark, each in its own menu.
        std::vector<MenuItemRecord *> others;
        for (MenuItemRecord &other : menuItemList)
            if (&other != item && other.radio && other.radioGroup == group)
                others.push_back(&other);
        for (MenuItemRecord *other : others) {
            if (!isMenuItemRecord(other))
                continue;
            MENUITEMINFOW info = {};
            info.cbSize = sizeof info;
            info.fMask = MIIM_STATE;
            if (GetMenuItemInfoW(other->menu, UINT(other->position), TRUE, &info) && (info.fState & MFS_CHECKED))
                writeItemState(lock, other->menu, UINT(other->position), true, info.fState & ~UINT(MFS_CHECKED));
        }
    } else if (flags == 0) {
        if (!writeItemState(lock, recordMenu, UINT(commandId), false, found.state & ~UINT(MFS_CHECKED)))
            return 0;
    }
    if (flags & MENUITEM_NEWRADIOGROUP)
        closeRadioGroup();
    if (isMenuRecord(record))
        invalidateMenuCache(record);
    return 1;
}

int DisableMenuItem(INT_PTR menu, int commandId, BYTE state)
{
    MenuLockHolder lock;
    FoundItem found;
    if (!findItemByCommand(menu, commandId, &found))
        return 0;
    MenuRecord *record = found.menu;
    MenuItemRecord *item = found.item;
    UINT newState;
    if (state) {
        newState = found.state | MFS_GRAYED;
        unregisterMenuItemShortcut(record->ownerWindow, commandId, item->text);
    } else {
        newState = found.state & ~UINT(MFS_GRAYED);
        if (!item->text.empty())
            registerMenuItemShortcut(record->ownerWindow, commandId, item->text);
    }
    if (!writeItemState(lock, record->handle, UINT(commandId), false, newState))
        return 0;
    if (isMenuRecord(record))
        invalidateMenuCache(record);
    return 1;
}

int IsMenuItemChecked(INT_PTR menu, int commandId)
{
    MenuLockHolder lock;
    FoundItem found;
    if (!findItemByCommand(menu, commandId, &found))
        return -1;
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STATE;
    if (!GetMenuItemInfoW(found.menu->handle, UINT(commandId), FALSE, &info))
        return -1;
    return (info.fState & MFS_CHECKED) ? 1 : 0;
}

const wchar_t *GetMenuItemText(INT_PTR menu, int commandId)
{
    MenuLockHolder lock;
    for (const MenuRecord &record : menuList) {
        if (!record.handle || !menuMatches(record, menu))
            continue;
        for (const MenuItemRecord &item : menuItemList) {
            if (item.menu != record.handle)
                continue;
            MENUITEMINFOW info = {};
            info.cbSize = sizeof info;
            info.fMask = MIIM_ID;
            if (GetMenuItemInfoW(record.handle, UINT(item.position), TRUE, &info) && info.wID == UINT(commandId))
                return returnPublicText(item.text);
        }
    }
    return returnPublicText(L"");
}

// ---- Menus ----------------------------------------------------------------------------------

INT_PTR GetMenuHandle(int menuId)
{
    MenuLockHolder lock;
    for (const MenuRecord &record : menuList)
        if (record.id == menuId)
            return record.barToolbar ? reinterpret_cast<INT_PTR>(record.barToolbar)
                                     : reinterpret_cast<INT_PTR>(record.handle);
    return 0;
}

int GetMenuBarHeight(INT_PTR menu)
{
    MenuLockHolder lock;
    MenuRecord *record = findMenuRecord(menu);
    RECT client = {};
    if (!record || !record->barToolbar || !GetClientRect(record->barToolbar, &client))
        return 0;
    return client.bottom - client.top;
}

int SetMenuUIStyle(INT_PTR menu, int uiStyle)
{
    int32_t style = storedMenuStyle(uiStyle);
    MenuLockHolder lock;
    MenuRecord *record = findMenuRecord(menu);
    if (!record)
        return 0;
    // A menu bar restyles every title of its toolbar; a popup every record of its menu.
    bool bar = isMenuBarRecord(*record);
    HWND barToolbar = record->barToolbar;
    HMENU handle = record->handle;
    std::vector<HMENU> menus;
    for (MenuRecord &other : menuList) {
        if (bar ? other.barToolbar != barToolbar : other.handle != handle)
            continue;
        other.uiStyle = style;
        invalidateMenuCache(&other);
        if (other.handle && (menus.empty() || menus.back() != other.handle))
            menus.push_back(other.handle);
    }
    for (HMENU each : menus)
        remeasureMenuItems(each);
    lock.release();
    if (bar && barToolbar)
        sizeMenuBarTitles(barToolbar);
    return 1;
}

int SetMenuFont(HFONT font)
{
    HFONT handle = resolveFontHandle(font);
    LOGFONTW description = {};
    if (!handle || GetObjectType(handle) != OBJ_FONT ||
        GetObjectW(handle, sizeof description, &description) != int(sizeof description))
        return 0;
    HFONT copy = CreateFontIndirectW(&description);
    if (!copy)
        return 0;
    // The records are read under menuLock; the titles are sized after it is
    // released. Sizing sends to the bar's thread, whose bar host may be
    // waiting for the lock: holding it across the sends would lock both
    // threads when this runs on another thread.
    std::vector<MenuTitleToSize> titles;
    {
        MenuLockHolder lock;
        if (menuItemFont)
            DeleteObject(menuItemFont);
        menuItemFont = copy;
        for (MenuRecord &record : menuList) {
            invalidateMenuCache(&record);
            if (isMenuBarRecord(record))
                titles.push_back(titleToSize(record));
            if (!record.handle)
                continue;
            // "No bitmap" makes the window system ask for the items' sizes again.
            int count = GetMenuItemCount(record.handle);
            for (int position = 0; position < count; ++position) {
                MENUITEMINFOW info = {};
                info.cbSize = sizeof info;
                info.fMask = MIIM_BITMAP;
                SetMenuItemInfoW(record.handle, UINT(position), TRUE, &info);
            }
        }
    }
    for (const MenuTitleToSize &title : titles)
        sizeMenuBarTitleButton(title, TITLE_SIZE_FONT_CHANGE);
    return 1;
}

HFONT GetMenuFont(void)
{
    return menuItemFont;
}

int SetMenuImageSize(int width, int height)
{
    MenuLockHolder lock;
    menuImageWidth = width;
    menuImageHeight = height;
    return 0;
}

int DisableMenuItemShortcuts(BYTE flag)
{
    menuShortcutsDisabled = flag;
    return 0;
}

int DisableMenuBarF10(BYTE flag)
{
    menuBarF10Disabled = flag;
    return 0;
}
