// menus_for_toolbars.h - what the toolbars use of the menus: the menu records
// a menu button links into its drop-down, the item records whose disabled
// images the toolbar code makes anew, the menu font and menu-bar titles a
// toolbar lays out and draws, the shadows of held drop-down buttons, and
// whether a menu button's drop-down is the tracked menu (the held look). menuLock and MenuLockHolder guard the records as in
// menus/menu.h; the box helpers are shared with the menu drawing.
//
// A file of toolbars/ includes this header, never another header of menus/;
// what rebars/ uses too is declared once, in menus_for_bars.h. This header
// includes no other header of menus/ but that one: what it hands out is
// defined or declared here, and the menus' own headers include it.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <cstdint>
#include <string>
#include "menus/menus_for_bars.h"
#include "runtime/cursor_list.h"

// ---- Menu records (menu.cpp) ----------------------------------------------------------

// One owner-drawn item; its address is the native item's item data.
struct MenuItemRecord {
    MenuRecord *menuRecord = nullptr;  // the record the item was added through
    HMENU menu = nullptr;              // the native menu holding the item
    std::wstring text;                 // as given, with the shortcut after "$"; empty for separators
    int32_t position = 0;              // position in its native menu, renumbered on inserts and deletes
    UINT commandId = 0;                // its command; held in the shared set of command IDs (control_ids.h)
    bool normalImage = false;          // the normal image was put into the image list
    bool hotImage = false;             // a hot image was given and accepted
    bool disabledImage = false;        // a disabled image was given and accepted
    int32_t generatedStyle = 0;        // UI style the generated disabled image was made for
    HIMAGELIST imageList = nullptr;    // owned: 0 normal, 1 hot, 2 disabled; 0 when the item has no image
    int32_t imageHeight = 0;           // menuImageHeight when the item was made (or given new images)
    int32_t imageWidth = 0;
    bool imageCheck = false;  // the item's image stands in its check box
    bool radio = false;       // the item belongs to a radio group (for good, once it does)
    int32_t radioGroup = 0;
    int32_t scrollMarker = 0;  // 0 for an ordinary item, else SCROLL_MARKER_... (menus/menu.h)
};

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

// True while the tracked menu is the drop-down of a toolbar menu button
// (menuLock): the button it hangs from is drawn held.
bool trackingMenuButtonDropDown();

// ---- Boxes (shared with the menu drawing) ---------------------------------------------

// A box given by its four edges, filled or framed with a brush: how the menu
// and toolbar drawing code paints most of its parts.
inline void fillBox(HDC dc, int left, int top, int right, int bottom, HBRUSH brush)
{
    RECT r = {left, top, right, bottom};
    FillRect(dc, &r, brush);
}

inline void frameBox(HDC dc, int left, int top, int right, int bottom, HBRUSH brush)
{
    RECT r = {left, top, right, bottom};
    FrameRect(dc, &r, brush);
}

// ---- Generated disabled images (menu.cpp) --------------------------------------

// What refreshDisabledImages (toolbars/) makes anew, and what its target names.
enum class DisabledImageRefresh {
    Everything,          // every menu item and toolbar button (target 0): the palette changed
    ItemsOfMenuRecord,   // the items of the MenuRecord at address target, where the style changed
    ItemsOfMenu,         // the items of the native menu target, where the style changed
    EveryToolbarButton,  // every toolbar button (target 0)
    ButtonsOfToolbar,    // the buttons of toolbar id target, where the style changed
};
// The disabled form, in a UI style, of image `index` of a list: a new icon
// the caller destroys, or 0. Every disabled image the toolkit generates is
// made from the normal image as its list holds it, the first one included:
// a caller's image may carry its transparency otherwise (in its alpha
// channel alone, under a mask that shows every pixel) or come at another
// size, and made from it the first image would differ from every later one.
HICON disabledImageFromList(HIMAGELIST source, int index, int32_t style);
// Makes anew the disabled images the toolkit generated for menu items (those
// with their own normal image and no own disabled one) in their menu's UI
// style: every one for Everything, those of the target where the style
// changed for ItemsOfMenuRecord and ItemsOfMenu, none for the toolbar modes.
// Takes menuLock.
void refreshMenuItemDisabledImages(int64_t target, DisabledImageRefresh mode);
