// menu.h - toolkit menus: the menu and item records beside each native menu
// (defined in the seams the toolbars and rebars use them through,
// menus_for_bars.h and menus_for_toolbars.h), their lists and registries, the
// current menu, the menu font and settings, and measuring. The state of the
// tracked menu is kept in menu_tracking.h.
//
// Every item of a toolkit menu is a native owner-drawn item whose item data is
// the address of its MenuItemRecord; an item with an empty text is a native
// separator too (MFT_SEPARATOR | MFT_OWNERDRAW), so the menu's own keyboard
// handling skips it while it is still drawn by the toolkit. Owner-draw
// messages and native item data are trusted only when the address is a live
// record (isMenuItemRecord): anything else is left alone.
//
// Locking: menuLock (menus_for_bars.h, recursive) guards both lists, the records and
// the globals below. The functions give it up around the native calls that
// can call back into the menu code (InsertMenuItemW, SetMenuItemInfoW,
// RemoveMenu) and check their records again (isMenuItemRecord, isMenuRecord)
// afterwards. Records are kept by address; the lists' shared cursors are
// moved only to insert or remove an element, inside a CursorKeeper, and
// never mark a record for later.
//
// Sections of the menu code: menu.cpp (records, creation, freeing, shared
// helpers), menu_items.cpp (item operations and settings), menu_measure.cpp
// (sizes and WM_MEASUREITEM), menu_draw.cpp (WM_DRAWITEM); the tracked menu:
// menu_tracking.h.
#pragma once
#include "ostrel.h"
#include <commctrl.h>
#include <cstdint>
#include <string>
#include "runtime/cursor_list.h"
// What the sibling folders use of this one (MenuRecord and MenuItemRecord
// among it) is declared in its seams.
#include "menus/menus_for_toolbars.h"
#include "menus/menus_for_rebars.h"

// Scroll markers of the items of an overflowing menu copy.
enum : int32_t {
    SCROLL_MARKER_DOWN = -1,
    SCROLL_MARKER_UP = -2,
    SCROLL_MARKER_SPACER = -3,
};

// True while the address is a live record of the lists (any thread).
bool isMenuItemRecord(const void *address);

// ---- Current menu and settings (menuLock) ----------------------------------------
extern int64_t currentMenuId;      // the menu AddMenuItem fills, -1 for none
extern int64_t currentMenuHandle;  // its native menu
extern HFONT menuItemFont;         // font of every item and title; 0 until first needed
extern int32_t radioGroupCounter;  // the current radio group
extern HMENU lastRadioMenu;        // menu where an item last joined a group; 0 after a group was closed
extern uint8_t menuShortcutsDisabled;
extern uint8_t menuBarF10Disabled;

// The state of the tracked menu and of the bars' keyboard access is in
// menus/menu_tracking.h.

// ---- Shared helpers of the menu code (menuLock held) -------------------------------

// True when the menu argument (an ID, a native menu or a bar toolbar) names the record.
bool menuMatches(const MenuRecord &record, int64_t menu);
// The first record whose ID, native menu or bar toolbar is the argument.
MenuRecord *findMenuRecord(int64_t menu);
// The first record of a native menu.
MenuRecord *findMenuRecordOfHandle(HMENU handle);
// Inserts a record right after another (appends when that one is not listed); its address.
MenuRecord *insertMenuRecordAfter(MenuRecord *after, const MenuRecord &record);
// Sets the cached size of a record to 0 (the menu is measured and captured again).
void invalidateMenuCache(MenuRecord *record);
// The UI style as a menu record keeps it (UISTYLE_OFFICE2003 becomes 6).
int32_t storedMenuStyle(int64_t uiStyle);
// The MenuItemRecord behind a native item (by position), or 0 for an item the
// toolkit did not make.
MenuItemRecord *menuItemAt(HMENU menu, int position);
// Gives every toolkit item of a native menu its current position.
void renumberMenuItems(HMENU menu);
// Fills a new image list for the item from the three images (the disabled one
// generated in uiStyle when not given); leaves the item without images when
// image is 0 or no list can be made. The images stay the caller's.
void buildMenuItemImages(MenuItemRecord *item, HANDLE image, HANDLE hotImage, HANDLE disabledImage, int32_t uiStyle);
// Removes one item record: its image list, its hold on its command ID, its
// shortcut entry, and the record itself.
void discardMenuItemRecord(MenuItemRecord *item);
// A submenu argument as a native menu: a menu handle as it is, else the native
// menu of the first record with that ID, else the value unchanged.
HMENU resolveSubmenu(INT_PTR submenu);
// Deletes menuItemFont and creates it again from the system menu font.
void recreateMenuItemFont();

// Builds the native item of a record: owner-drawn, and a separator too when
// its text is empty (the menu's own keyboard then passes over it).
MENUITEMINFOW nativeMenuItemInfo(MenuItemRecord *item, HMENU submenu);

// ---- Measuring (menu_measure.cpp) ------------------------------------------------------

// Gap between the parts of an item for a font of that many points.
int computeMenuItemGap(int points);
// The menu font's size in points at the screen's vertical resolution.
int menuFontPoints();
// Width and height of one item (menuLock held).
int measureMenuItemWidth(MenuItemRecord *item);
int measureMenuItemHeight(HDC dc, MenuItemRecord *item);
// Height of a whole native menu, its frame included.
int measureMenuHeight(HMENU menu);
// Makes the window system measure a menu's items again and renews their
// disabled images. Entered with menuLock held; gives it up meanwhile. 1, or 0
// when the handle is no menu.
int remeasureMenuItems(HMENU menu);
// Answers WM_MEASUREITEM of a toolkit menu item; other items are left alone.
void onMeasureItem(MEASUREITEMSTRUCT *measure);

// ---- Item drawing (menu_draw.cpp) -------------------------------------------------------

// WM_DRAWITEM of a toolkit menu item: draws it in the look of its state and
// its menu's UI style. false when it stopped before drawing (the host then
// answers 0); items that are not the toolkit's are left alone (true).
bool onDrawItem(DRAWITEMSTRUCT *draw);

// ---- Branches of the menu bars (menu_bar.cpp, menu_bar_draw.cpp) -----------------------

// Sizing of menu-bar titles in the menu font: each bar record (popup 0) of the
// toolbar; how to reduce Office titles and whether the hosting rebar band follows.
enum TitleSizing { TITLE_SIZE_WITH_BAND, TITLE_SIZE_WITHOUT_BAND, TITLE_SIZE_FONT_CHANGE };
void sizeMenuBarTitle(MenuRecord *title, TitleSizing how);
// What the sizing of a title reads from its record: taken under menuLock, so
// that the title can be sized (messages to the bar's thread) after the lock is
// released.
struct MenuTitleToSize {
    HWND toolbar = nullptr;
    int32_t command = -1;
    int32_t uiStyle = 0;
};
MenuTitleToSize titleToSize(const MenuRecord &title);
void sizeMenuBarTitleButton(const MenuTitleToSize &title, TitleSizing how);
// Sizes every title of the bar; takes menuLock only to read the records, so
// the caller must not hold it when another thread owns the bar.
int sizeMenuBarTitles(HWND toolbar);
// layoutMenuBar for every menu bar whose container stands on the window.
void layoutMenuBarsOn(HWND window);
// Destroys the shadow windows of every held menu-bar title.
void destroyTitleShadows();
// TBN_DROPDOWN of a toolbar button that opens a toolkit menu (a menu-bar title
// or a toolbar's menu button); true when handled.
bool onMenuButtonDropDown(HWND host, NMHDR *header);
// TBN_HOTITEMCHANGE; true when it sets *result (0 or 2).
bool onMenuBarHotItemChange(HWND host, NMHDR *header, LRESULT *result);
