// menu.cpp - menu records, creating popup menus, adding and inserting items,
// freeing menus, and the helpers the other menu files share; see menu.h.
//
// Creation rolls back: when a step fails after others succeeded (a control
// ID, a runtime menu, an item record with its image list, shortcut and command
// ID, the native item), everything made before is undone, so a failed call
// leaves no record, image, ID or shortcut behind.
//
// Sections: state and registries / shared helpers / popup menus / items /
// freeing.
#include "menus/menu.h"
#include "menus/shortcuts.h"
#include "core/colour.h"
#include "core/control_ids.h"
#include "core/fonts.h"
#include "core/image_adjust.h"
#include "core/image_convert.h"
#include "runtime/image.h"
#include "runtime/live_objects.h"
#include "runtime/menu.h"
#include <algorithm>
#include <vector>

// ---- State and registries ------------------------------------------------------------

rt::CursorList<MenuRecord> menuList;
rt::CursorList<MenuItemRecord> menuItemList;

int64_t currentMenuId = 0;
int64_t currentMenuHandle = 0;
HFONT menuItemFont = nullptr;
int menuImageWidth = 0;
int menuImageHeight = 0;
int32_t radioGroupCounter = 0;
HMENU lastRadioMenu = nullptr;
uint8_t menuShortcutsDisabled = 0;
uint8_t menuBarF10Disabled = 0;


// Never destroyed: a check from a late window message stays safe.
static rt::LiveObjects &liveMenus()
{
    static rt::LiveObjects *menus = new rt::LiveObjects;
    return *menus;
}

static rt::LiveObjects &liveMenuItems()
{
    static rt::LiveObjects *items = new rt::LiveObjects;
    return *items;
}

bool isMenuRecord(const void *address)
{
    return liveMenus().contains(address);
}

bool isMenuItemRecord(const void *address)
{
    return liveMenuItems().contains(address);
}

MenuLockHolder::MenuLockHolder() : held_(true)
{
    EnterCriticalSection(&menuLock);
}

MenuLockHolder::~MenuLockHolder()
{
    if (held_)
        LeaveCriticalSection(&menuLock);
}

void MenuLockHolder::release()
{
    if (held_)
        LeaveCriticalSection(&menuLock);
    held_ = false;
}

void MenuLockHolder::take()
{
    if (!held_)
        EnterCriticalSection(&menuLock);
    held_ = true;
}

// ---- Shared helpers -------------------------------------------------------------------

bool menuMatches(const MenuRecord &record, int64_t menu)
{
    return record.id == menu || (record.handle && reinterpret_cast<intptr_t>(record.handle) == menu) ||
           (record.barToolbar && reinterpret_cast<intptr_t>(record.barToolbar) == menu);
}

MenuRecord *findMenuRecord(int64_t menu)
{
    for (MenuRecord &record : menuList)
        if (menuMatches(record, menu))
            return &record;
    return nullptr;
}

MenuRecord *findMenuRecordOfHandle(HMENU handle)
{
    if (!handle)
        return nullptr;
    for (MenuRecord &record : menuList)
        if (record.handle == handle)
            return &record;
    return nullptr;
}

MenuRecord *addMenuRecord(const MenuRecord &record)
{
    MenuRecord &added = menuList.append(record);
    liveMenus().add(&added);
    return &added;
}

MenuRecord *insertMenuRecordAfter(MenuRecord *after, const MenuRecord &record)
{
    rt::CursorKeeper<MenuRecord> keep(menuList);
    if (!after || !menuList.select(after))
        return addMenuRecord(record);
    MenuRecord &added = menuList.addAfterCurrent(record);
    liveMenus().add(&added);
    return &added;
}

void discardMenuRecord(MenuRecord *record)
{
    liveMenus().remove(record);
    rt::removeElement(menuList, record);
}

void invalidateMenuCache(MenuRecord *record)
{
    record->cachedWidth = 0;
    record->cachedHeight = 0;
}

int32_t storedMenuStyle(int64_t uiStyle)
{
    return uiStyle == UISTYLE_OFFICE2003 ? UISTYLE_OFFICE2003_MENU : int32_t(uiStyle);
}

MenuItemRecord *menuItemAt(HMENU menu, int position)
{
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_DATA;
    if (!GetMenuItemInfoW(menu, UINT(position), TRUE, &info))
        return nullptr;
    auto *item = reinterpret_cast<MenuItemRecord *>(info.dwItemData);
    return isMenuItemRecord(item) ? item : nullptr;
}

void renumberMenuItems(HMENU menu)
{
    int count = GetMenuItemCount(menu);
    for (int position = 0; position < count; ++position)
        if (MenuItemRecord *item = menuItemAt(menu, position))
            item->position = position;
}

HMENU resolveSubmenu(INT_PTR submenu)
{
    HMENU handle = reinterpret_cast<HMENU>(submenu);
    if (!submenu || IsMenu(handle))
        return handle;
    for (const MenuRecord &record : menuList)
        if (record.id == submenu && record.handle)
            return record.handle;
    return handle;
}

static HFONT createSystemMenuFont()
{
    return createNonClientFont(&NONCLIENTMETRICSW::lfMenuFont);
}

HFONT ensureMenuItemFont()
{
    if (!menuItemFont)
        menuItemFont = createSystemMenuFont();
    return menuItemFont;
}

void recreateMenuItemFont()
{
    if (HFONT font = createSystemMenuFont()) {
        if (menuItemFont)
            DeleteObject(menuItemFont);
        menuItemFont = font;
    }
}

// Puts an icon or bitmap into the list. A bitmap of the list's image size
// goes in as it is, and an icon of that size as its own bitmaps: the list then
// holds what the icon it would otherwise take in gives, without making that
// icon or copying it (each some milliseconds under Wine: a styled popup of
// ten items with images took a tenth of a second). Any other handle the list
// refuses is made an icon and offered once more, and that icon is destroyed
// once copied.
static bool addImage(HIMAGELIST list, HANDLE image)
{
    if (!image)
        return false;
    int width = 0, height = 0;
    BITMAP facts = {};
    if (GetObjectType(image) == OBJ_BITMAP) {
        if (GetObjectW(image, sizeof facts, &facts) == int(sizeof facts) &&
            ImageList_GetIconSize(list, &width, &height) && facts.bmWidth == width && facts.bmHeight == height)
            return ImageList_Add(list, static_cast<HBITMAP>(image), nullptr) >= 0;
    } else if (addImageListIcon(list, static_cast<HICON>(image)) >= 0) {
        return true;
    }
    if (ImageList_ReplaceIcon(list, -1, static_cast<HICON>(image)) >= 0)
        return true;
    HICON icon = convertBitmapToIcon(static_cast<HBITMAP>(image));
    if (!icon)
        return false;
    bool added = ImageList_ReplaceIcon(list, -1, icon) >= 0;
    DestroyIcon(icon);
    return added;
}

void buildMenuItemImages(MenuItemRecord *item, HANDLE image, HANDLE hotImage, HANDLE disabledImage, int32_t uiStyle)
{
    if (!image)
        return;
    // What the system refuses (its GDI table full) is counted: the item
    // would lack its images for good, the caller's images being theirs.
    HIMAGELIST list = ImageList_Create(item->imageWidth, item->imageHeight, ILC_COLOR32 | ILC_MASK, 3, 0);
    if (!list) {
        rt::noteSystemRefusal();
        return;
    }
    item->imageList = list;
    if (addImage(list, image))
        item->normalImage = true;
    else
        rt::noteRefusalIfObjectsRefused();
    if (hotImage && addImage(list, hotImage))
        item->hotImage = true;
    else
        addImage(list, image);
    if (disabledImage && addImage(list, disabledImage)) {
        item->disabledImage = true;
    } else if (HBITMAP generated = createDisabledListImage(list, 0, uiStyle)) {
        // From the normal image as the list holds it, as every later one, of
        // the list's size: it goes in as it is.
        ImageList_Add(list, generated, nullptr);
        DeleteObject(generated);
    }
}

// What an item record holds outside the list: its image list, its command,
// its shortcut and its place among the live records.
static void releaseMenuItemRecord(MenuItemRecord *item)
{
    if (item->imageList)
        ImageList_Destroy(item->imageList);
    item->imageList = nullptr;
    releaseCommandId(item->commandId);
    const bool live = isMenuRecord(item->menuRecord);
    HWND owner = live ? item->menuRecord->ownerWindow : nullptr;
    // A copy's items registered nothing: the shortcuts are the original's.
    if (!live || !item->menuRecord->scrollCopy)
        unregisterMenuItemShortcut(owner, item->commandId, item->text);
    liveMenuItems().remove(item);
}

void discardMenuItemRecord(MenuItemRecord *item)
{
    releaseMenuItemRecord(item);
    rt::removeElement(menuItemList, item);
}

// Discards every item record of a native menu in one walk of the list (a
// record found by address is a walk of its own).
static void discardMenuItemsOf(HMENU handle)
{
    rt::CursorKeeper<MenuItemRecord> keep(menuItemList);
    for (auto it = menuItemList.begin(); it != menuItemList.end();) {
        auto at = it++;
        if (at->menu != handle)
            continue;
        releaseMenuItemRecord(&*at);
        menuItemList.selectAt(at);
        menuItemList.deleteCurrent();
    }
}

// A new item record, listed and registered. The caller has already put the
// command in the shared set (allocateCommandId or holdCommandId); the record
// now owns that hold.
static MenuItemRecord *newMenuItemRecord(MenuRecord *menu, const wchar_t *text, int32_t position, UINT commandId)
{
    MenuItemRecord &item = menuItemList.append(MenuItemRecord{});
    item.menuRecord = menu;
    item.menu = menu->handle;
    item.text = text ? text : L"";
    item.position = position;
    item.commandId = commandId;
    item.imageWidth = menuImageWidth;
    item.imageHeight = menuImageHeight;
    liveMenuItems().add(&item);
    return &item;
}

MENUITEMINFOW nativeMenuItemInfo(MenuItemRecord *item, HMENU submenu)
{
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_DATA | MIIM_ID;
    info.fType = MFT_OWNERDRAW;
    if (item->text.empty() && item->scrollMarker == 0) {
        info.fType |= MFT_SEPARATOR;
    } else {
        info.fMask |= MIIM_STRING;
        info.dwTypeData = const_cast<wchar_t *>(item->text.c_str());
        info.cch = UINT(item->text.size());
    }
    if (submenu) {
        info.fMask |= MIIM_SUBMENU;
        info.hSubMenu = submenu;
    }
    info.wID = item->commandId;
    info.dwItemData = reinterpret_cast<ULONG_PTR>(item);
    return info;
}

// Inserts the native item by position with menuLock given up meanwhile; on
// failure the record and all it holds are discarded. True when inserted.
static bool insertNativeItem(MenuLockHolder &lock, MenuItemRecord *item, HMENU menu, int position, HMENU submenu)
{
    MENUITEMINFOW info = nativeMenuItemInfo(item, submenu);
    lock.release();
    BOOL inserted = InsertMenuItemW(menu, UINT(position), TRUE, &info);
    lock.take();
    if (!isMenuItemRecord(item))
        return false;
    if (!inserted) {
        discardMenuItemRecord(item);
        return false;
    }
    return true;
}

// ---- Popup menus ------------------------------------------------------------------------

HMENU CreateStyledPopupMenu(int id, int uiStyle)
{
    MenuLockHolder lock;
    ControlIdEntry *entry = allocateControlId(id);
    if (!entry)
        return nullptr;
    rt::PopupMenu *runtimeMenu = rt::createPopupMenu();
    if (!runtimeMenu) {
        releaseControlId(entry->id);
        return nullptr;
    }
    MenuRecord &record = menuList.append(MenuRecord{});
    record.id = int32_t(entry->id);
    record.handle = runtimeMenu->handle;
    record.runtimeMenu = runtimeMenu;
    record.uiStyle = storedMenuStyle(uiStyle);
    liveMenus().add(&record);
    currentMenuHandle = reinterpret_cast<intptr_t>(record.handle);
    currentMenuId = record.id;
    return record.handle;
}

// ---- Items ------------------------------------------------------------------------------

// The menu that AddMenuItem and AddMenuSeparator fill.
static MenuRecord *currentMenuRecord()
{
    if (currentMenuId == -1)
        return nullptr;
    for (MenuRecord &record : menuList)
        if (record.id == currentMenuId && reinterpret_cast<intptr_t>(record.handle) == currentMenuHandle &&
            record.handle)
            return &record;
    return nullptr;
}

int AddMenuItem(int commandId, const wchar_t *text, HANDLE image, HANDLE hotImage, HANDLE disabledImage,
                INT_PTR submenu)
{
    MenuLockHolder lock;
    MenuRecord *menu = currentMenuRecord();
    if (!menu)
        return 0;
    invalidateMenuCache(menu);
    bool automatic = commandId == -1;
    UINT command = UINT(commandId);
    if (automatic) {
        command = allocateCommandId();
        if (!command)
            return 0;  // every command ID is in use
    } else {
        holdCommandId(command);
    }
    HMENU submenuHandle = resolveSubmenu(submenu);
    HMENU handle = menu->handle;
    int position = GetMenuItemCount(handle);
    MenuItemRecord *item = newMenuItemRecord(menu, text, position < 0 ? 0 : position, command);
    item->generatedStyle = menu->uiStyle;
    if (!item->text.empty() && !menu->scrollCopy)
        registerMenuItemShortcut(menu->ownerWindow, command, item->text);
    const long refusedBefore = rt::systemRefusals();
    buildMenuItemImages(item, image, hotImage, disabledImage, menu->uiStyle);
    if (rt::systemRefusals() != refusedBefore) {
        discardMenuItemRecord(item);
        return 0;
    }
    if (!insertNativeItem(lock, item, handle, item->position, submenuHandle))
        return 0;
    return automatic ? int(command) : 1;
}

int AddMenuSeparator(void)
{
    MenuLockHolder lock;
    MenuRecord *menu = currentMenuRecord();
    if (!menu)
        return 0;
    invalidateMenuCache(menu);
    HMENU handle = menu->handle;
    int position = GetMenuItemCount(handle);
    MenuItemRecord *item = newMenuItemRecord(menu, L"", position < 0 ? 0 : position, 0);
    insertNativeItem(lock, item, handle, item->position, nullptr);
    return 0;
}

int InsertMenuItemAt(INT_PTR menuArgument, int position, int commandId, const wchar_t *text, HANDLE image,
                     HANDLE hotImage, HANDLE disabledImage, INT_PTR submenu)
{
    MenuLockHolder lock;
    MenuRecord *menu = findMenuRecord(menuArgument);
    if (!menu || !menu->handle)
        return 0;
    int32_t scrollMarker = 0;
    HMENU submenuHandle = nullptr;
    if (submenu < 0)
        scrollMarker = int32_t(submenu);
    else
        submenuHandle = resolveSubmenu(submenu);
    HMENU handle = menu->handle;
    int count = GetMenuItemCount(handle);
    int at = position < 0 ? (count < 0 ? 0 : count) : position;
    holdCommandId(commandId);
    MenuItemRecord *item = newMenuItemRecord(menu, text, at, UINT(commandId));
    item->scrollMarker = scrollMarker;
    if (!item->text.empty() && !menu->scrollCopy)
        registerMenuItemShortcut(menu->ownerWindow, commandId, item->text);
    const long refusedBefore = rt::systemRefusals();
    buildMenuItemImages(item, image, hotImage, disabledImage, menu->uiStyle);
    if (rt::systemRefusals() != refusedBefore) {
        discardMenuItemRecord(item);
        return 0;
    }
    if (!insertNativeItem(lock, item, handle, at, submenuHandle))
        return 0;
    if (position >= 0)
        renumberMenuItems(handle);
    if (isMenuRecord(menu))
        invalidateMenuCache(menu);
    return 1;
}

// ---- Freeing ----------------------------------------------------------------------------

// The record's bar toolbar is left to the caller, which frees it after
// leaving menuLock.
static void freeMenuRecord(MenuRecord *record, std::vector<HWND> &barToolbars)
{
    if (record->barToolbar)
        barToolbars.push_back(record->barToolbar);
    // A menu-button link owns no items: its native menu is the linked menu's.
    HMENU handle = record->kind == MenuRecordKind::MenuButton ? nullptr : record->handle;
    if (handle) {
        // The toolkit's items in front of the first item it did not make leave
        // the native menu, the last of them first: removing an item moves the
        // items behind it, and taking the first again and again moved all of
        // them each time. Their records go in one walk below.
        const int count = GetMenuItemCount(handle);
        int own = 0;
        while (own < count && menuItemAt(handle, own))
            ++own;
        for (int position = own - 1; position >= 0; --position)
            RemoveMenu(handle, UINT(position), MF_BYPOSITION);
    }
    if (rt::isPopupMenu(record->runtimeMenu))
        rt::freePopupMenu(record->runtimeMenu);
    record->runtimeMenu = nullptr;
    // With them go the records of items behind a foreign one, which went
    // with the menu.
    if (handle)
        discardMenuItemsOf(handle);
    // The DC goes first: a bitmap selected into a DC cannot be deleted.
    if (record->cachedDC)
        DeleteDC(record->cachedDC);
    if (record->cachedBitmap)
        DeleteObject(record->cachedBitmap);
    record->cachedDC = nullptr;
    record->cachedBitmap = nullptr;
    liveMenus().remove(record);
    rt::removeElement(menuList, record);
}

// An automatic ID goes back once no record carries it (a bar's titles share
// the bar's): no creator can be given it, and kept it would hold its registry
// entry for good, a little memory lost with every menu made and freed. An
// explicit ID (0 to 10000; Ostrel_Any hands out larger ones) stays taken, as
// callers of the creators expect.
static void releaseUnheldMenuIds(const std::vector<int32_t> &ids)
{
    constexpr int32_t highestExplicitId = 10000;
    for (int32_t id : ids) {
        if (id <= highestExplicitId)
            continue;
        bool held = false;
        for (const MenuRecord &record : menuList)
            held = held || record.id == id;
        if (!held)
            releaseControlId(id);
    }
}

int FreeMenu(INT_PTR menu)
{
    // Menu-bar toolbars are freed once menuLock is left: freeing one hides,
    // moves and destroys windows, which sends messages.
    std::vector<HWND> barToolbars;
    std::vector<int32_t> freedIds;
    bool freed = false;
    {
        MenuLockHolder lock;
        for (auto it = menuList.begin(); it != menuList.end();) {
            MenuRecord *record = &*it++;
            if (menu != -1 && !menuMatches(*record, menu))
                continue;
            // A menu bar is all its titles: each carries the bar's ID and toolbar.
            const bool bar = isMenuBarRecord(*record);
            const int32_t barId = record->id;
            const HWND barToolbar = record->barToolbar;
            freedIds.push_back(barId);
            freeMenuRecord(record, barToolbars);
            freed = true;
            if (menu != -1) {
                if (bar)
                    for (auto title = menuList.begin(); title != menuList.end();) {
                        MenuRecord *other = &*title++;
                        if (isMenuBarRecord(*other) && other->id == barId && other->barToolbar == barToolbar) {
                            freeMenuRecord(other, barToolbars);
                            title = menuList.begin();
                        }
                    }
                break;
            }
            // Freeing may have changed the list around the next record: start again.
            it = menuList.begin();
        }
        releaseUnheldMenuIds(freedIds);
    }
    std::sort(barToolbars.begin(), barToolbars.end());
    barToolbars.erase(std::unique(barToolbars.begin(), barToolbars.end()), barToolbars.end());
    if (auto freeBarToolbar = barsAboveMenus.toolbars.free.load())
        for (HWND toolbar : barToolbars)
            freeBarToolbar(toolbar);
    return menu == -1 || freed ? 1 : 0;
}

MenuRecord *menuToShowForLink(MenuRecord *link)
{
    if (!link || link->kind != MenuRecordKind::MenuButton)
        return nullptr;
    switch (link->sourceMenu) {
    case MENU_SOURCE_SELF:
        return link;
    case MENU_SOURCE_RECORD:
        for (MenuRecord &record : menuList)
            if (record.kind != MenuRecordKind::MenuButton && record.id == link->sourceMenuId &&
                record.handle == link->handle)
                return &record;
        return nullptr;
    default:
        return nullptr;
    }
}

// ---- Generated disabled images ----------------------------------------------------------
//
// The disabled images the toolkit generates for menu items (an item with its
// own normal image and no own disabled one), made from the normal image in
// the menu's UI style, and made anew after the style or the palette changed.
// The toolbars generate their buttons' disabled images with the same function
// (toolbars/disabled_images.cpp). The menu scroll thread changes menu items
// while it runs, so the items are walked under menuLock (taken again by the
// ItemsOfMenu caller, which holds it). Cursors of the list stay where they are.

HICON disabledImageFromList(HIMAGELIST source, int index, int32_t style)
{
    HICON normal = source ? ImageList_GetIcon(source, index, ILD_TRANSPARENT) : nullptr;
    if (!normal)
        return nullptr;
    HICON disabled = createDisabledImage(normal, style);
    DestroyIcon(normal);
    return disabled;
}

void refreshMenuItemDisabledImages(int64_t target, DisabledImageRefresh mode)
{
    if (mode != DisabledImageRefresh::Everything && mode != DisabledImageRefresh::ItemsOfMenuRecord &&
        mode != DisabledImageRefresh::ItemsOfMenu)
        return;
    MenuLockHolder lock;
    for (MenuItemRecord &item : menuItemList) {
        if (!item.normalImage || item.disabledImage || !item.imageList)
            continue;
        if (!isMenuRecord(item.menuRecord))
            continue;
        const int32_t style = item.menuRecord->uiStyle;
        if (mode == DisabledImageRefresh::ItemsOfMenuRecord &&
            (reinterpret_cast<intptr_t>(item.menuRecord) != target || item.generatedStyle == style))
            continue;
        if (mode == DisabledImageRefresh::ItemsOfMenu &&
            (reinterpret_cast<intptr_t>(item.menu) != target || item.generatedStyle == style))
            continue;
        if (HICON disabled = disabledImageFromList(item.imageList, 0, style)) {
            ImageList_ReplaceIcon(item.imageList, 2, disabled);
            DestroyIcon(disabled);
        }
        item.generatedStyle = style;
    }
}
