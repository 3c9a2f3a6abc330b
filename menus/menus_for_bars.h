// menus_for_bars.h - what both other bar folders (toolbars/, rebars/) use of
// the menus: the menu records and their list, and the holder of their lock
// (declared beside the menus' locks). Reached only through menus_for_toolbars.h and menus_for_rebars.h,
// which include it; it includes no other header of menus/.
#pragma once
#include <windows.h>
#include <cstdint>
#include "runtime/cursor_list.h"

namespace rt {
struct PopupMenu;
}

// ---- Menu records (menu.cpp) ----------------------------------------------------------

// What a menu record stands for; fixed when the record is made.
enum class MenuRecordKind : int8_t {
    Popup,       // a popup menu
    BarTitle,    // a title of a menu bar and the menu it drops down
    BareBar,     // a menu bar with no title yet: no native menu, no button
    MenuButton,  // the link of a toolbar menu button to the menu it drops down
};

// One toolkit menu: a popup menu, a menu-bar title, the bare record of a new
// menu bar, or a toolbar menu button. "None" is 0 for every handle field.
struct MenuRecord {
    int32_t id = 0;                        // control ID; every record of one menu bar carries the bar's
    HWND ownerWindow = nullptr;            // window owning the menu bar; 0 for popups and menu buttons
    HWND barToolbar = nullptr;             // toolbar of the menu bar or menu button; 0 for a popup menu
    HMENU handle = nullptr;                // the native menu; 0 for the bare bar record
    rt::PopupMenu *runtimeMenu = nullptr;  // the runtime object that owns the native menu; 0 when not ours
    int32_t titleButtonId = -1;            // command of the title's (or menu button's) toolbar button
    MenuRecordKind kind = MenuRecordKind::Popup;
    // A menu button's link: what it opens when dropped down. MENU_SOURCE_RECORD:
    // the menu whose ID is sourceMenuId and whose native menu is `handle`
    // (found again at each drop-down, so a freed menu opens nothing);
    // MENU_SOURCE_SELF: `handle` itself; MENU_SOURCE_NONE: nothing. 0 for other kinds.
    int64_t sourceMenu = 0;
    int32_t sourceMenuId = 0;
    bool inactive = false;  // the owner window is inactive
    bool dropDown = false;  // shown as the drop-down of its title or button
    int32_t uiStyle = 0;    // 0-4 system, 5 Whidbey, 6 Office 2003, 0x2000000 Office 2007
    int32_t openWidth = 0;  // size when last opened as the root menu of a tracking
    int32_t openHeight = 0;
    bool open = false;               // shown as the root menu
    HDC cachedDC = nullptr;          // memory DC holding the captured image of the open menu
    HBITMAP cachedBitmap = nullptr;  // the bitmap selected into it
    // Size the captured image was made for. 0 x 0 means stale: the menu is
    // measured and drawn afresh. Every change of a menu's items, font or
    // style sets it to 0; the colour functions clear it without menuLock.
    int32_t cachedWidth = 0;
    int32_t cachedHeight = 0;
    // The overflow copy of a drop-down: its items carry the original's
    // commands, so they register no shortcuts and remove none when freed.
    bool scrollCopy = false;
};

// A title or the bare record of a menu bar.
inline bool isMenuBarRecord(const MenuRecord &record)
{
    return record.kind == MenuRecordKind::BarTitle || record.kind == MenuRecordKind::BareBar;
}

// Values of MenuRecord::sourceMenu for menu-button links.
enum : int64_t {
    MENU_SOURCE_NONE = -1,   // the menu was no toolkit menu when the button was made: nothing opens
    MENU_SOURCE_SELF = 0,    // the link's own native menu opens
    MENU_SOURCE_RECORD = 1,  // the toolkit menu of sourceMenuId and the link's native menu opens
};

// ---- Locks (recursive critical sections, made when the program is loaded) ---------
// Defined in menu_lifecycle.cpp.
extern CRITICAL_SECTION menuLock;           // menuList, menuItemList and their native menus
extern CRITICAL_SECTION menuBarCreateLock;  // one menu-bar creation at a time
extern CRITICAL_SECTION shortcutLock;       // shortcutMap

// menuLock for a scope; release() and take() around native calls.
class MenuLockHolder {
public:
    MenuLockHolder();
    ~MenuLockHolder();
    MenuLockHolder(const MenuLockHolder &) = delete;
    MenuLockHolder &operator=(const MenuLockHolder &) = delete;
    void release();
    void take();

private:
    bool held_;
};

extern rt::CursorList<MenuRecord> menuList;
