// menu_lifecycle.cpp - see menu_lifecycle.h. The branches below are what the
// bar host does for the menus at a message of a window it subclassed, a
// palette change or the toolkit's end.
#include "menus/menu_lifecycle.h"
#include "menus/drop_shadow.h"
#include "menus/menu.h"
#include "menus/menu_tracking.h"
#include "menus/popup_menu.h"
#include "barhost/bar_host_seam.h"
#include "core/core_seam.h"
#include "core/toolkit.h"
#include "ostrel.h"

CRITICAL_SECTION menuLock;
CRITICAL_SECTION menuBarCreateLock;
CRITICAL_SECTION shortcutLock;

static const LocksAtLoad menuLocks{&menuLock, &menuBarCreateLock, &shortcutLock};

namespace {

// Menu bars show their titles greyed while their window is inactive.
void ownerActivated(HWND window, bool active)
{
    MenuLockHolder lock;
    HWND lastRedrawn = nullptr;
    for (MenuRecord &record : menuList) {
        if (record.ownerWindow != window)
            continue;
        record.inactive = !active;
        if (!active)
            destroyTitleShadows();
        // The titles of one bar follow each other in the list: one redraw per bar.
        if (record.barToolbar && record.barToolbar != lastRedrawn) {
            RedrawWindow(record.barToolbar, nullptr, nullptr, RDW_INVALIDATE | RDW_INTERNALPAINT | RDW_ERASE);
            lastRedrawn = record.barToolbar;
        }
    }
}

// The system menu font may have changed: every menu is measured again, and
// when there are menu bars the font is made anew and their titles resized.
void metricsChanged()
{
    MenuLockHolder lock;
    for (MenuRecord &record : menuList)
        invalidateMenuCache(&record);
    bool fontRenewed = false;
    for (MenuRecord &record : menuList) {
        if (!isMenuBarRecord(record))
            continue;
        if (!fontRenewed) {
            recreateMenuItemFont();
            fontRenewed = true;
        }
        sizeMenuBarTitle(&record, TITLE_SIZE_WITH_BAND);
    }
}

void themeChanged()
{
    MenuLockHolder lock;
    for (MenuRecord &record : menuList)
        invalidateMenuCache(&record);
}

void paletteChanged()
{
    // Walked by iterator and without menuLock: menuList's cursor stays where
    // its owners left it.
    for (MenuRecord &menu : menuList)
        menu.cachedWidth = menu.cachedHeight = 0;
}

}  // namespace

void startMenus()
{
    makeMenuGlyphLists();
    currentMenuId = -1;
    currentMenuHandle = -1;
    menuBarKeys().reset(BarKeysReset::ToolkitStart);
    menuImageWidth = 16;
    menuImageHeight = 16;

    MenuBranches &branches = barHostSeam.menus;
    branches.keyboardHookProc = menuKeyboardHookProc;
    branches.ownerActivated = ownerActivated;
    branches.metricsChanged = metricsChanged;
    branches.themeChanged = themeChanged;
    branches.paletteChanged = paletteChanged;
    branches.hostSized = layoutMenuBarsOn;
    branches.menuButtonDroppedDown = onMenuButtonDropDown;
    branches.titleHotChanged = onMenuBarHotItemChange;
    branches.measureItem = onMeasureItem;
    branches.isItemRecord = isMenuItemRecord;
    branches.drawItem = onDrawItem;
    branches.watchWindows = watchMenuWindows;
    branches.refusesWindow = refusedMenuWindow;
    branches.windowMade = watchMadeMenuWindow;
    branches.menuSelected = onMenuSelect;
    branches.shadowsShown = [] { return !menuShadowList.empty(); };
    branches.popupDestroyedUnwatched = watchPopupMenuDestroy;
    branches.freeAll = [] {
        stopKeyMenuWatch();
        FreeMenu(-1);
    };
}
